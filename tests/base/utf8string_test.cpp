/*
 * Tests Utf8String and the free UTF-8 helpers: storage growth, appending, moves, clamped cuts,
 * case, trimming and replacement, comparisons and searches with and without case, path splitting,
 * decoding that rejects bad sequences, and conversion to and from UTF-16. Most tests are tables of
 * input and expected text run through one loop, with a message naming the failing case. The
 * helpers Wide and Bytes turn results into standard strings so gtest can compare and print them.
 */
#include "base/utf8string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The u16string is built up to the first zero unit, so ToWide's buffer is read as NUL-terminated.
std::u16string Wide(const char* utf8) {
    Utf8String s(utf8);
    WideBuffer w = s.ToWide();
    return std::u16string(w.Get());
}

// Copies up to the first NUL, so a NUL inside the string is not part of what is compared.
std::string Bytes(const Utf8String& s) { return std::string(s.c_str()); }

}  // namespace

// Capacity is length plus terminator rounded up to a multiple of 256 and never shrinks:
// Reserve(255) needs 256 and stays, Reserve(256) needs 257 and takes 512, and 700 bytes need 701,
// so 768.
TEST(Utf8String, StorageGrowsIn256ByteSteps) {
    Utf8String s;
    EXPECT_EQ(s.capacity, 256u);
    EXPECT_STREQ(s.c_str(), "");
    s.Reserve(255);
    EXPECT_EQ(s.capacity, 256u);
    s.Reserve(256);
    EXPECT_EQ(s.capacity, 512u);
    s.Reserve(3);
    EXPECT_EQ(s.capacity, 512u);

    Utf8String null(static_cast<const char*>(nullptr));
    EXPECT_STREQ(null.c_str(), "");
    EXPECT_EQ(null.Length(), 0u);

    std::string big(700, 'x');
    Utf8String b(big.c_str());
    EXPECT_EQ(b.Length(), 700u);
    EXPECT_EQ(b.capacity, 768u);
}

// A null append adds nothing, and "z" + s puts the plain string first.
TEST(Utf8String, AppendingAndJoining) {
    Utf8String s("ab");
    s += "cd";
    s += static_cast<const char*>(nullptr);
    s += 'e';
    s += '\0';
    EXPECT_EQ(Bytes(s), "abcde");
    EXPECT_EQ(Bytes(s + "f"), "abcdef");
    EXPECT_EQ(Bytes("z" + s), "zabcde");
    EXPECT_EQ(Bytes(s + Utf8String()), "abcde");

    // Appending itself while the buffer must grow reads the old bytes before freeing them.
    std::string part(200, 'q');
    // 400 bytes need 512 where 256 sufficed, so the append grows the buffer while its source still
    // points into the old one; assigning from offset 10 then copies 390 of the 400 bytes out of
    // the string's own storage.
    Utf8String self(part.c_str());
    self += self.c_str();
    EXPECT_EQ(Bytes(self), part + part);
    self = self.c_str() + 10;
    EXPECT_EQ(self.Length(), 390u);
}

// A moved-from string reads as empty and can grow again; after Release its data is null, and after
// Reserve(0) c_str reads empty again.
TEST(Utf8String, MovedFromStringStaysUsable) {
    Utf8String a("text");
    Utf8String b(std::move(a));
    EXPECT_EQ(Bytes(b), "text");
    EXPECT_EQ(a.Length(), 0u);  // NOLINT(bugprone-use-after-move)
    a += "again";
    EXPECT_EQ(Bytes(a), "again");
    a.Release();
    EXPECT_EQ(a.data, nullptr);
    a.Reserve(0);
    EXPECT_STREQ(a.c_str(), "");
}

struct CutCase {
    const char* op;
    int32_t n;
    const char* expected;
};

TEST(Utf8String, CutsClampOutOfRangeCounts) {
    // With "abc": Left keeps the first n clamped to 0..3, Right keeps the last n with a negative n
    // giving empty, Mid drops the first n with -1 read as 0 and 3 or more leaving nothing, and
    // LeftExcept drops the last n with 0 or a negative dropping nothing.
    const CutCase cases[] = {
        {"Left", 0, ""},          {"Left", 2, "ab"},
        {"Left", 5, "abc"},       {"Left", -1, ""},
        {"Right", -3, ""},        {"Right", 2, "bc"},
        {"Right", 3, "abc"},      {"Mid", 99, ""},
        {"Mid", -1, "abc"},       {"Mid", 1, "bc"},
        {"Mid", 3, ""},           {"LeftExcept", 1, "ab"},
        {"LeftExcept", 3, ""},    {"LeftExcept", -2, "abc"},
        {"LeftExcept", 0, "abc"},
    };
    const Utf8String abc("abc");
    for (const CutCase& c : cases) {
        std::string op = c.op;
        Utf8String r = op == "Left"    ? abc.Left(c.n)
                       : op == "Right" ? abc.Right(c.n)
                       : op == "Mid"   ? abc.Mid(c.n)
                                       : abc.LeftExcept(c.n);
        EXPECT_EQ(Bytes(r), c.expected) << c.op << "(" << c.n << ")";
    }
    // The cuts are const and return new strings, leaving abc as it was.
    EXPECT_EQ(Bytes(abc), "abc");
}

TEST(Utf8String, CaseTrimReverseReplace) {
    struct Case {
        Utf8String actual;
        const char* expected;
    };
    // Upper and Lower change the ASCII letters and leave the two-byte sequence's bytes as they
    // are; Trim strips spaces and tabs but not CR or LF; Replace turns "Service Pack" in any case
    // into "SP" and leaves an incomplete one alone.
    const Case cases[] = {
        {Utf8String("Ab\xC3\xA9z").Upper(), "AB\xC3\xA9Z"},
        {Utf8String("Ab\xC3\x89Z").Lower(), "ab\xC3\x89z"},
        {Utf8String(" \tab c\t ").Trim(), "ab c"},
        {Utf8String(" \tab c\t ").TrimLeft(), "ab c\t "},
        {Utf8String(" \tab c\t ").TrimRight(), " \tab c"},
        {Utf8String("\r\nab").Trim(), "\r\nab"},
        {Utf8String(" \t ").Trim(), ""},
        {Utf8String("abc").Reverse(), "cba"},
        {Utf8String("").Reverse(), ""},
        {Utf8String("Windows 7 Service Pack 1").Replace(), "Windows 7 SP 1"},
        {Utf8String("service packservice pack").Replace(), "SPSP"},
        {Utf8String("SERVICE PAC").Replace(), "SERVICE PAC"},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(c.actual), c.expected);
}

TEST(Utf8String, Comparisons) {
    struct Case {
        const char* a;
        const char* b;
        int exact;
        int noCase;
    };
    // '[' lies between 'Z' and 'a', so exactly it sorts after "A" but before "a"; case-blind it
    // sorts before both, so letters are folded to lower case before comparing. A null second text
    // compares equal to "".
    const Case cases[] = {
        {"ABC.TXT", "abc.txt", -1, 0},
        {"", nullptr, 0, 0},
        {"", "a", -1, -1},
        {"a", "", 1, 1},
        {"a", "ab", -1, -1},
        {"ab", "a", 1, 1},
        {"abc", "abc", 0, 0},
        {"abd", "abc", 1, 1},
        {"\xC3\xA9", "z", -1, -1},  // bytes above 0x7F order below ASCII
        {"[", "a", -1, -1},         // '[' sits between the cases: folding matters
        {"[", "A", 1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareUtf8(c.a, c.b), c.exact) << c.a << " / " << (c.b ? c.b : "(null)");
        EXPECT_EQ(Utf8String(c.a).CompareNoCase(c.b), c.noCase) << c.a;
    }
    EXPECT_EQ(CompareUtf8(nullptr, nullptr), 0);
    EXPECT_TRUE(Utf8String("x") == "x");
    EXPECT_TRUE(Utf8String("x") != "X");
    EXPECT_TRUE(Utf8String("x") == Utf8String("x"));
    EXPECT_TRUE(Utf8String("Setup.EXE").EqualsNoCase("setup.exe"));
    // A last argument of 1 makes EqualN exact: "ab" and "AB" match on 2 bytes only with 0, and 0
    // bytes always match.
    EXPECT_TRUE(EqualN("abX", "ABy", 2, 0));
    EXPECT_FALSE(EqualN("abX", "ABy", 2, 1));
    EXPECT_TRUE(EqualN("a", "b", 0, 1));
}

TEST(Utf8String, Searching) {
    const Utf8String s("Standard display");
    // A second argument of 1 makes Find exact, 0 ignores case; it returns the byte index or -1,
    // and an empty or null needle, or one longer than the text, finds nothing.
    EXPECT_EQ(s.Find("DISPLAY", 0), 9);
    EXPECT_EQ(s.Find("DISPLAY", 1), -1);
    EXPECT_EQ(s.Find("display", 1), 9);
    EXPECT_EQ(s.Find("", 1), -1);
    EXPECT_EQ(s.Find(nullptr, 1), -1);
    EXPECT_EQ(Utf8String("ab").Find("abc", 1), -1);
    EXPECT_EQ(Utf8String().Find("a", 1), -1);
    EXPECT_TRUE(s.Contains("dard", 1));
    EXPECT_TRUE(s.ContainsChar('y'));
    EXPECT_FALSE(s.ContainsChar('\0'));

    // FindChar starts at the given index, reading a negative one as 0; the terminator counts as a
    // character at index 16, the length, and a start past it finds nothing.
    EXPECT_EQ(s.FindChar('d', 0), 4);
    EXPECT_EQ(s.FindChar('d', 5), 7);
    EXPECT_EQ(s.FindChar('d', -4), 4);
    EXPECT_EQ(s.FindChar('q', 0), -1);
    EXPECT_EQ(s.FindChar('\0', 3), 16);
    EXPECT_EQ(s.FindChar('\0', 17), -1);

    // An empty suffix never matches, and a position before the start or a pattern running past the
    // end gives false.
    EXPECT_TRUE(Utf8String("setup-s").EndsWithNoCase("-S"));
    EXPECT_FALSE(Utf8String("s").EndsWithNoCase("-S"));
    EXPECT_FALSE(Utf8String("s").EndsWithNoCase(""));
    EXPECT_TRUE(s.EqualsAtNoCase("DISP", 9));
    EXPECT_FALSE(s.EqualsAtNoCase("DISPLAYS", 9));
    EXPECT_FALSE(s.EqualsAtNoCase("S", -1));

    // SpanOf counts leading bytes from the set (two spaces and a tab make 3), SpanOfFromEnd
    // trailing ones (a space and a tab make 2).
    EXPECT_EQ(Utf8String("  \tx ").SpanOf(Utf8String(" \t")), 3u);
    EXPECT_EQ(Utf8String("").SpanOf(Utf8String(" ")), 0u);
    EXPECT_EQ(Utf8String("x \t").SpanOfFromEnd(Utf8String(" \t")), 2u);
}

TEST(Utf8String, PathParts) {
    struct Case {
        const char* text;
        const char* folder;
        const char* file;
        const char* withBackslash;
    };
    // The folder part runs through the last backslash, slashes not counting, and the file part is
    // the rest; WithTrailingBackslash drops one trailing '/' and then adds a backslash unless one
    // already ends the text, so "C:\Data\/" gives "C:\Data\".
    const Case cases[] = {
        {"C:\\Data\\a.txt", "C:\\Data\\", "a.txt", "C:\\Data\\a.txt\\"},
        {"a.txt", "", "a.txt", "a.txt\\"},
        {"C:\\Data", "C:\\", "Data", "C:\\Data\\"},
        {"C:\\Data/", "C:\\", "Data/", "C:\\Data\\"},
        {"C:\\Data\\/", "C:\\Data\\", "/", "C:\\Data\\"},
        {"dir/sub/x", "", "dir/sub/x", "dir/sub/x\\"},
        {"", "", "", "\\"},
        {"\\", "\\", "", "\\"},
    };
    for (const Case& c : cases) {
        Utf8String s(c.text);
        EXPECT_EQ(Bytes(s.GetFolderPart()), c.folder) << c.text;
        EXPECT_EQ(Bytes(s.GetFileNamePart()), c.file) << c.text;
        EXPECT_EQ(Bytes(s.WithTrailingBackslash()), c.withBackslash) << c.text;
    }
}

TEST(Utf8String, SplitOffFirst) {
    struct Case {
        const char* text;
        const char* kept;
        const char* rest;
    };
    // The text keeps what comes before the first single separator, backslash or slash, and the
    // returned rest what follows; a doubled separator stands for one literal separator in the kept
    // part, so "a//b/c" keeps "a/b" and returns "c".
    const Case cases[] = {
        {"HKLM\\SOFTWARE\\Key", "HKLM", "SOFTWARE\\Key"},
        {"a\\\\b", "a\\b", ""},
        {"a//b/c", "a/b", "c"},
        {"a/", "a", ""},
        {"/a", "", "a"},
        {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        Utf8String s(c.text);
        Utf8String rest = s.SplitOffFirst();
        EXPECT_EQ(Bytes(s), c.kept) << c.text;
        EXPECT_EQ(Bytes(rest), c.rest) << c.text;
    }
}

TEST(Utf8String, DecodeRejectsBadSequences) {
    struct Case {
        std::string bytes;
        std::vector<int32_t> values;  // up to and including the final 0
    };
    // DecodeUtf8Char returns one code point and moves the cursor past it, giving -1 for a bad
    // sequence and 0 at the end; a truncated sequence costs only its lead byte, and a stray
    // continuation byte gives -1 without taking the byte after it.
    const Case cases[] = {
        {"A", {0x41, 0}},
        {"\xE2\x82\xAC", {0x20AC, 0}},
        {"\xF0\x9F\x98\x80", {0x1F600, 0}},
        {"\xC0\x80", {-1, 0}},          // overlong NUL no longer ends the text early
        {"\xC0\xAF", {-1, 0}},          // overlong '/'
        {"\xE0\x80\xAF", {-1, 0}},      // overlong '/' in three bytes
        {"\xF0\x82\x82\xAC", {-1, 0}},  // overlong euro sign
        {"A\xC3"
         "A",
         {0x41, -1, 0x41, 0}},  // truncated: the next character survives
        {"A\xC3", {0x41, -1, 0}},
        {"\xE2\x82", {-1, 0}},
        {"\x80x", {-1, 'x', 0}},
        {"\xFF", {-1, 0}},
    };
    for (const Case& c : cases) {
        const char* cursor = c.bytes.c_str();
        std::vector<int32_t> got;
        for (;;) {
            got.push_back(DecodeUtf8Char(&cursor));
            // The cap of 10 values ends the loop should the cursor stop advancing.
            if (got.back() == 0 || got.size() > 10) break;
        }
        // &c - cases is the index of the failing case.
        EXPECT_EQ(got, c.values) << "case " << &c - cases;
    }
    // Counts 3: "a", the three-byte sequence and the lone trailing lead byte, each bad byte
    // counting as one.
    EXPECT_EQ(CountUtf8CodePoints("a\xE2\x82\xAC\xC3"), 3u);
}

TEST(Utf8String, ConversionsToAndFromUtf16) {
    struct Case {
        const char* utf8;
        std::u16string wide;
    };
    // Each bad or out-of-range sequence becomes one '?', and code points above U+FFFF become
    // surrogate pairs: U+1F600 minus 0x10000 is 0xF600, whose top ten bits 0x3D give 0xD83D and
    // low ten bits 0x200 give 0xDE00.
    const Case toWide[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xE2\x82\xAC", u"\x20AC"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"x\xF4\x8F\xBF\xBFy", u"x\xDBFF\xDFFFy"},
        {"A\xC3"
         "A",
         u"A?A"},
        {"A\xC3", u"A?"},
        {"\xC0\x80z", u"?z"},
        {"\xF4\x90\x80\x80", u"?"},      // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", u"?"},  // five-byte form
    };
    for (const Case& c : toWide) EXPECT_EQ(Wide(c.utf8), c.wide) << c.utf8;

    // Each case is also converted back to UTF-16 to check the round trip, and the constructor
    // taking UTF-16 text must agree with FromWide.
    const Case fromWide[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9\xE2\x82\xAC", u"\xE9\x20AC"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"\xED\xA0\xBD"
         "a",
         u"\xD83D"
         "a"},  // an unpaired half keeps its own form
        {"\xED\xB8\x80", u"\xDE00"},
    };
    for (const Case& c : fromWide) {
        EXPECT_EQ(Bytes(Utf8String::FromWide(c.wide.c_str())), c.utf8);
        EXPECT_EQ(Bytes(Utf8String(c.wide.c_str())), c.utf8);
        EXPECT_EQ(Wide(c.utf8), c.wide) << "round trip of " << c.utf8;
    }
    EXPECT_EQ(Bytes(Utf8String::FromWide(nullptr)), "");

    char16_t out[8];
    // The count includes the terminating zero: one unit for "a", two for the pair and one for the
    // end make 4, and a null target returns the same count.
    EXPECT_EQ(Utf8ToUtf16("a\xF0\x9F\x98\x80", nullptr), 4u);
    EXPECT_EQ(Utf8ToUtf16("a\xF0\x9F\x98\x80", out), 4u);
    EXPECT_EQ(std::u16string(out), u"a\xD83D\xDE00");
}

TEST(Utf8String, AppendCodePointLengths) {
    // AppendCodePoint returns the bytes it wrote at each length's edges, 1, 2, 3 and 4, and each
    // value decodes back to itself.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x41, 1}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4},
    };
    for (const auto& c : cases) {
        Utf8String s;
        EXPECT_EQ(s.AppendCodePoint(c.first), c.second);
        const char* cursor = s.c_str();
        EXPECT_EQ(DecodeUtf8Char(&cursor), static_cast<int32_t>(c.first));
    }
}
