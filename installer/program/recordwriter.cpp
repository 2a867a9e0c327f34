#include "installer/program/recordwriter.h"

#include <wx/confbase.h>
#include <wx/convauto.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "installer/enginehost.h"

namespace {

// Texts as the writer keeps them: UTF-8, extended to every 32-bit value of a wchar_t (a
// surrogate in its 3-byte form, values above U+10FFFF in the long forms UTF-8 once had, and 0xFE
// with six continuation bytes for the rest). Those forms never come from a file the writer reads
// (it reads strict UTF-8 only); they keep a written text whole. `unencodable` is set when one is
// used.
void AppendStored(std::string& out, const wchar_t* text, size_t n, bool* unencodable) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = static_cast<uint32_t>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        int more;
        unsigned char lead;
        if (c < 0x800) {
            more = 1, lead = 0xC0;
        } else if (c < 0x10000) {
            more = 2, lead = 0xE0;
        } else if (c < 0x200000) {
            more = 3, lead = 0xF0;
        } else if (c < 0x4000000) {
            more = 4, lead = 0xF8;
        } else if (c < 0x80000000u) {
            more = 5, lead = 0xFC;
        } else {
            more = 6, lead = 0xFE;
        }
        if ((c >= 0xD800 && c < 0xE000) || c >= 0x110000) *unencodable = true;
        out += static_cast<char>(lead | (more == 6 ? 0 : c >> (6 * more)));
        for (int k = more - 1; k >= 0; --k)
            out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
    }
}

// The next character of a kept text (strict UTF-8 or the extended forms above).
uint32_t NextStored(const char*& p) {
    const unsigned lead = static_cast<unsigned char>(*p++);
    if (lead < 0x80) return lead;
    int more;
    uint32_t value;
    if (lead < 0xE0) {
        more = 1, value = lead & 0x1F;
    } else if (lead < 0xF0) {
        more = 2, value = lead & 0x0F;
    } else if (lead < 0xF8) {
        more = 3, value = lead & 0x07;
    } else if (lead < 0xFC) {
        more = 4, value = lead & 0x03;
    } else if (lead < 0xFE) {
        more = 5, value = lead & 0x01;
    } else {
        more = 6, value = 0;
    }
    for (int k = 0; k < more; ++k) value = (value << 6) | (static_cast<unsigned char>(*p++) & 0x3F);
    return value;
}

std::wstring WideOf(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (const char *p = text.data(), *end = p + text.size(); p < end;)
        wide += static_cast<wchar_t>(NextStored(p));
    return wide;
}

// Names of groups and entries are found ignoring case, the way wxFileConfig compares them.
uint32_t Folded(uint32_t c) { return static_cast<uint32_t>(std::towlower(static_cast<wint_t>(c))); }

size_t FoldedHash(std::string_view name, size_t seed) {
    uint64_t hash = 14695981039346656037ull ^ seed;
    for (const char *p = name.data(), *end = p + name.size(); p < end;) {
        hash ^= Folded(NextStored(p));
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

bool FoldedEqual(std::string_view a, std::string_view b) {
    const char *p = a.data(), *pe = p + a.size(), *q = b.data(), *qe = q + b.size();
    while (p < pe && q < qe)
        if (Folded(NextStored(p)) != Folded(NextStored(q))) return false;
    return p == pe && q == qe;
}

bool IsSpace(uint32_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

// A group path taken apart as wxConfig takes it apart: empty names are passed over, ".." goes up
// one level (a warning when there is none above). A "." is passed over without being dropped
// from the name being gathered, as wxConfig does.
std::vector<wxString> SplitPath(const wxString& path) {
    std::vector<wxString> parts;
    wxString current;
    for (wxString::const_iterator i = path.begin();; ++i) {
        const bool end = i == path.end();
        if (end || *i == wxT('/')) {
            if (current == wxT(".")) {
                // passed over
            } else if (current == wxT("..")) {
                if (parts.empty()) {
                    wxLogWarning(_("'%s' has extra '..', ignored."), path);
                } else {
                    parts.pop_back();
                }
                current.clear();
            } else if (!current.empty()) {
                parts.push_back(current);
                current.clear();
            }
            if (end) break;
        } else {
            current += *i;
        }
    }
    return parts;
}

// Group and entry names in the file: a backslash before every character that is neither a
// letter, a digit nor one of @_/-!.*%().
void AppendName(std::wstring& out, const wxString& name) {
    static const wchar_t kPlain[] = L"@_/-!.*%()";
    const wchar_t* text = name.wc_str();
    for (size_t i = 0, n = name.length(); i < n; ++i) {
        const wchar_t c = text[i];
        if (!std::iswalnum(static_cast<wint_t>(c)) && !std::wcschr(kPlain, c)) out += L'\\';
        out += c;
    }
}

// Values in the file: line feed, carriage return, tab and backslash escaped; a value that begins
// with a blank or a double quote is put in double quotes, inside which double quotes are escaped.
void AppendValue(std::wstring& out, const wxString& value) {
    const wchar_t* text = value.wc_str();
    const size_t n = value.length();
    if (n == 0) return;
    const bool quote = std::iswspace(static_cast<wint_t>(text[0])) || text[0] == L'"';
    if (quote) out += L'"';
    for (size_t i = 0; i < n; ++i) {
        const wchar_t c = text[i];
        wchar_t code = 0;
        switch (c) {
            case L'\n':
                code = L'n';
                break;
            case L'\r':
                code = L'r';
                break;
            case L'\t':
                code = L't';
                break;
            case L'\\':
                code = L'\\';
                break;
            case L'"':
                if (quote) code = L'"';
                break;
            default:
                break;
        }
        if (code) {
            out += L'\\';
            out += code;
        } else {
            out += c;
        }
    }
    if (quote) out += L'"';
}

}  // namespace

struct RecordWriter::Line {
    Line* prev = nullptr;
    Line* next = nullptr;
    const char* text = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;  // of the line's own block in the arena; 0 for a piece of the file
};

struct RecordWriter::Group {
    Group* parent = nullptr;
    const char* name = nullptr;  // as first met; empty for the root
    uint32_t nameSize = 0;
    Line* line = nullptr;
    // Where new lines go: after the last entry, and after the last sub-group's lines.
    Line* lastEntryLine = nullptr;
    Group* lastGroup = nullptr;
    // The sub-groups, the newest first.
    Group* children = nullptr;
    Group* nextSibling = nullptr;
    std::string_view Name() const { return std::string_view(name, nameSize); }
};

struct RecordWriter::Entry {
    Group* group = nullptr;
    const char* name = nullptr;  // as first met
    uint32_t nameSize = 0;
    uint32_t valueStart = 0;  // where the line's value begins, behind the "="
    Line* line = nullptr;
    std::string_view Name() const { return std::string_view(name, nameSize); }
};

size_t RecordWriter::GroupHash::operator()(const Group* group) const {
    return FoldedHash(group->Name(), reinterpret_cast<uintptr_t>(group->parent));
}

bool RecordWriter::GroupEqual::operator()(const Group* a, const Group* b) const {
    return a->parent == b->parent && FoldedEqual(a->Name(), b->Name());
}

size_t RecordWriter::EntryHash::operator()(const Entry* entry) const {
    return FoldedHash(entry->Name(), reinterpret_cast<uintptr_t>(entry->group));
}

bool RecordWriter::EntryEqual::operator()(const Entry* a, const Entry* b) const {
    return a->group == b->group && FoldedEqual(a->Name(), b->Name());
}

// Pieces are made in the arena and never destroyed one by one: they own nothing.
template <typename T>
T* RecordWriter::Make() {
    return new (arena.allocate(sizeof(T), alignof(T))) T();
}

const char* RecordWriter::Keep(const std::string& bytes) {
    if (bytes.empty()) return "";
    char* place = static_cast<char*>(arena.allocate(bytes.size(), 1));
    std::memcpy(place, bytes.data(), bytes.size());
    return place;
}

std::string RecordWriter::Stored(const std::wstring& text) {
    std::string bytes;
    bytes.reserve(text.size());
    AppendStored(bytes, text.data(), text.size(), &unencodable);
    return bytes;
}

RecordWriter::RecordWriter() : root(Make<Group>()) {}

RecordWriter::~RecordWriter() = default;

RecordWriter::Group* RecordWriter::SubGroup(Group* parent, std::string_view name, bool make,
                                            bool stable) {
    Group probe;
    probe.parent = parent;
    probe.name = name.data();
    probe.nameSize = static_cast<uint32_t>(name.size());
    const auto found = groups.find(&probe);
    if (found != groups.end()) return *found;
    if (!make) return nullptr;
    Group* group = Make<Group>();
    group->parent = parent;
    group->name = stable ? name.data() : Keep(std::string(name));
    group->nameSize = probe.nameSize;
    group->nextSibling = parent->children;
    parent->children = group;
    groups.insert(group);
    return group;
}

// Walks to a group from the root, making the groups that are missing (a group gets its line
// only when something is written into it).
RecordWriter::Group* RecordWriter::FindGroup(const wxString& path) {
    Group* group = root;
    for (const wxString& part : SplitPath(path))
        group = SubGroup(group, Stored(part.ToStdWstring()), true);
    return group;
}

RecordWriter::Entry* RecordWriter::FindEntry(Group* group, std::string_view name) const {
    Entry probe;
    probe.group = group;
    probe.name = name.data();
    probe.nameSize = static_cast<uint32_t>(name.size());
    const auto found = entries.find(&probe);
    return found == entries.end() ? nullptr : *found;
}

// The group's "[name]" line; a group that has none yet gets it after the last line of its
// parent's entries and sub-groups. The root has no line of its own until it holds an entry.
RecordWriter::Line* RecordWriter::GroupLine(Group* group) {
    if (!group->line && group->parent) {
        std::vector<const Group*> chain;
        for (const Group* g = group; g->parent; g = g->parent) chain.push_back(g);
        std::wstring full;
        for (auto g = chain.rbegin(); g != chain.rend(); ++g) {
            if (!full.empty()) full += L'/';
            full += WideOf((*g)->Name());
        }
        std::wstring text = L"[";
        AppendName(text, wxString(full));
        text += L']';
        group->line = InsertAfter(LastGroupLine(group->parent), Stored(text));
        group->parent->lastGroup = group;
    }
    return group->line;
}

RecordWriter::Line* RecordWriter::LastGroupLine(Group* group) {
    while (group->lastGroup) group = group->lastGroup;
    return LastEntryLine(group);
}

RecordWriter::Line* RecordWriter::LastEntryLine(Group* group) {
    if (group->lastEntryLine) return group->lastEntryLine;
    return GroupLine(group);
}

// After a line, or first of all when there is none to follow. A text that is no piece of the
// file is copied into the arena.
RecordWriter::Line* RecordWriter::InsertAfter(Line* after, std::string_view text) {
    Line* line = Make<Line>();
    const bool inFile = file && text.data() >= file.get() && text.data() <= file.get() + fileSize;
    if (inFile) {
        line->text = text.data();
        line->size = static_cast<uint32_t>(text.size());
    } else {
        SetLineText(line, std::string(text));
    }
    line->prev = after;
    line->next = after ? after->next : head;
    if (line->next) {
        line->next->prev = line;
    } else {
        tail = line;
    }
    if (after) {
        after->next = line;
    } else {
        head = line;
    }
    return line;
}

// A new text for a line: in its own block when it fits (a value written again and again, as the
// step count is, takes no more room), else in a new one.
void RecordWriter::SetLineText(Line* line, const std::string& text) {
    if (text.size() > line->capacity) {
        const size_t capacity = std::max<size_t>(text.size(), 16);
        line->text = static_cast<char*>(arena.allocate(capacity, 1));
        line->capacity = static_cast<uint32_t>(capacity);
    }
    if (!text.empty()) std::memcpy(const_cast<char*>(line->text), text.data(), text.size());
    line->size = static_cast<uint32_t>(text.size());
}

// The group of a key's path and the key's own name (what follows the last "/").
RecordWriter::Group* RecordWriter::GroupOf(const wxString& key, wxString* name) {
    const wchar_t* text = key.wc_str();
    size_t cut = key.length();
    while (cut > 0 && text[cut - 1] != L'/') --cut;
    // Without a "/" the key names an entry of the root; "/name" too.
    name->assign(text + cut, key.length() - cut);
    return GroupOfPath(std::wstring_view(text, cut > 1 ? cut - 1 : cut));
}

namespace {

// "/name/name/...": every name present, none of them "." or "..".
template <typename Char>
bool IsPlainPath(const std::basic_string_view<Char> path) {
    if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
    size_t start = 1;
    for (;;) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::basic_string_view<Char> name = path.substr(start, end - start);
        const bool dots = name.find_first_not_of('.') == name.npos;  // "." or ".."
        if (name.empty() || (dots && name.size() <= 2)) return false;
        if (end == path.size()) return true;
        start = end + 1;
    }
}

// A value as wxFileConfig unescapes it, into `out` when given; false where it would warn (a
// backslash at the end, a double quote inside a quoted value) and for an escape it doesn't know.
// Every byte it looks at is ASCII, so it works on UTF-8 as it stands.
bool UnescapeValue(const char* text, size_t length, std::string* out) {
    if (out) out->clear();
    if (length == 0) return true;
    const bool quoted = text[0] == '"';
    for (size_t i = quoted ? 1 : 0; i < length; ++i) {
        const char c = text[i];
        char plain = c;
        if (c == '\\') {
            if (++i == length) return false;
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
                    return false;
            }
        } else if (c == '"' && quoted) {
            if (i != length - 1) return false;
            continue;
        }
        if (out) *out += plain;
    }
    return true;
}

// UTF-8 as wxWidgets' converters decode it, for text that is plainly UTF-8: no byte-order mark,
// no NUL, no carriage return (a line end that is not a line feed), no malformed sequence, no
// surrogate.
bool IsPlainUtf8(const char* bytes, size_t size) {
    if (size >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* const end = p + size;
    while (p < end) {
        const unsigned c = *p++;
        if (c < 0x80) {
            if (c == 0 || c == '\r') return false;
            continue;
        }
        int more;
        unsigned value, lowest;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1, value = c & 0x1F, lowest = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, value = c & 0x0F, lowest = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, value = c & 0x07, lowest = 0x10000;
        } else {
            return false;
        }
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            value = (value << 6) | (p[i] & 0x3F);
        }
        p += more;
        if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return false;
    }
    return true;
}

}  // namespace

// The group of a path text. A path of plain names is walked name by name from the root; any
// other path is taken apart as wxConfig does.
RecordWriter::Group* RecordWriter::GroupOfPath(std::wstring_view path) {
    if (!IsPlainPath(path)) return FindGroup(wxString(path.data(), path.size()));
    Group* group = root;
    size_t start = 1;
    std::string name;
    for (;;) {
        const size_t end = std::min(path.find(L'/', start), path.size());
        name.clear();
        AppendStored(name, path.data() + start, end - start, &unencodable);
        group = SubGroup(group, name, true);
        if (end == path.size()) return group;
        start = end + 1;
    }
}

wxString RecordWriter::ValueOf(const Entry* entry) const {
    std::string value;
    UnescapeValue(entry->line->text + entry->valueStart, entry->line->size - entry->valueStart,
                  &value);
    return wxString(WideOf(value));
}

bool RecordWriter::Write(const wxString& key, const wxString& value) {
    wxString name;
    Group* group = GroupOf(key, &name);

    if (name.empty()) {
        // A group of its own, without entries.
        dirty = true;
        GroupLine(group);
        return true;
    }
    if (name[0] == wxT('!')) {
        wxLogError(_("Config entry name cannot start with '%c'."), wxT('!'));
        return false;
    }

    const std::string storedName = Stored(name.ToStdWstring());
    Entry* entry = FindEntry(group, storedName);
    dirty = true;
    if (entry && ValueOf(entry) == value) return true;

    // The line names the entry as it was first met.
    std::wstring line;
    line.reserve(name.length() + value.length() + 8);
    AppendName(line, entry ? wxString(WideOf(entry->Name())) : name);
    const size_t valueStart = line.size() + 1;
    line += L'=';
    AppendValue(line, value);
    const std::string text = Stored(line);
    if (entry) {
        entry->valueStart = static_cast<uint32_t>(Stored(line.substr(0, valueStart)).size());
        SetLineText(entry->line, text);
        return true;
    }
    entry = Make<Entry>();
    entry->group = group;
    entry->name = Keep(storedName);
    entry->nameSize = static_cast<uint32_t>(storedName.size());
    entry->valueStart = static_cast<uint32_t>(Stored(line.substr(0, valueStart)).size());
    entry->line = InsertAfter(LastEntryLine(group), text);
    entries.insert(entry);
    group->lastEntryLine = entry->line;
    // The root has no line of its own: its first entry stands for it.
    if (!group->line) group->line = entry->line;
    return true;
}

std::unique_ptr<RecordWriter> RecordWriter::ReadFile(const wxString& path) {
    std::unique_ptr<RecordWriter> record(new RecordWriter());
    // Nothing is logged: wxFileConfig, reading it instead, reports what goes wrong.
    auto place = [&record](size_t length) {
        record->file.reset(new char[length + 1]);
        return record->file.get();
    };
    if (!enginehost::ReadWholeFile(path, UINT32_MAX, place, &record->fileSize)) return nullptr;
    if (!IsPlainUtf8(record->file.get(), record->fileSize)) return nullptr;
    if (!record->ParseLines()) return nullptr;
    return record;
}

// The lines as wxFileConfig parses them, for a text made only of group lines "[a/b/c]" (names
// present, none "." or "..", each group once) and entry lines "name=value" (a name without
// blanks, "/" or "\\", not beginning with "!", once in its group): each line kept, each group
// given its line, each entry its line. False on any other line.
bool RecordWriter::ParseLines() {
    const char* const text = file.get();
    Group* current = root;
    size_t start = 0;
    while (start < fileSize) {
        const char* newline =
            static_cast<const char*>(std::memchr(text + start, '\n', fileSize - start));
        const size_t end = newline ? static_cast<size_t>(newline - text) : fileSize;
        const char* line = text + start;
        const size_t length = end - start;
        start = end + 1;
        if (length == 0 || line[0] == ';' || line[0] == '#') return false;
        const char* cursor = line;
        if (IsSpace(NextStored(cursor))) return false;
        if (line[0] == '[') {
            if (length < 3 || line[length - 1] != ']') return false;
            const std::string_view inner(line + 1, length - 2);
            if (inner.find_first_of("[]\\") != std::string_view::npos) return false;
            std::string path = "/";
            path.append(inner.data(), inner.size());
            if (!IsPlainPath(std::string_view(path))) return false;
            if (static_cast<size_t>(std::count(path.begin(), path.end(), '/')) > kMaxGroupDepth)
                return false;
            current = root;
            size_t from = 0;
            for (;;) {
                const size_t to = std::min(inner.find('/', from), inner.size());
                current = SubGroup(current, inner.substr(from, to - from), true, true);
                if (to == inner.size()) break;
                from = to + 1;
            }
            if (current->line) return false;  // a group met twice
            current->line = InsertAfter(tail, std::string_view(line, length));
            current->parent->lastGroup = current;
            continue;
        }
        const char* equals = static_cast<const char*>(std::memchr(line, '=', length));
        if (!equals || equals == line || line[0] == '!') return false;
        const size_t nameLength = static_cast<size_t>(equals - line);
        for (const char* p = line; p < equals;) {
            const uint32_t c = NextStored(p);
            if (c == '\\' || c == '/' || IsSpace(c)) return false;
        }
        const char* valueText = equals + 1;
        const size_t valueLength = length - nameLength - 1;
        if (valueLength > 0) {
            const char* first = valueText;
            if (IsSpace(NextStored(first))) return false;
        }
        if (!UnescapeValue(valueText, valueLength, nullptr)) return false;
        const std::string_view name(line, nameLength);
        if (FindEntry(current, name)) return false;  // a name met twice in one group
        Entry* entry = Make<Entry>();
        entry->group = current;
        entry->name = line;
        entry->nameSize = static_cast<uint32_t>(nameLength);
        entry->valueStart = static_cast<uint32_t>(nameLength + 1);
        entry->line = InsertAfter(tail, std::string_view(line, length));
        entries.insert(entry);
        current->lastEntryLine = entry->line;
        // The root has no line of its own: its first entry stands for it.
        if (!current->line) current->line = entry->line;
    }
    return true;
}

std::vector<wxString> RecordWriter::GroupNames(const wxString& path) const {
    RecordWriter* self = const_cast<RecordWriter*>(this);
    Group* group = root;
    for (const wxString& part : SplitPath(path)) {
        std::string name;
        bool ignored = false;
        const std::wstring wide = part.ToStdWstring();
        AppendStored(name, wide.data(), wide.size(), &ignored);
        group = self->SubGroup(group, name, false);
        if (!group) return {};
    }
    std::vector<wxString> names;
    for (const Group* sub = group->children; sub; sub = sub->nextSibling)
        names.emplace_back(WideOf(sub->Name()));
    std::reverse(names.begin(), names.end());
    return names;
}

namespace {

// The group that a line names when wxFileConfig takes it for a group line: its path as
// wxFileConfig resolves it, each name lower-cased (groups are found without regard to case),
// "/" between them; "" for the root. False for any other line. The line is scanned as
// wxFileConfig scans it: up to a NUL, blanks skipped, "[" then up to the first "]" that no
// backslash escapes.
bool GroupOfLine(const wchar_t* line, size_t length, std::wstring* group) {
    const size_t end = std::wstring_view(line, length).find(L'\0');
    if (end != std::wstring_view::npos) length = end;
    size_t start = 0;
    while (start < length && std::iswspace(static_cast<wint_t>(line[start]))) ++start;
    if (start == length || line[start] != L'[') return false;
    size_t close = start;
    for (;;) {
        ++close;
        if (close >= length) return false;
        if (line[close] == L']') break;
        if (line[close] == L'\\') {
            ++close;
            if (close >= length) return false;
        }
    }
    // The name with its escapes taken off, as wxFileConfig takes them.
    wxString path = wxT("/");
    for (size_t i = start + 1; i < close; ++i) {
        if (line[i] == L'\\' && ++i >= close) break;
        path += line[i];
    }
    wxArrayString parts;
    {
        wxLogNull quiet;  // wxFileConfig tells of an extra ".." itself
        wxSplitPath(parts, path);
    }
    group->clear();
    for (const wxString& part : parts) {
        if (!group->empty()) *group += L'/';
        *group += part.Lower().ToStdWstring();
    }
    return true;
}

// Whether wxFileConfig takes the line for an entry without a name ("=value", " \\ =value"):
// the name as it takes it is the text before the first "=" that no backslash escapes, blanks at
// its end cut, then its escapes taken off. It asserts on such an entry; no record reads one.
bool IsEntryWithoutName(const wchar_t* line, size_t length) {
    const size_t end = std::wstring_view(line, length).find(L'\0');
    if (end != std::wstring_view::npos) length = end;
    size_t start = 0;
    while (start < length && std::iswspace(static_cast<wint_t>(line[start]))) ++start;
    if (start == length || line[start] == L';' || line[start] == L'#' || line[start] == L'[')
        return false;
    size_t equals = start;
    while (equals < length && line[equals] != L'=') {
        if (line[equals] == L'\\' && ++equals >= length) break;
        ++equals;
    }
    if (equals >= length) return false;  // no "=": wxFileConfig says so, and takes no entry
    wxString raw(line + start, equals - start);
    raw.Trim(true);
    for (size_t i = 0; i < raw.length(); ++i) {
        if (raw[i] == L'\\' && ++i >= raw.length()) break;
        return false;  // a character of the name
    }
    return true;
}

}  // namespace

bool RecordWriter::TextForFileConfig(const wxString& path, wxString* text) {
    wxString whole;
    {
        // Nothing is logged: wxFileConfig, reading it instead, reports what goes wrong.
        wxCharBuffer bytes;
        size_t length = 0;
        auto place = [&bytes](size_t size) {
            bytes = wxCharBuffer(size);
            return bytes.data();
        };
        if (!enginehost::ReadWholeFile(path, UINT64_MAX, place, &length) || length == 0)
            return false;
        // As wxFileConfig decodes its file.
        whole = wxString(bytes.data(), wxConvAuto(), length);
    }
    // An entry line without a name is left out: wxFileConfig asserts on it, and the record
    // never reads an entry of no name.
    // The text in sections: the lines before the first group line, then each group line with
    // the lines up to the next one. A group met again (in any case, or under another spelling
    // of its path) has its lines joined to its first section in the order they stand, and its
    // group line dropped: wxFileConfig reads them into the same group all the same, but asserts
    // on the second line of a group.
    struct Section {
        std::wstring head;  // the group line and its end; empty for the lines before the first
        std::wstring body;
    };
    std::vector<Section> sections(1);
    std::unordered_map<std::wstring, size_t> sectionOfGroup;
    Section* current = &sections[0];
    bool changed = false;
    const wchar_t* const begin = whole.wc_str();
    const size_t size = whole.length();
    size_t lineNumber = 0;
    // Lines end at a line feed, a carriage return or both, as wxFileConfig's lines do.
    for (size_t start = 0; start < size;) {
        size_t end = start;
        while (end < size && begin[end] != L'\n' && begin[end] != L'\r') ++end;
        ++lineNumber;
        // The line's end as it stands: a carriage return and a line feed count as one.
        size_t next = end;
        if (end < size)
            next = begin[end] == L'\r' && end + 1 < size && begin[end + 1] == L'\n' ? end + 2
                                                                                    : end + 1;
        const std::wstring_view ending(begin + end, next - end);
        std::wstring line(begin + start, end - start);
        start = next;
        std::wstring group;
        if (!GroupOfLine(line.data(), line.size(), &group)) {
            if (IsEntryWithoutName(line.data(), line.size())) {
                changed = true;
                continue;
            }
            current->body.append(line).append(ending);
            continue;
        }
        // A group line of more names than a record has costs wxFileConfig time and memory
        // with the square of its depth; it becomes a group of its own that the record never
        // reads, so that the lines after it still stay out of the group before it.
        if (static_cast<size_t>(std::count(group.begin(), group.end(), L'/')) + 1 >
            kMaxGroupDepth) {
            line = L"[Ignored deep group/" + std::to_wstring(lineNumber) + L"]";
            group = L"ignored deep group/" + std::to_wstring(lineNumber);
            changed = true;
        }
        // The root may be named again: it has no line of its own to change.
        if (!group.empty()) {
            const auto known = sectionOfGroup.find(group);
            if (known != sectionOfGroup.end()) {
                current = &sections[known->second];
                changed = true;
                continue;
            }
            sectionOfGroup.emplace(group, sections.size());
        }
        sections.push_back(Section{line.append(ending), std::wstring()});
        current = &sections.back();
    }
    if (!changed) return false;
    std::wstring result;
    for (Section& section : sections) {
        // A joined line may have stood last, without its end.
        if (!section.body.empty() && section.body.back() != L'\n' && section.body.back() != L'\r')
            section.body += L'\n';
        if (!section.head.empty() && section.head.back() != L'\n' && section.head.back() != L'\r')
            section.head += L'\n';
        result += section.head;
        result += section.body;
    }
    *text = wxString(result);
    return true;
}

bool RecordWriter::Write(const wxString& key, long value) {
    return Write(key, wxString(std::to_wstring(value)));
}

bool RecordWriter::Write(const wxString& key, bool value) { return Write(key, value ? 1L : 0L); }

bool RecordWriter::Read(const wxString& key, wxString* value) {
    // A read makes the groups on its way, as wxFileConfig's does: their names keep the case in
    // which they were first met.
    wxString name;
    Group* group = GroupOf(key, &name);
    std::string stored;
    bool ignored = false;
    const std::wstring wide = name.ToStdWstring();
    AppendStored(stored, wide.data(), wide.size(), &ignored);
    const Entry* entry = FindEntry(group, stored);
    if (!entry) return false;
    *value = ValueOf(entry);
    return true;
}

wxString RecordWriter::GetText() const {
    std::wstring text;
    for (const Line* line = head; line; line = line->next) {
        text += WideOf(std::string_view(line->text, line->size));
        text += L'\n';
    }
    return wxString(text);
}

// The lines in UTF-8, each followed by a line feed, as wxConvAuto writes them; false when a
// character has no UTF-8 form (a lone surrogate), which the strict converter refuses.
bool RecordWriter::EncodeText(std::string* out) const {
    if (unencodable) return false;
    size_t length = 0;
    for (const Line* line = head; line; line = line->next) length += line->size + 1;
    out->clear();
    out->reserve(length);
    for (const Line* line = head; line; line = line->next) {
        out->append(line->text, line->size);
        *out += '\n';
    }
    return true;
}

void RecordWriter::RemoveLeftovers(const wxString& path) {
    if (!path.empty()) enginehost::RemoveReplaceLeftovers(path);
}

bool RecordWriter::Save(const wxString& path, int* error) {
    if (error) *error = 0;
    if (!dirty || path.empty()) return true;
    std::string bytes;
    if (!EncodeText(&bytes)) {
        // A text the UTF-8 encoder refuses is written as wxFileConfig would write it.
        const wxString text = GetText();
        const wxCharBuffer converted = text.mb_str(wxConvAuto());
        bytes.assign(converted.data(), converted.length());
    }
    int failure = 0;
    if (!enginehost::ReplaceWhole(path, bytes, &failure)) {
        if (error) *error = failure;
        return false;
    }
    dirty = false;
    return true;
}
