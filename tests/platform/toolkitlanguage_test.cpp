// The toolkit's own texts (GTK's folder chooser) in the interface language.
#include "platform/toolkitlanguage.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct ListCase {
    const char* code;
    const char* list;
};

// Every interface language.
const ListCase kLists[] = {
    {"en_GB", "en_GB:en"},    {"ar", "ar"},          {"id_ID", "id_ID:id"},
    {"zh_CN", "zh_CN:zh"},    {"zh_TW", "zh_TW:zh"}, {"cs_CZ", "cs_CZ:cs"},
    {"da_DK", "da_DK:da"},    {"de_DE", "de_DE:de"}, {"es_ES", "es_ES:es"},
    {"el_GR", "el_GR:el"},    {"fa_IR", "fa_IR:fa"}, {"fr_FR", "fr_FR:fr"},
    {"it_IT", "it_IT:it"},    {"ja_JP", "ja_JP:ja"}, {"ko_KR", "ko_KR:ko"},
    {"hu_HU", "hu_HU:hu"},    {"nl_NL", "nl_NL:nl"}, {"ru_RU", "ru_RU:ru"},
    {"pl_PL", "pl_PL:pl"},    {"pt_BR", "pt_BR:pt"}, {"ro_RO", "ro_RO:ro"},
    {"sr_YU", "sr@latin:sr"}, {"fi_FI", "fi_FI:fi"}, {"sv_SE", "sv_SE:sv"},
    {"tr_TR", "tr_TR:tr"},
};

TEST(ToolkitLanguage, ListNamesTheLanguageAndItsCountry) {
    for (const ListCase& c : kLists) EXPECT_EQ(winhost::ToolkitLanguageList(c.code), c.list);
}

// What GTK's chooser says for a place, through its own catalogue.
std::string OtherLocations() {
    bind_textdomain_codeset("gtk30", "UTF-8");
    return dgettext("gtk30", "Other Locations");
}

// While the scope lives, GTK's texts are in the interface language, also in a process in the
// "C" locale, which ignores LANGUAGE; afterwards everything is as it was.
TEST(ToolkitLanguage, ScopeMakesTheToolkitSpeakTheInterfaceLanguage) {
    if (!std::filesystem::exists("/usr/share/locale/de/LC_MESSAGES/gtk30.mo"))
        GTEST_SKIP() << "GTK's German catalogue is not installed";
    const std::string before = std::setlocale(LC_MESSAGES, nullptr);
    const char* language = std::getenv("LANGUAGE");
    const bool hadLanguage = language != nullptr;
    const std::string languageBefore = hadLanguage ? language : "";
    std::setlocale(LC_MESSAGES, "C");
    unsetenv("LANGUAGE");
    EXPECT_EQ(OtherLocations(), "Other Locations");
    {
        winhost::ToolkitMessageLanguage german("de_DE");
        EXPECT_EQ(OtherLocations(), "Andere Orte");
        {
            winhost::ToolkitMessageLanguage arabic("ar");
            EXPECT_NE(OtherLocations(), "Andere Orte");
            EXPECT_NE(OtherLocations(), "Other Locations");
        }
        EXPECT_EQ(OtherLocations(), "Andere Orte");
        EXPECT_STREQ(std::getenv("LANGUAGE"), "de_DE:de");
    }
    EXPECT_EQ(OtherLocations(), "Other Locations");
    EXPECT_EQ(std::getenv("LANGUAGE"), nullptr);
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C");
    std::setlocale(LC_MESSAGES, before.c_str());
    if (hadLanguage) setenv("LANGUAGE", languageBefore.c_str(), 1);
}

}  // namespace
