/*
 * Tests the text scrambler by decoding its output with a reader defined here. The output is a
 * three-character header holding a start value and a 12-bit count, followed by groups of four
 * characters from a 64-character alphabet, each group carrying three bytes offset by a value that
 * advances per group. The cases check the alphabet, output lengths, round trips across many counts
 * and clock values, and how the header depends on the clock and the count.
 */
#include "base/scramble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

int ValueOf(char c) {
    const char* p = strchr(kScrambleAlphabet, c);
    // The NUL check is needed because strchr also finds the terminator, which would otherwise
    // decode as 64.
    return (p && c) ? static_cast<int>(p - kScrambleAlphabet) : -1;
}

// Reads a scrambled text back as its reader on the web service would. Returns false on a
// character outside the alphabet or a length that does not fit the count.
bool Unscramble(const std::string& text, std::vector<uint8_t>* out, uint32_t* count) {
    if (text.size() < 3) return false;
    std::vector<int> v;
    for (char c : text) {
        int x = ValueOf(c);
        if (x < 0) return false;
        v.push_back(x);
    }
    uint32_t s = v[0];
    *count = ((v[1] - s) & 63) | (((v[2] - s) & 63) << 6);
    // The body must consist of whole four-character groups, or the text is rejected.
    if ((text.size() - 3) % 4) return false;
    out->clear();
    uint32_t o = s;
    for (size_t i = 3; i < v.size(); i += 4) {
        uint32_t bits = 0;
        // A group's four characters give 24 bits, low six first, which split into three
        // little-endian bytes. The offset then advances by kScrambleStep for the next group.
        for (int k = 0; k < 4; ++k) bits |= ((v[i + k] - o) & 63) << (6 * k);
        out->push_back(bits & 0xFF);
        out->push_back((bits >> 8) & 0xFF);
        out->push_back((bits >> 16) & 0xFF);
        o += kScrambleStep;
    }
    return true;
}

TEST(Scramble, AlphabetIsSixtyFourUrlSafeCharacters) {
    ASSERT_EQ(strlen(kScrambleAlphabet), 64u);
    for (int i = 0; i < 64; ++i) {
        char c = kScrambleAlphabet[i];
        EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << c;
        EXPECT_EQ(ValueOf(c), i) << "duplicate " << c;
    }
}

TEST(Scramble, LengthsFollowTheGroupsOfThree) {
    // Length is 3 plus 4 per started group of three bytes. For example, 7 bytes make three groups,
    // 3 + 12 = 15, and 300 bytes make 100 groups, 403.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 3},  {1, 7},  {2, 7},  {3, 7},
                                                   {4, 11}, {6, 11}, {7, 15}, {300, 403}};
    std::vector<uint8_t> bytes(300, 0xA5);
    for (auto [n, length] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ScrambleText(bytes.data(), n).Length(), length);
    }
    EXPECT_EQ(ScrambleText(nullptr, 0).Length(), 3u);
}

TEST(Scramble, RoundTripsThroughAReader) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(255 - i));
    const char report[] = "alice\nHOST-7\nWinXP\nVirtual adapter (Maker) v=1.0\n";
    for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 64u, 255u, 256u}) {
        for (uint32_t ms : {0u, 1u, 43u, 63u, 64u, 1000007u}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " ms=" << ms);
            Utf8String text = ScrambleTextAt(bytes.data(), n, ms);
            std::vector<uint8_t> back;
            uint32_t count = 0;
            ASSERT_TRUE(Unscramble(text.c_str(), &back, &count));
            EXPECT_EQ(count, n);
            ASSERT_GE(back.size(), n);
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + n, back.begin()));
            // Bytes past the count are read as zero.
            for (size_t i = n; i < back.size(); ++i) EXPECT_EQ(back[i], 0);
        }
    }
    // A report with its terminating NUL, as the feedback address carries it.
    Utf8String text = ScrambleText(report, sizeof report);
    std::vector<uint8_t> back;
    uint32_t count = 0;
    ASSERT_TRUE(Unscramble(text.c_str(), &back, &count));
    ASSERT_EQ(count, sizeof report);
    EXPECT_STREQ(reinterpret_cast<const char*>(back.data()), report);
}

TEST(Scramble, StartOffsetComesFromTheClock) {
    const char data[] = "same bytes";
    Utf8String a = ScrambleTextAt(data, 10, 5);
    Utf8String b = ScrambleTextAt(data, 10, 6);
    EXPECT_EQ(a.Length(), b.Length());
    EXPECT_NE(a, b);
    // Only the low six bits of the clock count.
    EXPECT_EQ(ScrambleTextAt(data, 10, 5), ScrambleTextAt(data, 10, 5 + 64 * 1000));
    // The first character is the clock's low bits combined by XOR with kScrambleStartMask.
    EXPECT_EQ(ValueOf(a.c_str()[0]), static_cast<int>(5 ^ kScrambleStartMask));
}

TEST(Scramble, CountsThatDifferBy4096ShareTheirHeader) {
    std::vector<uint8_t> bytes(4096 + 5, 1);
    Utf8String small = ScrambleTextAt(bytes.data(), 5, 9);
    Utf8String large = ScrambleTextAt(bytes.data(), 4096 + 5, 9);
    // Only twelve bits of the count reach the header, so 5 and 4101 give the same three characters
    // under the same clock, while a different clock changes them.
    EXPECT_EQ(std::string(small.c_str(), 3), std::string(large.c_str(), 3));
    EXPECT_NE(std::string(ScrambleTextAt(bytes.data(), 5, 10).c_str(), 3),
              std::string(small.c_str(), 3));
}

}  // namespace
