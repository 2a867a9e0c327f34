/*
 * Tests the shared text, byte, mapping and buffering behavior of the file base class through
 * ProbeFile, a file that records its reads, writes, seeks and maps and can deliver short reads or
 * stop early. ReadAllLines pairs each line or string with the position after it, so the tables
 * check both the text and how many terminator bytes were consumed. The cases cover line ends
 * placed around offsets 512 and 1024, long lines, short and empty reads, ReadLines flags, write
 * kinds, little-endian integers, use-counted mapping, and the default buffered wrapper.
 */
#include "base/orufile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bufferedfile.h"
#include "base/memfile.h"
#include "probe_file.h"
#include "tests/timing.h"

namespace {

using Lines = std::vector<std::pair<std::string, int64_t>>;  // text, position after it

// The 100-item cap stops a reader that never reaches the end from looping forever. Setting strings
// selects ReadString, which ends only at a NUL, instead of ReadLine.
Lines ReadAllLines(OruFile* f, bool strings = false) {
    Lines out;
    while (!f->IsEof() && out.size() < 100) {
        Utf8String s = strings ? f->ReadString() : f->ReadLine();
        out.emplace_back(s.c_str(), f->Tell());
    }
    return out;
}

std::string Content(const ProbeFile& f) { return std::string(f.bytes.begin(), f.bytes.end()); }

}  // namespace

TEST(OruFileText, ReadLineTable) {
    struct Case {
        std::string bytes;
        Lines expected;
    };
    // A CR-LF or LF-CR pair is one line end, but two equal terminators are two, with an empty line
    // between them. A NUL ends a line like a terminator, and a single trailing terminator adds no
    // empty line.
    const Case cases[] = {
        {"ab\r\ncd", {{"ab", 4}, {"cd", 6}}},
        {"ab\n\rcd", {{"ab", 4}, {"cd", 6}}},
        {"ab\r\rcd", {{"ab", 3}, {"", 4}, {"cd", 6}}},
        {"ab\n\ncd", {{"ab", 3}, {"", 4}, {"cd", 6}}},
        {"ab\rcd\n", {{"ab", 3}, {"cd", 6}}},
        {"ab\r", {{"ab", 3}}},
        {std::string("a\0b", 3), {{"a", 2}, {"b", 3}}},
        {"\r\n\r\n", {{"", 2}, {"", 4}}},
    };
    for (const Case& c : cases) {
        ProbeFile f(c.bytes);
        EXPECT_EQ(ReadAllLines(&f), c.expected) << "case " << &c - cases;
    }
}

TEST(OruFileText, LineEndsAcrossTheChunkBoundary) {
    struct Case {
        const char* end;
        int at;  // offset of the first line-end byte
    };
    // Each case puts the first terminator byte at the given offset, so a pair can be split. For
    // example, a CR-LF at 511 puts CR at 511 and LF at 512.
    const Case cases[] = {
        {"\r", 511},   {"\n", 511}, {"\r\n", 511}, {"\n\r", 511}, {"\r\n", 510},
        {"\n\r", 510}, {"\r", 512}, {"\r\n", 512}, {"\n", 1023},  {"\n\r", 1023},
    };
    for (const Case& c : cases) {
        std::string end = c.end;
        std::string first(c.at, 'a');
        std::string bytes = first + end + "next" + end + "last";
        // Each layout is read both directly and through the buffered wrapper, and both must report
        // the same texts and positions.
        for (int buffered = 0; buffered < 2; ++buffered) {
            ProbeFile* probe = new ProbeFile(bytes);
            OruFile* f = buffered ? probe->CreateBuffered(0x20000) : probe;
            // With a CR-LF at 511, the first line ends at 513, "next" ends at 511 + 4 + 4 = 519,
            // and "last" ends at the file's size, 523.
            Lines expected = {{first, c.at + end.size()},
                              {"next", c.at + 2 * end.size() + 4},
                              {"last", static_cast<int64_t>(bytes.size())}};
            EXPECT_EQ(ReadAllLines(f), expected)
                << "end of " << end.size() << " bytes at " << c.at << (buffered ? " buffered" : "");
            f->UnmapAndClose();
        }
    }
    // Two CRs straddling the boundary are two line ends.
    ProbeFile f(std::string(511, 'x') + "\r\ry");
    EXPECT_EQ(ReadAllLines(&f), (Lines{{std::string(511, 'x'), 512}, {"", 513}, {"y", 514}}));
}

TEST(OruFileText, LongTextsAndStrings) {
    ProbeFile longLine(std::string(1200, 'z'));
    EXPECT_EQ(ReadAllLines(&longLine), (Lines{{std::string(1200, 'z'), 1200}}));

    ProbeFile abc("abc");
    EXPECT_EQ(ReadAllLines(&abc, true), (Lines{{"abc", 3}}));
    // At the end, ReadLine gives empty text and leaves the position where it was.
    Utf8String atEnd = abc.ReadLine();
    EXPECT_STREQ(atEnd.c_str(), "");
    EXPECT_EQ(abc.Tell(), 3);

    // ReadString keeps the CR as part of the text and ends only at a NUL, consuming it, so the
    // positions are 3 and 5.
    ProbeFile nul(std::string("x\r\0y\0", 5));
    EXPECT_EQ(ReadAllLines(&nul, true), (Lines{{"x\r", 3}, {"y", 5}}));
}

TEST(OruFileText, ShortReadsEndTheTextWithWhatArrived) {
    // The content ends at 600 although the file claims 1000 bytes.
    ProbeFile f(std::string(1000, 'q'));
    // The probe delivers nothing past offset 600, so ReadLine returns the 600 bytes that arrived,
    // and the position stops there rather than at the claimed 1000.
    f.contentEnd = 600;
    Utf8String s = f.ReadLine();
    EXPECT_EQ(s.Length(), 600u);
    EXPECT_EQ(f.Tell(), 600);

    // A file that delivers nothing must not make ReadLines spin.
    ProbeFile dead(std::string(100, 'q'));
    dead.contentEnd = 0;
    Utf8StringList list;
    EXPECT_EQ(dead.ReadLines(list, 0), 0);
    EXPECT_EQ(list.count, 0u);

    // Reads that deliver a few bytes at a time still assemble every line.
    ProbeFile trickle("one\r\ntwo\r\nthree");
    // Each Read returns at most three bytes, so a line must be assembled over several calls.
    trickle.maxPerRead = 3;
    Utf8StringList lines;
    EXPECT_GE(trickle.ReadLines(lines, 0), 1);
    EXPECT_STREQ(lines.items[0].c_str(), "one");
}

// A line of megabytes is read in about the time its bytes take in short lines: the text grows
// geometrically from its first 256 bytes, and its length is not measured again for every chunk.
TEST(OruFileText, LongLineReadsInLinearTime) {
    // Both texts are 8 MiB. shortLines puts an LF at every 1024th byte, so each line holds 1023
    // characters, and the expected total drops one byte per 1024.
    const size_t size = 8 << 20;
    std::string oneLine(size, 'x'), shortLines(size, 'x');
    for (size_t i = 1023; i < size; i += 1024) shortLines[i] = '\n';
    MemFile lines(&shortLines[0], static_cast<int64_t>(size), 1);
    const double baseline = SecondsOf([&] {
        uint64_t total = 0;
        while (!lines.IsEof()) total += lines.ReadLine().Length();
        EXPECT_EQ(total, size - size / 1024);
    });
    MemFile line(&oneLine[0], static_cast<int64_t>(size), 1);
    Utf8String text;
    // The whole 8 MiB comes back from a single ReadLine call, timed against the short-line
    // baseline.
    const double whole = SecondsOf([&] { text = line.ReadLine(); });
    EXPECT_EQ(text.Length(), size);
    EXPECT_EQ(line.Tell(), static_cast<int64_t>(size));
    EXPECT_EQ(std::string(text.c_str()), oneLine);
    // In 256-byte steps, and measured at every chunk, it took 23 s.
    EXPECT_LT(whole, (5 * baseline + 0.2) * kTimeLimitScale)
        << "one line " << whole << " s, short lines " << baseline << " s";

    // The first size stays 256 bytes.
    MemFile small(const_cast<char*>("ab\ncd"), 5, 1);
    // A two-character line still gets the initial 256-byte capacity, not one sized to its text.
    EXPECT_EQ(small.ReadLine().capacity, 256u);
}

TEST(OruFileText, ReadLinesFlags) {
    struct Case {
        std::string bytes;
        int flags;
        std::vector<std::string> expected;
    };
    // Flag 2 keeps a final empty entry after a trailing terminator, whether the terminator is
    // CR-LF or NUL. Without it, nothing is added. Empty input gives no entries under either flag.
    const Case cases[] = {
        {"a\r\nb\r\n", 2, {"a", "b", ""}},
        {"a\r\nb\r\n", 0, {"a", "b"}},
        {"a\r\nb", 2, {"a", "b"}},
        {"", 0, {}},
        {"", 2, {}},
        {std::string("x\0y\0", 4), 1, {"x", "y"}},
        {std::string("x\0y\0", 4), 3, {"x", "y", ""}},
    };
    for (const Case& c : cases) {
        ProbeFile f(c.bytes);
        Utf8StringList list;
        // The entry already in the list shows that ReadLines appends and returns only the number
        // of entries it added.
        list.Add("kept");
        int32_t n = f.ReadLines(list, c.flags);
        ASSERT_EQ(n, static_cast<int32_t>(c.expected.size())) << "case " << &c - cases;
        ASSERT_EQ(list.count, c.expected.size() + 1);
        EXPECT_STREQ(list.items[0].c_str(), "kept");
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(list.items[i + 1].c_str(), c.expected[i]);
    }
}

TEST(OruFileText, WriteKinds) {
    struct Case {
        int kind;
        std::string bytes;
    };
    // Kinds 0 to 4 append nothing, a NUL, CR, LF and CR-LF. The values 7 and -1, outside that
    // range, append nothing.
    const Case cases[] = {
        {0, "ab"},  {1, std::string("ab\0", 3)}, {2, "ab\r"}, {3, "ab\n"}, {4, "ab\r\n"}, {7, "ab"},
        {-1, "ab"},
    };
    for (const Case& c : cases) {
        ProbeFile f;
        EXPECT_EQ(f.WriteText("ab", c.kind), c.bytes.size()) << "kind " << c.kind;
        EXPECT_EQ(Content(f), c.bytes) << "kind " << c.kind;
    }
    ProbeFile nullText;
    // A null text is written as empty, so only the two-byte CR-LF of kind 4 goes out.
    EXPECT_EQ(nullText.WriteText(nullptr, 4), 2u);

    Utf8StringList list;
    list.Add("a");
    list.Add("b");
    list.Add("c");
    ProbeFile lines;
    // Without the final flag, the last line gets no terminator; with it, every line does.
    EXPECT_TRUE(lines.WriteLines(list, 4, false));
    EXPECT_EQ(Content(lines), "a\r\nb\r\nc");
    ProbeFile all;
    all.WriteLines(list, 3, true);
    EXPECT_EQ(Content(all), "a\nb\nc\n");

    ProbeFile misc;
    EXPECT_EQ(misc.WriteLine("hi"), 4u);
    EXPECT_EQ(misc.WriteLine(nullptr), 2u);
    EXPECT_EQ(misc.WriteStringZ("z"), 2u);
    // Integers are written little-endian, low byte first, so 0x04030201 gives the bytes 01 02 03
    // 04.
    EXPECT_EQ(misc.WriteUInt32(0x04030201), 4u);
    EXPECT_EQ(Content(misc), std::string("hi\r\n\r\nz\0\x01\x02\x03\x04", 12));
}

TEST(OruFileBytes, SmallReadsGiveZeroWhenNothingCame) {
    ProbeFile f(std::string("\x01\x02\x03\x04\xFF", 5));
    EXPECT_EQ(f.ReadUInt32(), 0x04030201u);
    EXPECT_EQ(f.ReadByte(), 0xFF);
    EXPECT_TRUE(f.IsEof());
    EXPECT_EQ(f.ReadByte(), 0);
    EXPECT_EQ(f.ReadUInt32(), 0u);
    f.SeekSet(3);
    // A read that gets fewer than four bytes yields 0 rather than a partly filled value.
    EXPECT_EQ(f.ReadUInt32(), 0u);  // only two bytes left

    ProbeFile g("abcdef");
    char buf[8];
    EXPECT_TRUE(g.ReadExact(buf, 4));
    // Only two bytes remain after the first four, so the second exact read of four fails.
    EXPECT_FALSE(g.ReadExact(buf, 4));
    EXPECT_TRUE(g.WriteExact("xy", 2));
}

TEST(OruFileBytes, SizeAndPositionHelpers) {
    ProbeFile f("0123456789");
    f.SeekSet(4);
    EXPECT_EQ(f.GetSize(), 10);
    EXPECT_EQ(f.Tell(), 4);
    EXPECT_FALSE(f.IsEof());
    EXPECT_EQ(f.SeekCur(-2), 2);
    EXPECT_EQ(f.SeekEnd(), 10);
    EXPECT_TRUE(f.IsEof());
    {
        // FilePositionSaver restores the position, 10, when it leaves scope.
        FilePositionSaver saver(&f);
        f.SeekSet(1);
    }
    EXPECT_EQ(f.Tell(), 10);
    // ProbeFile does not override Truncate, and the base version reports failure.
    EXPECT_FALSE(f.Truncate());
    EXPECT_TRUE(f.GetName().empty());
}

TEST(OruFileMap, UseCountedMapping) {
    bool closed = false;
    ProbeFile* f = new ProbeFile("data");
    f->closed = &closed;
    // Map calls DoMap only for the first user and counts later users. Unmap calls DoUnmap only
    // when the count returns to zero, and further Unmap calls do nothing.
    void* view = f->Map(OruFile::kMapRead);
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(f->Map(OruFile::kMapRead), view);
    EXPECT_EQ(f->doMaps, 1);
    f->Unmap();
    EXPECT_EQ(f->doUnmaps, 0);
    EXPECT_EQ(f->mappedView, view);
    f->Unmap();
    EXPECT_EQ(f->doUnmaps, 1);
    EXPECT_EQ(f->mappedView, nullptr);
    f->Unmap();
    EXPECT_EQ(f->doUnmaps, 1);

    OruFile* asFile = f;
    // The static form unmaps, closes through the pointer and sets it to null, so a repeated call
    // or a null argument does nothing.
    OruFile::UnmapAndClose(&asFile);
    EXPECT_TRUE(closed);
    EXPECT_EQ(asFile, nullptr);
    OruFile::UnmapAndClose(&asFile);  // null: nothing happens
    OruFile::UnmapAndClose(nullptr);

    // A failed first mapping still counts, and later calls give null too.
    ProbeFile empty;
    // The empty probe's DoMap returns null, yet both calls are counted and DoMap runs only once.
    EXPECT_EQ(empty.Map(OruFile::kMapRead), nullptr);
    EXPECT_EQ(empty.Map(OruFile::kMapRead), nullptr);
    EXPECT_EQ(empty.mapCount, 2);
    EXPECT_EQ(empty.doMaps, 1);
}

TEST(OruFileMap, UnmapAndCloseReleasesTheViewOnce) {
    // Count the unmaps in a place that outlives the file.
    struct Counting : ProbeFile {
        explicit Counting(int* n) : ProbeFile("x"), unmapped(n) {}
        void DoUnmap() override { ++*unmapped; }
        int* unmapped;
    };
    int unmapped = 0;
    bool closed = false;
    Counting* f = new Counting(&unmapped);
    f->closed = &closed;
    f->Map(OruFile::kMapReadWrite);
    f->Map(OruFile::kMapReadWrite);
    // Two maps are released by a single DoUnmap before Close deletes the file, and the count is
    // kept outside the deleted object.
    f->UnmapAndClose();
    EXPECT_EQ(unmapped, 1);
    EXPECT_TRUE(closed);
}

TEST(OruFileBuffered, DefaultWrapperOwnsTheFile) {
    bool closed = false;
    ProbeFile* f = new ProbeFile("hello\r\nworld");
    f->mode = OruFile::kReadOnly;
    f->closed = &closed;
    // The wrapper is a separate object that copies the mode, returns itself when buffered again,
    // and closes the wrapped file when it is closed.
    OruFile* b = f->CreateBuffered(0x20000);
    ASSERT_NE(b, f);
    EXPECT_EQ(b->mode, OruFile::kReadOnly);
    EXPECT_EQ(b->CreateBuffered(0x20000), b);
    EXPECT_STREQ(b->ReadLine().c_str(), "hello");
    b->UnmapAndClose();
    EXPECT_TRUE(closed);
}
