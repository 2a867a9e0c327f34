/*
 * Tests dialog helpers that need no window: choosing mnemonics for labels, shortening a path to a
 * pixel width, filling a path into a format, isolating paths in right-to-left interfaces, and
 * wording system error reasons for message boxes. Text measuring is passed in as a callback.
 * TenPerChar stands for a font in which every character is 10 pixels wide, so expected widths can
 * be worked out by hand. Tests that change the interface language put language 0 back at their
 * end.
 */
#include "framework/dialogutil.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "framework/language.h"
#include "framework/translation.h"
#include "tests/common/testlog.h"

namespace {

// One mnemonic scenario: the labels before and after, the reserved letters, and the letters the
// call reports as newly assigned. When used is null, no used string is passed at all.
struct MnemonicCase {
    const char* what;
    std::vector<const char*> labels;
    const char* used;  // null: none given
    std::vector<const char*> expected;
    const char* assigned;
};

TEST(Mnemonics, ChoosesFreeLettersWordStartsFirst) {
    // Letters at the start of a word are tried before other letters, and each label takes its
    // first free one. With C and D used, "Create desktop icon" gets I. "Back" after "Browse..."
    // finds B taken and falls back to its second letter, A.
    const MnemonicCase cases[] = {
        {"icon after C and D", {"Create desktop icon"}, "CD", {"Create desktop &icon"}, "I"},
        {"first word first", {"Create desktop icon"}, nullptr, {"&Create desktop icon"}, "C"},
        {"wizard buttons", {"< Back", "Next >"}, "", {"< &Back", "&Next >"}, "BN"},
        {"second letters after first letters",
         {"Browse...", "Back"},
         nullptr,
         {"&Browse...", "B&ack"},
         "BA"},
        {"existing mnemonic kept and reserved",
         {"Install for", "&Install"},
         nullptr,
         {"Install &for", "&Install"},
         "F"},
        {"reserved letters compare upper case",
         {"install", "&ice"},
         nullptr,
         {"i&nstall", "&ice"},
         "N"},
        {"only the part before a tab", {"Open\tCtrl+O"}, "o", {"O&pen\tCtrl+O"}, "P"},
        {"mnemonic after a tab does not reserve",
         {"Go\t&O", "Over"},
         nullptr,
         {"&Go\t&O", "&Over"},
         "GO"},
        {"no free letter", {"AB"}, "AB", {"AB"}, ""},
        {"digits and punctuation never", {"12 !? -"}, nullptr, {"12 !? -"}, ""},
        {"letters outside A to Z passed over",
         {"\xC3\x9C"
          "ber"},
         nullptr,
         {"\xC3\x9C"
          "&ber"},
         "B"},
        {"first occurrence may lie in an earlier word", {"Reset set"}, "R", {"Re&set set"}, "S"},
        {"empty label and trailing ampersand", {"", "A&"}, nullptr, {"", "A&"}, ""},
        {"runs of separators", {"  one \r\n two  "}, "O", {"  one \r\n &two  "}, "T"},
    };
    for (const MnemonicCase& c : cases) {
        SCOPED_TRACE(c.what);
        wxArrayString labels;
        // Labels are built from UTF-8, so multi-byte text in a case is read as such. used is
        // passed as a pointer only when the case gives one.
        for (const char* l : c.labels) labels.Add(wxString::FromUTF8(l));
        wxString used = c.used ? wxString(c.used) : wxString();
        wxString assigned = ChooseMnemonicsForLanguage("en_GB", labels, c.used ? &used : nullptr);
        // The returned letters are upper case, in the order they were assigned to the labels.
        EXPECT_EQ(assigned, c.assigned);
        ASSERT_EQ(labels.size(), c.expected.size());
        for (size_t i = 0; i < labels.size(); ++i)
            EXPECT_EQ(labels[i], wxString::FromUTF8(c.expected[i]));
    }
}

TEST(Mnemonics, LanguagesWithoutLettersGetNone) {
    const char* none[] = {"ja_JP", "zh_CN", "zh_TW", "ko_KR", "th_TH", "ar", "AR_EG"};
    // Japanese, Chinese, Korean, Thai and Arabic codes, including the upper-case "AR_EG", get no
    // mnemonic, and the label stays unchanged.
    for (const char* code : none) {
        wxArrayString labels;
        labels.Add("Create desktop icon");
        EXPECT_EQ(ChooseMnemonicsForLanguage(code, labels, nullptr), "") << code;
        EXPECT_EQ(labels[0], "Create desktop icon") << code;
        EXPECT_TRUE(LanguageHasNoMnemonics(code)) << code;
    }
    // An empty language code behaves like a letter language and assigns N.
    const char* some[] = {"en_GB", "de_DE", "ru_RU", "el_GR", "fa_IR", "tr_TR", ""};
    for (const char* code : some) {
        wxArrayString labels;
        labels.Add("Next >");
        EXPECT_EQ(ChooseMnemonicsForLanguage(code, labels, nullptr), "N") << code;
        EXPECT_EQ(labels[0], "&Next >") << code;
    }
}

// Every character measures 10 pixels, so widths can be worked out by hand.
int TenPerChar(const wxString& text) { return 10 * static_cast<int>(text.length()); }

TEST(ShortenPath, DropsFoldersBehindTheVolumeUntilItFits) {
    // The format adds 90 pixels and the full path 250, so 340 fits everything. At 339 the first
    // folder becomes "..." (23 characters, 230 pixels). At 319 the next folder goes too (19
    // characters, 190 pixels). Below that only the volume, "..." and the file name remain, even
    // when the result is still too wide.
    const wxFileName path("/first/two/three/file.txt");  // 25 characters
    const wxString format = "Copy '%s'";                 // 9 characters with its %s
    struct {
        int width;
        const char* expected;
    } cases[] = {
        {1000, "Copy '/first/two/three/file.txt'"},
        {90 + 250, "Copy '/first/two/three/file.txt'"},
        {90 + 249, "Copy '/.../two/three/file.txt'"},
        {90 + 230, "Copy '/.../two/three/file.txt'"},
        {90 + 229, "Copy '/.../three/file.txt'"},
        {90 + 190, "Copy '/.../three/file.txt'"},
        {90 + 189, "Copy '/.../file.txt'"},
        {10, "Copy '/.../file.txt'"},
        {0, "Copy '/.../file.txt'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortenPathToFit(path, c.width, TenPerChar, format), c.expected) << c.width;
    // An empty format measures the path alone: 230 pixels fits the 23 characters exactly, and 229
    // does not.
    EXPECT_EQ(ShortenPathToFit(path, 230, TenPerChar, ""), "/.../two/three/file.txt");
    EXPECT_EQ(ShortenPathToFit(path, 229, TenPerChar, ""), "/.../three/file.txt");
    // The volume, "..." and the file name always survive.
    EXPECT_EQ(ShortenPathToFit(wxFileName("/only/file.txt"), 1, TenPerChar, ""), "/.../file.txt");
}

TEST(ShortenPath, PathWithoutFoldersIsNeverMeasured) {
    int calls = 0;
    auto counting = [&calls](const wxString& text) {
        ++calls;
        return TenPerChar(text);
    };
    // A bare file name has nothing to drop, so it is returned without calling the measure, even
    // when it is far too wide.
    EXPECT_EQ(ShortenPathToFit(wxFileName("a rather long shortcut name.desktop"), 5, counting,
                               "Creating shortcut '%s'"),
              "Creating shortcut 'a rather long shortcut name.desktop'");
    EXPECT_EQ(ShortenPathToFit(wxFileName("name"), 5, counting, ""), "name");
    EXPECT_EQ(calls, 0);
}

TEST(ShortenPath, FormatIsFilledAsText) {
    // The path is inserted as plain text at the first %s, and a %s inside the path stays literal.
    // "%%" becomes "%", and any later %s or %d is left as written. An empty format yields the bare
    // path, and a format without %s ignores the path.
    EXPECT_EQ(FillPathFormat("Installing file '%s'", "/a/100%s"), "Installing file '/a/100%s'");
    EXPECT_EQ(FillPathFormat("%% done: %s %s %d", "x"), "% done: x %s %d");
    EXPECT_EQ(FillPathFormat("", "/a/b"), "/a/b");
    EXPECT_EQ(FillPathFormat("no place", "/a/b"), "no place");
}

// In Arabic and Farsi a path reads left to right inside the sentence, whatever its first and last
// characters; other languages get it unchanged.
TEST(ShortenPath, PathIsIsolatedInRightToLeftLanguages) {
    // U+2066 and U+2069 are Unicode's left-to-right isolate and pop directional isolate
    // characters.
    const wxString lri(wxUniChar(0x2066)), pdi(wxUniChar(0x2069));
    const struct {
        const char* code;
        bool isolated;
    } cases[] = {
        {"ar", true}, {"fa_IR", true}, {"en_GB", false}, {"de_DE", false}, {"ja_JP", false}};
    for (const auto& c : cases) {
        SetUiLanguage(FindLanguageIndex(c.code, false));
        ASSERT_EQ(GetLanguageCode(), c.code);
        EXPECT_EQ(IsUiRightToLeft(), c.isolated) << c.code;
        // For Arabic and Farsi, IsUiRightToLeft is true and the path is wrapped in the isolate
        // pair. An empty path is never wrapped.
        const wxString path = c.isolated ? lri + "/opt/My App 8/" + pdi : "/opt/My App 8/";
        EXPECT_EQ(IsolateLeftToRight("/opt/My App 8/"), path) << c.code;
        EXPECT_EQ(IsolateLeftToRight(""), "") << c.code;
        // Measured and shortened as before; only the text put into the format is isolated.
        const wxString shortened =
            c.isolated ? lri + "/.../three/file.txt" + pdi : wxString("/.../three/file.txt");
        EXPECT_EQ(ShortenPathToFit(wxFileName("/first/two/three/file.txt"), 90 + 229, TenPerChar,
                                   "Copy '%s'"),
                  "Copy '" + shortened + "'")
            << c.code;
        // A bare name skips measuring but is still wrapped when it is put into the format.
        const wxString name = c.isolated ? lri + "Amber 8.desktop" + pdi : "Amber 8.desktop";
        EXPECT_EQ(ShortenPathToFit(wxFileName("Amber 8.desktop"), 5, TenPerChar, "'%s'"),
                  "'" + name + "'")
            << c.code;
    }
    // Restores language 0 so later tests see the default interface.
    SetUiLanguage(0);
}

// A box names the system's reason in the interface language, or leaves it out of its sentence
// and has it logged beside the box in the system's words; never English inside a translated box.
class BesideTheBoxCapture : public testlog::LogCapture {
public:
    // One entry per log record, telling whether IsLoggingBesideTheBox was on when the record was
    // logged.
    std::vector<bool> beside;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        // The flag is read before the record is passed on, so it reflects the state at the moment
        // of logging.
        beside.push_back(IsLoggingBesideTheBox());
        testlog::LogCapture::DoLogRecord(level, msg, info);
    }
};

TEST(SystemReasonForBox, SaysTheReasonInTheInterfaceLanguageOrBesideTheBox) {
    struct Case {
        const char* language;
        int error;
        bool worded;  // a reason for the box, else one logged beside it
    } cases[] = {
        {"en_GB", EBUSY, true}, {"en_GB", EIO, true},  {"de_DE", EBUSY, true},
        {"de_DE", EIO, false},  {"ar", ENOTDIR, true}, {"ar", EXDEV, false},
    };
    // The result always equals TranslateSystemReason for the error. When the result is empty,
    // exactly one record must be logged beside the box, with the path in quotes. English words
    // every reason here, while German and Arabic word only some.
    for (const Case& c : cases) {
        SetUiLanguage(FindLanguageIndex(c.language, false));
        BesideTheBoxCapture log;
        const wxString reason = SystemReasonForBox(c.error, "/some/place");
        EXPECT_EQ(reason, TranslateSystemReason(c.error)) << c.language << " " << c.error;
        EXPECT_EQ(reason.empty(), !c.worded) << c.language << " " << c.error;
        if (c.worded) {
            EXPECT_TRUE(log.all.empty()) << c.language << " " << c.error;
        } else {
            ASSERT_EQ(log.beside, std::vector<bool>{true}) << c.language << " " << c.error;
            EXPECT_TRUE(log.all[0].Contains("'/some/place'")) << log.all[0];
        }
    }
    SetUiLanguage(0);
    // No error, no reason, and nothing logged.
    BesideTheBoxCapture log;
    // Error 0 gives an empty reason and logs nothing, unlike an error that has no translation.
    EXPECT_EQ(SystemReasonForBox(0, "/some/place"), "");
    EXPECT_TRUE(log.all.empty());
}

}  // namespace
