// The file system of the program file table, over small fixtures and over the sample product's
// table linked into this test program.
#include "base/datafilesys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/diskfilesys.h"
#include "program_file_table.h"
#include "tests/common/testfiles.h"
#include "tests/timing.h"

using testfiles::BuildTable;
using testfiles::ReadWholeFile;
using testfiles::TempDir;

namespace {

using V = std::vector<std::string>;

V ListOf(FileSys& fs, const char* path, int flags) {
    Utf8StringList list;
    int32_t n = fs.List(list, path, flags);
    EXPECT_EQ(n, static_cast<int32_t>(list.count));
    V out;
    for (uint32_t i = 0; i < list.count; ++i) out.push_back(list.items[i].c_str());
    return out;
}

std::string ReadAll(OruFile* f) {
    std::string s(static_cast<size_t>(f->GetSize()), '\0');
    f->SeekSet(0);
    EXPECT_EQ(f->Read(s.data(), static_cast<uint32_t>(s.size())), s.size());
    return s;
}

// Reads an entry through Open and closes it; "<none>" when it does not exist.
std::string EntryText(FileSys& fs, const wxString& name) {
    OruFile* f = fs.Open(name);
    if (!f) return "<none>";
    std::string s = ReadAll(f);
    f->UnmapAndClose();
    return s;
}

void WriteEntry(FileSys& fs, OruFile* f, const std::string& bytes) {
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Write(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
    f->UnmapAndClose();
    (void)fs;
}

const std::vector<std::pair<std::string, std::string>> kFixture = {
    {"Files\\App\\Read me.txt", "read me"},
    {"Files\\App\\example.jpg", "JPEG"},
    {"Files\\App\\Help\\index.html", "<html>"},
    {"Files\\App\\Help\\de\\index.html", "<html lang=de>"},
    {"Files\\App\\Help\\de\\img\\x.png", "PNG"},
    {"Files\\App\\Help\\en\\index.html", "<html lang=en>"},
    {"Files\\App64\\Tessaline Amber 8.exe", "ELF64"},
    {"de_DE\\Files\\App\\Lies mich.txt", "lies"},
};

class DataFileSysFixture : public ::testing::Test {
protected:
    std::string table = BuildTable(kFixture);
    DataFileSys fs{table.data(), table.size()};
};

}  // namespace

TEST(DataFileSysTable, TheWorkedExample) {
    std::string table = BuildTable({{"a\\b.txt", "xyz"}, {"c.bin", "\x01\x02"}});
    ASSERT_EQ(table.size(), 47u);
    DataFileSys fs(table.data());
    EXPECT_EQ(EntryText(fs, "A\\B.TXT"), "xyz");
    EXPECT_EQ(EntryText(fs, "c.bin"), "\x01\x02");
    EXPECT_EQ(ListOf(fs, "*.*", 1), (V{"b.txt", "c.bin"}));
    EXPECT_EQ(ListOf(fs, "*.*", 5), (V{"a\\b.txt", "c.bin"}));
}

TEST_F(DataFileSysFixture, LookupsIgnoreAsciiCase) {
    EXPECT_EQ(EntryText(fs, "files\\app\\example.jpg"), "JPEG");
    EXPECT_EQ(EntryText(fs, "FILES\\APP\\EXAMPLE.JPG"), "JPEG");
    EXPECT_EQ(EntryText(fs, "Files/App/example.jpg"), "<none>");  // "/" is no separator here
    EXPECT_TRUE(fs.FileExists("files\\app64\\tessaline amber 8.EXE"));
    EXPECT_FALSE(fs.FileExists("Files\\App\\example"));
}

TEST_F(DataFileSysFixture, OpenReadsTheStoredBytesInPlace) {
    OruFile* f = fs.Open("Files\\App\\Read me.txt");
    ASSERT_NE(f, nullptr);
    auto* mem = dynamic_cast<MemFile*>(f);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(f->mode, 2);
    EXPECT_EQ(f->Tell(), 0);
    EXPECT_EQ(f->GetSize(), 7);
    const char* stored = table.data() + table.find("read me");
    EXPECT_EQ(reinterpret_cast<const char*>(mem->data), stored);
    EXPECT_FALSE(mem->ownsData);
    f->UnmapAndClose();
}

TEST_F(DataFileSysFixture, FilesAreNotFoldersAndOnlyDirectHoldersAreFolders) {
    struct Case {
        const char* name;
        bool file, dir;
    } cases[] = {
        {"Files\\App", false, true},
        {"Files\\App\\", false, true},
        {"files\\app\\help\\DE", false, true},
        {"Files", false, false},
        {"Files\\App\\Help\\de\\img\\", false, true},
        {"Files\\App\\example.jpg", true, false},
        {"", false, false},
        {"Files\\Nothing", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs.FileExists(c.name), c.file) << c.name;
        EXPECT_EQ(fs.DirExists(c.name), c.dir) << c.name;
    }
}

TEST_F(DataFileSysFixture, ListFlags) {
    EXPECT_EQ(ListOf(fs, "Files\\App\\*.*", 0), (V{"Read me.txt", "example.jpg"}));
    EXPECT_EQ(ListOf(fs, "files\\app\\*.txt", 4),
              (V{"Files\\App\\Read me.txt", "Files\\App\\example.jpg"}));  // no masks
    EXPECT_EQ(ListOf(fs, "Files\\App\\*.*", 7),
              (V{"Files\\App\\", "Files\\App\\Help\\", "Files\\App\\Help\\de\\",
                 "Files\\App\\Help\\de\\img\\", "Files\\App\\Help\\en\\"}));
    EXPECT_EQ(ListOf(fs, "Files\\App\\*.*", 2), (V{"Files\\App\\"}));
    EXPECT_EQ(ListOf(fs, "Files\\App\\Help\\*.*", 1),
              (V{"index.html", "index.html", "x.png", "index.html"}));
    EXPECT_EQ(ListOf(fs, "*.*", 1).size(), kFixture.size());
    EXPECT_EQ(ListOf(fs, "*.*", 0), V{});
    EXPECT_EQ(ListOf(fs, "Nothing\\*.*", 1), V{});

    Utf8StringList list;
    list.Add("kept");
    EXPECT_EQ(fs.List(list, "Files\\App64\\*.*", 0), 1);
    EXPECT_EQ(list.count, 2u);
}

TEST_F(DataFileSysFixture, CreateReplaceAndDeleteEntries) {
    WriteEntry(fs, fs.Create("Files\\New\\ten.bin"), "0123456789");
    EXPECT_TRUE(fs.FileExists("files\\new\\TEN.bin"));
    EXPECT_TRUE(fs.DirExists("Files\\New"));
    EXPECT_EQ(EntryText(fs, "Files\\New\\ten.bin"), "0123456789");
    V all = ListOf(fs, "*.*", 5);
    ASSERT_EQ(all.size(), kFixture.size() + 1);
    EXPECT_EQ(all.back(), "Files\\New\\ten.bin");  // appended at the end

    WriteEntry(fs, fs.Create("FILES\\NEW\\TEN.BIN"), std::string(20, 'z'));
    EXPECT_EQ(EntryText(fs, "Files\\New\\ten.bin"), std::string(20, 'z'));
    EXPECT_EQ(ListOf(fs, "*.*", 5).size(), kFixture.size() + 1);

    // Replacing a stored entry leaves the stored bytes alone.
    const std::string before = table;
    WriteEntry(fs, fs.Create("files\\app\\example.jpg"), "PNG now");
    EXPECT_EQ(EntryText(fs, "Files\\App\\example.jpg"), "PNG now");
    EXPECT_EQ(table, before);

    EXPECT_TRUE(fs.Delete("files\\new\\ten.bin"));
    EXPECT_FALSE(fs.FileExists("Files\\New\\ten.bin"));
    EXPECT_FALSE(fs.DirExists("Files\\New"));
    EXPECT_TRUE(fs.Delete("never there"));
    EXPECT_TRUE(fs.Delete("Files\\App\\example.jpg"));
    EXPECT_EQ(ListOf(fs, "*.*", 1).size(), kFixture.size() - 1);
    EXPECT_EQ(EntryText(fs, "Files\\App\\Read me.txt"), "read me");
}

TEST_F(DataFileSysFixture, AnEmptyNewEntry) {
    OruFile* f = fs.Create("empty.txt");
    ASSERT_NE(f, nullptr);
    f->UnmapAndClose();
    EXPECT_TRUE(fs.FileExists("empty.txt"));
    EXPECT_EQ(EntryText(fs, "empty.txt"), "");
}

TEST_F(DataFileSysFixture, Rename) {
    EXPECT_FALSE(fs.Rename("absent", "other"));
    EXPECT_EQ(ListOf(fs, "*.*", 5).size(), kFixture.size());
    EXPECT_TRUE(fs.Rename("FILES\\APP\\READ ME.TXT", "Files\\App\\Liesmich.txt"));
    EXPECT_FALSE(fs.FileExists("Files\\App\\Read me.txt"));
    EXPECT_EQ(EntryText(fs, "Files\\App\\Liesmich.txt"), "read me");
    EXPECT_EQ(ListOf(fs, "*.*", 5).front(), "Files\\App\\Liesmich.txt");  // same place
    EXPECT_TRUE(fs.MakeDirs("Anything\\At\\All"));
}

// The stored table must never be written: a write into a stored entry goes to a private copy,
// which closing stores back as the entry's new bytes.
TEST_F(DataFileSysFixture, WritingAStoredEntryNeverTouchesTheTable) {
    const std::string before = table;
    OruFile* f = fs.OpenReadWrite("Files\\App\\Read me.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetName(), "Files\\App\\Read me.txt");
    EXPECT_EQ(f->CreateBuffered(0x20000), f);
    f->SeekSet(0);
    EXPECT_EQ(f->Write("R", 1), 1u);
    char buf[8] = {};
    f->SeekSet(0);
    EXPECT_EQ(f->Read(buf, 7), 7u);
    EXPECT_STREQ(buf, "Read me");
    EXPECT_EQ(EntryText(fs, "Files\\App\\Read me.txt"), "read me");  // not yet stored back
    f->UnmapAndClose();
    EXPECT_EQ(table, before);
    EXPECT_EQ(EntryText(fs, "Files\\App\\Read me.txt"), "Read me");

    // Rewriting that heap copy in place, then growing it.
    OruFile* g = fs.OpenReadWrite("files\\app\\read me.txt");
    ASSERT_NE(g, nullptr);
    g->SeekEnd();
    g->Write("!", 1);
    g->UnmapAndClose();
    EXPECT_EQ(EntryText(fs, "Files\\App\\Read me.txt"), "Read me!");

    // OpenReadWrite of a missing name makes a new entry.
    WriteEntry(fs, fs.OpenReadWrite("Files\\fresh.txt"), "new");
    EXPECT_EQ(EntryText(fs, "Files\\fresh.txt"), "new");
    EXPECT_EQ(table, before);
}

TEST_F(DataFileSysFixture, AnUnchangedStoredEntryStaysInPlace) {
    OruFile* f = fs.OpenReadWrite("Files\\App\\example.jpg");
    ASSERT_NE(f, nullptr);
    const void* view = f->Map(OruFile::kMapRead);
    EXPECT_EQ(view, table.data() + table.find("JPEG"));
    f->UnmapAndClose();
    OruFile* g = fs.Open("Files\\App\\example.jpg");
    EXPECT_EQ(dynamic_cast<MemFile*>(g)->data,
              reinterpret_cast<const uint8_t*>(table.data() + table.find("JPEG")));
    g->UnmapAndClose();
}

TEST(DataFileSysTable, NullAndDamagedTables) {
    DataFileSys none(nullptr);
    EXPECT_EQ(ListOf(none, "*.*", 1), V{});
    EXPECT_EQ(ListOf(none, "*.*", 7), V{});
    EXPECT_FALSE(none.FileExists("a"));
    EXPECT_FALSE(none.DirExists(""));
    EXPECT_EQ(none.Open("a"), nullptr);
    WriteEntry(none, none.Create("made.txt"), "made");
    EXPECT_EQ(EntryText(none, "made.txt"), "made");

    DataFileSys* made = CreateDataFileSys(nullptr);
    EXPECT_EQ(ListOf(*made, "*.*", 1), V{});
    delete made;

    // A table cut short keeps the entries whose bytes it still holds.
    std::string table = BuildTable({{"a", "xyz"}, {"b", "12"}});
    DataFileSys cut(table.data(), table.size() - 1);
    EXPECT_TRUE(cut.FileExists("a"));
    EXPECT_FALSE(cut.FileExists("b"));
    DataFileSys stub(table.data(), 12);  // the index itself is cut
    EXPECT_EQ(ListOf(stub, "*.*", 1), V{});
}

namespace {

size_t EmbeddedLength() { return static_cast<size_t>(program_file_table_end - program_file_table); }

}  // namespace

TEST(SampleTable, LookupsFoldersAndListings) {
    DataFileSys fs(program_file_table, EmbeddedLength());
    EXPECT_EQ(ListOf(fs, "*.*", 1).size(), 218u);
    EXPECT_EQ(ListOf(fs, "*.*", 0), V{});
    EXPECT_TRUE(fs.FileExists("files\\app\\example.jpg"));
    EXPECT_FALSE(fs.FileExists("Files\\App"));
    EXPECT_TRUE(fs.DirExists("Files\\App"));
    EXPECT_TRUE(fs.DirExists("Files\\App\\"));
    EXPECT_FALSE(fs.DirExists("Files"));
    EXPECT_TRUE(fs.DirExists("Files\\App64"));
    EXPECT_TRUE(fs.FileExists("Files\\App\\Help\\index.html"));

    V app = ListOf(fs, "Files\\App\\*.*", 0);
    EXPECT_EQ(app, (V{"Read me.txt", "Tessaline Amber 8.png", "example.jpg", "order.txt"}));
    EXPECT_EQ(ListOf(fs, "Files\\App\\*.*", 4),
              (V{"Files\\App\\Read me.txt", "Files\\App\\Tessaline Amber 8.png",
                 "Files\\App\\example.jpg", "Files\\App\\order.txt"}));

    // Every folder that directly holds an entry, once; each file met exactly once through them.
    V folders = ListOf(fs, "*.*", 7);
    EXPECT_EQ(folders.size(), 21u);
    EXPECT_NE(std::find(folders.begin(), folders.end(), "Files\\App\\Help\\de\\"), folders.end());
    EXPECT_EQ(std::find(folders.begin(), folders.end(), "Files\\"), folders.end());
    size_t files = 0;
    for (const std::string& f : folders) files += ListOf(fs, (f + "*.*").c_str(), 0).size();
    EXPECT_EQ(files, 218u);

    V help = ListOf(fs, "Files\\App\\*.*", 7);
    // App, Help, Help\images, 12 languages, and the picture folders of ja and zh.
    EXPECT_EQ(help.size(), 17u);
    EXPECT_NE(std::find(help.begin(), help.end(), "Files\\App\\"), help.end());

    int64_t size = 0;
    EXPECT_TRUE(fs.GetFileSize("FILES\\INTERNAL\\EULA_JA.TXT", &size));
    std::string eula = EntryText(fs, "Files\\Internal\\Eula_JA.txt");
    EXPECT_EQ(static_cast<int64_t>(eula.size()), size);
    EXPECT_EQ(eula.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(eula.find("\r\n"), std::string::npos);
    std::string en = EntryText(fs, "Files\\Internal\\Eula.txt");
    EXPECT_EQ(en.find('\r'), std::string::npos);
    std::string fr = EntryText(fs, "Files\\Internal\\Eula_FR.txt");
    EXPECT_NE(fr.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(fr.find("\r\n"), std::string::npos);
}

// Mapping a stored entry for writing gives a private copy, as a write does: the table is never
// written, and the copy becomes the entry when the file is closed. The sample product's table
// lies in read-only memory, where a write would be fatal.
TEST_F(DataFileSysFixture, AReadWriteMappingOfAStoredEntryIsAPrivateCopy) {
    const std::string before = table;
    OruFile* f = fs.OpenReadWrite("Files\\App\\Read me.txt");
    ASSERT_NE(f, nullptr);
    char* view = static_cast<char*>(f->Map(OruFile::kMapReadWrite));
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view, table.data() + table.find("read me"));
    EXPECT_EQ(std::string(view, 7), "read me");
    view[0] = 'R';
    EXPECT_EQ(table, before);
    EXPECT_EQ(EntryText(fs, "Files\\App\\Read me.txt"), "read me");  // not yet stored back
    f->UnmapAndClose();
    EXPECT_EQ(table, before);
    EXPECT_EQ(EntryText(fs, "Files\\App\\Read me.txt"), "Read me");

    DataFileSys sample(program_file_table, EmbeddedLength());
    OruFile* g = sample.OpenReadWrite("Files\\App\\Read me.txt");
    ASSERT_NE(g, nullptr);
    char* page = static_cast<char*>(g->Map(OruFile::kMapReadWrite));
    ASSERT_NE(page, nullptr);
    page[0] = 'X';
    g->UnmapAndClose();
    EXPECT_EQ(EntryText(sample, "Files\\App\\Read me.txt").substr(0, 7), "Xessali");
    DataFileSys fresh(program_file_table, EmbeddedLength());
    EXPECT_EQ(EntryText(fresh, "Files\\App\\Read me.txt").substr(0, 7), "Tessali");
}

TEST(SampleTable, CreateAndDeleteOverTheStoredTable) {
    DataFileSys fs(program_file_table, EmbeddedLength());
    WriteEntry(fs, fs.OpenReadWrite("Files\\App\\Read me.txt"), "Changed");
    EXPECT_EQ(EntryText(fs, "Files\\App\\Read me.txt").substr(0, 7), "Changed");
    EXPECT_TRUE(fs.Delete("Files\\App\\example.jpg"));
    EXPECT_EQ(ListOf(fs, "*.*", 1).size(), 217u);

    // A second file system over the same table still sees the stored bytes.
    DataFileSys fresh(program_file_table, EmbeddedLength());
    EXPECT_EQ(EntryText(fresh, "Files\\App\\Read me.txt").substr(0, 7), "Tessali");
    EXPECT_TRUE(fresh.FileExists("Files\\App\\example.jpg"));
}

// Copying the largest entry to disk reads its bytes where they are stored: the opened entry is
// never copied in memory, only streamed through the copy buffer.
TEST(SampleTable, LargestEntryCopiesToDiskFromItsStoredBytes) {
    DataFileSys table(program_file_table, EmbeddedLength());
    V names = ListOf(table, "*.*", 5);
    std::string largest;
    int64_t largestSize = -1;
    for (const std::string& n : names) {
        int64_t size = 0;
        ASSERT_TRUE(table.GetFileSize(wxString::FromUTF8(n.c_str()), &size));
        if (size > largestSize) {
            largestSize = size;
            largest = n;
        }
    }
    ASSERT_GT(largestSize, 0);

    OruFile* entry = table.Open(wxString::FromUTF8(largest.c_str()));
    ASSERT_NE(entry, nullptr);
    auto* mem = dynamic_cast<MemFile*>(entry);
    ASSERT_NE(mem, nullptr);
    const uint8_t* stored = mem->data;
    EXPECT_GE(stored, program_file_table);
    EXPECT_LE(stored + largestSize, program_file_table_end);

    TempDir dir;
    Win32DiskFileSys disk;
    const std::string target = dir / "largest.bin";
    ASSERT_TRUE(disk.CopyFrom(entry, wxString::FromUTF8(target.c_str()), 0x10000, nullptr, nullptr,
                              nullptr));
    EXPECT_EQ(mem->data, stored);  // still the stored bytes: nothing was copied in memory
    EXPECT_FALSE(mem->ownsData);
    EXPECT_EQ(entry->Tell(), 0);
    entry->UnmapAndClose();

    std::string onDisk = ReadWholeFile(target);
    ASSERT_EQ(static_cast<int64_t>(onDisk.size()), largestSize);
    EXPECT_EQ(std::memcmp(onDisk.data(), stored, onDisk.size()), 0);
}

namespace {

// The lookup as a walk of the whole working index: the first entry whose name equals the name
// when ASCII letters are folded. The file system's own lookup must give exactly this.
struct WalkedEntry {
    const uint8_t* address = nullptr;
    uint32_t size = 0;
    bool found = false;
};

WalkedEntry WalkLookup(const DataFileSys& fs, const std::string& name) {
    auto fold = [](std::string s) {
        for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
        return s;
    };
    const std::string key = fold(name);
    const uint8_t* data = fs.indexFile->data;
    const size_t size = static_cast<size_t>(fs.indexFile->size);
    for (size_t pos = 0; data && pos < size;) {
        const std::string entry(reinterpret_cast<const char*>(data + pos));
        const uint8_t* fields = data + pos + entry.size() + 1;
        pos += entry.size() + 1 + sizeof(void*) + 8;
        if (fold(entry) != key) continue;
        WalkedEntry e;
        std::memcpy(&e.address, fields, sizeof e.address);
        std::memcpy(&e.size, fields + sizeof(void*), 4);
        e.found = true;
        return e;
    }
    return {};
}

// Every lookup the file system answers agrees with the walk: existence, and for an opened entry
// its bytes in place and its size.
void ExpectLookupsAgreeWithTheWalk(DataFileSys& fs, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const WalkedEntry walked = WalkLookup(fs, name);
        const wxString wxName = wxString::FromUTF8(name.c_str());
        EXPECT_EQ(fs.FileExists(wxName), walked.found);
        OruFile* f = fs.Open(wxName);
        ASSERT_EQ(f != nullptr, walked.found);
        if (!f) continue;
        MemFile* m = dynamic_cast<MemFile*>(f);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->data, walked.address);
        EXPECT_EQ(m->size, static_cast<int64_t>(walked.size));
        f->UnmapAndClose();
    }
}

}  // namespace

// A table that holds names differing only in ASCII case (the table builder refuses them, a table
// made otherwise may have them): every lookup finds the first of them, as a walk of the index
// does, also after entries are renamed onto a taken name, deleted, created and rewritten.
TEST(DataFileSysTable, HashedLookupsFindTheSameFirstEntryAsAWalk) {
    const std::string table = BuildTable({
        {"Files\\App\\Read me.txt", "first"},
        {"FILES\\APP\\READ ME.TXT", "second"},
        {"files\\app\\read me.txt", "third"},
        {"Files\\App\\Other.txt", "other"},
        {"Files\\App\\other.TXT", "other two"},
        {"Files\\Ä\\x.txt", "not ASCII"},
        {"Files\\ä\\x.txt", "not ASCII either"},
    });
    DataFileSys fs(table.data(), table.size());
    const std::vector<std::string> names = {
        "Files\\App\\Read me.txt",  "files\\APP\\read ME.txt",
        "FILES\\APP\\READ ME.TXT",  "Files\\App\\Other.txt",
        "FILES\\APP\\OTHER.TXT",    "Files\\Ä\\x.txt",
        "Files\\ä\\x.txt",          "Files\\App\\Missing.txt",
        "Files\\App\\Read me.txt ", "",
        "New\\Entry.bin",           "NEW\\ENTRY.BIN",
    };
    ExpectLookupsAgreeWithTheWalk(fs, names);
    EXPECT_EQ(EntryText(fs, "files\\app\\READ ME.txt"), "first");
    EXPECT_EQ(EntryText(fs, wxString::FromUTF8("Files\\ä\\x.txt")), "not ASCII either");

    // Deleting removes every entry of the name; renaming onto a taken name puts the renamed
    // entry where it stands, which may be before the other.
    EXPECT_TRUE(fs.Rename("files\\app\\other.txt", "Files\\App\\Read Me.txt"));
    ExpectLookupsAgreeWithTheWalk(fs, names);
    EXPECT_TRUE(fs.Delete("Files\\App\\Read me.txt"));
    ExpectLookupsAgreeWithTheWalk(fs, names);
    EXPECT_FALSE(fs.FileExists("Files\\App\\Read me.txt"));

    // A new entry is found; rewriting it by another case keeps one entry, found by both.
    WriteEntry(fs, fs.Create("New\\Entry.bin"), "new");
    ExpectLookupsAgreeWithTheWalk(fs, names);
    WriteEntry(fs, fs.Create("NEW\\ENTRY.BIN"), "newer");
    ExpectLookupsAgreeWithTheWalk(fs, names);
    EXPECT_EQ(EntryText(fs, "new\\entry.bin"), "newer");
    EXPECT_EQ(ListOf(fs, "New\\*.*", 4), V{"New\\Entry.bin"});
}

// Lookups do not walk the index: opening every entry of a large table takes about as long per
// entry as in a small one (a walk per lookup would take minutes here).
TEST(DataFileSysTable, LookupsInALargeTableStayFast) {
    std::vector<std::pair<std::string, std::string>> entries;
    const int kEntries = 60000;
    for (int i = 0; i < kEntries; ++i) {
        entries.push_back(
            {"Files\\App\\data\\d" + std::to_string(i % 50) + "\\file" + std::to_string(i) + ".bin",
             std::to_string(i)});
    }
    const std::string table = BuildTable(entries);
    DataFileSys fs(table.data(), table.size());
    const auto start = std::chrono::steady_clock::now();
    int found = 0;
    for (const auto& e : entries) {
        OruFile* f = fs.Open(wxString::FromUTF8(e.first.c_str()).Upper());
        if (f && f->GetSize() == static_cast<int64_t>(e.second.size())) ++found;
        if (f) f->UnmapAndClose();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(found, kEntries);
    EXPECT_LT(seconds, 2.0 * kTimeLimitScale);
}

namespace {

// The listing of one folder (not recursive) as a walk of the whole index gives it.
V WalkList(const DataFileSys& fs, const std::string& path, int flags) {
    auto fold = [](std::string s) {
        for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
        return s;
    };
    auto folderOf = [](const std::string& s) {
        const size_t cut = s.rfind('\\');
        return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
    };
    const std::string folder = fold(folderOf(path));
    V out, seen;
    const uint8_t* data = fs.indexFile->data;
    const size_t size = static_cast<size_t>(fs.indexFile->size);
    for (size_t pos = 0; data && pos < size;) {
        const std::string name(reinterpret_cast<const char*>(data + pos));
        pos += name.size() + 1 + sizeof(void*) + 8;
        const std::string part = folderOf(name);
        if (fold(part) != folder) continue;
        if (flags & FileSys::kFolders) {
            if (std::find(seen.begin(), seen.end(), fold(part)) != seen.end()) continue;
            seen.push_back(fold(part));
            out.push_back(part);
        } else {
            out.push_back((flags & FileSys::kKeepPrefix) ? name : name.substr(part.size()));
        }
    }
    return out;
}

void ExpectFolderQueriesAgreeWithTheWalk(DataFileSys& fs, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        for (int flags : {0, 2, 4, 6}) {
            EXPECT_EQ(ListOf(fs, path.c_str(), flags), WalkList(fs, path, flags)) << flags;
        }
        // (An empty folder name stands for a lone backslash, which no entry's folder is.)
        const std::string folder = path.substr(0, path.rfind('\\') + 1);
        EXPECT_EQ(fs.DirExists(wxString::FromUTF8(folder.c_str())),
                  !folder.empty() && !WalkList(fs, path, 0).empty());
    }
}

}  // namespace

// Listing one folder and testing a folder look the folder up instead of walking the index, with
// the same answers as the walk: entries in index order, folders that differ only in ASCII case
// taken as one, as the first of their entries writes it.
TEST(DataFileSysTable, FolderListingsAndTestsAgreeWithAWalk) {
    const std::string table = BuildTable({
        {"root.txt", "r"},
        {"Files\\App\\a.txt", "a"},
        {"FILES\\APP\\b.txt", "b"},
        {"Files\\App\\Help\\c.html", "c"},
        {"files\\app\\d.txt", "d"},
        {"Files\\Äpp\\e.txt", "e"},
        {"Files\\äpp\\f.txt", "f"},
    });
    DataFileSys fs(table.data(), table.size());
    const std::vector<std::string> paths = {
        "*.*",          "Files\\App\\*.*", "files\\APP\\x", "Files\\App\\Help\\*.*",
        "Files\\*.*",   "Files\\Äpp\\*.*", "Files\\äpp\\",  "Missing\\*.*",
        "Files\\App\\", "Files\\App",
    };
    ExpectFolderQueriesAgreeWithTheWalk(fs, paths);
    EXPECT_EQ(ListOf(fs, "files\\app\\*.*", 4),
              (V{"Files\\App\\a.txt", "FILES\\APP\\b.txt", "files\\app\\d.txt"}));
    EXPECT_EQ(ListOf(fs, "files\\app\\*.*", 2), V{"Files\\App\\"});

    WriteEntry(fs, fs.Create("FILES\\App\\new.txt"), "n");
    WriteEntry(fs, fs.Create("New\\Folder\\x.txt"), "x");
    ExpectFolderQueriesAgreeWithTheWalk(fs, {"Files\\App\\*.*", "new\\folder\\*.*"});
    EXPECT_TRUE(fs.Rename("Files\\App\\a.txt", "Moved\\a.txt"));
    EXPECT_TRUE(fs.Delete("files\\app\\d.txt"));
    ExpectFolderQueriesAgreeWithTheWalk(fs, {"Files\\App\\*.*", "Moved\\*.*", "files\\app\\d"});
    EXPECT_TRUE(fs.Delete("Moved\\a.txt"));
    EXPECT_FALSE(fs.DirExists("Moved"));
}

// Listing every folder of a table with many folders, one after another (as an extraction does),
// takes time in proportion to the entries, not to entries times folders.
TEST(DataFileSysTable, ListingEachFolderOfALargeTableStaysFast) {
    std::vector<std::pair<std::string, std::string>> entries;
    const int kFolders = 15000;
    for (int i = 0; i < 2 * kFolders; ++i) {
        entries.push_back(
            {"Files\\App\\d" + std::to_string(i % kFolders) + "\\f" + std::to_string(i), "x"});
    }
    const std::string table = BuildTable(entries);
    DataFileSys fs(table.data(), table.size());
    const auto start = std::chrono::steady_clock::now();
    Utf8StringList folders;
    ASSERT_EQ(fs.List(folders, "*.*", 7), kFolders);
    int files = 0;
    for (uint32_t i = 0; i < folders.count; ++i) {
        Utf8StringList list;
        files += fs.List(list, (std::string(folders.items[i].c_str()) + "*.*").c_str(), 4);
        EXPECT_TRUE(fs.DirExists(wxString::FromUTF8(folders.items[i].c_str())));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(files, 2 * kFolders);
    EXPECT_LT(seconds, 2.0 * kTimeLimitScale);
}
