// The table builder: byte layout, entry order and the names it refuses; and the sample product's
// table as the build links it into a program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "example_table.h"
#include "program_file_table.h"
#include "runtool.h"
#include "tests/common/testfiles.h"

namespace fs = std::filesystem;
using testfiles::ReadWholeFile;
using testfiles::TempDir;
using testfiles::WriteWholeFile;

namespace {

// Runs mktable; returns its exit status and its stderr in *err.
int RunMktable(const std::vector<std::string>& args, std::string* err) {
    ToolResult r = RunTool("mktable", args);
    // err may be null when a caller only needs the exit status.
    if (err) *err = r.err;
    return r.exitCode;
}

uint32_t U32(const unsigned char* p) {
    // Reads a little-endian value. p[3] is widened before the 24-bit shift, because a promoted int
    // would overflow for bytes of 0x80 and up.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct RawEntry {
    std::string name;
    uint32_t offset, size, flags;
};

// The table starts with the index size S, and the index begins at table + 4. Each entry is a
// NUL-terminated name followed by offset, size and flags. The loop stops once pos reaches S.
std::vector<RawEntry> ParseIndex(const unsigned char* table) {
    std::vector<RawEntry> out;
    uint32_t s = U32(table);
    const unsigned char* index = table + 4;
    uint32_t pos = 0;
    while (pos < s) {
        RawEntry e;
        // The name is copied up to its NUL, so its length gives the skip to the three numbers.
        e.name = reinterpret_cast<const char*>(index + pos);
        pos += e.name.size() + 1;
        e.offset = U32(index + pos);
        e.size = U32(index + pos + 4);
        e.flags = U32(index + pos + 8);
        pos += 12;
        out.push_back(e);
    }
    EXPECT_EQ(pos, s) << "the index must end on an entry boundary";
    return out;
}

}  // namespace

// S = 38: "a\b.txt" takes 7 + 1 + 12 = 20 bytes and "c.bin" takes 5 + 1 + 12 = 18. Their data sits
// at offsets 38 and 38 + 3 = 41. The file is 4 + 38 + 3 + 2 = 47 bytes. 'a' (0x61) sorts before
// 'c', so a\b.txt comes first.
TEST(Mktable, WritesTheWorkedExampleByteForByte) {
    TempDir dir;
    WriteWholeFile(dir.path() / "in/a/b.txt", "xyz");
    WriteWholeFile(dir.path() / "in/c.bin", std::string("\x01\x02", 2));
    fs::path out = dir.path() / "t.tbl";
    std::string err;
    ASSERT_EQ(RunMktable({out.string(), (dir.path() / "in").string()}, &err), 0) << err;
    const unsigned char expected[47] = {
        0x26, 0x00, 0x00, 0x00,                                      // S = 38
        0x61, 0x5C, 0x62, 0x2E, 0x74, 0x78, 0x74, 0x00,              // a\b.txt
        0x26, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0, 0, 0, 0,  // 38, 3, 0
        0x63, 0x2E, 0x62, 0x69, 0x6E, 0x00,                          // c.bin
        0x29, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0, 0, 0, 0,  // 41, 2, 0
        0x78, 0x79, 0x7A, 0x01, 0x02};
    EXPECT_EQ(ReadWholeFile(out), std::string(reinterpret_cast<const char*>(expected), 47));
}

TEST(Mktable, FollowsTheManifestOrder) {
    TempDir dir;
    WriteWholeFile(dir.path() / "in/a/b.txt", "xyz");
    WriteWholeFile(dir.path() / "in/c.bin", "\x01");
    // The CRLF endings, the blank line and the '/' separator check that the manifest reader strips
    // '\r', skips empty lines and maps '/' to '\'.
    WriteWholeFile(dir.path() / "manifest", "c.bin\r\n\r\na/b.txt\n");
    fs::path out = dir.path() / "t.tbl";
    std::string err;
    ASSERT_EQ(
        RunMktable({out.string(), (dir.path() / "in").string(), (dir.path() / "manifest").string()},
                   &err),
        0)
        << err;
    std::string t = ReadWholeFile(out);
    auto entries = ParseIndex(reinterpret_cast<const unsigned char*>(t.data()));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "c.bin");
    EXPECT_EQ(entries[1].name, "a\\b.txt");
    // Offsets count from the first index byte, so the 4-byte size field is added to reach the
    // file's data.
    EXPECT_EQ(t.substr(entries[1].offset + 4, 3), "xyz");
}

TEST(Mktable, EmptyFolderGivesAnEmptyTable) {
    TempDir dir;
    fs::create_directories(dir.path() / "in");
    fs::path out = dir.path() / "t.tbl";
    ASSERT_EQ(RunMktable({out.string(), (dir.path() / "in").string()}, nullptr), 0);
    // No files means S = 0, no index and no data, so only the four zero bytes of S remain.
    EXPECT_EQ(ReadWholeFile(out), std::string(4, '\0'));
}

TEST(Mktable, RefusesBadNamesWithAMessage) {
    struct Case {
        const char* manifest;
        const char* why;
    } cases[] = {
        {"\\a\\b.txt\n", "absolute"},     {"/c.bin\n", "absolute"},
        {"C:\\c.bin\n", "drive"},         {"C:c.bin\n", "drive"},
        {"a\\..\\c.bin\n", "\"..\""},     {"../c.bin\n", "\"..\""},
        {"c.bin\nC.BIN\n", "collides"},   {"A\\B.TXT\nc.bin\na\\b.txt\n", "collides"},
        {"c.bin\n", "not listed"},        {"c.bin\na\\b.txt\nnone.txt\n", "no file"},
        {"a\\\\b.txt\nc.bin\n", "empty"}, {"\xff.bin\n", "UTF-8"},
    };
    // The folder is built once; only the manifest is rewritten for each case.
    TempDir dir;
    WriteWholeFile(dir.path() / "in/a/b.txt", "xyz");
    WriteWholeFile(dir.path() / "in/c.bin", "\x01");
    for (const Case& c : cases) {
        WriteWholeFile(dir.path() / "manifest", c.manifest);
        fs::path out = dir.path() / "t.tbl";
        std::string err;
        EXPECT_EQ(RunMktable({out.string(), (dir.path() / "in").string(),
                              (dir.path() / "manifest").string()},
                             &err),
                  1)
            << c.manifest;
        EXPECT_NE(err.find(c.why), std::string::npos) << c.manifest << " -> " << err;
        EXPECT_FALSE(fs::exists(out)) << c.manifest;
    }
}

// Without a manifest the sorted names are compared after lowering ASCII letters, so the second of
// Read.txt and READ.TXT is refused.
TEST(Mktable, RefusesFolderNamesThatCollideIgnoringCase) {
    TempDir dir;
    WriteWholeFile(dir.path() / "in/Read.txt", "1");
    WriteWholeFile(dir.path() / "in/READ.TXT", "2");
    std::string err;
    EXPECT_EQ(RunMktable({(dir.path() / "t.tbl").string(), (dir.path() / "in").string()}, &err), 1);
    EXPECT_NE(err.find("collides"), std::string::npos) << err;
}

TEST(Mktable, RefusesAMissingFolderAndBadUsage) {
    TempDir dir;
    std::string err;
    EXPECT_EQ(
        RunMktable({(dir.path() / "t.tbl").string(), (dir.path() / "nothing").string()}, &err), 1);
    EXPECT_NE(err.find("not a folder"), std::string::npos) << err;
    // Bad usage exits with 2, apart from the 1 given for refused input.
    EXPECT_EQ(RunMktable({"only-one"}, &err), 2);
    EXPECT_NE(err.find("usage"), std::string::npos) << err;
}

// The sample product's table as linked into this program.
TEST(EmbeddedTable, HoldsTheSampleProductInTheStoredLayout) {
    const unsigned char* table = program_file_table;
    size_t length = static_cast<size_t>(program_file_table_end - program_file_table);
    auto entries = ParseIndex(table);
    ASSERT_EQ(entries.size(), 218u);
    // Data starts right after the index, so the first offset equals S. Each later offset is the
    // previous offset plus that entry's size, which means the data is packed in index order.
    uint32_t expectOffset = U32(table);
    for (const RawEntry& e : entries) {
        EXPECT_EQ(e.offset, expectOffset) << e.name;
        EXPECT_EQ(e.flags, 0u) << e.name;
        expectOffset += e.size;
    }
    // The table length must be 4 bytes for S, plus S, plus all entry sizes.
    EXPECT_EQ(length, 4u + expectOffset);

    fs::path payload = fs::path(SETUP_SOURCE_DIR) / "payload";
    const char* samples[] = {"Files\\App\\example.jpg", "Files\\Internal\\Eula_JA.txt",
                             "de_DE\\Files\\App\\Lies mich.txt", "Files\\App\\Help\\index.html",
                             "Files\\App\\Tessaline Amber 8.png"};
    for (const char* name : samples) {
        const RawEntry* found = nullptr;
        for (const RawEntry& e : entries) {
            if (e.name == name) found = &e;
        }
        ASSERT_NE(found, nullptr) << name;
        std::string rel = name;
        // Table names use '\' between folders; swapping to '/' finds the same file below the
        // payload folder on disk.
        for (char& c : rel) {
            if (c == '\\') c = '/';
        }
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(table + 4 + found->offset), found->size),
            ReadWholeFile(payload / rel))
            << name;
    }
    bool app64 = false, app32 = false;
    for (const RawEntry& e : entries) {
        // Both programs must be present and non-empty.
        app64 |= e.name == "Files\\App64\\Tessaline Amber 8.exe" && e.size > 0;
        app32 |= e.name == "Files\\App32\\Tessaline Amber 8.exe" && e.size > 0;
    }
    EXPECT_TRUE(app64);
    EXPECT_TRUE(app32);
}

// The worked example, built from tools/tests/tables/example at build time and linked under a
// symbol of its own.
TEST(EmbeddedTable, LinksATableUnderItsOwnName) {
    // The same bytes as the worked example: 47 in all, with S = 38. The data starts at 4 + 38 =
    // 42. The last check requires the symbol to be 16-byte aligned.
    ASSERT_EQ(example_table_end - example_table, 47);
    EXPECT_EQ(U32(example_table), 38u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(example_table) + 42, 5), "xyz\x01\x02");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(example_table) % 16, 0u);
}
