#include "installer/program/recordwriter.h"

#include <wx/convauto.h>
#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "platform/hostfile.h"

namespace {

// Names of groups and entries are found ignoring case, the way wxFileConfig compares them.
std::wstring Fold(const wxString& name) {
    std::wstring folded(name.wc_str(), name.length());
    for (wchar_t& c : folded) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return folded;
}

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
    Text text;
    Line* prev = nullptr;
    Line* next = nullptr;
    explicit Line(Text&& t) : text(std::move(t)) {}
};

struct RecordWriter::Entry {
    Text name;
    Text value;
    bool hasValue = false;
    Line* line = nullptr;
    Entry(const wxString& n, std::pmr::memory_resource* arena)
        : name(n.wc_str(), n.length(), arena), value(arena) {}
};

struct RecordWriter::Group {
    Group* parent;
    Text fullName;              // from the root, each name after a "/"; empty for the root
    TextMap<Group*> subgroups;  // by folded name
    TextMap<Entry*> entries;    // by folded name
    Line* line = nullptr;
    // Where new lines go: after the last entry, and after the last sub-group's lines.
    Entry* lastEntry = nullptr;
    Group* lastGroup = nullptr;
    Group(Group* p, std::pmr::memory_resource* arena)
        : parent(p), fullName(arena), subgroups(arena), entries(arena) {}
};

size_t RecordWriter::TextHash::operator()(const Text& text) const {
    return std::hash<std::wstring_view>()(std::wstring_view(text.data(), text.size()));
}

// Pieces are made in the arena and never destroyed one by one: they own nothing but arena memory.
template <typename T, typename... Args>
T* RecordWriter::Make(Args&&... args) {
    void* place = arena.allocate(sizeof(T), alignof(T));
    return new (place) T(std::forward<Args>(args)...);
}

RecordWriter::RecordWriter() : root(Make<Group>(nullptr, &arena)) {}

RecordWriter::~RecordWriter() = default;

RecordWriter::Group* RecordWriter::NewGroup(Group* parent, const wxString& name) {
    Group* group = Make<Group>(parent, &arena);
    group->fullName = parent->fullName;
    group->fullName += L'/';
    group->fullName.append(name.wc_str(), name.length());
    return group;
}

// Walks to a group from the root, making the groups that are missing (a group gets its line
// only when something is written into it).
RecordWriter::Group* RecordWriter::FindGroup(const wxString& path) {
    Group* group = root;
    for (const wxString& part : SplitPath(path)) {
        const std::wstring folded = Fold(part);
        Group*& slot = group->subgroups[Text(folded.data(), folded.size(), &arena)];
        if (!slot) slot = NewGroup(group, part);
        group = slot;
    }
    return group;
}

// The group's "[name]" line; a group that has none yet gets it after the last line of its
// parent's entries and sub-groups. The root has no line of its own until it holds an entry.
RecordWriter::Line* RecordWriter::GroupLine(Group* group) {
    if (!group->line && group->parent) {
        std::wstring text = L"[";
        AppendName(text, wxString(group->fullName.data() + 1, group->fullName.size() - 1));
        text += L']';
        group->line =
            InsertAfter(LastGroupLine(group->parent), Text(text.data(), text.size(), &arena));
        group->parent->lastGroup = group;
    }
    return group->line;
}

RecordWriter::Line* RecordWriter::LastGroupLine(Group* group) {
    if (group->lastGroup) return LastGroupLine(group->lastGroup);
    return LastEntryLine(group);
}

RecordWriter::Line* RecordWriter::LastEntryLine(Group* group) {
    if (group->lastEntry) return group->lastEntry->line;
    return GroupLine(group);
}

// After a line, or first of all when there is none to follow.
RecordWriter::Line* RecordWriter::InsertAfter(Line* after, Text&& text) {
    Line* line = Make<Line>(std::move(text));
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

// The group of a key's path and the key's own name (what follows the last "/").
RecordWriter::Group* RecordWriter::GroupOf(const wxString& key, wxString* name) {
    const wchar_t* text = key.wc_str();
    size_t cut = key.length();
    while (cut > 0 && text[cut - 1] != L'/') --cut;
    // Without a "/" the key names an entry of the root; "/name" too.
    name->assign(text + cut, key.length() - cut);
    return GroupOfPath(Text(text, cut > 1 ? cut - 1 : cut, &arena));
}

namespace {

// "/name/name/...": every name present, none of them "." or "..".
bool IsPlainPath(const std::wstring_view path) {
    if (path.size() < 2 || path[0] != L'/' || path.back() == L'/') return false;
    size_t start = 1;
    for (;;) {
        const size_t end = std::min(path.find(L'/', start), path.size());
        const std::wstring_view name = path.substr(start, end - start);
        if (name.empty() || name == L"." || name == L"..") return false;
        if (end == path.size()) return true;
        start = end + 1;
    }
}

}  // namespace

// The group of a path text. A path of plain names is found from its parent's group, which was
// found before (a new step's group costs one lookup in the steps' group); any other path is taken
// apart from the root, as wxConfig does.
RecordWriter::Group* RecordWriter::GroupOfPath(Text&& path) {
    const auto known = groupOfPath.find(path);
    if (known != groupOfPath.end()) return known->second;
    Group* group;
    const std::wstring_view view(path.data(), path.size());
    if (IsPlainPath(view)) {
        const size_t cut = view.rfind(L'/');
        Group* parent = cut == 0 ? root : GroupOfPath(Text(path.data(), cut, &arena));
        const wxString last(path.data() + cut + 1, path.size() - cut - 1);
        const std::wstring folded = Fold(last);
        Group*& slot = parent->subgroups[Text(folded.data(), folded.size(), &arena)];
        if (!slot) slot = NewGroup(parent, last);
        group = slot;
    } else {
        group = FindGroup(wxString(path.data(), path.size()));
    }
    groupOfPath.emplace(std::move(path), group);
    return group;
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

    const std::wstring folded = Fold(name);
    Entry*& slot = group->entries[Text(folded.data(), folded.size(), &arena)];
    if (!slot) slot = Make<Entry>(name, &arena);
    Entry* entry = slot;
    dirty = true;
    const size_t length = value.length();
    if (entry->hasValue && entry->value.compare(0, Text::npos, value.wc_str(), length) == 0)
        return true;
    entry->hasValue = true;
    entry->value.assign(value.wc_str(), length);

    std::wstring line;
    line.reserve(entry->name.size() + length + 8);
    AppendName(line, wxString(entry->name.data(), entry->name.size()));
    line += L'=';
    AppendValue(line, value);
    if (entry->line) {
        entry->line->text.assign(line.data(), line.size());
    } else {
        entry->line = InsertAfter(LastEntryLine(group), Text(line.data(), line.size(), &arena));
        group->lastEntry = entry;
        // The root has no line of its own: its first entry stands for it.
        if (!group->line) group->line = entry->line;
    }
    return true;
}

namespace {

// UTF-8 as wxWidgets' converters decode it, for text that is plainly UTF-8: no byte-order mark,
// no NUL, no carriage return (a line end that is not a line feed), no malformed sequence, no
// surrogate. False for anything else.
bool DecodePlainUtf8(const std::string& bytes, std::wstring* out) {
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF) return false;
    out->clear();
    out->reserve(bytes.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        const unsigned c = *p++;
        if (c < 0x80) {
            if (c == 0 || c == '\r') return false;
            *out += static_cast<wchar_t>(c);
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
        *out += static_cast<wchar_t>(value);
    }
    return true;
}

// A value as wxFileConfig unescapes it; false where it would warn (a backslash at the end, a
// double quote inside a quoted value) and for an escape it doesn't know.
bool UnescapeValue(const wchar_t* text, size_t length, std::wstring* out) {
    out->clear();
    if (length == 0) return true;
    const bool quoted = text[0] == L'"';
    for (size_t i = quoted ? 1 : 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c == L'\\') {
            if (++i == length) return false;
            switch (text[i]) {
                case L'n':
                    *out += L'\n';
                    break;
                case L'r':
                    *out += L'\r';
                    break;
                case L't':
                    *out += L'\t';
                    break;
                case L'\\':
                    *out += L'\\';
                    break;
                case L'"':
                    *out += L'"';
                    break;
                default:
                    return false;
            }
        } else if (c != L'"' || !quoted) {
            *out += c;
        } else if (i != length - 1) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<RecordWriter> RecordWriter::ReadFile(const wxString& path) {
    if (path.empty() || !wxFileExists(path)) return nullptr;
    std::string bytes;
    {
        wxLogNull quiet;  // wxFileConfig, reading it instead, reports what goes wrong
        wxFile file;
        if (!file.Open(path)) return nullptr;
        const wxFileOffset length = file.Length();
        if (length < 0) return nullptr;
        bytes.resize(static_cast<size_t>(length));
        if (length > 0 && file.Read(&bytes[0], bytes.size()) != static_cast<ssize_t>(bytes.size()))
            return nullptr;
    }
    std::wstring text;
    if (!DecodePlainUtf8(bytes, &text)) return nullptr;
    std::unique_ptr<RecordWriter> record(new RecordWriter());
    if (!record->ParseLines(text)) return nullptr;
    return record;
}

// The lines as wxFileConfig parses them, for a text made only of group lines "[a/b/c]" (names
// present, none "." or "..", each group once) and entry lines "name=value" (a name without
// blanks, "/" or "\\", not beginning with "!", once in its group): each line kept, each group
// given its line, each entry its line and value. False on any other line.
bool RecordWriter::ParseLines(const std::wstring& text) {
    Group* current = root;
    std::wstring value;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        const wchar_t* line = text.data() + start;
        const size_t length = end - start;
        start = end + 1;
        if (length == 0 || std::iswspace(static_cast<wint_t>(line[0])) || line[0] == L';' ||
            line[0] == L'#') {
            return false;
        }
        if (line[0] == L'[') {
            if (length < 3 || line[length - 1] != L']') return false;
            Text path(L"/", &arena);
            path.append(line + 1, length - 2);
            if (path.find_first_of(L"[]\\") != Text::npos) return false;
            if (!IsPlainPath(std::wstring_view(path.data(), path.size()))) return false;
            if (static_cast<size_t>(std::count(path.begin(), path.end(), L'/')) > kMaxGroupDepth)
                return false;
            current = GroupOfPath(std::move(path));
            if (current->line) return false;  // a group met twice
            current->line = InsertAfter(tail, Text(line, length, &arena));
            current->parent->lastGroup = current;
            continue;
        }
        const wchar_t* equals = std::wmemchr(line, L'=', length);
        if (!equals || equals == line || line[0] == L'!') return false;
        const size_t nameLength = static_cast<size_t>(equals - line);
        for (size_t i = 0; i < nameLength; ++i) {
            const wchar_t c = line[i];
            if (c == L'\\' || c == L'/' || std::iswspace(static_cast<wint_t>(c))) return false;
        }
        const wchar_t* valueText = equals + 1;
        const size_t valueLength = length - nameLength - 1;
        if (valueLength > 0 && std::iswspace(static_cast<wint_t>(valueText[0]))) return false;
        if (!UnescapeValue(valueText, valueLength, &value)) return false;
        const wxString name(line, nameLength);
        const std::wstring folded = Fold(name);
        Entry*& slot = current->entries[Text(folded.data(), folded.size(), &arena)];
        if (slot) return false;  // a name met twice in one group
        slot = Make<Entry>(name, &arena);
        slot->hasValue = true;
        slot->value.assign(value.data(), value.size());
        slot->line = InsertAfter(tail, Text(line, length, &arena));
        current->lastEntry = slot;
        // The root has no line of its own: its first entry stands for it.
        if (!current->line) current->line = slot->line;
    }
    return true;
}

std::vector<wxString> RecordWriter::GroupNames(const wxString& path) const {
    const Group* group = root;
    for (const wxString& part : SplitPath(path)) {
        const std::wstring folded = Fold(part);
        const auto found = group->subgroups.find(Text(folded.data(), folded.size()));
        if (found == group->subgroups.end()) return {};
        group = found->second;
    }
    std::vector<wxString> names;
    names.reserve(group->subgroups.size());
    for (const auto& sub : group->subgroups) {
        const Text& full = sub.second->fullName;
        const size_t cut = full.rfind(L'/');
        names.emplace_back(full.data() + cut + 1, full.size() - cut - 1);
    }
    return names;
}

bool RecordWriter::ShallowText(const wxString& path, wxString* text) {
    wxString whole;
    {
        wxLogNull quiet;  // wxFileConfig, reading it instead, reports what goes wrong
        wxFile file;
        if (path.empty() || !wxFileExists(path) || !file.Open(path)) return false;
        const wxFileOffset length = file.Length();
        if (length <= 0) return false;
        wxCharBuffer bytes(static_cast<size_t>(length));
        if (file.Read(bytes.data(), bytes.length()) != static_cast<ssize_t>(bytes.length()))
            return false;
        // As wxFileConfig decodes its file.
        whole = wxString(bytes.data(), wxConvAuto(), bytes.length());
    }
    // Lines end at a line feed, a carriage return or both, as wxFileConfig's lines do.
    const wchar_t* const begin = whole.wc_str();
    const size_t size = whole.length();
    std::wstring result;
    bool changed = false;
    size_t lineNumber = 0;
    for (size_t start = 0; start < size;) {
        size_t end = start;
        while (end < size && begin[end] != L'\n' && begin[end] != L'\r') ++end;
        ++lineNumber;
        size_t first = start;
        while (first < end && std::iswspace(static_cast<wint_t>(begin[first]))) ++first;
        size_t names = 1;
        if (first < end && begin[first] == L'[') {
            for (size_t i = first + 1; i < end && begin[i] != L']'; ++i) {
                if (begin[i] == L'\\') {
                    ++i;
                } else if (begin[i] == L'/') {
                    ++names;
                }
            }
        }
        if (names > kMaxGroupDepth) {
            result += L"[Ignored deep group/" + std::to_wstring(lineNumber) + L"]";
            changed = true;
        } else {
            result.append(begin + start, end - start);
        }
        // The line's end as it stands: a carriage return and a line feed count as one.
        if (end < size) {
            const size_t next = begin[end] == L'\r' && end + 1 < size && begin[end + 1] == L'\n'
                                    ? end + 2
                                    : end + 1;
            result.append(begin + end, next - end);
            end = next;
        }
        start = end;
    }
    if (!changed) return false;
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
    const std::wstring folded = Fold(name);
    const auto found = group->entries.find(Text(folded.data(), folded.size(), &arena));
    if (found == group->entries.end()) return false;
    value->assign(found->second->value.data(), found->second->value.size());
    return true;
}

wxString RecordWriter::GetText() const {
    size_t length = 0;
    for (const Line* line = head; line; line = line->next) length += line->text.size() + 1;
    std::wstring text;
    text.reserve(length);
    for (const Line* line = head; line; line = line->next) {
        text.append(line->text.data(), line->text.size());
        text += L'\n';
    }
    return wxString(text);
}

// The lines in UTF-8, each followed by a line feed, as wxConvAuto writes them; false when a
// character has no UTF-8 form (a lone surrogate), which the strict converter refuses.
bool RecordWriter::EncodeText(std::string* out) const {
    size_t length = 0;
    for (const Line* line = head; line; line = line->next) length += line->text.size() + 1;
    out->clear();
    out->reserve(length + length / 4);
    for (const Line* line = head; line; line = line->next) {
        for (const wchar_t wc : line->text) {
            const uint32_t c = static_cast<uint32_t>(wc);
            if (c < 0x80) {
                *out += static_cast<char>(c);
            } else if (c < 0x800) {
                *out += static_cast<char>(0xC0 | (c >> 6));
                *out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                if (c >= 0xD800 && c < 0xE000) return false;
                *out += static_cast<char>(0xE0 | (c >> 12));
                *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x110000) {
                *out += static_cast<char>(0xF0 | (c >> 18));
                *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                return false;
            }
        }
        *out += '\n';
    }
    return true;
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
    if (!hostfile::ReplaceWhole(std::string(path.utf8_str()), bytes, &failure)) {
        if (error) *error = failure;
        return false;
    }
    dirty = false;
    return true;
}
