#include "platform/textwrap.h"

#include <gtest/gtest.h>

namespace {

// Every character is 10 pixels wide, but the directional isolates, which take no room.
int Width(const wxString& s) {
    int width = 0;
    for (wxUniChar c : s) {
        if (c < 0x2066 || c > 0x2069) width += 10;
    }
    return width;
}

TEST(TextWrap, BreaksWhereTheInterfaceDoesAndEveryLineFits) {
    const struct {
        const char* text;
        int width;
        const char* wrapped;
        int lines;
    } cases[] = {
        {"", 100, "", 1},
        {"short", 100, "short", 1},
        {"aaaaaa bbbbbb cccccc dddddd", 100, "aaaaaa\nbbbbbb\ncccccc\ndddddd", 4},
        {"one two three four", 100, "one two\nthree four", 2},
        {"0123456789abcdefghij", 100, "0123456789\nabcdefghij", 2},  // no place: in the word
        {"/tmp/folder/another/file.txt", 120, "/tmp/folder/\nanother/\nfile.txt", 3},
        {"a\nb c d e f g h i j k l", 100, "a\nb c d e f\ng h i j k\nl", 4},
        {"a\r\nb", 100, "a\r\nb", 3},  // CR and LF each end a line
        // Chinese and Japanese break between characters, never before a closing mark.
        {"\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89\xe5\x9b\x9b\xe3\x80\x82", 40,
         "\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89\n\xe5\x9b\x9b\xe3\x80\x82", 2},
        {"no width at all here", 0, "no width at all here", 1},
        // An isolated path cut by a line break is isolated on each of its lines.
        {"x \xe2\x81\xa6/aaaa/"
         "bbbb\xe2\x81\xa9 y",
         90,
         "x \xe2\x81\xa6/aaaa/\xe2\x81\xa9\n\xe2\x81\xa6"
         "bbbb\xe2\x81\xa9 y",
         2},
    };
    for (const auto& c : cases) {
        int lines = 0;
        const wxString text = wxString::FromUTF8(c.text);
        const wxString wrapped = winhost::WrapText(text, c.width, Width, &lines);
        EXPECT_EQ(wrapped, wxString::FromUTF8(c.wrapped)) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
        if (c.width <= 0) continue;
        for (const wxString& line : wxSplit(wrapped, '\n', 0)) {
            EXPECT_LE(Width(line.BeforeFirst('\r')), c.width) << line;
        }
    }
}

TEST(TextWrap, LongRunsAreShortenedInTheMiddle) {
    const wxString name(wxT('a'), 150);
    const wxString text = "In '/tmp/" + name + "z' now";
    const wxString shortened = winhost::ShortenLongRuns(text, 41);
    EXPECT_TRUE(shortened.StartsWith("In '/tmp/aaa")) << shortened;
    EXPECT_TRUE(shortened.EndsWith("aaz' now")) << shortened;
    EXPECT_TRUE(shortened.Contains(wxString::FromUTF8("\xe2\x80\xa6")));
    for (const wxString& word : wxSplit(shortened, ' ', 0)) EXPECT_LE(word.length(), 41u);
    EXPECT_EQ(winhost::ShortenLongRuns("short words stay", 41), "short words stay");
}

}  // namespace
