#include "installer/program/recordwriter.h"

#include <wx/confbase.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string_view>
#include <vector>

#include "installer/enginehost.h"
#include "installer/program/recordreader.h"

namespace {

// Texts as the writer keeps them: UTF-8, extended to every 32-bit value of a wchar_t (a
// surrogate in its 3-byte form, values above U+10FFFF in the long forms UTF-8 once had, and 0xFE
// with six continuation bytes for the rest). They keep a written text whole, and are saved as
// they are kept: the record's reader reads a surrogate and values up to U+13FFFF back from them,
// as a record has always been read. (The toolkit's converter, which saved them once, refuses a
// value above U+10FFFF: the record was saved empty.)
void AppendStored(std::string& out, const wchar_t* text, size_t n) {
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

// Names of groups and entries are found ignoring case, as records have always been read.
// ASCII letters fold alike in every locale but for 'I' (a dotless i in a Turkish one), and are
// nearly all a record's names hold: they are folded here, the others as the locale says.
uint32_t Folded(uint32_t c) {
    if (c < 0x80 && c != 'I') return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return static_cast<uint32_t>(std::towlower(static_cast<wint_t>(c)));
}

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

// A path written to or read from the record, taken apart as the reader takes a group line apart:
// empty names are passed over, ".." goes up one level (a warning when there is none above), and a
// "." is passed over without being dropped from the name being gathered.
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
    AppendStored(bytes, text.data(), text.size());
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

}  // namespace

// The group of a path text. A path of plain names is walked name by name from the root; any
// other path is taken apart name by name (SplitPath).
RecordWriter::Group* RecordWriter::GroupOfPath(std::wstring_view path) {
    if (!IsPlainPath(path)) return FindGroup(wxString(path.data(), path.size()));
    // A step's entries are read one after another from the same group; groups are never
    // removed, so a path text keeps naming the group it named.
    if (lastGroup && path == lastPath) return lastGroup;
    Group* group = root;
    size_t start = 1;
    std::string name;
    for (;;) {
        const size_t end = std::min(path.find(L'/', start), path.size());
        name.clear();
        AppendStored(name, path.data() + start, end - start);
        group = SubGroup(group, name, true);
        if (end == path.size()) {
            lastPath.assign(path);
            lastGroup = group;
            return group;
        }
        start = end + 1;
    }
}

wxString RecordWriter::ValueOf(const Entry* entry) const {
    std::string value;
    RecordReader::ReadValue(std::string_view(entry->line->text + entry->valueStart,
                                             entry->line->size - entry->valueStart),
                            &value, nullptr);
    return wxString(WideOf(value));
}

void RecordWriter::AdoptText(std::unique_ptr<char[]> text, size_t size) {
    file = std::move(text);
    fileSize = size;
}

bool RecordWriter::AddGroupLine(Group* group, std::string_view text) {
    Line* line = InsertAfter(tail, text);
    if (!group->parent) {
        // The root named by a line ("[]"): its entries follow.
        group->line = line;
        return true;
    }
    group->parent->lastGroup = group;
    const bool first = !group->line;
    // A group met again takes its later line, as new lines of it go after its last entry.
    group->line = line;
    return first;
}

bool RecordWriter::AddEntryLine(Group* group, std::string_view name, bool stable,
                                std::string_view text, size_t valueStart) {
    Line* line = InsertAfter(tail, text);
    Entry* entry = FindEntry(group, name);
    const bool first = !entry;
    if (!entry) {
        entry = Make<Entry>();
        entry->group = group;
        entry->name = stable ? name.data() : Keep(std::string(name));
        entry->nameSize = static_cast<uint32_t>(name.size());
        entries.insert(entry);
    }
    // A name met again: the later line gives the value.
    entry->line = line;
    entry->valueStart = static_cast<uint32_t>(valueStart);
    group->lastEntryLine = line;
    // The root has no line of its own: its first entry stands for it.
    if (!group->line) group->line = line;
    return first;
}

void RecordWriter::AddOtherLine(std::string_view text) { InsertAfter(tail, text); }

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

std::vector<wxString> RecordWriter::GroupNames(const wxString& path) const {
    RecordWriter* self = const_cast<RecordWriter*>(this);
    Group* group = root;
    for (const wxString& part : SplitPath(path)) {
        std::string name;
        const std::wstring wide = part.ToStdWstring();
        AppendStored(name, wide.data(), wide.size());
        group = self->SubGroup(group, name, false);
        if (!group) return {};
    }
    std::vector<wxString> names;
    for (const Group* sub = group->children; sub; sub = sub->nextSibling)
        names.emplace_back(WideOf(sub->Name()));
    std::reverse(names.begin(), names.end());
    return names;
}

bool RecordWriter::Write(const wxString& key, long value) {
    return Write(key, wxString(std::to_wstring(value)));
}

bool RecordWriter::Write(const wxString& key, bool value) { return Write(key, value ? 1L : 0L); }

bool RecordWriter::Read(const wxString& key, wxString* value) {
    // A read makes the groups on its way: their names keep the case in which they were first
    // met.
    wxString name;
    Group* group = GroupOf(key, &name);
    std::string stored;
    const std::wstring wide = name.ToStdWstring();
    AppendStored(stored, wide.data(), wide.size());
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

// The lines as they are kept, each followed by a line feed.
void RecordWriter::EncodeText(std::string* out) const {
    size_t length = 0;
    for (const Line* line = head; line; line = line->next) length += line->size + 1;
    out->clear();
    out->reserve(length);
    for (const Line* line = head; line; line = line->next) {
        out->append(line->text, line->size);
        *out += '\n';
    }
}

void RecordWriter::RemoveLeftovers(const wxString& path) {
    if (!path.empty()) enginehost::RemoveReplaceLeftovers(path);
}

bool RecordWriter::Save(const wxString& path, int* error) {
    if (error) *error = 0;
    if (!dirty || path.empty()) return true;
    std::string bytes;
    EncodeText(&bytes);
    int failure = 0;
    if (!enginehost::ReplaceWhole(path, bytes, &failure)) {
        if (error) *error = failure;
        return false;
    }
    dirty = false;
    return true;
}
