/*
 * Implements the shared parts of FileSys on top of the abstract Create, Open, OpenReadWrite and
 * List. These are date checks, chunked copying with a progress word and a cancel word, a queue of
 * listed names opened one by one, and whole-file line reading and writing. It also records opened
 * names in the list file, appending each name only once and guarding against recording itself.
 * Every file it opens is released with UnmapAndClose on every path out.
 */
#include "base/filesys.h"

#include <cstdlib>

#include "base/memfile.h"
#include "base/nativename.h"

namespace {

// Chunk size used when the caller passes 0: 65536 bytes.
const uint32_t kDefaultCopyBuffer = 0x10000;
// Buffer size hint handed to CreateBuffered when reading a whole file's lines.
const uint32_t kReadBufferHint = 0x20000;

}  // namespace

bool IsValidFileDate(const FileDateTime& t) {
    // The years a file time can hold.
    if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 is a leap year and 1900 is not, so 29 February 1900 is refused.
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    const int days = kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
    return t.day >= 1 && t.day <= days && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 59 && t.millisecond >= 0 &&
           t.millisecond <= 999;
}

FileSys::~FileSys() { pendingNames.Clear(); }

bool FileSys::Copy(const wxString& source, const wxString& target, uint32_t bufferSize,
                   void* buffer, std::atomic<int64_t>* done, std::atomic<int64_t>* totalOrCancel) {
    // The source is opened here and closed after the copy, whether or not the copy succeeded.
    OruFile* file = Open(source);
    if (!file) return false;
    bool ok = CopyFrom(file, target, bufferSize, buffer, done, totalOrCancel);
    file->UnmapAndClose();
    return ok;
}

bool FileSys::CopyFrom(OruFile* source, const wxString& target, uint32_t bufferSize, void* buffer,
                       std::atomic<int64_t>* done, std::atomic<int64_t>* totalOrCancel) {
    if (!source) return false;
    // The target is created, and so emptied, before anything can fail; on a later failure it stays
    // as an empty or partial file.
    OruFile* out = Create(target);
    if (!out) return false;

    // Counted in 64 bits throughout: a size that is a multiple of 4 GiB still copies, and a
    // remaining count can never be mistaken for the cancel value.
    const int64_t start = source->Tell();
    const int64_t size = source->GetSize();
    if (start < 0 || size < 0) {
        out->UnmapAndClose();
        return false;
    }
    // Example: position 100 in a 300-byte file leaves 200 bytes; a position at or past the end
    // leaves 0, which yields an empty target and success.
    int64_t remaining = size > start ? size - start : 0;
    if (totalOrCancel) {
        if (totalOrCancel->load() == kCopyCancelled) {
            out->UnmapAndClose();
            return false;
        }
        // Overwrites the cancel word with the byte count; a later store of kCopyCancelled is seen
        // at the top of each chunk. The count is never negative, so it cannot equal the cancel
        // value.
        totalOrCancel->store(remaining);
    }
    if (remaining == 0) {
        out->UnmapAndClose();
        return true;
    }

    if (bufferSize == 0) bufferSize = kDefaultCopyBuffer;
    void* ownBuffer = nullptr;
    if (!buffer) {
        ownBuffer = std::malloc(bufferSize);
        if (!ownBuffer) {
            out->UnmapAndClose();
            return false;
        }
        buffer = ownBuffer;
    }

    int64_t copied = 0;
    while (remaining > 0) {
        if (totalOrCancel && totalOrCancel->load() == kCopyCancelled) break;
        // Example: 70000 bytes with a 65536-byte buffer copy as 65536 bytes and then 4464 bytes.
        uint32_t n = remaining < bufferSize ? static_cast<uint32_t>(remaining) : bufferSize;
        // A short read or short write ends the loop with bytes still remaining, which makes the
        // result false.
        if (source->Read(buffer, n) != n) break;
        if (out->Write(buffer, n) != n) break;
        remaining -= n;
        copied += n;
        if (done) done->store(copied);
    }

    // The source position is restored on success, failure and cancel alike.
    source->SeekSet(start);
    out->UnmapAndClose();
    // ownBuffer is null when the caller supplied the buffer, so only the buffer allocated here is
    // freed.
    std::free(ownBuffer);
    return remaining == 0;
}

// Names accumulate across calls until OpenNextQueued consumes them.
int32_t FileSys::QueueFiles(const char* path, int flags) { return List(pendingNames, path, flags); }

// Takes names from the front of the queue. Names that no longer exist, or that fail to open, are
// dropped, so each call consumes every name up to and including the one it returns.
OruFile* FileSys::OpenNextQueued() {
    while (pendingNames.count > 0) {
        Utf8String name = pendingNames.items[0];
        pendingNames.RemoveAt(0);
        wxString wxName = NativeNameToWx(name.c_str());
        if (!FileExists(wxName)) continue;
        if (OruFile* file = Open(wxName)) return file;
    }
    return nullptr;
}

int32_t FileSys::ReadLines(const wxString& name, Utf8StringList& list, int flags) {
    OruFile* file = Open(name);
    if (!file) return -1;
    OruFile* buffered = file->CreateBuffered(kReadBufferHint);
    int32_t count = buffered->ReadLines(list, flags);
    buffered->UnmapAndClose();
    return count;
}

bool FileSys::WriteLines(const wxString& name, const Utf8StringList& list, int flags, int kind) {
    OruFile* file;
    // In append mode the file is created when missing and writing starts at its end; otherwise the
    // file is emptied.
    if (flags & kAppend) {
        file = OpenReadWrite(name);
        if (file) file->SeekEnd();
    } else {
        file = Create(name);
    }
    if (!file) return false;

    // The whole text is built in memory first and written in one call. Write takes a 32-bit count,
    // so text longer than UINT32_MAX bytes fails, after the file was already opened or emptied.
    MemFile* text = CreateMemFile();
    text->WriteLines(list, kind, !(flags & kNoFinalTerminator));
    const int64_t size = text->size;
    bool ok = size <= static_cast<int64_t>(UINT32_MAX) &&
              file->Write(text->data, static_cast<uint32_t>(size)) == static_cast<uint32_t>(size);
    text->UnmapAndClose();
    file->UnmapAndClose();
    return ok;
}

// The base has no times to offer, so both time methods fail unless a file system overrides them.
bool FileSys::GetFileTimes(const wxString&, FileDateTime*, FileDateTime*, FileDateTime*) {
    return false;
}

bool FileSys::SetFileTimes(const wxString&, const FileDateTime&, bool, bool, bool) { return false; }

bool FileSys::GetFileSize(const wxString& name, int64_t* size) {
    OruFile* file = Open(name);
    if (!file) return false;
    int64_t n = file->GetSize();
    if (size) *size = n;
    file->UnmapAndClose();
    return true;
}

void FileSys::CreateListFile(const wxString& name) {
    if (OruFile* file = Create(name)) file->UnmapAndClose();
    // The name is set even when the file could not be created.
    SetListFileName(name);
}

void FileSys::SetListFileName(const wxString& name) { listFileName = name; }

void FileSys::AddToListFile(const wxString& name) {
    // Opening the list file goes through Open in some file systems, which would record again.
    if (listFileName.empty() || recordingName_) return;
    recordingName_ = true;
    OruFile* file = OpenReadWrite(listFileName);
    if (file) {
        const std::string bytes = NativeNameBytes(name);
        // Both this key and each line are lowered, so names differing only in ASCII case count as
        // one.
        const Utf8String key = Utf8String(bytes.c_str()).Lower();
        bool known = false;
        // Scans from the position the file opened at, one line per pass, until a match or the end.
        while (!known && !file->IsEof()) {
            const int64_t before = file->Tell();
            Utf8String line = file->ReadLine();
            // A file that delivers nothing before its reported end (a read error, a file cut
            // short meanwhile) has no more lines to compare: the name counts as new.
            if (file->Tell() <= before) break;
            known = CompareUtf8(line.Lower().c_str(), key.c_str()) == 0;
        }
        if (!known) {
            // A last line without its line end (an edited list) must not run into the new name.
            int64_t size = file->SeekEnd();
            if (size > 0) {
                file->SeekSet(size - 1);
                uint8_t last = 0;
                const bool readLast = file->Read(&last, 1) == 1;
                file->SeekEnd();
                if (readLast && last != '\n' && last != '\r') file->WriteText("", 4);
            }
            // Appended at the end, after the previous line has been closed off.
            file->WriteLine(bytes.c_str());
        }
        file->UnmapAndClose();
    }
    // Cleared on every path, including when the list file could not be opened.
    recordingName_ = false;
}
