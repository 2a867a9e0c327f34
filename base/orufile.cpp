/*
 * Implements OruFile's shared operations on top of the virtual Read, Write, Seek and Tell. Size
 * and end checks seek to the end and come back through FilePositionSaver. Text reading takes
 * 512-byte chunks, scans them for a terminator, then seeks back to just past it, so the position
 * names the next unread byte. Map and Unmap share one view among nested users by counting.
 */
#include "base/orufile.h"

#include <cstring>

namespace {

const uint32_t kTextChunk = 512;

bool IsLineEnd(uint8_t c) { return c == '\n' || c == '\r'; }

}  // namespace

int64_t ClampedSeekTarget(int64_t offset, int origin, int64_t position, int64_t size,
                          int64_t otherOrigin) {
    int64_t base;
    switch (origin) {
        case OruFile::kFromStart:
            base = 0;
            break;
        case OruFile::kFromCurrent:
            base = position;
            break;
        case OruFile::kFromEnd:
            base = size;
            break;
        default:
            // Origins other than 0, 1 and 2 ignore the offset: the target is otherOrigin itself,
            // still clamped to 0 ... size.
            base = otherOrigin;
            offset = 0;
            break;
    }
    // An offset that would carry the sum past the 64-bit range lands at the nearer end.
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target)) target = offset > 0 ? size : 0;
    if (target < 0) target = 0;
    if (target > size) target = size;
    return target;
}

int64_t OruFile::GetSize() {
    // Seeking to the end returns the size; the saver seeks back to the old position when this
    // returns.
    FilePositionSaver back(this);
    return SeekEnd();
}

bool OruFile::IsEof() {
    int64_t size = GetSize();
    return Tell() >= size;
}

bool OruFile::Truncate() { return false; }

wxString OruFile::GetName() { return wxString(); }

void* OruFile::Map(int access) {
    // Only the first of nested calls maps; later calls get the same view whatever access they ask
    // for.
    if (mapCount == 0) mappedView = DoMap(access);
    ++mapCount;
    return mappedView;
}

void OruFile::Unmap() {
    // An unmatched Unmap is ignored, so the count never drops below zero.
    if (mapCount == 0) return;
    if (--mapCount == 0) {
        DoUnmap();
        mappedView = nullptr;
    }
}

void OruFile::UnmapAndClose() {
    // Drops every outstanding mapping at once, however many Map calls are still unmatched, before
    // Close deletes the object.
    if (mapCount != 0) {
        mapCount = 0;
        DoUnmap();
        mappedView = nullptr;
    }
    Close();
}

void OruFile::UnmapAndClose(OruFile** file) {
    if (!file || !*file) return;
    (*file)->UnmapAndClose();
    *file = nullptr;
}

bool OruFile::ReadExact(void* dest, uint32_t count) { return Read(dest, count) == count; }

bool OruFile::WriteExact(const void* src, uint32_t count) { return Write(src, count) == count; }

uint8_t OruFile::ReadByte() {
    uint8_t value = 0;
    // A short read yields 0, which callers cannot tell apart from a zero byte.
    if (Read(&value, 1) != 1) return 0;
    return value;
}

uint32_t OruFile::ReadUInt32() {
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (Read(bytes, 4) != 4) return 0;
    // Little-endian: bytes 01 02 03 04 give 0x04030201.
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

uint32_t OruFile::WriteUInt32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return Write(bytes, 4);
}

uint32_t OruFile::WriteStringZ(const char* text) {
    if (!text) text = "";
    return Write(text, StrLenSafe(text) + 1);
}

uint32_t OruFile::WriteLine(const char* text) {
    uint32_t written = Write(text ? text : "", StrLenSafe(text));
    return written + Write("\r\n", 2);
}

// Appends n bytes (no NUL among them) to a text of the given length, which it updates. The text's
// length is kept by the caller: measuring it for every chunk would cost a scan of everything
// read so far, and a line of megabytes would take minutes.
static void AppendChunk(Utf8String& text, uint32_t& length, const char* bytes, uint32_t n) {
    if (n == 0) return;
    text.Reserve(length + n);  // grows geometrically
    std::memcpy(text.data + length, bytes, n);
    length += n;
    text.data[length] = 0;
}

// Reads up to the next terminator: NUL only, or NUL, CR and LF for lines. A CR LF or LF CR
// pair counts as one line end. Stops early, keeping what arrived, when a read comes up short.
static Utf8String ReadText(OruFile* file, bool lines) {
    Utf8String result;
    uint32_t length = 0;
    int64_t start = file->Tell();
    int64_t size = file->GetSize();
    if (start < 0 || size < 0) return result;
    int64_t consumed = 0;
    char chunk[kTextChunk];
    while (start + consumed < size) {
        int64_t left = size - start - consumed;
        uint32_t want = left < kTextChunk ? static_cast<uint32_t>(left) : kTextChunk;
        uint32_t got = file->Read(chunk, want);
        // Keeps the scan below from trusting a count larger than the chunk asked for.
        if (got > want) got = want;
        uint32_t i = 0;
        while (i < got && chunk[i] != 0 && !(lines && IsLineEnd(static_cast<uint8_t>(chunk[i]))))
            ++i;
        if (i == got) {
            AppendChunk(result, length, chunk, got);
            consumed += got;
            if (got < want) break;  // short read: nothing more can be trusted
            continue;
        }
        // Counts the terminator as consumed but leaves it out of the text.
        consumed += i + 1;
        uint8_t end = static_cast<uint8_t>(chunk[i]);
        if (lines && IsLineEnd(end) && start + consumed < size) {
            uint8_t next = 0;
            bool haveNext;
            if (i + 1 < got) {
                next = static_cast<uint8_t>(chunk[i + 1]);
                haveNext = true;
            } else {
                // The terminator was the chunk's last byte, so its partner must come from the
                // file; the seek at the end corrects the position either way.
                haveNext = file->Read(&next, 1) == 1;
            }
            // Only two different end bytes pair: CR LF is one line end, but LF LF ends this line
            // and begins an empty one.
            if (haveNext && IsLineEnd(next) && next != end) ++consumed;
        }
        AppendChunk(result, length, chunk, i);
        break;
    }
    // Whole chunks were read past the terminator; this puts the file just after what was consumed,
    // so the next read starts at the next line.
    file->SeekSet(start + consumed);
    return result;
}

Utf8String OruFile::ReadString() { return ReadText(this, false); }

Utf8String OruFile::ReadLine() { return ReadText(this, true); }

int32_t OruFile::ReadLines(Utf8StringList& list, int flags) {
    int32_t added = 0;
    while (!IsEof()) {
        int64_t before = Tell();
        Utf8String text = (flags & kReadNulTerminated) ? ReadString() : ReadLine();
        if (Tell() <= before) break;  // the file delivered nothing: stop rather than spin
        list.Add(text.c_str());
        ++added;
    }
    // A file ending in a terminator gets a trailing empty entry: with lines, a LF b LF gives three
    // entries, a, b and an empty one.
    if (flags & kReportFinalEmptyLine) {
        int64_t end = Tell();
        if (end > 0) {
            SeekSet(end - 1);
            uint8_t last = 0;
            bool got = Read(&last, 1) == 1;
            SeekSet(end);
            if (got && (last == 0 || IsLineEnd(last))) {
                list.AddEmpty();
                ++added;
            }
        }
    }
    return added;
}

uint32_t OruFile::WriteText(const char* text, int kind) {
    uint32_t written = Write(text ? text : "", StrLenSafe(text));
    // Kinds 1 to 3 write one end byte (NUL, CR, LF); kind 4 writes CR and LF from the two adjacent
    // bytes; any other kind writes none.
    static const char kEnds[] = {0, '\r', '\n'};
    switch (kind) {
        case 1:
            return written + Write(&kEnds[0], 1);
        case 2:
            return written + Write(&kEnds[1], 1);
        case 3:
            return written + Write(&kEnds[2], 1);
        case 4:
            return written + Write(&kEnds[1], 2);
        default:
            return written;
    }
}

bool OruFile::WriteLines(const Utf8StringList& list, int kind, bool terminateLast) {
    for (uint32_t i = 0; i < list.count; ++i) {
        bool last = i + 1 == list.count;
        // Every entry gets the ending; the last one gets none when terminateLast is false.
        WriteText(list.items[i].c_str(), (last && !terminateLast) ? 0 : kind);
    }
    return true;
}
