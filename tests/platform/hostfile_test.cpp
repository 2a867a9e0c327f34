// Mask matching of the host's file search, as Windows masks match.
#include "platform/hostfile.h"

#include <gtest/gtest.h>

// Matching ignores case only for ASCII letters ("Ü" never equals "ü"), "*.*" also takes names
// without a dot, "readme.*" takes plain "readme", and an empty mask matches nothing.
TEST(HostFileMask, MatchesAsWindowsMasksDo) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"a.txt", "*", true},
        {"noext", "*.*", true},
        {".hidden", "*.*", true},
        {"a.txt", "*.txt", true},
        {"A.TXT", "*.txt", true},
        {"a.txt.bak", "*.txt", false},
        {"a.doc", "*.txt", false},
        {"b.doc", "?.doc", true},
        {"bb.doc", "?.doc", false},
        {"ab", "ab?", true},
        {"abc", "ab?", true},
        {"abcd", "ab?", false},
        {"a.txt", "a?.txt", true},
        {"readme", "readme.*", true},
        {"readme.md", "readme.*", true},
        {"readme2", "readme.*", false},
        {"Setup.EXE", "*.exe", true},
        {"x", "", false},
        {"a*b", "a*b", true},
        {"aXXb", "a*b", true},
        {"Ü.txt", "ü.txt", false},
        {"Ü.txt", "?*.txt", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hostfile::MatchMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
    }
}

// Ten stars before a final "b" that 200 "a"s never reach; a matcher trying every split per star
// would not finish in reasonable time. No time limit is set here.
TEST(HostFileMask, ManyStarsStayFast) {
    std::string name(200, 'a');
    EXPECT_FALSE(hostfile::MatchMask(name, "*a*a*a*a*a*a*a*a*a*a*b"));
}

// Slashes split the path; pieces left empty by leading, trailing or doubled slashes are dropped,
// while "." and ".." stay as names.
TEST(HostFilePathNames, AreTheLevelsWithoutEmptyOnes) {
    using Names = std::vector<std::string>;
    const struct {
        const char* path;
        Names names;
    } cases[] = {
        {"", {}},
        {"/", {}},
        {"//", {}},
        {"/a", {"a"}},
        {"/a//b/", {"a", "b"}},
        {"a/b c/.", {"a", "b c", "."}},
        {"/a/../b", {"a", "..", "b"}},
    };
    // Compared as whole vectors, so the order of the levels counts too.
    for (const auto& c : cases) EXPECT_EQ(hostfile::PathNames(c.path), c.names) << c.path;
}
