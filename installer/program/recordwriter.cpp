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

bool RecordWriter::Save(const wxString& path) {
    if (!dirty || path.empty()) return true;
    wxTempFile file(path);
    if (!file.IsOpened()) {
        wxLogError(_("can't open user configuration file."));
        return false;
    }
    std::string bytes;
    const bool written = EncodeText(&bytes) ? file.Write(bytes.data(), bytes.size())
                                            : file.Write(GetText(), wxConvAuto());
    if (!written) {
        wxLogError(_("can't write user configuration file."));
        return false;
    }
    if (!file.Commit()) {
        wxLogError(_("Failed to update user configuration file."));
        return false;
    }
    dirty = false;
    return true;
}
