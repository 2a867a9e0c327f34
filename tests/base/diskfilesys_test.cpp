// The disk file system: existence tests, listing with masks and flags, folders, delete and
// rename under the sharing rule, file times, and copies of programs.
#include "base/diskfilesys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/nativename.h"
#include "tests/common/testfiles.h"

using testfiles::ReadWholeFile;
using testfiles::TempDir;
using testfiles::WriteWholeFile;

namespace {

// Turns a UTF-8 path built from the temporary folder into the wxString the FileSys methods take;
// the names that are not UTF-8 further down go through NativeNameToWx instead.
wxString W(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// Copies the first count items into plain strings, so a whole listing can be compared with
// EXPECT_EQ and printed when it differs.
std::vector<std::string> Names(const Utf8StringList& list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.count; ++i) out.push_back(list.items[i].c_str());
    return out;
}

std::vector<std::string> ListOf(FileSys& fs, const std::string& path, int flags) {
    Utf8StringList list;
    // List appends to the list it is given and returns how many names it added, not the new count;
    // with the fresh list here the two must agree.
    int32_t n = fs.List(list, path.c_str(), flags);
    EXPECT_EQ(n, static_cast<int32_t>(list.count));
    return Names(list);
}

using V = std::vector<std::string>;

}  // namespace

// A file is never reported as a folder, nor a folder as a file; DirExists also accepts a trailing
// slash and the root, and an empty path is no folder.
TEST(DiskFileSys, FilesAndFoldersAreTellApart) {
    TempDir dir;
    WriteWholeFile(dir / "d/a.txt", "a");
    Win32DiskFileSys fs;
    EXPECT_TRUE(fs.FileExists(W(dir / "d/a.txt")));
    EXPECT_FALSE(fs.FileExists(W(dir / "d")));
    EXPECT_FALSE(fs.FileExists(W(dir / "d/missing")));
    EXPECT_TRUE(fs.DirExists(W(dir / "d")));
    EXPECT_TRUE(fs.DirExists(W(dir / "d/")));
    EXPECT_FALSE(fs.DirExists(W(dir / "d/a.txt")));
    EXPECT_FALSE(fs.DirExists(W(dir / "missing")));
    EXPECT_TRUE(fs.DirExists("/"));
    EXPECT_FALSE(fs.DirExists(""));
    // A mask in the last component finds the first match, as a search would.
    EXPECT_TRUE(fs.FileExists(W(dir / "d/*.TXT")));
    // The upper-case mask above matched a.txt, so matching ignores case; d holds no .doc file, so
    // this search finds nothing.
    EXPECT_FALSE(fs.FileExists(W(dir / "d/*.doc")));
}

// Flags as the table uses them: 1 also searches subfolders and gives names relative to d, 2 lists
// folders instead of files, 4 puts d in front of each name, and 3 and 6 combine them. "*.*"
// matches folder names without a dot, "*" alone lists only files, and each expected vector fixes
// the order too, so with 3 s/deeper comes after both top-level folders.
TEST(DiskFileSys, ListTable) {
    TempDir dir;
    WriteWholeFile(dir / "d/a.txt", "a");
    WriteWholeFile(dir / "d/b.doc", "b");
    WriteWholeFile(dir / "d/s/c.txt", "c");
    WriteWholeFile(dir / "d/s/deeper/e.TXT", "e");
    WriteWholeFile(dir / "d/t/f.doc", "f");
    // d keeps its trailing slash, so d + mask is the search path and d + name is what flags 4 and
    // 6 are expected to return.
    const std::string d = dir / "d/";
    Win32DiskFileSys fs;
    struct Case {
        const char* mask;
        int flags;
        V expected;
    } cases[] = {
        {"*.txt", 0, {"a.txt"}},
        {"*.txt", 1, {"a.txt", "s/c.txt", "s/deeper/e.TXT"}},
        {"*.txt", 5, {d + "a.txt", d + "s/c.txt", d + "s/deeper/e.TXT"}},
        {"*.txt", 2, {}},
        {"*.*", 2, {"s", "t"}},
        {"*.*", 3, {"s", "t", "s/deeper"}},
        {"*.*", 6, {d + "s", d + "t"}},
        {"*", 0, {"a.txt", "b.doc"}},
        {"?.doc", 0, {"b.doc"}},
        {"*.none", 1, {}},
        {"f.doc", 1, {"t/f.doc"}},  // a mask matching nothing here still descends
    };
    for (const Case& c : cases) {
        // Streaming the mask and flags names the failing row, since every row shares this one
        // assertion.
        EXPECT_EQ(ListOf(fs, d + c.mask, c.flags), c.expected) << c.mask << " " << c.flags;
    }
}

TEST(DiskFileSys, ListAppendsAndSkipsLinkedFoldersWhenDescending) {
    TempDir dir;
    WriteWholeFile(dir / "d/a.txt", "a");
    // d/loop points back at d, so a search that followed it would find a.txt again under loop/
    // without end.
    std::filesystem::create_directory_symlink(dir.path() / "d", dir.path() / "d/loop");
    Win32DiskFileSys fs;
    Utf8StringList list;
    list.Add("kept");
    // The list already holds kept: List returns 1 for the one name it added and leaves kept in
    // front.
    EXPECT_EQ(fs.List(list, (dir / "d/*.txt").c_str(), 1), 1);
    EXPECT_EQ(Names(list), (V{"kept", "a.txt"}));
    // Listed without descending, the link still shows as a folder; the recursive search above did
    // not enter it.
    EXPECT_EQ(ListOf(fs, dir / "d/*.*", 2), V{"loop"});
}

TEST(DiskFileSys, MakeDirsCreatesParentsFirstAndStopsAtTheFirstFailure) {
    TempDir dir;
    Win32DiskFileSys fs;
    std::filesystem::create_directory(dir.path() / "a");
    // Only a exists beforehand, so b has to be made before c.
    EXPECT_TRUE(fs.MakeDirs(W(dir / "a/b/c")));
    EXPECT_TRUE(fs.DirExists(W(dir / "a/b/c")));
    // Asking again for a path that already exists, even with a trailing slash, still succeeds.
    EXPECT_TRUE(fs.MakeDirs(W(dir / "a/b/c/")));

    WriteWholeFile(dir / "x/file", "");
    // x/file is a file, so making a folder beneath it fails, and the next check shows nothing was
    // left behind.
    EXPECT_FALSE(fs.MakeDirs(W(dir / "x/file/c")));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x/file/c"));
}

TEST(DiskFileSys, CreateOpenAndOpenReadWrite) {
    TempDir dir;
    Win32DiskFileSys fs;
    // Create gives a file to write; UnmapAndClose ends each use of an OruFile in these tests.
    OruFile* f = fs.Create(W(dir / "n.txt"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Write("hello", 5), 5u);
    f->UnmapAndClose();
    EXPECT_EQ(fs.Open(W(dir / "missing")), nullptr);
    // Create does not make missing parent folders; it returns null instead.
    EXPECT_EQ(fs.Create(W(dir / "no/such/folder/f")), nullptr);
    // OpenReadWrite keeps the five bytes already written, and SeekEnd makes the next Write append.
    OruFile* rw = fs.OpenReadWrite(W(dir / "n.txt"));
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(rw->GetSize(), 5);
    rw->SeekEnd();
    rw->Write("!", 1);
    rw->UnmapAndClose();
    EXPECT_EQ(ReadWholeFile(dir / "n.txt"), "hello!");
    int64_t size = 0;
    EXPECT_TRUE(fs.GetFileSize(W(dir / "n.txt"), &size));
    EXPECT_EQ(size, 6);
    // GetFileSize reports a missing file by returning false.
    EXPECT_FALSE(fs.GetFileSize(W(dir / "missing"), &size));
}

TEST(DiskFileSys, DeleteAndRenameRespectOpenFiles) {
    TempDir dir;
    Win32DiskFileSys fs;
    WriteWholeFile(dir / "a", "a");
    WriteWholeFile(dir / "b", "b");

    OruFile* open = fs.Open(W(dir / "a"));
    ASSERT_NE(open, nullptr);
    // While a is open, neither Delete nor Rename may touch it; the rename to c succeeds only after
    // the close.
    EXPECT_FALSE(fs.Delete(W(dir / "a")));
    EXPECT_FALSE(fs.Rename(W(dir / "a"), W(dir / "c")));
    open->UnmapAndClose();

    EXPECT_FALSE(fs.Rename(W(dir / "a"), W(dir / "b")));  // never replaces
    EXPECT_EQ(ReadWholeFile(dir / "b"), "b");
    EXPECT_TRUE(fs.Rename(W(dir / "a"), W(dir / "c")));
    EXPECT_EQ(ReadWholeFile(dir / "c"), "a");
    EXPECT_FALSE(fs.FileExists(W(dir / "a")));

    EXPECT_TRUE(fs.Delete(W(dir / "c")));
    // A second Delete of the same name fails because the file is already gone.
    EXPECT_FALSE(fs.Delete(W(dir / "c")));
    EXPECT_FALSE(fs.Delete(dir.path().string()));  // folders are not deleted as files
}

TEST(DiskFileSys, FileTimesRoundTripAlsoOnReadOnlyFiles) {
    TempDir dir;
    Win32DiskFileSys fs;
    WriteWholeFile(dir / "t", "t");
    // Read-only for everyone; setting times must still work and must leave this mode as it was.
    chmod((dir / "t").c_str(), 0444);
    FileDateTime when;
    when.day = 14;
    when.month = 7;
    when.year = 2011;
    when.hour = 9;
    when.minute = 30;
    when.second = 15;
    when.millisecond = 250;
    // The three flags pick the modified, created and accessed times; here only the first two are
    // set.
    EXPECT_TRUE(fs.SetFileTimes(W(dir / "t"), when, true, true, false));
    FileDateTime modified, created, accessed;
    ASSERT_TRUE(fs.GetFileTimes(W(dir / "t"), &modified, &created, &accessed));
    EXPECT_EQ(modified.year, 2011);
    EXPECT_EQ(modified.month, 7);
    EXPECT_EQ(modified.day, 14);
    EXPECT_EQ(modified.hour, 9);
    EXPECT_EQ(modified.minute, 30);
    EXPECT_EQ(modified.second, 15);
    EXPECT_EQ(modified.millisecond, 250);
    EXPECT_NE(accessed.year, 2011);  // not asked for
    struct stat st;
    ASSERT_EQ(stat((dir / "t").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);

    // GetFileTimes takes null for times the caller does not want; a missing file fails both the
    // get and the set.
    EXPECT_FALSE(fs.GetFileTimes(W(dir / "missing"), &modified, nullptr, nullptr));
    EXPECT_FALSE(fs.SetFileTimes(W(dir / "missing"), when, true, false, false));
    FileDateTime bad = when;
    bad.month = 13;
    EXPECT_FALSE(fs.SetFileTimes(W(dir / "t"), bad, true, false, false));
}

// Dates that do not exist are refused, not carried over into the next month; dates outside the
// range the file system keeps are refused as well (the file keeps its times), never clamped.
TEST(DiskFileSys, SetFileTimesRefusesDatesThatCannotBeKept) {
    TempDir dir;
    Win32DiskFileSys fs;
    WriteWholeFile(dir / "t", "t");
    const wxString file = W(dir / "t");
    // A date at noon with every other field left at its default, so only day, month and year vary
    // between rows.
    auto date = [](int day, int month, int year) {
        FileDateTime t;
        t.day = day;
        t.month = month;
        t.year = year;
        t.hour = 12;
        return t;
    };
    // Rows cover the leap rules: 2024 and 2000 have a 29 February, 2023 and 1900 do not; 30
    // February, 31 April and day 0 never exist; 1600 and 30828 lie outside what IsValidFileDate
    // accepts.
    struct Case {
        FileDateTime time;
        bool valid;
    } cases[] = {
        {date(30, 2, 2021), false}, {date(29, 2, 2023), false}, {date(29, 2, 1900), false},
        {date(31, 4, 2020), false}, {date(0, 1, 2020), false},  {date(1, 1, 1600), false},
        {date(1, 1, 30828), false}, {date(29, 2, 2024), true},  {date(29, 2, 2000), true},
        {date(31, 12, 2020), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.time.day) + "." + std::to_string(c.time.month) + "." +
                     std::to_string(c.time.year));
        EXPECT_EQ(IsValidFileDate(c.time), c.valid);
        // SetFileTimes must agree with IsValidFileDate row by row, accepting exactly the dates the
        // check calls valid.
        EXPECT_EQ(fs.SetFileTimes(file, c.time, true, false, false), c.valid);
        FileDateTime modified;
        // Reading back succeeds whether or not the set was refused; only an accepted date is
        // compared.
        ASSERT_TRUE(fs.GetFileTimes(file, &modified, nullptr, nullptr));
        if (c.valid) {
            EXPECT_EQ(modified.day, c.time.day);
            EXPECT_EQ(modified.month, c.time.month);
        }
    }

    // Far from today: accepted only when the file system keeps the date as it is (this machine's
    // ext4 keeps 1901 to 2446), otherwise refused with the file's times untouched.
    const FileDateTime known = date(14, 7, 2011);
    for (const FileDateTime& far :
         {date(1, 1, 1601), date(1, 6, 1700), date(1, 6, 2500), date(31, 12, 30827)}) {
        SCOPED_TRACE(far.year);
        for (bool modifiedTime : {true, false}) {
            // Both times are reset to 2011 first, so after a refusal the else branch can tell the
            // file was left as it was.
            ASSERT_TRUE(fs.SetFileTimes(file, known, true, false, true));
            // Only one of the two times is set per pass: the modified time in the first, the
            // accessed time in the second.
            const bool kept = fs.SetFileTimes(file, far, modifiedTime, false, !modifiedTime);
            FileDateTime modified, accessed;
            ASSERT_TRUE(fs.GetFileTimes(file, &modified, nullptr, &accessed));
            const FileDateTime& changed = modifiedTime ? modified : accessed;
            if (kept) {
                EXPECT_EQ(changed.year, far.year);
                EXPECT_EQ(changed.month, far.month);
                EXPECT_EQ(changed.day, far.day);
            } else {
                EXPECT_EQ(modified.year, 2011);
                EXPECT_EQ(accessed.year, 2011);
                EXPECT_EQ(accessed.day, 14);
            }
        }
    }
}

// A name that is not UTF-8 (Linux allows any bytes) is listed with its bytes, and reaches its
// file again: through the queue, and as a name handed back to the file system.
TEST(DiskFileSys, NamesThatAreNotUtf8) {
    TempDir dir;
    Win32DiskFileSys fs;
    // Bytes that are not valid UTF-8, written to disk unchanged.
    const std::string odd = "caf\xE9 \xFF.txt";  // Latin-1, as an old archive may bring it
    WriteWholeFile(dir / "q/a.txt", "a");
    WriteWholeFile(dir / ("q/" + odd), "odd");
    WriteWholeFile(dir / ("q/sub\xFE/b.txt"), "b");
    // With flag 1 the names come back as raw bytes, also under a subfolder whose own name is not
    // UTF-8.
    EXPECT_EQ(ListOf(fs, dir / "q/*.txt", 1), (V{"a.txt", odd, "sub\xFE/b.txt"}));

    // The queue takes all three matches with their folder prefix; each OpenNextQueued opens the
    // next one until it returns null.
    EXPECT_EQ(fs.QueueFiles((dir / "q/*.txt").c_str(), FileSys::kRecurse | FileSys::kKeepPrefix),
              3);
    std::vector<std::string> seen;
    while (OruFile* f = fs.OpenNextQueued()) {
        std::string content(static_cast<size_t>(f->GetSize()), '\0');
        f->Read(content.data(), static_cast<uint32_t>(content.size()));
        // NativeNameBytes turns the opened file's name back into its bytes, which must equal the
        // full path that was queued.
        seen.push_back(content + " " + NativeNameBytes(f->GetName()));
        f->UnmapAndClose();
    }
    EXPECT_EQ(seen, (V{"a " + dir / "q/a.txt", "odd " + dir / ("q/" + odd),
                       "b " + dir / "q/sub\xFE/b.txt"}));

    // NativeNameToWx carries the raw bytes in a wxString; the calls below must turn it back into
    // the same bytes to reach the file.
    const wxString name = NativeNameToWx((dir / ("q/" + odd)).c_str());
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(fs.FileExists(name));
    int64_t size = 0;
    EXPECT_TRUE(fs.GetFileSize(name, &size));
    EXPECT_EQ(size, 3);
    // A new folder with a name that is not UTF-8, under a parent that is not UTF-8 either;
    // std::filesystem then checks the byte path.
    EXPECT_TRUE(fs.MakeDirs(NativeNameToWx((dir / "q/sub\xFE/new\xFD").c_str())));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "q/sub\xFE/new\xFD"));
    // Rename takes both ends in the converted form; the old content under the new byte name shows
    // the file moved.
    EXPECT_TRUE(fs.Rename(name, NativeNameToWx((dir / "q/renamed\xFF").c_str())));
    EXPECT_EQ(ReadWholeFile(dir / "q/renamed\xFF"), "odd");
}

TEST(DiskFileSys, CopiesOfProgramsStayPrograms) {
    TempDir dir;
    Win32DiskFileSys fs;
    WriteWholeFile(dir / "tool", "#!/bin/sh\n");
    // Owner, group and others may execute the source.
    chmod((dir / "tool").c_str(), 0755);
    WriteWholeFile(dir / "plain", "text");
    // 0x10000 is the chunk size; the null pointers leave out the buffer and both counters.
    EXPECT_TRUE(fs.Copy(W(dir / "tool"), W(dir / "tool-copy"), 0x10000, nullptr, nullptr, nullptr));
    EXPECT_TRUE(
        fs.Copy(W(dir / "plain"), W(dir / "plain-copy"), 0x10000, nullptr, nullptr, nullptr));
    struct stat st;
    ASSERT_EQ(stat((dir / "tool-copy").c_str(), &st), 0);
    // The copy keeps the owner's execute bit, while the plain file's copy gets none of the three.
    EXPECT_NE(st.st_mode & 0100, 0u);
    ASSERT_EQ(stat((dir / "plain-copy").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);
    EXPECT_EQ(ReadWholeFile(dir / "tool-copy"), "#!/bin/sh\n");
}
