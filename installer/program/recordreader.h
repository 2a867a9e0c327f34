// The one reader of a record's text: the file as it stands, read in one pass into the model that
// the record writer keeps (groups, entries, values; names found without regard to case), with
// every line it can't take as written handed to a reporter with its number and its kind of
// damage. It never stops at damage: what can be read is read, the way the record has always been
// read (the grammar below), so that every record an installation wrote, however old, uninstalls.
//
// The grammar, line by line (lines end at a line feed, a carriage return, or both):
// - blank lines and lines beginning with ";" or "#" (after blanks) say nothing;
// - "[a/b/c]" makes a/b/c the current group: a backslash takes the next character as it is,
//   empty names and "." are passed over (a "." stays in front of the next name), ".." goes up;
//   blanks, or a comment after ";" or "#", may follow the "]";
// - "name=value" is an entry of the current group: the name up to the first "=" that no
//   backslash takes, blanks around it cut; the value after the blanks that follow the "=",
//   with \n, \r, \t, \\ and \" read as the characters they stand for, and a value that begins
//   with a double quote read without it and without the one that ends it.
// A name met again in the same group (in any case) gives the entry its later value; a group met
// again takes the entries of each of its sections, the later value winning.
//
// The text is UTF-8 (a byte-order mark is passed over); UTF-16 and UTF-32 with their byte-order
// marks are read too. A byte that is no part of UTF-8 is read as the host's stand-in for that
// byte (docs/host.md, "Names that are not UTF-8"), so that a path reads back as the bytes it
// names.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class RecordWriter;

// What the reader could not read as written.
enum class RecordDamage {
    kUnreadable,         // the file is there but can't be read: nothing is read
    kNotUtf8,            // bytes that are no UTF-8 (read as the host's stand-ins)
    kBrokenUtf16,        // half a character of UTF-16 or UTF-32 (read as it stands, or left out)
    kNul,                // a NUL character: the line is read up to it
    kUnclosedGroup,      // "[" without its "]": the line is left out
    kTextAfterGroup,     // something other than a comment after a group's "]": left out
    kDeepGroup,          // a group line of more names than a record has: its entries are left out
    kExtraParent,        // ".." above the top of a group path: passed over
    kRepeatedGroup,      // a group line met again: its entries are read into the group
    kNoEquals,           // a line that is neither a group line nor "name=value": left out
    kNoName,             // "=value", an entry without a name: left out
    kReservedName,       // a name beginning with "!": left out
    kRepeatedEntry,      // a name met again in its group: the later value is read
    kTrailingBackslash,  // a value ending in a backslash: read without it
    kStrayQuote,         // a double quote inside a quoted value: read without it
    kUnknownEscape,      // a backslash before a character no escape stands for: both left out
};

class RecordReader {
public:
    // Receives what the reader could not read as written, with its line (0 for the file as a
    // whole), once for each kind in a line: in the order of the lines, except that the first
    // line of bytes that are no UTF-8 (or of broken UTF-16) is reported before the lines are.
    class Reporter {
    public:
        virtual ~Reporter() = default;
        virtual void Damage(size_t line, RecordDamage kind) = 0;
    };

    // The most bytes a record's file may have: a record of the most steps a record may count
    // (1,000,000) with paths of a hundred characters or two. A longer file is no record an
    // installation wrote; it is not read, so that a file of gigabytes (or a sparse one that
    // claims them) costs neither the memory nor the time to read it.
    static const uint64_t kMaxFileBytes = uint64_t(256) << 20;

    // The record in the file at `path`. A missing file reads as an empty record; one that can't
    // be read, or is longer than kMaxFileBytes, as an empty record with kUnreadable reported.
    // `reporter` may be null.
    static std::unique_ptr<RecordWriter> ReadFile(const wxString& path, Reporter* reporter);
    // The bytes of the record's file at `path` as they stand, into `bytes`: false (and `bytes`
    // empty) when there is none, it can't be read or it is longer than kMaxFileBytes.
    static bool ReadFileBytes(const wxString& path, std::string* bytes);
    // The record in a text of bytes as a file holds them.
    static std::unique_ptr<RecordWriter> ReadBytes(std::string_view bytes, Reporter* reporter);

    // The text of a value as it stands in its line (UTF-8, or the writer's extended forms), read
    // as the grammar above says, into `out` when given; each kind of damage met sets its bit
    // (1 << kind) in `damage` when given.
    static void ReadValue(std::string_view text, std::string* out, unsigned* damage);

    // A sentence for a kind of damage, in English (the caller translates; each is a source text
    // of the translations).
    static const wchar_t* Describe(RecordDamage kind);
};
