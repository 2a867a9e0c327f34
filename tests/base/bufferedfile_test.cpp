/*
 * Tests BufferedFile, a read window over an inner OruFile, against a ProbeFile that records each
 * inner read as an offset and length. The tests therefore check both the bytes returned and the
 * exact inner reads. The cases follow a 131072-byte window through forward and backward scans,
 * reads that bypass it, writes that trim it, short inner reads and offsets beyond 4 GiB, then
 * check mapping and closing. A final randomised case drives the wrapper and a plain MemFile
 * through the same operations and requires identical results.
 */
#include "base/bufferedfile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/memfile.h"
#include "probe_file.h"

namespace {

using Reads = std::vector<std::pair<int64_t, uint32_t>>;

const int64_t kGiB = 1024LL * 1024 * 1024;

// Byte i of every test file is ProbeFile::Pattern(i), so MatchesPattern can check any slice from
// its offset alone.
std::string PatternText(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(ProbeFile::Pattern(i));
    return s;
}

bool MatchesPattern(const std::vector<uint8_t>& got, int64_t from) {
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != ProbeFile::Pattern(from + static_cast<int64_t>(i))) return false;
    }
    return true;
}

// A wrapper over a probe the test keeps looking at; closing the wrapper deletes both.
struct Fixture {
    explicit Fixture(std::string content, int mode = OruFile::kReadOnly)
        : probe(new ProbeFile(std::move(content))), file(new BufferedFile(probe, mode)) {}
    ~Fixture() { file->Close(); }
    // Seeks, then shrinks the result to the count Read returned, so a short read shows as a
    // smaller size.
    std::vector<uint8_t> Read(int64_t at, uint32_t n) {
        file->SeekSet(at);
        std::vector<uint8_t> out(n);
        out.resize(file->Read(out.data(), n));
        return out;
    }
    ProbeFile* probe;
    BufferedFile* file;
};

}  // namespace

// The third window starts at 168928, which is 300000 minus 131072, rather than at 262144: it ends
// at the file's end and stays full.
TEST(BufferedFile, ForwardScanReadsConsecutiveWindows) {
    std::string text = PatternText(300000);
    Fixture f(text);
    std::string got;
    char buf[512];
    for (;;) {
        uint32_t n = f.file->Read(buf, sizeof(buf));
        if (!n) break;
        got.append(buf, n);
    }
    EXPECT_EQ(got, text);
    EXPECT_EQ(f.probe->reads, (Reads{{0, 131072}, {131072, 131072}, {168928, 131072}}));
}

TEST(BufferedFile, LargeReadsGoStraightThrough) {
    std::string text = PatternText(300000);
    {
        Fixture f(text);
        // 100000 bytes go to the inner file as one read, and the window buffer exists but holds
        // nothing.
        EXPECT_EQ(f.Read(0, 100000).size(), 100000u);
        EXPECT_EQ(f.probe->reads, (Reads{{0, 100000}}));
        EXPECT_NE(f.file->window, nullptr);
        EXPECT_EQ(f.file->windowLength, 0u);
    }
    {
        Fixture f(text);
        // 98304 bytes still pass through the window, so the bypass threshold lies between 98304
        // and 100000.
        EXPECT_EQ(f.Read(0, 98304).size(), 98304u);
        EXPECT_EQ(f.probe->reads, (Reads{{0, 131072}}));
    }
    {
        // The head comes from the window, the rest (over the threshold) directly.
        Fixture f(text);
        f.Read(0, 10);
        // The window covers 0 to 131072, so 72 bytes come from it and the other 119928 bytes come
        // from one direct inner read at 131072.
        std::vector<uint8_t> got = f.Read(131000, 120000);
        ASSERT_EQ(got.size(), 120000u);
        EXPECT_TRUE(MatchesPattern(got, 131000));
        EXPECT_EQ(f.probe->reads, (Reads{{0, 131072}, {131072, 119928}}));
        EXPECT_EQ(f.file->Tell(), 251000);
    }
}

TEST(BufferedFile, ReadEndingInsideTheWindowFetchesItsFrontBackward) {
    Fixture f(PatternText(300000));
    f.Read(1000, 10);
    ASSERT_EQ(f.file->windowStart, 1000);
    // Bytes 996 to 1005 start before the window but end inside it; the refetched window starts at
    // 0, and the direction turns backward.
    std::vector<uint8_t> got = f.Read(996, 10);
    ASSERT_EQ(got.size(), 10u);
    EXPECT_TRUE(MatchesPattern(got, 996));
    EXPECT_EQ(f.file->Tell(), 1006);
    EXPECT_LT(f.file->direction, 0.0f);
    ASSERT_EQ(f.probe->reads.size(), 2u);
    EXPECT_EQ(f.probe->reads[1].first, 0);  // the new window starts before the front
}

// Roughly 1950 backward reads of 512 bytes must reach the inner file fewer than 20 times.
TEST(BufferedFile, BackwardScanStaysCorrectAndMostlyHitsTheWindow) {
    const int64_t size = 1000000;
    Fixture f(PatternText(size));
    for (int64_t at = size - 512; at >= 0; at -= 512) {
        std::vector<uint8_t> got = f.Read(at, 512);
        ASSERT_EQ(got.size(), 512u);
        ASSERT_TRUE(MatchesPattern(got, at)) << at;
    }
    EXPECT_LT(f.probe->reads.size(), 20u);
    EXPECT_LT(f.file->direction, -0.99f);
}

TEST(BufferedFile, SeekClampsAndSizeFollowsTheMode) {
    Fixture f("0123456789");
    f.probe->seeks = 0;
    EXPECT_EQ(f.file->Seek(50, OruFile::kFromStart), 10);
    char c;
    EXPECT_EQ(f.file->Read(&c, 1), 0u);
    EXPECT_EQ(f.file->Seek(-3, OruFile::kFromEnd), 7);
    // From the current position 7, a step of -30 would give -23, which clamps to 0.
    EXPECT_EQ(f.file->Seek(-30, OruFile::kFromCurrent), 0);
    f.file->SeekSet(5);
    EXPECT_EQ(f.file->Seek(4, 9), 0);  // an unknown origin goes to the start
    EXPECT_EQ(f.probe->seeks, 0);      // seeking the wrapper never touches the file

    // A created file reports size 0 even though the probe holds five stale bytes.
    Fixture created("stale", OruFile::kCreated);
    EXPECT_EQ(created.file->GetSize(), 0);
    EXPECT_EQ(created.file->Write("abc", 3), 3u);
    EXPECT_EQ(created.file->GetSize(), 3);
}

TEST(BufferedFile, WritesGoThroughAndDropStaleWindowBytes) {
    Fixture f(PatternText(200000));
    f.Read(1000, 100);
    EXPECT_EQ(f.file->windowLength, 131072u);
    f.file->SeekSet(5000);
    EXPECT_EQ(f.file->Write("NEWBYTES!!", 10), 10u);
    // The window started at 1000, so writing at 5000 keeps only the 4000 bytes before the write,
    // and the overwritten bytes are never served stale.
    EXPECT_EQ(f.file->windowLength, 4000u);
    EXPECT_EQ(std::string(f.probe->bytes.begin() + 5000, f.probe->bytes.begin() + 5010),
              "NEWBYTES!!");
    std::vector<uint8_t> back = f.Read(4995, 20);
    EXPECT_EQ(std::string(back.begin() + 5, back.begin() + 15), "NEWBYTES!!");

    f.file->SeekEnd();
    f.file->Write("tail", 4);
    EXPECT_EQ(f.file->GetSize(), 200004);
    EXPECT_EQ(f.probe->bytes.size(), 200004u);
}

TEST(BufferedFile, ShortRefillReturnsWhatWasDelivered) {
    Fixture f(PatternText(300000));
    // Delivery stops at 140000, so a 5000-byte read at 139000 returns 1000 bytes and a later read
    // at 150000 returns nothing.
    f.probe->contentEnd = 140000;  // the file ends early although its size said more
    std::vector<uint8_t> got = f.Read(139000, 5000);
    EXPECT_EQ(got.size(), 1000u);
    EXPECT_TRUE(MatchesPattern(got, 139000));
    EXPECT_EQ(f.file->Tell(), 140000);
    EXPECT_EQ(f.Read(150000, 512).size(), 0u);

    // Reads that trickle in: nothing is invented, nothing loops.
    Fixture g(PatternText(5000));
    // Each inner read yields at most 100 bytes, and the wrapper passes on exactly those 100.
    g.probe->maxPerRead = 100;
    std::vector<uint8_t> part = g.Read(0, 512);
    EXPECT_EQ(part.size(), 100u);
    EXPECT_TRUE(MatchesPattern(part, 0));
    Utf8StringList lines;
    g.file->SeekSet(0);
    g.file->ReadLines(lines, 0);  // must end
}

TEST(BufferedFile, OffsetsBeyond4GiB) {
    ProbeFile* probe = new ProbeFile();
    probe->virtualSize = 5 * kGiB + 12345;
    BufferedFile* f = new BufferedFile(probe, OruFile::kReadOnly);
    EXPECT_EQ(f->GetSize(), 5 * kGiB + 12345);
    EXPECT_EQ(f->SeekEnd(), 5 * kGiB + 12345);
    EXPECT_EQ(f->Seek(-10, OruFile::kFromEnd), 5 * kGiB + 12335);

    // The offsets straddle 4 GiB and 2 GiB; one lies 700 bytes before the end, so only 700 bytes
    // are expected there.
    const int64_t places[] = {4 * kGiB - 3, 4 * kGiB + 100, 5 * kGiB + 12345 - 700, 2 * kGiB - 1};
    for (int64_t at : places) {
        f->SeekSet(at);
        std::vector<uint8_t> got(1000);
        got.resize(f->Read(got.data(), 1000));
        uint32_t expected = static_cast<uint32_t>(std::min<int64_t>(1000, f->GetSize() - at));
        ASSERT_EQ(got.size(), expected) << at;
        EXPECT_TRUE(MatchesPattern(got, at)) << at;
        EXPECT_EQ(f->Tell(), at + expected);
    }
    f->Close();

    // Exactly 4 GiB: the remaining count must not wrap to an empty window.
    ProbeFile* exact = new ProbeFile();
    exact->virtualSize = 4 * kGiB;
    BufferedFile* g = new BufferedFile(exact, OruFile::kReadOnly);
    char buf[512];
    EXPECT_EQ(g->Read(buf, 512), 512u);
    EXPECT_EQ(g->windowLength, 131072u);
    g->Close();
}

TEST(BufferedFile, MappingPassesThroughAndCloseClosesTheInnerFile) {
    bool closed = false;
    ProbeFile* probe = new ProbeFile("mapped content");
    probe->closed = &closed;
    OruFile* f = new BufferedFile(probe, OruFile::kReadOnly);
    char c;
    f->Read(&c, 1);
    // Map hands back the probe's own bytes and frees the window.
    void* view = f->Map(OruFile::kMapRead);
    EXPECT_EQ(view, probe->bytes.data());
    EXPECT_EQ(probe->mapCount, 1);
    EXPECT_EQ(static_cast<BufferedFile*>(f)->window, nullptr);
    f->Unmap();
    EXPECT_EQ(probe->mapCount, 0);
    // After unmapping, the wrapper reads again: from offset 7 the line is "content".
    f->SeekSet(7);
    EXPECT_STREQ(f->ReadLine().c_str(), "content");
    f->Map(OruFile::kMapRead);
    f->UnmapAndClose();
    EXPECT_TRUE(closed);
}

// The wrapper must behave exactly like the file it wraps, whatever the order of operations.
TEST(BufferedFile, RandomisedAgainstAPlainMemFile) {
    // Twelve seeds each run 3000 random steps over a file of 50000 to 449999 bytes.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        const uint32_t initial = 50000 + rng() % 400000;
        std::string text = PatternText(initial);
        MemFile* inner = CreateMemFile();
        inner->Write(text.data(), initial);
        // plain is rewound to 0 to match the wrapper, which starts at 0.
        inner->mode = OruFile::kReadWrite;
        MemFile* plain = CreateMemFile();
        plain->Write(text.data(), initial);
        plain->SeekSet(0);
        BufferedFile* buffered = new BufferedFile(inner, OruFile::kReadWrite);

        std::vector<uint8_t> a, b;
        for (int step = 0; step < 3000; ++step) {
            int64_t size = plain->GetSize();
            // Out of 100 steps, about 35 seek, 53 read, 9 write and 3 read a line.
            uint32_t op = rng() % 100;
            if (op < 35) {
                // Seek targets from the start reach 1000 bytes beyond each end. Origin 1 moves up
                // to 150000 either way, and origin 2 spans from 50 past the end to 49 before the
                // start, so clamping is exercised on both sides.
                int64_t at = static_cast<int64_t>(rng() % (size + 2000)) - 1000;
                int origin = rng() % 3;
                if (origin == 1) at = static_cast<int64_t>(rng() % 300000) - 150000;
                if (origin == 2) at = -static_cast<int64_t>(rng() % (size + 100)) + 50;
                ASSERT_EQ(buffered->Seek(at, origin), plain->Seek(at, origin));
            } else if (op < 88) {
                uint32_t n = rng() % 10 == 0 ? rng() % 200000 : rng() % 3000;
                // The buffers start with different bytes, so any byte within the returned count
                // that Read failed to write shows as a mismatch.
                a.assign(n, 0xAA);
                b.assign(n, 0xBB);
                uint32_t ga = buffered->Read(a.data(), n);
                uint32_t gb = plain->Read(b.data(), n);
                ASSERT_EQ(ga, gb) << "seed " << seed << " step " << step;
                ASSERT_TRUE(std::equal(a.begin(), a.begin() + ga, b.begin()))
                    << "seed " << seed << " step " << step;
            } else if (op < 97) {
                uint32_t n = rng() % 4 == 0 ? rng() % 150000 : rng() % 600;
                std::vector<uint8_t> w(n);
                for (auto& x : w) x = static_cast<uint8_t>(rng());
                ASSERT_EQ(buffered->Write(w.data(), n), plain->Write(w.data(), n));
            } else {
                Utf8String la = buffered->ReadLine();
                Utf8String lb = plain->ReadLine();
                ASSERT_TRUE(la == lb);
            }
            ASSERT_EQ(buffered->Tell(), plain->Tell());
            ASSERT_EQ(buffered->GetSize(), plain->GetSize());
            ASSERT_EQ(buffered->IsEof(), plain->IsEof());
        }
        // The inner file must end up holding the plain file's exact bytes.
        ASSERT_EQ(inner->size, plain->size);
        EXPECT_EQ(0, std::memcmp(inner->data, plain->data, static_cast<size_t>(plain->size)));
        buffered->Close();
        plain->Close();
    }
}
