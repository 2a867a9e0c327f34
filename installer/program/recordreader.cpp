/*
 * Turns a record file's bytes into the RecordWriter model. Read first transcodes the bytes to
 * UTF-8 when they need it (a byte-order mark, UTF-16 or UTF-32, or bytes that are no part of
 * UTF-8) and hands the text to the writer with AdoptText. Parse then splits that text into lines
 * and sends each one to ParseLine, which routes it to ParseGroupLine, ParseEntryLine or the
 * writer's AddOtherLine. The parser's `current` group carries over from a group line to the entry
 * lines after it. Lines, and names that need no unescaping, point into the adopted text, so
 * AdoptText must come before Parse.
 */
#include "installer/program/recordreader.h"

#include <wx/translation.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <vector>

#include "installer/enginehost.h"
#include "installer/program/recordwriter.h"

namespace {

// Bytes of the sequence a kept text's lead byte begins (strict UTF-8 or the writer's extended
// forms).
size_t SequenceLength(unsigned char lead) {
    // Lead bytes 0x80 to 0xBF are continuation bytes and count as 1, so a stray one advances by a
    // single byte; for example, 0xE4 is below 0xF0 and begins a 3-byte sequence.
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    if (lead < 0xFE) return 6;
    return 7;
}

uint32_t Decode(const char* p) {
    const unsigned lead = static_cast<unsigned char>(*p);
    const size_t length = SequenceLength(static_cast<unsigned char>(lead));
    if (length == 1) return lead;
    // A 7-byte form (lead 0xFE or 0xFF) carries no bits in its lead; otherwise the mask keeps the
    // lead's payload, e.g. for length 3, 0x7F >> 3 = 0x0F keeps the four low bits of an 0xE_ lead.
    uint32_t value = length == 7 ? 0 : lead & (0x7F >> length);
    // Each continuation byte adds six bits; the caller must pass a whole sequence, since length -
    // 1 bytes after p are read.
    for (size_t k = 1; k < length; ++k)
        value = (value << 6) | (static_cast<unsigned char>(p[k]) & 0x3F);
    return value;
}

bool IsSpaceAt(const char* p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // ASCII is tested as it stands; other characters are decoded first, so that blanks outside
    // ASCII count as spaces wherever the locale's iswspace says so.
    if (c < 0x80) return std::iswspace(c) != 0;
    return std::iswspace(static_cast<wint_t>(Decode(p))) != 0;
}

const char* SkipSpaces(const char* p, const char* end) {
    while (p < end && IsSpaceAt(p)) p += SequenceLength(static_cast<unsigned char>(*p));
    return p;
}

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length of the UTF-8 sequence at `p` as the record has always been decoded (the toolkit's
// converter took surrogates and values up to 0x13FFFF in their plain forms), without overlong
// forms; 0 for bytes that are no such sequence.
size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
    const unsigned c = p[0];
    if (c < 0x80) return 1;
    size_t length;
    // Leads 0xC0 and 0xC1, which could only begin overlong 2-byte forms, are refused, as are leads
    // from 0xF5 up; F4 takes any continuation, so F4 BF BF BF gives 0x13FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is no sequence.
    if (static_cast<size_t>(end - p) < length) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xF0 && p[1] < 0x90)) return 0;  // overlong
    return length;
}

// The character the host stands for a byte that is no part of UTF-8.
uint32_t StandIn(unsigned char byte) { return 0x100000u + byte; }

// Counts line ends in [from, to), a carriage return and a line feed as one.
size_t LineEnds(const char* from, const char* to) {
    size_t count = 0;
    for (const char* p = from; p < to; ++p) {
        if (*p == '\n') {
            ++count;
        } else if (*p == '\r') {
            ++count;
            // A carriage return followed by a line feed counts once, so "a\r\nb\rc" counts 2.
            if (p + 1 < to && p[1] == '\n') ++p;
        }
    }
    return count;
}

}  // namespace

// Reads lines into a record; the writer lets it build its model.
class RecordParser {
public:
    RecordParser(RecordWriter& record, RecordReader::Reporter* reporter)
        : record(record), reporter(reporter) {}

    // The reporter is optional; without one, damage is dropped and parsing goes on.
    void Report(size_t line, RecordDamage kind) {
        if (reporter) reporter->Damage(line, kind);
    }

    // UTF-8 text that holds only what Utf8Length takes.
    void Parse(const char* text, size_t size);
    static std::unique_ptr<RecordWriter> Read(std::unique_ptr<char[]> bytes, size_t size,
                                              RecordReader::Reporter* reporter);

private:
    void ParseLine(const char* line, const char* end);
    void ParseGroupLine(const char* line, const char* open, const char* end);
    void ParseEntryLine(const char* line, const char* start, const char* end);

    // The model being filled; the parser holds only a reference to it.
    RecordWriter& record;
    RecordReader::Reporter* reporter;
    // The group that entry lines go into; it is null after a group line too deep, so that group's
    // entries become other lines.
    RecordWriter::Group* current = nullptr;
    // One-based number of the line being parsed, counted as Parse splits the text.
    size_t lineNumber = 0;
};

void RecordParser::Parse(const char* text, size_t size) {
    // Entries before any group line belong to the root.
    current = record.root;
    const char* const end = text + size;
    // The next line feed is looked for once, not for each line before it: a record whose lines
    // end in carriage returns alone would otherwise be read again to its end for every line.
    const char* lf = nullptr;
    for (const char* start = text; start < end;) {
        if (!lf || lf < start) {
            lf = static_cast<const char*>(std::memchr(start, '\n', end - start));
            if (!lf) lf = end;
        }
        const char* stop = lf;
        // A carriage return before the line feed ends the line there: "a\rb\n" gives "a", then "b"
        // with the same lf kept, and "\r\n" is stepped over as one end.
        const char* cr = static_cast<const char*>(std::memchr(start, '\r', stop - start));
        const char* next;
        if (cr) {
            next = cr + 1 < end && cr[1] == '\n' ? cr + 2 : cr + 1;
            stop = cr;
        } else {
            // A last line without a line feed ends at the end of the text.
            next = stop < end ? stop + 1 : end;
        }
        ++lineNumber;
        // A NUL ends what is read of a line.
        if (const char* nul = static_cast<const char*>(std::memchr(start, '\0', stop - start))) {
            Report(lineNumber, RecordDamage::kNul);
            // Nothing after the NUL is read, but next already points past the whole line, so the
            // following line is read as usual.
            stop = nul;
        }
        ParseLine(start, stop);
        start = next;
    }
}

void RecordParser::ParseLine(const char* line, const char* end) {
    // The blanks are looked past only to classify the line; the whole line, blanks included, is
    // kept as written.
    const char* start = SkipSpaces(line, end);
    if (start == end || *start == ';' || *start == '#') {
        record.AddOtherLine(std::string_view(line, end - line));
    } else if (*start == '[') {
        ParseGroupLine(line, start, end);
    } else {
        ParseEntryLine(line, start, end);
    }
}

namespace {

// Names as the line spells them, a backslash taking the next character as it is.
std::string Unescaped(const char* from, const char* to) {
    // A lone backslash at the end is dropped: `a\]b` gives "a]b" and `a\` gives "a".
    std::string name;
    name.reserve(to - from);
    for (const char* p = from; p < to; ++p) {
        if (*p == '\\' && ++p == to) break;
        name += *p;
    }
    return name;
}

// "a/b/c": every name present, none of them "." or "..".
bool IsPlainNames(std::string_view path) {
    // "a/b" is plain; "a//b", "/a", "a/./b" and an empty path are not.
    if (path.empty()) return false;
    for (size_t start = 0;;) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") return false;
        if (end == path.size()) return true;
        start = end + 1;
    }
}

// A group path taken apart as paths always were: empty names are passed over, ".." goes up one
// level, and a "." is passed over without being dropped from the name being gathered. True when
// a ".." had no level to go up from.
bool SplitPath(std::string_view path, std::vector<std::string>* parts) {
    // Because a "." leaves current as it is, "./x" gathers ".x"; "../a" with nothing above gives
    // ["a"] and returns true.
    bool extra = false;
    std::string current;
    for (size_t i = 0;; ++i) {
        const bool end = i == path.size();
        if (end || path[i] == '/') {
            if (current == ".") {
                // passed over
            } else if (current == "..") {
                if (parts->empty()) {
                    extra = true;
                } else {
                    parts->pop_back();
                }
                current.clear();
            } else if (!current.empty()) {
                parts->push_back(current);
                current.clear();
            }
            if (end) break;
        } else {
            current += path[i];
        }
    }
    return extra;
}

}  // namespace

void RecordParser::ParseGroupLine(const char* line, const char* open, const char* end) {
    const std::string_view whole(line, end - line);
    const char* close = open;
    bool escaped = false;
    // Looks for the first "]" not taken by a backslash; a line with no such "]", or one ending in
    // a backslash, is kept as an other line with kUnclosedGroup.
    for (;;) {
        if (++close >= end) {
            Report(lineNumber, RecordDamage::kUnclosedGroup);
            record.AddOtherLine(whole);
            return;
        }
        if (*close == ']') break;
        if (*close == '\\') {
            escaped = true;
            if (++close >= end) {
                Report(lineNumber, RecordDamage::kUnclosedGroup);
                record.AddOtherLine(whole);
                return;
            }
        }
    }
    // The names of the path: pieces of the line when it is plain, else taken apart as paths
    // always were.
    std::string unescaped;
    std::string_view path(open + 1, close - open - 1);
    if (escaped) {
        unescaped = Unescaped(open + 1, close);
        path = unescaped;
    }
    std::vector<std::string_view> names;
    std::vector<std::string> parts;
    // Only a plain path's names point into the file text, and plain is passed as stable for them;
    // unescaped or split names live in local strings, which the writer copies.
    const bool plain = !escaped && IsPlainNames(path);
    if (plain) {
        for (size_t from = 0;;) {
            const size_t to = std::min(path.find('/', from), path.size());
            names.push_back(path.substr(from, to - from));
            // Gathering stops once one name more than kMaxGroupDepth is held, which is enough to
            // tell the line is too deep without splitting the rest.
            if (to == path.size() || names.size() > RecordWriter::kMaxGroupDepth) break;
            from = to + 1;
        }
    } else {
        // SplitPath handles empty names, "." and ".."; a ".." with no level above is reported and
        // passed over.
        if (SplitPath(path, &parts)) Report(lineNumber, RecordDamage::kExtraParent);
        for (const std::string& part : parts) names.push_back(part);
    }
    if (names.size() > RecordWriter::kMaxGroupDepth) {
        // Deeper than any record's groups: its entries are left out with it.
        Report(lineNumber, RecordDamage::kDeepGroup);
        record.AddOtherLine(whole);
        current = nullptr;
        return;
    }
    RecordWriter::Group* group = record.root;
    // Missing groups are made on the way; lookups ignore case, so "[A/b]" and "[a/B]" name the
    // same group.
    for (std::string_view name : names) group = record.SubGroup(group, name, true, plain);
    // AddGroupLine returns false when the group already had a line; the group still becomes
    // current, so the entries after this line join it.
    if (!record.AddGroupLine(group, whole)) Report(lineNumber, RecordDamage::kRepeatedGroup);
    current = group;
    // Blanks or a comment may follow.
    for (const char* p = close + 1; p < end; ++p) {
        // Only space and tab count as blanks here, unlike in SkipSpaces.
        if (*p == ' ' || *p == '\t') continue;
        if (*p != '#' && *p != ';') Report(lineNumber, RecordDamage::kTextAfterGroup);
        break;
    }
}

void RecordParser::ParseEntryLine(const char* line, const char* start, const char* end) {
    const std::string_view whole(line, end - line);
    const char* equals = start;
    bool escaped = false;
    // Looks for the first "=" not taken by a backslash; a backslash as the line's last character
    // leaves equals at end, which reads as no "=".
    while (equals < end && *equals != '=') {
        if (*equals == '\\') {
            escaped = true;
            if (++equals >= end) break;
        }
        ++equals;
    }
    // Blanks (plain ones) at the end of the name are cut.
    const char* nameEnd = std::min(equals, end);
    // Only ASCII blanks are cut from the end of the name, so "a \t=1" gives the name "a".
    while (nameEnd > start && static_cast<unsigned char>(nameEnd[-1]) < 0x7F &&
           std::iswspace(static_cast<unsigned char>(nameEnd[-1])))
        --nameEnd;
    if (equals >= end) {
        Report(lineNumber, RecordDamage::kNoEquals);
        record.AddOtherLine(whole);
        return;
    }
    std::string unescaped;
    std::string_view name(start, nameEnd - start);
    if (escaped) {
        unescaped = Unescaped(start, nameEnd);
        name = unescaped;
    }
    // The test comes after unescaping, so `\!x` is still a reserved name.
    if (name.empty() || name[0] == '!') {
        Report(lineNumber, name.empty() ? RecordDamage::kNoName : RecordDamage::kReservedName);
        record.AddOtherLine(whole);
        return;
    }
    if (!current) {
        // An entry of a group left out.
        record.AddOtherLine(whole);
        return;
    }
    // The value begins after the blanks that follow "="; its offset from the line's start is what
    // AddEntryLine keeps as valueStart.
    const char* value = SkipSpaces(equals + 1, end);
    unsigned damage = 0;
    // The value is checked here only for its damage bits; the writer decodes it later, when an
    // entry is read.
    RecordReader::ReadValue(std::string_view(value, end - value), nullptr, &damage);
    // Each set bit is a RecordDamage by its index, reported from the lowest kind up.
    for (unsigned kind = 0; damage; ++kind, damage >>= 1)
        if (damage & 1) Report(lineNumber, static_cast<RecordDamage>(kind));
    // The name points into the file, and is passed as stable, only when no escape was undone.
    if (!record.AddEntryLine(current, name, !escaped, whole, value - line))
        Report(lineNumber, RecordDamage::kRepeatedEntry);
}

namespace {

// The text in UTF-8 as the parser takes it: a byte-order mark passed over, UTF-16 and UTF-32
// turned into UTF-8, a byte that is no part of UTF-8 into its stand-in. Null when the bytes are
// such UTF-8 already.
std::unique_ptr<char[]> Transcoded(const char* bytes, size_t size, size_t* length,
                                   RecordParser& parser) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    int unit = 0;  // 2 or 4 bytes; 0 for UTF-8
    bool big = false;
    size_t skip = 0;
    // The UTF-32 little-endian mark is tested before the UTF-16 one, since FF FE 00 00 also begins
    // with FF FE.
    if (size >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        unit = 4, big = true, skip = 4;
    } else if (size >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        unit = 4, skip = 4;
    } else if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        skip = 3;
    } else if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        unit = 2, big = true, skip = 2;
    } else if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        unit = 2, skip = 2;
    }
    std::string out;
    if (unit == 0) {
        const unsigned char* const end = b + size;
        const unsigned char* p = b + skip;
        // Most records are such UTF-8 throughout: they are read where they stand.
        size_t n;
        while (p < end && (n = Utf8Length(p, end)) != 0) p += n;
        // When every byte is valid and there is no mark to drop, null tells Read to keep the bytes
        // where they are.
        if (p == end && skip == 0) return nullptr;
        out.reserve(size + 16);
        out.append(bytes + skip, reinterpret_cast<const char*>(p));
        bool reported = false;
        while (p < end) {
            n = Utf8Length(p, end);
            if (n) {
                out.append(reinterpret_cast<const char*>(p), n);
                p += n;
                continue;
            }
            if (!reported) {
                // Only the first bad byte is reported; its line is the count of line ends before
                // it, plus one.
                parser.Report(LineEnds(bytes + skip, reinterpret_cast<const char*>(p)) + 1,
                              RecordDamage::kNotUtf8);
                reported = true;
            }
            AppendUtf8(out, StandIn(*p++));
        }
    } else {
        out.reserve(size);
        // Counts line feeds already decoded, so that broken UTF-16 or UTF-32 is reported with its
        // line.
        size_t line = 1;
        bool reported = false;
        auto broken = [&] {
            if (!reported) parser.Report(line, RecordDamage::kBrokenUtf16);
            reported = true;
        };
        // Builds a code unit from `unit` bytes in the mark's byte order; big-endian UTF-16 bytes
        // 00 41 give 0x41.
        auto unitAt = [&](size_t at) -> uint32_t {
            uint32_t value = 0;
            for (int k = 0; k < unit; ++k)
                value |= static_cast<uint32_t>(b[at + k]) << (8 * (big ? unit - 1 - k : k));
            return value;
        };
        size_t at = skip;
        for (; at + unit <= size; at += unit) {
            uint32_t c = unitAt(at);
            // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600.
            if (unit == 2 && c >= 0xD800 && c < 0xDC00 && at + 2 * unit <= size) {
                const uint32_t low = unitAt(at + unit);
                if (low >= 0xDC00 && low < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    at += unit;
                }
            }
            // An unpaired surrogate is reported but kept, in its 3-byte form; a value above
            // 0x1FFFFF, which only UTF-32 can hold, is reported and dropped.
            if ((c >= 0xD800 && c < 0xE000) || c > 0x1FFFFF) broken();
            if (c > 0x1FFFFF) continue;
            if (c == '\n') ++line;
            AppendUtf8(out, c);
        }
        // Bytes at the end too few for a whole unit are reported and dropped.
        if (at < size) broken();
    }
    *length = out.size();
    // One byte more than the text is allocated, as ReadFile and ReadBytes do for their buffers.
    std::unique_ptr<char[]> text(new char[out.size() + 1]);
    std::memcpy(text.get(), out.data(), out.size());
    return text;
}

}  // namespace

std::unique_ptr<RecordWriter> RecordParser::Read(std::unique_ptr<char[]> bytes, size_t size,
                                                 RecordReader::Reporter* reporter) {
    std::unique_ptr<RecordWriter> record(new RecordWriter());
    RecordParser parser(*record, reporter);
    size_t length = 0;
    if (std::unique_ptr<char[]> text = Transcoded(bytes.get(), size, &length, parser)) {
        bytes = std::move(text);
        size = length;
    }
    // The writer owns the text from here on; Parse reads the writer's copy so that lines and
    // stable names point into memory that lives as long as the record.
    record->AdoptText(std::move(bytes), size);
    parser.Parse(record->file.get(), size);
    return record;
}

std::unique_ptr<RecordWriter> RecordReader::ReadFile(const wxString& path, Reporter* reporter) {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    // ReadWholeFile asks for a buffer of the file's length; one byte more is allocated.
    auto place = [&bytes](size_t length) {
        bytes.reset(new char[length + 1]);
        return bytes.get();
    };
    // An empty path or a missing file is no damage: the record is empty and nothing is reported.
    if (path.empty() || !enginehost::FileExists(path))
        return std::unique_ptr<RecordWriter>(new RecordWriter());
    if (!enginehost::ReadWholeFile(path, kMaxFileBytes, place, &size)) {
        if (reporter) reporter->Damage(0, RecordDamage::kUnreadable);
        return std::unique_ptr<RecordWriter>(new RecordWriter());
    }
    return RecordParser::Read(std::move(bytes), size, reporter);
}

bool RecordReader::ReadFileBytes(const wxString& path, std::string* bytes) {
    size_t size = 0;
    // The string is sized to exactly the file's length, and its own storage is filled.
    auto place = [bytes](size_t length) {
        bytes->resize(length);
        return &(*bytes)[0];
    };
    if (enginehost::ReadWholeFile(path, kMaxFileBytes, place, &size)) return true;
    bytes->clear();
    return false;
}

std::unique_ptr<RecordWriter> RecordReader::ReadBytes(std::string_view bytes, Reporter* reporter) {
    std::unique_ptr<char[]> copy(new char[bytes.size() + 1]);
    // An empty view may have no data to copy from, so the copy is skipped.
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    return RecordParser::Read(std::move(copy), bytes.size(), reporter);
}

void RecordReader::ReadValue(std::string_view text, std::string* out, unsigned* damage) {
    // out is cleared first, so a decoded value never carries earlier text; an empty text gives an
    // empty value with no damage.
    if (out) out->clear();
    const size_t n = text.size();
    if (n == 0) return;
    const bool quoted = text[0] == '"';
    auto damaged = [damage](RecordDamage kind) {
        if (damage) *damage |= 1u << static_cast<unsigned>(kind);
    };
    // A value whose first character is a double quote is read from after it; its last character,
    // if a quote, is dropped: a quoted value of two blanks and "a" gives two blanks and "a".
    for (size_t i = quoted ? 1 : 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\\') {
            if (++i == n) {
                damaged(RecordDamage::kTrailingBackslash);
                break;
            }
            char plain = 0;
            switch (text[i]) {
                case 'n':
                    plain = '\n';
                    break;
                case 'r':
                    plain = '\r';
                    break;
                case 't':
                    plain = '\t';
                    break;
                case '\\':
                    plain = '\\';
                    break;
                case '"':
                    plain = '"';
                    break;
                default:
                    // The escape and the whole character after it are left out.
                    damaged(RecordDamage::kUnknownEscape);
                    // The whole character after the backslash is skipped, not one byte, limited to
                    // what remains: a backslash before "é" drops both bytes of "é".
                    i += std::min(SequenceLength(static_cast<unsigned char>(text[i])), n - i) - 1;
                    continue;
            }
            if (out) *out += plain;
        } else if (c != '"' || !quoted) {
            if (out) *out += c;
        } else if (i != n - 1) {
            // A quote inside a quoted value, but not at its end, is dropped and reported; one at
            // the end closes the value.
            damaged(RecordDamage::kStrayQuote);
        }
    }
}

const wchar_t* RecordReader::Describe(RecordDamage kind) {
    // wxTRANSLATE only marks each text for translation and returns it unchanged.
    switch (kind) {
        case RecordDamage::kUnreadable:
            return wxTRANSLATE(L"the file can't be read");
        case RecordDamage::kNotUtf8:
            return wxTRANSLATE(L"bytes that are no UTF-8");
        case RecordDamage::kBrokenUtf16:
            return wxTRANSLATE(L"half a character of UTF-16");
        case RecordDamage::kNul:
            return wxTRANSLATE(L"a NUL character");
        case RecordDamage::kUnclosedGroup:
            return wxTRANSLATE(L"a group line without its ']'");
        case RecordDamage::kTextAfterGroup:
            return wxTRANSLATE(L"text after a group line");
        case RecordDamage::kDeepGroup:
            return wxTRANSLATE(L"a group line of more names than a record has");
        case RecordDamage::kExtraParent:
            return wxTRANSLATE(L"'..' above the top of a group");
        case RecordDamage::kRepeatedGroup:
            return wxTRANSLATE(L"a group that stands twice");
        case RecordDamage::kNoEquals:
            return wxTRANSLATE(L"a line that is neither a group nor 'name=value'");
        case RecordDamage::kNoName:
            return wxTRANSLATE(L"an entry without a name");
        case RecordDamage::kReservedName:
            return wxTRANSLATE(L"a name beginning with '!'");
        case RecordDamage::kRepeatedEntry:
            return wxTRANSLATE(L"an entry that stands twice in its group");
        case RecordDamage::kTrailingBackslash:
            return wxTRANSLATE(L"a backslash at the end of a value");
        case RecordDamage::kStrayQuote:
            return wxTRANSLATE(L"a double quote inside a quoted value");
        case RecordDamage::kUnknownEscape:
            return wxTRANSLATE(L"a backslash before a character it does not stand for");
    }
    // A value outside the enum's named kinds gives an empty text.
    return L"";
}
