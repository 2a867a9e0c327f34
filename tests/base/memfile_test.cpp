/*
 * Tests the in-memory file. The cases cover how its own buffer grows, when it writes into a
 * caller's block in place and when it switches to a copy, how read-only blocks stay untouched, how
 * seeking clamps and reading stops, mapping and buffering of an empty file, and a line round trip.
 * Each test builds its file through a factory or constructor and releases it with Close or
 * UnmapAndClose.
 */
#include "base/memfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(MemFile, GrowsToPowersOfTwoFrom4096) {
    struct Case {
        uint32_t written;
        int64_t capacity;
    };
    // Capacity is the smallest power of two that is at least 4096 and holds the bytes written. For
    // example, 4097 needs 8192, and 70000 rounds up to 131072 because 65536 is too small.
    const Case cases[] = {{1, 4096}, {4096, 4096}, {4097, 8192}, {5000, 8192}, {70000, 131072}};
    for (const Case& c : cases) {
        MemFile* f = CreateMemFile();
        EXPECT_EQ(f->mode, OruFile::kCreated);
        std::vector<uint8_t> bytes(c.written, 7);
        EXPECT_EQ(f->Write(bytes.data(), c.written), c.written);
        EXPECT_EQ(f->capacity, c.capacity) << c.written;
        EXPECT_EQ(f->size, c.written);
        EXPECT_EQ(f->GetSize(), c.written);
        EXPECT_TRUE(f->ownsData);
        f->Close();
    }
}

TEST(MemFile, ForeignBlockIsWrittenInPlaceUntilItMustGrow) {
    std::vector<uint8_t> block(4096, 'f');
    // The content is 4000 bytes, but capacity is set by hand to the block's 4096, so writes that
    // end within 4096 bytes still go into the foreign block.
    MemFile* f = new MemFile(block.data(), 4000, OruFile::kReadWrite);
    f->capacity = 4096;  // a 4,000-byte content in a 4,096-byte block
    f->SeekSet(10);
    EXPECT_EQ(f->Write("in", 2), 2u);
    EXPECT_EQ(block[10], 'i');
    EXPECT_EQ(f->data, block.data());

    // Writing 100 bytes at offset 4000 ends at 4100, past the 4096-byte block, so the content
    // moves into a buffer of the file's own with capacity 8192.
    f->SeekSet(4000);
    std::vector<uint8_t> more(100, 'm');
    EXPECT_EQ(f->Write(more.data(), 100), 100u);
    EXPECT_EQ(f->capacity, 8192);
    EXPECT_EQ(f->size, 4100);
    EXPECT_NE(f->data, block.data());
    EXPECT_EQ(f->data[10], 'i');
    EXPECT_EQ(f->data[3999], 'f');
    EXPECT_EQ(f->data[4099], 'm');
    f->SeekSet(0);
    f->Write("X", 1);
    EXPECT_EQ(block[0], 'f');  // the foreign block is no longer touched
    f->Close();                // frees only its own copy
    EXPECT_EQ(block[10], 'i');

    // Over a foreign block, the file reports the block's full 4096 bytes and does not own them, so
    // Close leaves the vector's storage alone.
    MemFile* over = CreateMemFileOver(block.data(), block.size());
    EXPECT_EQ(over->mode, OruFile::kReadWrite);
    EXPECT_EQ(over->GetSize(), 4096);
    EXPECT_FALSE(over->ownsData);
    over->Close();
}

TEST(MemFile, ReadOnlyBlockIsNeverWritten) {
    static const char kStored[] = "stored bytes";
    MemFile* f = CreateReadOnlyMemFileOver(kStored, sizeof(kStored) - 1);
    EXPECT_EQ(f->Map(OruFile::kMapRead), kStored);  // reading maps in place
    f->Unmap();
    f->SeekSet(0);
    // The write succeeds but lands in a private copy. The constant keeps its lowercase first
    // letter, while reading back shows the changed byte.
    EXPECT_EQ(f->Write("S", 1), 1u);
    EXPECT_STREQ(kStored, "stored bytes");
    EXPECT_NE(f->data, reinterpret_cast<const uint8_t*>(kStored));
    char buf[32] = {};
    f->SeekSet(0);
    EXPECT_EQ(f->Read(buf, sizeof(buf)), 12u);
    EXPECT_STREQ(buf, "Stored bytes");
    f->Close();

    MemFile* g = CreateReadOnlyMemFileOver(kStored, sizeof(kStored) - 1);
    // A read-write mapping of a read-only block also yields a copy, so writing through the view
    // leaves the constant unchanged.
    uint8_t* view = static_cast<uint8_t*>(g->Map(OruFile::kMapReadWrite));
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view, reinterpret_cast<const uint8_t*>(kStored));
    view[0] = 'Z';
    EXPECT_STREQ(kStored, "stored bytes");
    g->UnmapAndClose();
}

TEST(MemFile, SeekClampsAndReadStopsAtTheEnd) {
    std::string text(20, 'a');
    MemFile* f = CreateMemFile();
    f->Write(text.data(), 20);
    struct Case {
        int64_t offset;
        int origin;
        int64_t expected;
    };
    // Offsets far beyond either end stay clamped; they never wrap around.
    const Case cases[] = {{-5, 0, 0},         {30, 2, 20},        {7, 0, 7},
                          {3, 1, 10},         {0, 7, 10},         {-4, 2, 16},
                          {INT64_MAX, 1, 20}, {INT64_MAX, 2, 20}, {INT64_MIN, 1, 0},
                          {INT64_MIN, 2, 0},  {INT64_MAX, 0, 20}};
    // Origin 0 counts from the start, 1 from the current position and 2 from the end. The case
    // with origin 7 and offset 0 yields 10, the position the previous case left.
    for (const Case& c : cases) EXPECT_EQ(f->Seek(c.offset, c.origin), c.expected);

    f->SeekSet(10);
    char buf[100];
    // From position 10 of 20, only 10 bytes remain, and a second read at the end gives 0.
    EXPECT_EQ(f->Read(buf, 100), 10u);
    EXPECT_EQ(f->Read(buf, 100), 0u);

    f->SeekSet(5);
    // Truncate cuts the file at the current position, 5, but keeps the 4096-byte capacity.
    EXPECT_TRUE(f->Truncate());
    EXPECT_EQ(f->GetSize(), 5);
    f->SeekSet(0);
    EXPECT_EQ(f->Read(buf, 100), 5u);
    EXPECT_TRUE(f->IsEof());
    EXPECT_EQ(f->capacity, 4096);
    f->Close();
}

TEST(MemFile, MappingAndBuffering) {
    MemFile* empty = CreateMemFile();
    // An empty file has nothing to map, and asking to buffer it returns the same object rather
    // than a wrapper.
    EXPECT_EQ(empty->DoMap(OruFile::kMapRead), nullptr);
    EXPECT_EQ(empty->CreateBuffered(0x20000), empty);
    EXPECT_TRUE(empty->GetName().empty());
    empty->Close();

    // Three bytes with no line end read as one line, and a read mapping returns the data pointer
    // itself.
    ResourceFile* res = new ResourceFile(const_cast<char*>("res"), 3, OruFile::kReadOnly);
    EXPECT_EQ(res->ReadLine().Length(), 3u);
    EXPECT_EQ(res->Map(OruFile::kMapRead), res->data);
    res->UnmapAndClose();
}

TEST(MemFile, TextRoundTrip) {
    MemFile* f = CreateMemFile();
    Utf8StringList lines;
    lines.Add("first");
    lines.Add("");
    lines.Add("\xC3\xA9t\xC3\xA9");
    // Kind 4 with the final true ends every line, the last included, with a terminator. ReadLines
    // with flags 0 then adds no empty line after it and returns the three lines, the empty one
    // among them.
    f->WriteLines(lines, 4, true);
    f->SeekSet(0);
    Utf8StringList back;
    EXPECT_EQ(f->ReadLines(back, 0), 3);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(back.items[i] == lines.items[i]);
    f->Close();
}
