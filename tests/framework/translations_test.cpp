// The translations themselves: every text the setup shows is translated in every language, and
// every text the code translates is one of the source texts.
#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "framework/language.h"
#include "framework/languagedata.h"
#include "framework/translation.h"
#include "platform/sysreason.h"
#include "tests/common/testfiles.h"

namespace {

class TranslationsTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiLanguage(0); }
    void TearDown() override { SetUiLanguage(0); }
};

TEST_F(TranslationsTest, MissingTranslationIsShownInEnglish) {
    SetUiLanguage(6);  // Danish lacks 18 of the texts
    EXPECT_EQ(Translate("Clear Menu"), "Clear Menu");
    EXPECT_NE(Translate("Cancel"), "Cancel");
    SetUiLanguage(7);
    EXPECT_EQ(Translate("Zoom In"), "Zoom In");
}

// Every text that the setup program shows, through its own lookups or wxWidgets', has a
// translation in every language.
TEST_F(TranslationsTest, EveryTextTheSetupShowsIsTranslatedEverywhere) {
    const char* shown[] = {
        "%s %s Setup",
        "%s %s Uninstallation",
        "%s %s Updater",
        "%s Error",
        "%s Help",
        "%s Information",
        "%s Warning",
        "%s requires Windows NT (%s). Aborting...",
        // wxWidgets' own wording of a damaged record's lines, shown in the uninstall's box.
        "'%s' has extra '..', ignored.",
        "Config entry name cannot start with '%c'.",
        "Invalid value %ld for a boolean key \"%s\" in config file.",
        "< Back",
        "All users",
        "An error occured while copying '%s' to '%s' (disk full?).",
        "An error occured while creating '%s'",
        "Another run installed or uninstalled %s while this setup started; nothing was "
        "installed. Please run the setup again.",
        "Are you sure you want to abort?",
        "Are you sure you want to completely remove %s and all of its components?",
        "Browse...",
        "Can't write to folder '%s'",
        "Cancel",
        "Choose Folder",
        "Click Cancel to quit Setup and then close any programs you have running. Click Next to "
        "continue with the Setup program.",
        "Click Install to continue with the installation, or click Back if you want to review or "
        "change any settings.",
        "Copy",
        "Could not delete %s",
        "Create desktop icon",
        "Create icons",
        "Creating folder '%s'",
        "Creating registry key '%s'",
        "Creating shortcut '%s'",
        "Current user",
        "Destination folder",
        "Details",
        "Don't create program group",
        "Error while executing '%s'.",
        "Existing Folders:",
        "Exit Setup",
        "Finish",
        "Help",
        "I accept the agreement",
        "Install",
        "Install for",
        "Installation complete!",
        "Installing file '%s'",
        "It is strongly recommended that you exit all programs before installing this "
        "application.",
        "Launch %s",
        "Launches %s",
        "Name:",
        "Next >",
        "No",
        "OK",
        "Order %s",
        "Performing installation...",
        "Perhaps a previous version of the software is still running?",
        "Perhaps the disk is full?",
        "Perhaps the file is still in use by another application?",
        "Program Folder:",
        "Read me",
        "Running program '%s'",
        "Save",
        "Select your preferred language:",
        "Setting registry value '%s'",
        "Setup has finished installing %s on your computer.\n\nChoose the options you want below.",
        "Setup is not complete. If you quit Setup now, the program will not be properly "
        "installed.\n\nYou may run Setup at a later time to complete the installation.\n\nExit "
        "Setup?",
        "Setup is now ready to begin installing %s on your computer.",
        "Setup is now ready to update %s on your computer.",
        "Setup will add program icons to the Program Folder listed below. You may type a new "
        "folder name, or select one from the existing Folder list. Click Next to continue.",
        "Start %s",
        "The installation in '%s' was made in '%s', which its record names; nothing is "
        "uninstalled. Move it back there to uninstall it.",
        "This program will install %s on your computer.",
        "This program will update the %s installation to version %s.",
        "This setting will be effective the next time the program is run.",
        "Unable to copy '%s': The file could not be opened.",
        "Unable to copy '%s': The file was not found.",
        "Unable to install '%s': The file could not be opened.",
        "Unable to install '%s': The file was not found.",
        "Unable to open '%s': The file was not found.",
        "Unable to remove shortcut '%s' (%s).",
        "Unable to remove shortcut '%s'.",
        kReproductionNoticeText,
        "Uninstall %s",
        "Uninstalling %s...",
        "Uninstalling previous version of %s",
        "Uninstalling:",
        "View 'Read me'",
        "View help",
        "Visit %s homepage",
        "Visit %s website",
        "Visit Website",
        "Visits %s homepage",
        "Visits %s website",
        kCopyrightNoticeText,
        "Welcome to the %s Setup Program",
        "Welcome to the %s Update Program",
        "Would you like to visit the feedback page for %s and tell us why you have removed the "
        "software?\n\nYour input is very much appreciated and helps us build a better product.",
        "Yes",
        "Yes, take me to the feedback page",
        "You don't have the required user rights, please contact your administrator.",
        "Your current regional setting does not seem capable of displaying text in this "
        "language.\nAre you sure you want to select %s?\n\nIf you choose Yes, it will be "
        "effective the next time the program is run.",
    };
    for (const char* text : shown) {
        const int pos = FindSourceText(text);
        ASSERT_GE(pos, 0) << text;
        for (int language = 1; language < kLanguageCount; ++language) {
            EXPECT_NE(kTranslationTable[language][pos], nullptr)
                << kLanguageRecords[language].code << ": " << text;
        }
    }
}

// The English texts handed to Translate in the program's code ("Translate(wxT("...")"), with
// adjacent literals joined and each branch of a choice taken on its own.
std::vector<std::string> LiteralArguments(const std::string& src, size_t open) {
    std::vector<std::string> groups;
    std::string current;
    bool inGroup = false;
    int depth = 1;
    for (size_t i = open; i < src.size() && depth > 0; ++i) {
        const char c = src[i];
        if (c == '"') {
            std::string text;
            for (++i; i < src.size() && src[i] != '"'; ++i) {
                if (src[i] == '\\' && i + 1 < src.size()) {
                    const char e = src[++i];
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    text += src[i];
                }
            }
            current += text;
            inGroup = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (!isspace(static_cast<unsigned char>(c)) && src.compare(i, 4, "wxT(") != 0 &&
                   inGroup) {
            groups.push_back(current);  // an operator between literals: the next is another text
            current.clear();
            inGroup = false;
        }
        if (src.compare(i, 4, "wxT(") == 0) {
            i += 3;
            ++depth;
        }
    }
    if (inGroup) groups.push_back(current);
    return groups;
}

struct CodeText {
    std::string file;
    std::string text;
};

// Every text handed to Translate or TranslateLabel in the sources below the given folders or in
// the given files of the project, and every text marked with wxTRANSLATE to be translated where
// it is shown.
std::vector<CodeText> TranslatedInCode(const std::vector<std::string>& places) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const std::string& place : places) {
        const fs::path path = fs::path(SETUP_SOURCE_DIR) / place;
        if (!fs::is_directory(path)) {
            files.push_back(path);
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".cpp" || ext == ".h") files.push_back(entry.path());
        }
    }
    std::vector<CodeText> texts;
    for (const fs::path& file : files) {
        const std::string src = testfiles::ReadWholeFile(file);
        for (const char* call : {"Translate(", "TranslateLabel(", "wxTRANSLATE("}) {
            const size_t length = std::char_traits<char>::length(call);
            for (size_t at = src.find(call); at != std::string::npos; at = src.find(call, at + 1)) {
                if (at > 0 &&
                    (isalnum(static_cast<unsigned char>(src[at - 1])) || src[at - 1] == '_'))
                    continue;
                for (const std::string& text : LiteralArguments(src, at + length))
                    texts.push_back({file.filename().string(), text});
            }
        }
    }
    return texts;
}

TEST_F(TranslationsTest, EveryTextTheCodeTranslatesIsASourceText) {
    const std::vector<CodeText> texts = TranslatedInCode({"installer", "framework"});
    for (const CodeText& t : texts) {
        const wxString text = wxString::FromUTF8(t.text.c_str());
        const int pos = FindSourceText(text);
        EXPECT_GE(pos, 0) << t.file << ": \"" << t.text << "\"";
        // Worded exactly: the lookup forgives letter case, a reworded source text wouldn't.
        if (pos >= 0) {
            EXPECT_EQ(GetSourceText(pos), text) << t.file;
        }
    }
    EXPECT_GT(texts.size(), 50u);  // the scan does see the program's texts
}

// The source texts as translations/en_GB.txt lists them: each msgid's quoted text, continued
// on the lines that hold only a quoted text, with its escapes undone.
std::vector<std::string> EnglishFileTexts() {
    const std::string file =
        testfiles::ReadWholeFile(std::string(SETUP_SOURCE_DIR) + "/translations/en_GB.txt");
    std::vector<std::string> texts;
    bool inText = false;
    std::istringstream lines(file);
    for (std::string raw; std::getline(lines, raw);) {
        const std::string line = raw.substr(0, raw.find_last_not_of(" \t\r") + 1);
        size_t quote;
        if (line.rfind("msgid \"", 0) == 0) {
            texts.emplace_back();
            inText = true;
            quote = 6;
        } else if (inText && !line.empty() && line[0] == '"') {
            quote = 0;
        } else {
            inText = false;
            continue;
        }
        for (size_t i = quote + 1; i + 1 < line.size(); ++i) {
            char c = line[i];
            if (c == '\\' && i + 2 < line.size()) {
                c = line[++i];
                c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
            }
            texts.back() += c;
        }
    }
    return texts;
}

// The table's source texts are the English file's, in its order, as many as it lists: the file
// is the one place they are written.
TEST_F(TranslationsTest, TheSourceTextsAreTheEnglishFilesInItsOrder) {
    const std::vector<std::string> texts = EnglishFileTexts();
    ASSERT_GT(texts.size(), 100u);  // the file was read
    ASSERT_EQ(GetSourceTextCount(), static_cast<int>(texts.size()));
    for (int i = 0; i < GetSourceTextCount(); ++i)
        EXPECT_EQ(GetSourceText(i).utf8_string(), texts[i]) << i;
}

// Whatever the wizard's window and its pages put on the screen reads in the chosen language,
// whichever of the languages that is; so do the boxes that the setup and the uninstaller show
// when they refuse to start or to go on, what the uninstall says it leaves, the warning that a
// record is damaged, whatever its damage, and the command line's usage and refusals: every text
// the program's code translates.
TEST_F(TranslationsTest, EveryTextOfTheWizardAndItsPagesIsTranslatedEverywhere) {
    const std::vector<CodeText> texts = TranslatedInCode({"installer", "framework"});
    for (const CodeText& t : texts) {
        const int pos = FindSourceText(wxString::FromUTF8(t.text.c_str()));
        ASSERT_GE(pos, 0) << t.file << ": " << t.text;
        for (int language = 1; language < kLanguageCount; ++language) {
            EXPECT_NE(kTranslationTable[language][pos], nullptr)
                << kLanguageRecords[language].code << ", " << t.file << ": " << t.text;
        }
    }
    EXPECT_GT(texts.size(), 20u);  // the scan does see the pages' texts
    const auto seen = [&](const std::string& text) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const CodeText& t) { return t.text == text; });
    };
    EXPECT_TRUE(seen("An uninstall of %s is already running."));
    EXPECT_TRUE(seen("The installation folder '%s' is a symbolic link; nothing is uninstalled."));
    EXPECT_TRUE(seen("a group that stands twice"));
    EXPECT_TRUE(seen("Usage: %s"));
    EXPECT_TRUE(
        seen("Argument %u of the command line is %u characters long, longer than any "
             "folder or name this program takes (at most %u); nothing was done."));
    EXPECT_TRUE(seen("No installation of %s was found in '%s'; nothing was changed."));
    EXPECT_TRUE(
        seen("The uninstall record names the shortcut '%s' in '%s', which is neither on "
             "the desktop nor in the Start menu of the user running this uninstall or of "
             "all users; it is left in place."));
}

// The system's reasons the program can meet read in the interface language: each has its own
// wording in every language, the system's English in none but English.
struct ReasonCase {
    int error;
    const char* english;
    const char* german;
    const char* arabic;
};

const ReasonCase kReasonCases[] = {
    {ENOSPC, "No space left on device", "Auf dem Gerät ist kein Speicherplatz mehr frei",
     "لا توجد مساحة كافية على الجهاز"},
    {EDQUOT, "No space left on device", "Auf dem Gerät ist kein Speicherplatz mehr frei",
     "لا توجد مساحة كافية على الجهاز"},
    {EACCES, "Permission denied", "Zugriff verweigert", "تم رفض الإذن"},
    {EPERM, "Permission denied", "Zugriff verweigert", "تم رفض الإذن"},
    {EROFS, "Read-only file system", "Das Dateisystem ist schreibgeschützt",
     "نظام الملفات للقراءة فقط"},
    {EBUSY, "Device or resource busy", "Das Gerät oder die Ressource ist belegt",
     "الجهاز أو المورد مشغول"},
    {ETXTBSY, "Device or resource busy", "Das Gerät oder die Ressource ist belegt",
     "الجهاز أو المورد مشغول"},
    {ENOTDIR, "Not a directory", "Ist kein Ordner", "هذا ليس مجلدًا"},
    {EISDIR, "Is a directory", "Ist ein Ordner", "هذا مجلد"},
    {ENAMETOOLONG, "File name too long", "Der Dateiname ist zu lang", "اسم الملف طويل جدًا"},
    {ENOENT, "No such file or directory", "Datei oder Ordner nicht gefunden",
     "لا يوجد ملف أو مجلد بهذا الاسم"},
    {ELOOP, "Too many levels of symbolic links", "Zu viele Ebenen symbolischer Verknüpfungen",
     "مستويات كثيرة جدًا من الارتباطات الرمزية"},
    {EMLINK, "Too many links", "Zu viele Verknüpfungen", "ارتباطات كثيرة جدًا"},
    {EEXIST, "File exists", "Die Datei ist bereits vorhanden", "الملف موجود بالفعل"},
    {ENOTEMPTY, "Directory not empty", "Der Ordner ist nicht leer", "المجلد ليس فارغًا"},
};

TEST_F(TranslationsTest, SystemReasonsSpeakTheInterfaceLanguage) {
    const int german = FindLanguageIndex("de_DE", false);
    const int arabic = FindLanguageIndex("ar", false);
    for (const ReasonCase& c : kReasonCases) {
        SetUiLanguage(0);
        EXPECT_EQ(TranslateSystemReason(c.error), c.english) << c.error;
        SetUiLanguage(german);
        EXPECT_EQ(TranslateSystemReason(c.error), wxString::FromUTF8(c.german)) << c.english;
        SetUiLanguage(arabic);
        EXPECT_EQ(TranslateSystemReason(c.error), wxString::FromUTF8(c.arabic)) << c.english;
    }
    // The table above is every reason there is a wording of, and every language words each.
    EXPECT_EQ(winhost::ReasonsWithText().size(), std::size(kReasonCases));
    for (int language = 1; language < kLanguageCount; ++language) {
        SetUiLanguage(language);
        for (int error : winhost::ReasonsWithText()) {
            const wxString reason = TranslateSystemReason(error);
            EXPECT_FALSE(reason.empty()) << GetLanguageCode() << ": " << error;
            EXPECT_NE(reason, winhost::ReasonSourceText(error)) << GetLanguageCode();
        }
        // Any other reason is the system's English: it goes beside the box.
        EXPECT_EQ(TranslateSystemReason(EXDEV), "") << GetLanguageCode();
    }
    SetUiLanguage(0);
    EXPECT_EQ(TranslateSystemReason(EXDEV), wxSysErrorMsgStr(EXDEV));
}

// The log's lines on standard error begin with their level in the interface language.
TEST_F(TranslationsTest, TheLogsLevelsSpeakTheInterfaceLanguage) {
    SetUiLanguage(FindLanguageIndex("de_DE", false));
    const wxLogRecordInfo info;
    EXPECT_NE(wxLogFormatter().Format(wxLOG_Error, "x", info).Find("Fehler: x"), wxNOT_FOUND);
    EXPECT_NE(wxLogFormatter().Format(wxLOG_Warning, "x", info).Find("Warnung: x"), wxNOT_FOUND);
    for (const char* level : {"Error: ", "Warning: "}) {
        const int pos = FindSourceText(level);
        ASSERT_GE(pos, 0) << level;
        for (int language = 1; language < kLanguageCount; ++language)
            EXPECT_NE(kTranslationTable[language][pos], nullptr) << language << ": " << level;
    }
}

// What a sentence tells the user to type reads as it is typed in a right-to-left language: the
// switch and the setting are isolated left to right, and stay as they are in the others.
TEST_F(TranslationsTest, WhatToTypeReadsAsTypedInARightToLeftSentence) {
    const wxString lri(wxUniChar(0x2066)), pdi(wxUniChar(0x2069));
    const struct {
        const char* source;
        const char* typed;
    } cases[] = {
        {"This program needs a display to show its wizard. Run it with --silent to work without "
         "windows.",
         "--silent"},
        {"This program runs as root in the home folder '%s' of another user. Run it as that user, "
         "or with --allusers to install for all users; nothing was done.",
         "--allusers"},
        {"This system has no folder for programs; please name the installation folder with "
         "--installdir.",
         "--installdir"},
        {"WINHOST_ROOT=\"%s\" is no folder of an emulated machine: it must be the absolute path of "
         "a folder this program may use. Nothing was done.",
         "WINHOST_ROOT=\"%s\""},
    };
    for (int language = 0; language < kLanguageCount; ++language) {
        SetUiLanguage(language);
        for (const auto& c : cases) {
            const wxString text = Translate(c.source);
            const wxString typed = wxString::FromUTF8(c.typed);
            if (IsUiRightToLeft()) {
                EXPECT_NE(text.Find(lri + typed + pdi), wxNOT_FOUND) << GetLanguageCode() << text;
            } else {
                EXPECT_NE(text.Find(typed), wxNOT_FOUND) << GetLanguageCode() << text;
                EXPECT_EQ(text.Find(lri), wxNOT_FOUND) << GetLanguageCode() << text;
            }
        }
    }
    SetUiLanguage(0);
}

}  // namespace
