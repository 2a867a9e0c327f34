// The interface languages and the translation of texts.
#include "framework/language.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/stockitem.h>
#include <wx/strconv.h>
#include <wx/translation.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "framework/config.h"
#include "framework/languagedata.h"
#include "framework/translation.h"
#include "platform/regkey.h"
#include "tests/common/testhost.h"

namespace {

// Source literals are UTF-8; converting them with FromUTF8 keeps comparisons from depending on the
// narrow-string conversion in force.
wxString U8(const char* s) { return wxString::FromUTF8(s); }

class LanguageTest : public ::testing::Test {
protected:
    // Clears the stored-setting sources and returns to English, so each test starts at index 0
    // whatever an earlier test selected.
    void SetUp() override {
        SetUiLanguageSources({});
        SetUiLanguage(0);
    }
    void TearDown() override {
        SetUiLanguageSources({});
        SetUiLanguage(0);
    }
};

// Code, own name, English name, charset.
struct LanguageRow {
    const char* code;
    const char* name;
    const char* englishName;
    // A null charset means no charset row exists for the code, and GetCharsetEncoding then gives
    // -1.
    const char* charset;  // nullptr: the system's code page
};
// Rows are in index order, and tests below use those positions by number: 1 Arabic, 3 Simplified
// Chinese, 5 Czech, 7 German, 11 French, 12 Italian, 13 Japanese, 14 Korean, 17 Russian, 19
// Brazilian Portuguese, 21 Serbian, 23 Swedish.
const LanguageRow kExpectedLanguages[kLanguageCount] = {
    {"en_GB", "English", "English", "windows-1252"},
    {"ar", "Arabic", "Arabic", "windows-1256"},
    {"id_ID", "Bahasa Indonesia", "Indonesian", nullptr},
    {"zh_CN", "简体字 (Simplified Chinese)", "Chinese (Simplified)", "GB2312"},
    {"zh_TW", "繁體字 (Traditional Chinese)", "Chinese (Traditional)", "big5"},
    {"cs_CZ", "Czech", "Czech", nullptr},
    {"da_DK", "Dansk", "Danish", "windows-1252"},
    {"de_DE", "Deutsch", "German", "windows-1252"},
    {"es_ES", "Español", "Spanish", "windows-1252"},
    {"el_GR", "Ελληνικά", "Greek", "windows-1253"},
    {"fa_IR", "فارسی (Farsi)", "Farsi", nullptr},
    {"fr_FR", "Français", "French", "windows-1252"},
    {"it_IT", "Italiano", "Italian", "windows-1252"},
    {"ja_JP", "日本語 (Japanese)", "Japanese", "shift-JIS"},
    {"ko_KR", "Korean", "Korean", "euc-kr"},
    {"hu_HU", "Magyar", "Hungarian", "windows-1250"},
    {"nl_NL", "Nederlands", "Dutch", "windows-1252"},
    {"ru_RU", "русский (Russian)", "Russian", "windows-1251"},
    {"pl_PL", "Polski", "Polish", "windows-1250"},
    {"pt_BR", "Português (Brasileiro)", "Portuguese (Brazilian)", "windows-1252"},
    {"ro_RO", "Română", "Romanian", nullptr},
    {"sr_YU", "Srpski", "Serbian", "windows-1250"},
    {"fi_FI", "Suomi", "Finnish", "windows-1252"},
    {"sv_SE", "Svenska", "Swedish", "windows-1252"},
    {"tr_TR", "Türkçe", "Turkish", "windows-1254"},
};

// Each row is checked through the public getters and through the raw record table, and every
// language must be both displayable and allowed in the test host.
TEST_F(LanguageTest, LanguageTableHoldsTheTwentyFiveLanguages) {
    ASSERT_EQ(GetLanguageCount(), 25);
    for (int i = 0; i < kLanguageCount; ++i) {
        const LanguageRow& want = kExpectedLanguages[i];
        SCOPED_TRACE(want.code);
        EXPECT_EQ(GetLanguageCode(i), want.code);
        EXPECT_EQ(GetLanguageName(i), U8(want.name));
        EXPECT_STREQ(kLanguageRecords[i].englishName, want.englishName);
        const CharsetRow* row = FindCharsetRow(want.code);
        if (want.charset) {
            ASSERT_NE(row, nullptr);
            EXPECT_STREQ(row->charset, want.charset);
        } else {
            EXPECT_EQ(row, nullptr);
            EXPECT_EQ(GetCharsetEncoding(want.code), -1);
        }
        EXPECT_TRUE(CanDisplayLanguage(i));
        EXPECT_TRUE(IsLanguageAllowed(want.code));
    }
}

// Codes with no interface language (no_NO, he_IL, th_TH) still have rows. Regional variants share
// a row's value: pt_PT and pt_BR match, zh_HK matches zh_CN, and ar_EG matches ar. The empty code
// and "_" resolve like en_GB.
TEST_F(LanguageTest, CharsetRowsAndTheirEncodings) {
    struct Case {
        const char* code;
        int encoding;
    } cases[] = {
        {"en_GB", 33}, {"no_NO", 33}, {"pt_PT", 33}, {"pt_BR", 33}, {"hu_HU", 31}, {"sr_YU", 31},
        {"ru_RU", 32}, {"el_GR", 34}, {"tr_TR", 35}, {"he_IL", 36}, {"ar", 37},    {"ar_EG", 37},
        {"zh_CN", 28}, {"zh_TW", 30}, {"zh_HK", 28}, {"ko_KR", 29}, {"th_TH", 26}, {"ja_JP", 27},
        {"id_ID", -1}, {"cs_CZ", -1}, {"fa_IR", -1}, {"ro_RO", -1}, {"", 33},      {"_", 33},
    };
    for (const auto& c : cases) EXPECT_EQ(GetCharsetEncoding(c.code), c.encoding) << c.code;
    // A code is looked for inside the rows' lists, however short: the empty one is in the first.
    EXPECT_EQ(FindCharsetRow(""), FindCharsetRow("en_GB"));
}

TEST_F(LanguageTest, EverySourceTextIsFoundAtItsIndex) {
    // As many as translations/en_GB.txt lists (TranslationsTest checks them against it).
    ASSERT_GT(GetSourceTextCount(), 100);
    // Each text must be non-empty, found at its own index, and strictly greater than the one
    // before, so the list is sorted with no duplicates and a search over it can stop early.
    for (int i = 0; i < GetSourceTextCount(); ++i) {
        const wxString text = GetSourceText(i);
        ASSERT_FALSE(text.empty()) << i;
        EXPECT_EQ(FindSourceText(text), i) << text;
        if (i > 0) {
            // compare works on UTF-16 code units, which gives the same order as code points only
            // while no text has a supplementary character.
            EXPECT_LT(GetSourceText(i - 1).compare(text), 0) << text;  // all BMP: same order
        }
    }
    // Pins the first and last entries of the sorted list.
    EXPECT_EQ(FindSourceText("%s %s Setup"), 0);
    EXPECT_EQ(FindSourceText("the file can't be read"), GetSourceTextCount() - 1);
    // "Cancel" stands after every text that sorts before it, whatever texts are added.
    int beforeCancel = 0;
    // Counting the texts that sort below "Cancel" gives its index only because the list is sorted
    // and has no duplicates.
    for (int i = 0; i < GetSourceTextCount(); ++i)
        beforeCancel += GetSourceText(i).compare(wxT("Cancel")) < 0;
    EXPECT_EQ(FindSourceText("Cancel"), beforeCancel);
}

TEST_F(LanguageTest, UnknownTextsAreNotFound) {
    const char* unknown[] = {
        "",        "!",    "%s",          "%s %s Setup ", "Cancel ", "Cance",
        "zzz",     "\xff", "Next",        "< Back ",      "cancel",  "CANCEL",
        "&Cancel", "Yes!", "%s %s setup", "Zoom",         "pointer", "view 'Read me'",
    };
    // Near misses must give -1, not the nearest entry. These include a trailing space, a prefix,
    // an added "&", another wording, and case variants that the search never lands on.
    for (const char* text : unknown)
        EXPECT_EQ(FindSourceText(wxString::FromUTF8(text)), -1) << text;
    // Supplementary characters sort by their UTF-16 surrogates, above every source text.
    EXPECT_EQ(FindSourceText(U8("\xF0\x9F\x98\x80")), -1);
}

TEST_F(LanguageTest, CaseVariantIsAcceptedOnlyWhereTheSearchEnds) {
    // Sorts between "View 'Read me'" and "View help", so the search ends on the former.
    EXPECT_EQ(FindSourceText("View 'read me'"), FindSourceText("View 'Read me'"));
    EXPECT_EQ(FindSourceText("< back"), FindSourceText("< Back"));
    // Sorts among the lower-case texts, far from "Cancel".
    EXPECT_EQ(FindSourceText("cancel"), -1);
}

TEST_F(LanguageTest, DecodingIsStrictUtf8OfBoundedLength) {
    // Set first so that each failing call below shows the output is emptied, not left as it was.
    wxString out = "old";
    EXPECT_TRUE(DecodeUtf8Text("Ab\xE2\x82\xAC", &out));
    EXPECT_EQ(out, U8("Ab\xE2\x82\xAC"));
    for (const char* bad :
         {"\xC3\x28", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        // Each malformed sequence fails as a whole; no partial text is kept in the output.
        EXPECT_FALSE(DecodeUtf8Text(bad, &out)) << bad;
        EXPECT_TRUE(out.empty());
    }
    EXPECT_FALSE(DecodeUtf8Text(nullptr, &out));
    // 16384 bytes is the largest input accepted; one byte more fails.
    EXPECT_TRUE(DecodeUtf8Text(std::string(16384, 'a').c_str(), &out));
    EXPECT_EQ(out.length(), 16384u);
    EXPECT_FALSE(DecodeUtf8Text(std::string(16385, 'a').c_str(), &out));
}

TEST_F(LanguageTest, EnglishGivesEveryTextBackUnchanged) {
    // English returns the source text itself, whether or not the table holds it, "&" included.
    for (const char* text : {"Cancel", "Next >", "no such text", "&Cancel"})
        EXPECT_EQ(Translate(text), text);
    // TranslateLabel drops the "&" mnemonic marker.
    EXPECT_EQ(TranslateLabel("&Cancel"), "Cancel");
}

TEST_F(LanguageTest, TextShownInGermanJapaneseAndArabic) {
    struct Case {
        int language;
        const char* source;
        const char* shown;
    } cases[] = {
        {7, "Cancel", "Abbrechen"},
        {7, "Next >", "Weiter >"},
        {7, "Welcome to the %s Setup Program", "Willkommen beim Setup von %s"},
        {7, "Are you sure you want to abort?", "Möchten Sie wirklich abbrechen?"},
        {13, "Cancel", "キャンセル"},
        {13, "< Back", "< 戻る"},
        {13, "Installing file '%s'", "ファイル '%s' をインストールしています"},
        {1, "Cancel", "إلغاء"},
        {1, "Yes", "نعم"},
        {1, "Installation complete!", "اكتمل التثبيت!"},
    };
    // TranslateLabel on "&" plus the source must give the same text as Translate, so the marker is
    // stripped before the lookup.
    for (const auto& c : cases) {
        SetUiLanguage(c.language);
        EXPECT_EQ(Translate(c.source), U8(c.shown)) << c.source;
        EXPECT_EQ(TranslateLabel(wxString("&") + c.source), U8(c.shown)) << c.source;
    }
    SetUiLanguage(7);
    // The German text keeps its %s, so Format fills in the product name at a different place than
    // in English.
    EXPECT_EQ(wxString::Format(Translate("Welcome to the %s Setup Program"), "Corvanel Tessaline"),
              "Willkommen beim Setup von Corvanel Tessaline");
    // A text missing from the table falls back to the source in German too.
    EXPECT_EQ(Translate("no such text"), "no such text");
}

TEST_F(LanguageTest, TranslatedTextStaysValidAfterLaterLookupsAndLanguageChanges) {
    SetUiLanguage(7);
    const wxString cancel = Translate("Cancel");
    const wxString label = TranslateLabel("&Finish");
    // A reference into the wx translation lookup, not a copy; it must still read "Abbrechen" after
    // the later lookups and language changes below.
    const wxString& fromWx = wxGetTranslation("Cancel");
    Translate("Next >");
    SetUiLanguage(13);
    Translate("Cancel");
    wxGetTranslation("OK");
    wxGetTranslation("Help");
    SetUiLanguage(0);
    EXPECT_EQ(cancel, "Abbrechen");
    EXPECT_EQ(label, "Fertig stellen");
    EXPECT_EQ(fromWx, "Abbrechen");
}

TEST_F(LanguageTest, CheckingAnotherLanguageLeavesTheCurrentTextsAlone) {
    SetUiLanguage(7);
    EXPECT_EQ(Translate("Cancel"), "Abbrechen");
    // Checks Japanese without making it current, so the German texts already in use stay as they
    // were.
    EXPECT_TRUE(CanDisplayLanguage(13));
    EXPECT_EQ(Translate("Cancel"), "Abbrechen");
}

TEST_F(LanguageTest, WxWidgetsTakesItsTextsFromTheTable) {
    SetUiLanguage(7);
    EXPECT_EQ(wxGetTranslation("Cancel"), "Abbrechen");
    // Labels with a mnemonic marker are found in the table too and come back without the marker.
    EXPECT_EQ(wxGetTranslation("&Finish"), "Fertig stellen");
    EXPECT_EQ(wxGetTranslation("&Details"), "Details");
    // A button labelled with the program's text must not count as a stock button, which wxGTK
    // would hand to GTK to name in its own language.
    for (int id : {wxID_CANCEL, wxID_YES, wxID_NO, wxID_HELP, wxID_CLOSE, wxID_BACKWARD})
        EXPECT_FALSE(wxIsStockLabel(id, Translate(wxGetStockLabel(id, wxSTOCK_NOFLAGS)))) << id;
    // wxWidgets' own format texts are served from the program's table as well.
    EXPECT_EQ(wxString::Format(wxGetTranslation("%s Error"), "Setup"), U8("Setup – Fehler"));
    EXPECT_EQ(wxGetTranslation("Zoom In"), "Zoom In");  // no German text: English
    EXPECT_EQ(wxGetTranslation("not in the table"), "not in the table");

    SetUiLanguage(13);
    EXPECT_EQ(wxGetTranslation("&Next >"), U8("次へ >"));
    EXPECT_EQ(wxGetTranslation("< &Back"), U8("< 戻る"));  // the wizard's own label
    SetUiLanguage(0);
    // Back in English, the marker is still stripped from "&Finish".
    EXPECT_EQ(wxGetTranslation("&Finish"), "Finish");
    EXPECT_EQ(wxGetTranslation("Cancel"), "Cancel");

    // Nothing is looked for on disk: wxWidgets' own catalogue is not available.
    ASSERT_NE(wxTranslations::Get(), nullptr);
    EXPECT_TRUE(wxTranslations::Get()->GetAvailableTranslations("wxstd").empty());
    EXPECT_FALSE(wxTranslations::Get()->IsLoaded("wxstd"));
}

TEST_F(LanguageTest, FindLanguageIndexByCodeThenByItsFirstTwoLetters) {
    struct Case {
        const char* code;
        bool fallBack;
        int index;
    } cases[] = {
        {"de_DE", false, 7},  {"DE_de", false, 7},  {"ar", false, 1},    {"ar_EG", false, 1},
        {"en_US", false, 0},  {"pt_PT", false, 19}, {"zh_HK", false, 3}, {"sr_SP", false, 21},
        {"nb_NO", false, -1}, {"nb_NO", true, 0},   {"", false, -1},     {"e", false, -1},
    };
    // Case is ignored ("DE_de" gives 7). An unmatched region falls back to a language with the
    // same first two letters: en_US gives 0, pt_PT 19, sr_SP 21, ar_EG 1. With no match at all the
    // result is -1, or 0 with fallBack set; "" and "e" match nothing.
    for (const auto& c : cases) EXPECT_EQ(FindLanguageIndex(c.code, c.fallBack), c.index) << c.code;
}

using testenv::ScopedEnv;

TEST_F(LanguageTest, SelectUiLanguageFromStoredSettingSystemLanguageAndCodePage) {
    struct Case {
        const char* what;
        std::optional<const char*> stored;  // nullopt: nothing stored
        const char* systemLanguage;         // the host's
        const char* codePage;               // the host's; nullptr: the language's own
        const char* code;                   // given by the caller
        int expected;
        // Needed where the selection returns a value but does not change the current language.
        int current = -1;  // the language current afterwards, when not the one returned
    } cases[] = {
        {"stored code wins", "de_DE", "fr_FR", nullptr, "", 7},
        {"stored Japanese on a German system", "ja_JP", "de_DE", nullptr, "", 13},
        {"stored code by its first letters", "pt_PT", "de_DE", nullptr, "", 19},
        {"nothing stored: system language", std::nullopt, "de_DE", nullptr, "", 7},
        {"EN_US stored: system language", "EN_US", "de_DE", nullptr, "", 7},
        {"en_us in any case", "en_us", "it_IT", nullptr, "", 12},
        {"system language by its first letters", std::nullopt, "zh_HK", nullptr, "", 3},
        {"system language without region", std::nullopt, "sv", nullptr, "", 23},
        {"code page 932", "EN_US", "en_US", "932", "", 13},
        {"code page 932 over a German system", std::nullopt, "de_DE", "932", "", 13},
        {"Japanese system", std::nullopt, "ja_JP", nullptr, "", 13},
        {"code page 932 does not override a stored code", "fr_FR", "de_DE", "932", "", 11},
        {"language wxWidgets does not know", std::nullopt, "xx_YY", "1252", "", 0},
        {"C locale reads as English", std::nullopt, "C", nullptr, "", 0},
        // No interface language for Swahili: nothing changes.
        {"system language without an interface language", std::nullopt, "sw_KE", nullptr, "", 0, 5},
        {"explicit EN_US means English", "de_DE", "de_DE", "932", "EN_US", 0},
        {"explicit code", "de_DE", "de_DE", nullptr, "ar", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The host's language and code page come from these variables; ScopedEnv restores them
        // after each case.
        ScopedEnv language("WINHOST_LANGUAGE", c.systemLanguage);
        ScopedEnv codePage("WINHOST_CODEPAGE", c.codePage);
        // Starting from Czech makes it visible whether a case changed the language or left it
        // alone.
        SetUiLanguage(5);
        wxString askedDefault;
        UiLanguageSources sources;
        // Records the default it is asked with; returning that default stands for "nothing
        // stored".
        sources.storedLanguage = [&](const wxString& def) {
            askedDefault = def;
            return c.stored ? wxString(*c.stored) : def;
        };
        SetUiLanguageSources(sources);
        // Stored codes win, and "EN_US" in any case means follow the system. Code page 932 gives
        // 13 unless a real code is stored. An unknown system language, or "C", gives English.
        // "sw_KE" returns 0 yet leaves Czech current.
        EXPECT_EQ(SelectUiLanguage(c.code), c.expected);
        EXPECT_EQ(GetCurrentLanguage(), c.current < 0 ? c.expected : c.current);
        if (*c.code == '\0') {
            // With no explicit code, the stored setting is always asked with "EN_US" as its
            // default.
            EXPECT_EQ(askedDefault, "EN_US");
        }
    }
}

// The start-up choice through the real configuration store and host.
class StartupLanguageTest : public testhost::TempHost {
protected:
    void SetUp() override {
        // TempHost provides the real configuration store and host environment that
        // SelectUiLanguage reads through the default sources.
        TempHost::SetUp();
        SetUiLanguageSources({});
        SetUiLanguage(0);
    }
    void TearDown() override {
        SetUiLanguage(0);
        TempHost::TearDown();
    }
};

TEST_F(StartupLanguageTest, StoredSettingElseSystemLanguageElseCodePage) {
    env.Set("WINHOST_LANGUAGE", "de_DE");
    EXPECT_EQ(SelectUiLanguage(""), 7);  // nothing stored: the system's language

    // A stored code overrides the German system language.
    SaveLanguageSetting("ja_JP", false);
    EXPECT_EQ(SelectUiLanguage(""), 13);

    SaveLanguageSetting("EN_US", false);  // stored "follow the system"
    EXPECT_EQ(SelectUiLanguage(""), 7);
    // With "follow the system" stored, code page 932 takes over from the system language.
    env.Set("WINHOST_CODEPAGE", "932");
    EXPECT_EQ(SelectUiLanguage(""), 13);

    // The per-user value is removed first, so only the all-users setting saved next can decide.
    RegKey(RegKey::HKCU, "Software\\Corvanel\\Common").DeleteValue("Language");
    // Set before saving for all users, which depends on the host reporting elevation.
    env.Set("WINHOST_ELEVATED", "1");
    SaveLanguageSetting("sv_SE", true);  // for all users
    EXPECT_EQ(SelectUiLanguage(""), 23);
    // The selection also makes Swedish current, not only returns its index.
    EXPECT_EQ(Translate("Cancel"), "Avbryt");
}

TEST_F(LanguageTest, UnknownCodeLeavesTheLanguageAlone) {
    SetUiLanguage(7);
    // An unknown code returns 0 without switching away from German, whether it is passed in or
    // comes from the stored setting.
    EXPECT_EQ(SelectUiLanguage("nb_NO"), 0);
    EXPECT_EQ(GetCurrentLanguage(), 7);
    UiLanguageSources sources;
    sources.storedLanguage = [](const wxString&) { return wxString("xx_XX"); };
    SetUiLanguageSources(sources);
    EXPECT_EQ(SelectUiLanguage(""), 0);
    EXPECT_EQ(GetCurrentLanguage(), 7);
    EXPECT_EQ(Translate("Cancel"), "Abbrechen");
}

TEST_F(LanguageTest, LanguageNamesAndCodesOfTheCurrentLanguage) {
    // Indices outside 0 to 24, here 30, -1 and 99, give English's name and code.
    EXPECT_EQ(GetLanguageName(30), "English");
    EXPECT_EQ(GetLanguageName(-1), "English");
    EXPECT_EQ(GetLanguageCode(99), "en_GB");
    SetUiLanguage(17);
    EXPECT_EQ(GetLanguageName(), U8("русский (Russian)"));
    // GetLanguageName with no argument and GetLanguageCode with kCurrentLanguage both refer to the
    // current language.
    EXPECT_EQ(GetLanguageCode(kCurrentLanguage), "ru_RU");
    EXPECT_EQ(GetLanguageName(13), U8("日本語 (Japanese)"));
    // An out-of-range index makes English current instead of being ignored.
    SetUiLanguage(40);
    EXPECT_EQ(GetCurrentLanguage(), 0);
}

TEST_F(LanguageTest, ComplexScriptsGetNoMnemonics) {
    // Matching ignores case ("AR_eg"). Of the codes tried, only those listed here count as
    // complex; Farsi and Greek do not, and neither does a one-letter code.
    for (const char* code : {"ja_JP", "zh_CN", "zh_TW", "ko_KR", "th_TH", "ar", "AR_eg"})
        EXPECT_TRUE(IsComplexScript(code)) << code;
    for (const char* code : {"fa_IR", "el_GR", "ru_RU", "de_DE", "", "j"})
        EXPECT_FALSE(IsComplexScript(code)) << code;
    // Index 14 is Korean, which is complex; German at index 7 is not.
    SetUiLanguage(14);
    EXPECT_TRUE(IsUiComplexScript());
    SetUiLanguage(7);
    EXPECT_FALSE(IsUiComplexScript());
}

TEST_F(LanguageTest, SettingALanguageMakesItsConverter) {
    SetUiLanguage(17);
    ASSERT_NE(GetUiCharsetConverter(), nullptr);
    // The Russian row's converter must encode this one character to the single byte 0xC6.
    const wxCharBuffer bytes = GetUiCharsetConverter()->cWC2MB(L"\u0416");  // Cyrillic Zhe
    ASSERT_EQ(bytes.length(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(bytes.data()[0]), 0xC6);
    SetUiLanguage(5);  // no charset row: the system's
    ASSERT_NE(GetUiCharsetConverter(), nullptr);
}

}  // namespace
