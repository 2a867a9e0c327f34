#include "installer/program/recordwriter.h"

#include <wx/convauto.h>
#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>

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

struct RecordWriter::Entry {
    wxString name;
    wxString value;
    bool hasValue = false;
    bool hasLine = false;
    Line line;
};

struct RecordWriter::Group {
    wxString name;
    Group* parent = nullptr;
    std::unordered_map<std::wstring, std::unique_ptr<Group>> subgroups;  // by folded name
    std::unordered_map<std::wstring, std::unique_ptr<Entry>> entries;    // by folded name
    bool hasLine = false;
    Line line;
    // Where new lines go: after the last entry, and after the last sub-group's lines.
    Entry* lastEntry = nullptr;
    Group* lastGroup = nullptr;
};

RecordWriter::RecordWriter() : root(new Group) {}

RecordWriter::~RecordWriter() = default;

wxString RecordWriter::FullName(const Group* group) {
    if (!group->parent) return wxString();
    return FullName(group->parent) + wxT('/') + group->name;
}

// Walks to a group from the root, making the groups that are missing (a group gets its line
// only when something is written into it).
RecordWriter::Group* RecordWriter::FindGroup(const wxString& path) {
    Group* group = root.get();
    for (const wxString& part : SplitPath(path)) {
        std::unique_ptr<Group>& slot = group->subgroups[Fold(part)];
        if (!slot) {
            slot.reset(new Group);
            slot->name = part;
            slot->parent = group;
        }
        group = slot.get();
    }
    return group;
}

// The group's "[name]" line; a group that has none yet gets it after the last line of its
// parent's entries and sub-groups. The root has no line of its own until it holds an entry.
RecordWriter::Line* RecordWriter::GroupLine(Group* group) {
    if (!group->hasLine && group->parent) {
        std::wstring text = L"[";
        AppendName(text, FullName(group).Mid(1));
        text += L']';
        group->line = InsertAfter(LastGroupLine(group->parent), text);
        group->hasLine = true;
        group->parent->lastGroup = group;
    }
    return group->hasLine ? &group->line : nullptr;
}

RecordWriter::Line* RecordWriter::LastGroupLine(Group* group) {
    if (group->lastGroup) return LastGroupLine(group->lastGroup);
    return LastEntryLine(group);
}

RecordWriter::Line* RecordWriter::LastEntryLine(Group* group) {
    if (group->lastEntry) return &group->lastEntry->line;
    return GroupLine(group);
}

// After a line, or first of all when there is none to follow.
RecordWriter::Line RecordWriter::InsertAfter(Line* after, const wxString& text) {
    if (!after) return lines.insert(lines.begin(), text);
    return lines.insert(std::next(*after), text);
}

// The group of a key's path and the key's own name (what follows the last "/").
RecordWriter::Group* RecordWriter::GroupOf(const wxString& key, wxString* name) {
    const wchar_t* text = key.wc_str();
    size_t cut = key.length();
    while (cut > 0 && text[cut - 1] != L'/') --cut;
    // Without a "/" the key names an entry of the root; "/name" too.
    name->assign(text + cut, key.length() - cut);
    std::wstring path(text, cut > 1 ? cut - 1 : cut);
    const auto known = groupOfPath.find(path);
    if (known != groupOfPath.end()) return known->second;
    Group* group = FindGroup(wxString(path));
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

    std::unique_ptr<Entry>& slot = group->entries[Fold(name)];
    if (!slot) {
        slot.reset(new Entry);
        slot->name = name;
    }
    Entry* entry = slot.get();
    dirty = true;
    if (entry->hasValue && entry->value == value) return true;
    entry->hasValue = true;
    entry->value = value;

    std::wstring line;
    line.reserve(entry->name.length() + value.length() + 8);
    AppendName(line, entry->name);
    line += L'=';
    AppendValue(line, value);
    const wxString text(line);
    if (entry->hasLine) {
        *entry->line = text;
    } else {
        entry->line = InsertAfter(LastEntryLine(group), text);
        entry->hasLine = true;
        group->lastEntry = entry;
        // The root has no line of its own: its first entry stands for it.
        if (!group->hasLine) {
            group->line = entry->line;
            group->hasLine = true;
        }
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
    const auto found = group->entries.find(Fold(name));
    if (found == group->entries.end()) return false;
    *value = found->second->value;
    return true;
}

wxString RecordWriter::GetText() const {
    size_t length = 0;
    for (const wxString& line : lines) length += line.length() + 1;
    wxString text;
    text.reserve(length);
    for (const wxString& line : lines) {
        text += line;
        text += wxT('\n');
    }
    return text;
}

bool RecordWriter::Save(const wxString& path) {
    if (!dirty || path.empty()) return true;
    wxTempFile file(path);
    if (!file.IsOpened()) {
        wxLogError(_("can't open user configuration file."));
        return false;
    }
    if (!file.Write(GetText(), wxConvAuto())) {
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
