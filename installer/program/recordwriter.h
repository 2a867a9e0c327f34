// The text of a record, kept line by line: group lines and "key=value" lines in the order they
// were written (the layout every record has had), names and values escaped, one line feed after
// each line, UTF-8. An installation writes thousands of entries and the uninstall reads them back;
// this keeps the lines in a list and the groups and entries in two hash sets.
//
// It offers what the record holder does with a record: writes and reads by path. A record is
// started empty, or read from a file by the record's reader (recordreader.h), which builds the
// same lines, groups and entries from the file's text.
#pragma once

#include <wx/string.h>

#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class RecordWriter {
public:
    RecordWriter();
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // The names of the sub-groups of a group ("/Group/Sub"), without making any group; none
    // when it is missing.
    std::vector<wxString> GroupNames(const wxString& path) const;

    // A record's groups are a few levels deep; a group line of more names than this is none of
    // a record's.
    static const size_t kMaxGroupDepth = 16;

    // A value at a configuration path: "/Group/Sub/Name" (a path without the leading "/" starts
    // at the root as well). A path ending in "/" makes the group's line only. False for a name
    // that begins with "!", which no record holds, with a message.
    bool Write(const wxString& key, const wxString& value);
    bool Write(const wxString& key, long value);  // as its decimal text
    bool Write(const wxString& key, bool value);  // as 1 or 0
    // The text stored at a path; false when there is none.
    bool Read(const wxString& key, wxString* value);

    // Whether something was written since the start or the last Save.
    bool IsDirty() const { return dirty; }
    // The whole text: every line followed by a line feed.
    wxString GetText() const;
    // Writes the text to a file (a new file beside it, renamed over it), when something was
    // written. On failure nothing is logged, whatever
    // stood at the path is left as it was, and `error` receives the system's error number.
    bool Save(const wxString& path, int* error = nullptr);
    // Removes what killed runs left of their writes of a record at `path` (their temporary
    // files beside it).
    static void RemoveLeftovers(const wxString& path);

private:
    friend class RecordParser;
    // Lines, groups and entries live in one arena, given back at once when the writer goes. A
    // record read from a file keeps the file's bytes: its lines and names are pieces of them, so
    // a record costs a few times its file in memory (it cost 40 times, in wide texts and a map
    // of its own in every group). Texts are UTF-8; a character that UTF-8 has no form for (a
    // lone surrogate) is kept in the same scheme extended, and the record is then saved through
    // the toolkit's converter, as such text always was.
    struct Line;
    struct Group;
    struct Entry;
    // Groups by their parent and their name, entries by their group and their name, names
    // without regard to case. The hashes are not declared noexcept, so that the sets keep each
    // one beside its element instead of folding the name again.
    struct GroupHash {
        size_t operator()(const Group* group) const;
    };
    struct GroupEqual {
        bool operator()(const Group* a, const Group* b) const;
    };
    struct EntryHash {
        size_t operator()(const Entry* entry) const;
    };
    struct EntryEqual {
        bool operator()(const Entry* a, const Entry* b) const;
    };

    template <typename T>
    T* Make();
    // A copy of the bytes in the arena.
    const char* Keep(const std::string& bytes);
    // The sub-group of that name (UTF-8 as the writer keeps texts), made when missing and asked
    // for; `stable`: the name's bytes live as long as the writer and need no copy.
    Group* SubGroup(Group* parent, std::string_view name, bool make, bool stable = false);
    Group* FindGroup(const wxString& path);
    Group* GroupOf(const wxString& key, wxString* name);
    Group* GroupOfPath(std::wstring_view path);
    Entry* FindEntry(Group* group, std::string_view name) const;
    Line* GroupLine(Group* group);
    Line* LastGroupLine(Group* group);
    Line* LastEntryLine(Group* group);
    Line* InsertAfter(Line* after, std::string_view text);
    void SetLineText(Line* line, const std::string& text);
    // The texts as the writer keeps them.
    std::string Stored(const std::wstring& text);
    wxString ValueOf(const Entry* entry) const;
    void EncodeText(std::string* out) const;
    // Building a record from a text (the reader): the text, whose pieces the lines are; a group
    // line (false when the group had one already); an entry line whose value begins at
    // `valueStart` (false when the name was met in the group before, whose entry then takes
    // this line); any other line. `stable`: the name is a piece of the text.
    void AdoptText(std::unique_ptr<char[]> text, size_t size);
    bool AddGroupLine(Group* group, std::string_view text);
    bool AddEntryLine(Group* group, std::string_view name, bool stable, std::string_view text,
                      size_t valueStart);
    void AddOtherLine(std::string_view text);

    std::pmr::monotonic_buffer_resource arena;
    std::unique_ptr<char[]> file;  // the bytes of the file read, when there is one
    size_t fileSize = 0;
    Line* head = nullptr;
    Line* tail = nullptr;
    Group* root = nullptr;
    std::unordered_set<Group*, GroupHash, GroupEqual> groups;
    std::unordered_set<Entry*, EntryHash, EntryEqual> entries;
    // The group of the last plain path walked (GroupOfPath).
    std::wstring lastPath;
    Group* lastGroup = nullptr;
    bool dirty = false;
};
