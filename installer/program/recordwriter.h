// The text of a record, kept line by line in the very layout that wxFileConfig gives it: group
// lines and "key=value" lines in the same order, names and values escaped the same way, one
// line feed after each line, UTF-8. An installation writes thousands of entries and the
// uninstall reads them back; wxFileConfig spends tens of thousands of instructions on each one,
// this keeps the lines in a list and the groups and entries in maps.
//
// It offers what the record holder does with a record: writes and reads by path. A record is
// started empty or read from a file written in this layout (ReadFile); a file with anything
// else in it (comments, blank lines, repeated names, other escapes or encodings, damage) is
// left to wxFileConfig, which reads it with its own messages.
#pragma once

#include <wx/string.h>

#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class RecordWriter {
public:
    RecordWriter();
    ~RecordWriter();
    // The record in a file written in the layout above, read as wxFileConfig would read it;
    // null when the file holds anything else, or can't be read.
    static std::unique_ptr<RecordWriter> ReadFile(const wxString& path);
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // A record's groups are a few levels deep; a group line of more names than this is not in
    // the layout above.
    static const size_t kMaxGroupDepth = 16;
    // For a file that holds group lines of more than kMaxGroupDepth names: its text as
    // wxFileConfig decodes it, with each such line replaced by a group line of its own at a
    // place the record never reads ("[Ignored deep group/<line number>]"), so that the lines
    // after it still fall into a group of their own. False when the file holds no such line
    // (or can't be read). wxFileConfig spends time and memory growing with the square of a
    // group's depth, and a record is never read below the third level.
    static bool ShallowText(const wxString& path, wxString* text);

    // The names of the sub-groups of a group ("/Group/Sub"), without making any group; none
    // when it is missing.
    std::vector<wxString> GroupNames(const wxString& path) const;

    // A value at a configuration path: "/Group/Sub/Name" (a path without the leading "/" starts
    // at the root as well). A path ending in "/" makes the group's line only. False for a name
    // that wxFileConfig refuses (one that begins with "!"), with its message.
    bool Write(const wxString& key, const wxString& value);
    bool Write(const wxString& key, long value);  // as its decimal text
    bool Write(const wxString& key, bool value);  // as 1 or 0
    // The text stored at a path; false when there is none.
    bool Read(const wxString& key, wxString* value);

    // Whether something was written since the start or the last Save.
    bool IsDirty() const { return dirty; }
    // The whole text: every line followed by a line feed.
    wxString GetText() const;
    // Writes the text to a file the way wxFileConfig saves its own (a new file beside it,
    // renamed over it), when something was written. On failure nothing is logged, whatever
    // stood at the path is left as it was, and `error` receives the system's error number.
    bool Save(const wxString& path, int* error = nullptr);

private:
    // Everything lives in one arena, given back at once when the writer goes: a record of
    // thousands of steps is tens of thousands of small pieces.
    using Text = std::pmr::wstring;
    // The hash of a name. Not declared noexcept, so that the maps keep each node's hash beside
    // it: a lookup then compares stored hashes instead of hashing every name along a chain.
    struct TextHash {
        size_t operator()(const Text& text) const;
    };
    template <typename T>
    using TextMap = std::pmr::unordered_map<Text, T, TextHash>;
    struct Line;
    struct Entry;
    struct Group;

    template <typename T, typename... Args>
    T* Make(Args&&... args);
    Group* NewGroup(Group* parent, const wxString& name);
    Group* FindGroup(const wxString& path);
    Group* GroupOf(const wxString& key, wxString* name);
    Group* GroupOfPath(Text&& path);
    Line* GroupLine(Group* group);
    Line* LastGroupLine(Group* group);
    Line* LastEntryLine(Group* group);
    Line* InsertAfter(Line* after, Text&& text);
    bool EncodeText(std::string* out) const;
    bool ParseLines(const std::wstring& text);

    std::pmr::monotonic_buffer_resource arena;
    Line* head = nullptr;
    Line* tail = nullptr;
    Group* root = nullptr;
    // The group each path text led to (groups are never removed): the steps' keys name the same
    // few groups again and again.
    TextMap<Group*> groupOfPath{&arena};
    bool dirty = false;
};
