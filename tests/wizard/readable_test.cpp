// Every word readable: the welcome page's texts fit their windows in every language, the language
// choice settles under the mouse wheel, and the program's message boxes speak the interface
// language and fit the screen.
#include <dlfcn.h>
#include <errno.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/utils.h>

#include <filesystem>

#include "box_look.h"
#include "framework/dialogutil.h"
#include "framework/fileutil.h"
#include "framework/language.h"
#include "framework/languagedata.h"
#include "framework/translation.h"
#include "installer/pages/options.h"
#include "installer/pages/optionswiz.h"
#include "installer/pages/programgroupwiz.h"
#include "installer/pages/welcomewiz.h"
#include "installer/program/commandline.h"
#include "installer/program/recordreader.h"
#include "installer/program/stepcreateshortcut.h"
#include "platform/msgbox.h"
#include "platform/regkey.h"
#include "platform/sysreason.h"
#include "tests/common/testenv.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

TEST_F(WizardTest, WelcomeTextsFitInEveryLanguage) {
    WizardDriver driver;
    for (int language = 0; language < GetLanguageCount(); ++language) {
        driver.Then("language " + std::to_string(language), [language](siWizard* wizard) {
            if (CurrentKind(wizard) != kPageWelcome) return false;
            auto* page = Current<siWelcomeWizPage>(wizard);
            const wxArrayInt& positions = GetLanguagePositions();
            if (GetCurrentLanguage() != language) {
                for (size_t i = 0; i < positions.size(); ++i)
                    if (positions[i] == language) Choose(page->GetLanguageChoice(), int(i));
                return false;  // the rebuilt wizard is looked at next time
            }
            const wxString code = GetLanguageCode();
            int texts = 0;
            for (wxWindow* child : page->GetChildren()) {
                auto* text = dynamic_cast<wxStaticText*>(child);
                if (!text || text->GetLabel().length() < 60) continue;
                ++texts;
                const wxSize shown = text->GetSize();
                EXPECT_LE(NeededHeight(text, shown.GetWidth()), shown.GetHeight())
                    << code << ": " << text->GetLabel().Right(40);
            }
            EXPECT_GE(texts, 1) << code;  // the body, and a long heading
            return true;
        });
    }
    driver.On(kPageWelcome, "leave", CancelConfirmed);
    RunSetup(driver);
    SetUiLanguage(0);
}

// The height of an empty line between two paragraphs of the label's text, as GTK shows it.
int BlankLineHeight(wxStaticText* text) {
    auto* one = new wxStaticText(text->GetParent(), wxID_ANY, "x\nx");
    auto* two = new wxStaticText(text->GetParent(), wxID_ANY, "x\n\nx");
    one->SetFont(text->GetFont());
    two->SetFont(text->GetFont());
    const int blank = NeededHeight(two, 200) - NeededHeight(one, 200);
    one->Destroy();
    two->Destroy();
    return blank;
}

// The welcome page's language row stands below the text as its paragraphs stand apart, with at
// least an empty line between, and the wizard still fits a screen of 1024 x 768, in every
// language (German, Arabic and Farsi among them).
class WelcomeRow : public WizardTest, public ::testing::WithParamInterface<int> {};

TEST_P(WelcomeRow, StandsApartFromTheText) {
    env.Set("WINHOST_LANGUAGE", GetLanguageCode(GetParam()).utf8_string());
    WizardDriver driver;
    driver.On(kPageWelcome, "look", [](siWizard* wizard) {
        auto* page = Current<siWelcomeWizPage>(wizard);
        wxStaticText* body = nullptr;
        wxStaticText* label = nullptr;
        for (wxWindow* child : page->GetChildren()) {
            auto* text = dynamic_cast<wxStaticText*>(child);
            if (!text) continue;
            if (!body || text->GetLabel().length() > body->GetLabel().length()) body = text;
            if (text->GetLabel() == Translate("Select your preferred language:")) label = text;
        }
        ASSERT_TRUE(body && label);
        wxChoice* choice = page->GetLanguageChoice();
        // Where GTK puts the text in a label higher than it needs.
        using GetAlign = float (*)(void*);
        static const auto yalign =
            reinterpret_cast<GetAlign>(dlsym(RTLD_DEFAULT, "gtk_label_get_yalign"));
        ASSERT_TRUE(yalign);
        const wxRect shown = body->GetRect();
        const int needed = NeededHeight(body, shown.GetWidth());
        const int textBottom =
            shown.GetTop() + int((shown.GetHeight() - needed) * yalign(body->GetHandle())) + needed;
        const int rowTop = std::min(label->GetRect().GetTop(), choice->GetRect().GetTop());
        const int blank = BlankLineHeight(body);
        EXPECT_GT(blank, 0);
        EXPECT_GE(rowTop - textBottom, blank)
            << GetLanguageCode() << ": text ends at " << textBottom << ", row begins at " << rowTop;
        // And the row is still on the page, in sight.
        EXPECT_LE(std::max(label->GetRect().GetBottom(), choice->GetRect().GetBottom()),
                  page->GetClientSize().GetHeight());
        EXPECT_LE(wizard->GetScreenRect().GetBottom(), wxDisplay(0u).GetGeometry().GetBottom());
        CancelConfirmed(wizard);
    });
    RunSetup(driver);
    SetUiLanguage(0);
}

INSTANTIATE_TEST_SUITE_P(Languages, WelcomeRow, ::testing::Range(0, kLanguageCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return GetLanguageCode(info.param).utf8_string();
                         });

// Turns the mouse wheel a notch down, three times, over the choice, through the X server's test
// extension (the library's simulator has no wheel). Each notch is waited for until the choice has
// moved (at most a second), not for a fixed time: a loaded machine may take longer to deliver it.
void WheelDownThrice(wxChoice* choice) {
    using OpenDisplay = void* (*)(const char*);
    using FakeButton = int (*)(void*, unsigned, int, unsigned long);
    using FakeMotion = int (*)(void*, int, int, int, unsigned long);
    using Display = int (*)(void*);
    using Sync = int (*)(void*, int);
    static const auto open = reinterpret_cast<OpenDisplay>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
    static const auto button =
        reinterpret_cast<FakeButton>(dlsym(RTLD_DEFAULT, "XTestFakeButtonEvent"));
    static const auto motion =
        reinterpret_cast<FakeMotion>(dlsym(RTLD_DEFAULT, "XTestFakeMotionEvent"));
    static const auto sync = reinterpret_cast<Sync>(dlsym(RTLD_DEFAULT, "XSync"));
    static const auto close = reinterpret_cast<Display>(dlsym(RTLD_DEFAULT, "XCloseDisplay"));
    ASSERT_TRUE(open && button && motion && sync && close);
    void* display = open(g_display.c_str());
    ASSERT_TRUE(display);
    const wxPoint at = choice->GetScreenRect().GetPosition() + wxPoint(10, 10);
    motion(display, -1, at.x, at.y, 0);
    sync(display, 0);  // the server has moved the pointer: the wheel goes to the choice
    for (int i = 0; i < 5; ++i) {
        wxYield();
        wxMilliSleep(20);
    }
    for (int notch = 0; notch < 3; ++notch) {
        const int before = choice->GetSelection();
        button(display, 5, 1, 0);  // button 5: the wheel turned down
        button(display, 5, 0, 0);
        sync(display, 0);
        const wxLongLong deadline = wxGetLocalTimeMillis() + 1000;
        while (choice->GetSelection() == before && wxGetLocalTimeMillis() < deadline) {
            wxYield();
            wxMilliSleep(5);
        }
    }
    close(display);
}

TEST_F(WizardTest, WheelOverTheLanguageChoiceRebuildsOnceSettled) {
    WizardDriver driver;
    siWizard* first = nullptr;
    int rebuilds = 0;
    auto ticks = std::make_shared<int>(0);
    driver.Then("wheel", [&, ticks](siWizard* wizard) {
        if (CurrentKind(wizard) != kPageWelcome || ++*ticks < 10) return false;
        first = wizard;
        auto* page = Current<siWelcomeWizPage>(wizard);
        WheelDownThrice(page->GetLanguageChoice());
        // Three notches, and still the same wizard in English, waiting on the third entry.
        EXPECT_EQ(Wizard(), first);
        EXPECT_EQ(GetLanguageCode(), "en_GB");
        EXPECT_EQ(page->GetLanguageChoice()->GetSelection(), 3);
        EXPECT_EQ(page->GetPendingSelection(), 3);
        return true;
    });
    driver.Then("settled", [&](siWizard* wizard) {
        if (wizard != first) ++rebuilds, first = wizard;
        if (GetLanguageCode() != GetLanguageCode(GetLanguagePositions()[3])) return false;
        if (CurrentKind(wizard) != kPageWelcome) return false;
        EXPECT_EQ(Current<siWelcomeWizPage>(wizard)->GetLanguageChoice()->GetSelection(), 3);
        return true;
    });
    driver.On(kPageWelcome, "leave", CancelConfirmed);
    RunSetup(driver);
    EXPECT_EQ(rebuilds, 1);
    SetUiLanguage(0);
}

// The language chosen on the welcome page goes where the installation's settings are: to the
// machine for a 32-bit installation for all users on a 64-bit host, read under the name with
// the architecture suffix, as the setup itself reads the scope.
TEST_F(WizardTest, LanguageOfAnAllUsers32BitInstallationGoesToTheMachine) {
    env.Set("WINHOST_ELEVATED", "1");
    const e2e::RunResult install = SilentInstall({"--allusers", "--arch=x86"});
    ASSERT_NE(install.err.find("Finished"), std::string::npos) << install.err;
    ASSERT_TRUE(RegKey(RegKey::HKLM, "SOFTWARE\\Corvanel\\Tessaline Amber 8 (32-bit)",
                       RegKey::WOW64ViewMode_64)
                    .HasValue("InstallationDir"));

    WizardDriver driver;
    driver.On(kPageWelcome, "arabic", [](siWizard* wizard) {
        const wxArrayInt& positions = GetLanguagePositions();
        for (size_t i = 0; i < positions.size(); ++i)
            if (GetLanguageCode(positions[i]) == "ar")
                Choose(Current<siWelcomeWizPage>(wizard)->GetLanguageChoice(), int(i));
    });
    driver.Then("rebuilt", [](siWizard* wizard) {
        if (GetLanguageCode() != "ar" || CurrentKind(wizard) != kPageWelcome) return false;
        CancelConfirmed(wizard);
        return true;
    });
    RunSetup(driver, {"--arch=x86"});
    SetUiLanguage(0);

    wxString machine, user;
    RegKey(RegKey::HKLM, "SOFTWARE\\Corvanel\\Common", RegKey::WOW64ViewMode_64)
        .QueryValue("Language", machine);
    RegKey(RegKey::HKCU, "Software\\Corvanel\\Common").QueryValue("Language", user);
    EXPECT_EQ(machine, "ar");
    EXPECT_EQ(user, "");
}

// A folder name the system can't take is refused as what it is, not as missing rights.
TEST_F(WizardTest, TooLongFolderNameIsRefusedAsSuch) {
    const wxString folder = wxString::FromUTF8(scratch) + "/" + wxString(wxT('n'), 300);
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "long name", [&](siWizard* wizard) {
        Current<siOptionsWizPage>(wizard)->GetFolderField()->SetValue(folder);
        Click(wizard, wxID_FORWARD);
    });
    driver.Then("refused", [&](siWizard* wizard) {
        const auto shown = winhost::ShownMessages();
        if (shown.empty()) return false;
        EXPECT_EQ(CurrentKind(wizard), kPageOptions);
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message,
                  wxString::Format(Translate("The folder name '%s' is too long."), folder));
        CancelConfirmed(wizard);
        return true;
    });
    RunSetup(driver);
}

// So is a program group whose name is longer than a folder name can be, before anything is
// installed.
TEST_F(WizardTest, TooLongProgramGroupIsRefusedBeforeInstalling) {
    const wxString group = "Tools\\" + wxString(wxT('g'), 256);
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "options", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageProgramGroup, "long group", [&](siWizard* wizard) {
        Current<siProgramGroupWizPage>(wizard)->GetFolderField()->SetValue(group);
        Click(wizard, wxID_FORWARD);
    });
    driver.Then("refused", [&](siWizard* wizard) {
        const auto shown = winhost::ShownMessages();
        if (shown.empty()) return false;
        EXPECT_EQ(CurrentKind(wizard), kPageProgramGroup);
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message,
                  wxString::Format(Translate("The folder name '%s' is too long."), group));
        CancelConfirmed(wizard);
        return true;
    });
    RunSetup(driver);
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
}

// In every interface language, every kind of box the program shows speaks the interface language
// and fits a screen of 1024 x 768, although it names a folder of 300 characters; and every
// sentence the options page, the start and a test run show can be read to the end in its box.
class EveryBox : public WizardTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryBox, SpeaksTheInterfaceLanguageAndFitsTheScreen) {
    const wxString longName(wxT('n'), 300);
    const wxString longPath = wxString::FromUTF8(scratch) + "/" + longName;
    const char* const libraryWords[] = {"couldn't", "Directory", "error 36", "File name too long",
                                        "Retry",    "Cancel",    "Yes",      "No"};
    SetUiLanguage(GetParam());
    const std::string code = GetLanguageCode().utf8_string();
    // As while the wizard is open: the toolkit's own parts take the interface's direction.
    winhost::SetToolkitDirection(IsUiRightToLeft());
    RealBoxes boxes(code);
    // The failed copy's Retry/Cancel box.
    EXPECT_TRUE(
        winhost::RetryCancelBox(wxString::Format(Translate("An error occured while creating '%s'"),
                                                 IsolateLeftToRight(longPath)) +
                                    "\n" + Translate("Perhaps the disk is full?"),
                                "Tessaline Amber 8"));
    // A question.
    EXPECT_FALSE(AskYesNo(Translate("Are you sure you want to abort?"), nullptr));
    {
        // The log's box: a folder that can't be made while installing, and the uninstaller's
        // refusal and a record warning shown before or without a wizard.
        InterfaceLog log;
        EXPECT_FALSE(MakeDirPath(wxFileName::DirName(longPath + "/x")));
    }
    {
        InterfaceLog log;
        wxLogError("%s", wxString::Format(Translate("The installation folder '%s' is a "
                                                    "symbolic link; nothing is uninstalled."),
                                          IsolateLeftToRight(longPath)));
        wxLogWarning("%s", wxString::Format(Translate("The uninstall record names '%s', which is "
                                                      "no part of this installation; it is left "
                                                      "in place."),
                                            IsolateLeftToRight(longPath)));
    }
    ASSERT_EQ(boxes.looks.size(), 4u) << code;
    const std::vector<std::vector<const char*>> buttons = {
        {"Retry", "Cancel"}, {"Yes", "No"}, {"OK"}, {"OK"}};
    for (size_t i = 0; i < boxes.looks.size(); ++i) {
        const BoxLook& look = boxes.looks[i];
        ASSERT_EQ(look.buttons.size(), buttons[i].size()) << code << " box " << i;
        for (size_t b = 0; b < look.buttons.size(); ++b) {
            EXPECT_EQ(look.buttons[b], Translate(buttons[i][b])) << code << " box " << i;
            if (IsUiRightToLeft()) {
                EXPECT_EQ(look.buttons[b].find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                          wxString::npos)
                    << look.buttons[b];
            }
        }
        // The library's English stays out (a word that is the language's own too may be there).
        for (const char* word : libraryWords) {
            if (GetParam() == 0 || Translate(word) == word) continue;
            EXPECT_FALSE(HoldsWord(look.texts, word))
                << code << " box " << i << ": " << word << " in " << look.texts;
            for (const wxString& label : look.buttons) EXPECT_NE(label, word) << code;
        }
        ExpectReadable(look, {}, code + " box " + std::to_string(i));
    }
    EXPECT_EQ(boxes.looks[2].caption,
              wxString::Format(Translate("%s Error"), wxTheApp->GetAppDisplayName()));
    EXPECT_NE(boxes.looks[2].texts.Find(
                  Translate("An error occured while creating '%s'").BeforeFirst('%')),
              wxNOT_FOUND)
        << boxes.looks[2].texts;

    // The sentences, each in its box as the program shows it: the options page's refusals (logged
    // as errors), the start's refusals, a test run's report. The folder has a name of its own, as
    // long as a user's may be, and blanks.
    const wxString folder = wxString::FromUTF8(scratch) +
                            "/Corvanel Tessaline Amber 8/Images and documents of the product";
    const wxString shown = IsolateLeftToRight(folder);
    const wxString title = "Corvanel Tessaline Amber 8";
    testfiles::WriteWholeFile(scratch + "/Apps", "x");
    std::filesystem::create_directories(root + "/Program Files");
    auto lines = [](const wxArrayString& messages) {
        return std::vector<wxString>(messages.begin(), messages.end());
    };
    std::vector<std::vector<wxString>> pageRefusals = {
        lines(FolderFailureMessages(
            wxFileName::DirName(wxString::FromUTF8(scratch) + "/Apps/Product"), EEXIST)),
        {InstallFolderRefusal(wxFileName::DirName(wxString::FromUTF8(root) + "/Program Files"))}};
    for (int error : {EACCES, EROFS, ENOSPC, ENOENT, ELOOP, ENAMETOOLONG})
        pageRefusals.push_back(lines(FolderFailureMessages(wxFileName::DirName(folder), error)));
    // An uninstall that leaves things, in one box as it says them: a file and a folder that stay
    // with their reasons, a damaged record, and a folder and a shortcut on another user's desktop
    // (an installation for all users made from that user's home), out of this run's reach.
    const wxString otherDesktop = IsolateLeftToRight("/home/second-user/Desktop");
    pageRefusals.push_back(
        {wxString::Format(Translate("Could not delete %s"),
                          IsolateLeftToRight(folder + "/Documents/Reference manual.pdf")) +
             " (" + TranslateSystemReason(EBUSY) + ")",
         wxString::Format(Translate("Couldn't remove folder '%s'"), shown) + " (" +
             TranslateSystemReason(ENOTEMPTY) + ")",
         wxString::Format(Translate("The uninstall record '%s' is damaged at %u places, the first "
                                    "at line %u (%s); the rest of it is read as it stands."),
                          IsolateLeftToRight(folder + "/Uninstall.log"), 12u, 4711u,
                          Translate(RecordReader::Describe(RecordDamage::kUnknownEscape))),
         wxString::Format(Translate("The uninstall record names the folder '%s', which is neither "
                                    "in the installation folder nor on the desktop or in the "
                                    "Start menu of the user running this uninstall or of all "
                                    "users; it is left in place."),
                          IsolateLeftToRight("/home/second-user/Desktop/Corvanel Tessaline")),
         wxString::Format(Translate("The uninstall record names the shortcut '%s' in '%s', which "
                                    "is neither on the desktop nor in the Start menu of the user "
                                    "running this uninstall or of all users; it is left in "
                                    "place."),
                          IsolateLeftToRight("Corvanel Tessaline Amber 8.desktop"), otherDesktop),
         wxString::Format(Translate("The uninstall record '%s' can't be read."),
                          IsolateLeftToRight(folder + "/Uninstall.log"))});
    // The system's reasons, as a box of the installation names them.
    for (int error : winhost::ReasonsWithText())
        pageRefusals.push_back({wxString::Format(Translate("Unable to remove shortcut '%s' (%s)."),
                                                 shown, TranslateSystemReason(error))});
    std::vector<wxString> startRefusals = {
        Translate("The command line could not be parsed, so nothing was done."),
        Translate("This program needs a display to show its wizard. Run it with --silent to work "
                  "without windows."),
        Translate("This system has no folder for programs; please name the installation folder "
                  "with --installdir."),
        wxString::Format(Translate("This program runs as root in the home folder '%s' of another "
                                   "user. Run it as that user, or with --allusers to install for "
                                   "all users; nothing was done."),
                         shown),
        wxString::Format(Translate("WINHOST_ROOT=\"%s\" is no folder of an emulated machine: it "
                                   "must be the absolute path of a folder this program may use. "
                                   "Nothing was done."),
                         shown),
        wxString::Format(Translate("You don't have the rights to change the installation in '%s': "
                                   "'%s' can't be removed or rewritten (%s); nothing was "
                                   "changed."),
                         shown, IsolateLeftToRight(folder + "/Uninstall.log"),
                         TranslateSystemReason(EACCES)),
        wxString::Format(Translate("You don't have the rights to change the installation in '%s': "
                                   "'%s' can't be removed or rewritten; nothing was changed."),
                         shown, IsolateLeftToRight(folder + "/Uninstall.log")),
        wxString::Format(Translate("Option '%s' requires a value."),
                         IsolateLeftToRight("--installdir")),
        wxString::Format(Translate("Unable to remove shortcut '%s'."), shown),
        // The lock held, or not to be had.
        wxString::Format(Translate("A setup of %s is already running."), title),
        wxString::Format(Translate("Another setup or uninstall of %s is running."), title),
        wxString::Format(Translate("The uninstall lock '%s' could not be taken."),
                         IsolateLeftToRight(folder + "/winhost-1000/uninstall.lock")),
        Translate("There is no temporary folder for the uninstall."),
        wxString::Format(Translate("No installation of %s was found in '%s'; nothing was changed."),
                         title, shown)};
    // The command line's refusals, as the program words them (the switch as typed).
    wxArrayString typed;
    for (const char* argument : {"--installfolder=Apps", "-y", "--silent=yes", "Tessaline"})
        typed.Add(argument);
    const wxArrayString commandLineRefusals = CommandLineErrorTexts(ParseSetupCommandLine(typed));
    ASSERT_EQ(commandLineRefusals.size(), 4u) << code;
    startRefusals.insert(startRefusals.end(), commandLineRefusals.begin(),
                         commandLineRefusals.end());
    const std::vector<wxString> testRuns = {
        wxString::Format(Translate("Test run: %s would be installed in '%s' for all users; "
                                   "nothing was changed."),
                         title, shown),
        wxString::Format(Translate("Test run: %s would be installed in '%s' for the current user; "
                                   "nothing was changed."),
                         title, shown),
        wxString::Format(Translate("Test run: %s would be uninstalled from '%s'; nothing was "
                                   "changed."),
                         title, shown),
        wxString::Format(Translate("Test run: the files would be extracted to '%s'; nothing was "
                                   "changed."),
                         shown)};
    boxes.looks.clear();
    for (const std::vector<wxString>& lines : pageRefusals) {
        InterfaceLog log;
        for (const wxString& line : lines) wxLogError("%s", line);
    }
    for (const wxString& text : startRefusals)
        winhost::MessageBox(text, title, wxOK | wxICON_ERROR | wxCENTRE);
    for (const wxString& text : testRuns)
        winhost::MessageBox(text, title, wxOK | wxICON_INFORMATION | wxCENTRE);
    std::vector<std::vector<wxString>> all = pageRefusals;
    for (const auto* texts : {const_cast<const std::vector<wxString>*>(&startRefusals), &testRuns})
        for (const wxString& text : *texts) all.push_back({text});
    ASSERT_EQ(boxes.looks.size(), all.size()) << code;
    for (size_t i = 0; i < all.size(); ++i) {
        ExpectReadable(boxes.looks[i], all[i], code + " box " + all[i][0].Left(40).utf8_string());
        ASSERT_EQ(boxes.looks[i].buttons.size(), 1u);
        EXPECT_EQ(boxes.looks[i].buttons[0], Translate("OK"));
    }
    winhost::SetToolkitDirection(false);
    SetUiLanguage(0);
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryBox, ::testing::Range(0, kLanguageCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return GetLanguageCode(info.param).utf8_string();
                         });

// The installation's own errors (a shortcut that can't be made, here in a folder that isn't
// there) show the program's sentence with the path in the interface language; the system's
// English reason stays out of the box.
TEST_F(WizardTest, InstallationErrorsSpeakTheInterfaceLanguage) {
    const wxString folder = wxString::FromUTF8(scratch) + "/" + wxString(wxT('n'), 200) + "/none";
    const char* const englishWords[] = {"No such file", "Unable", "shortcut", "error 2"};
    for (const char* code : {"de_DE", "ar", "ja_JP", "zh_CN"}) {
        SetUiLanguage(FindLanguageIndex(code, false));
        ASSERT_EQ(GetLanguageCode(), code);
        RealBoxes boxes(std::string("shortcut-") + code);
        {
            InterfaceLog log;
            siCreateShortcutStep step(wxFileName(wxString::FromUTF8(scratch) + "/p.exe"),
                                      wxFileName::DirName(folder), "Viewer");
            EXPECT_FALSE(step.DoInstall());
            // The undo of the shortcut it never made says nothing.
            EXPECT_TRUE(step.Uninstall());
        }
        ASSERT_EQ(boxes.looks.size(), 1u) << code;
        const BoxLook& look = boxes.looks[0];
        EXPECT_NE(look.texts.Find(Translate("Unable to create shortcut '%s'.").BeforeFirst('%')),
                  wxNOT_FOUND)
            << code << ": " << look.texts;
        for (const char* word : englishWords)
            EXPECT_FALSE(HoldsWord(look.texts, word)) << code << ": " << look.texts;
        EXPECT_LE(look.size.GetWidth(), 1024) << code;
        EXPECT_EQ(look.rightToLeft, std::string(code) == "ar") << code;
    }
    SetUiLanguage(0);
}

// An uninstall that can't remove many folders says so in one box, as the log gathers its lines:
// the box fits a 1024 x 768 screen, the list scrolls with its scroll bar in sight, and the
// closing sentence and the button are in sight, in German, Arabic and Farsi while the wizard's
// direction is set.
TEST_F(WizardTest, LongListInABoxScrollsAndKeepsItsLastSentenceInSight) {
    const wxRect screen = wxDisplay(0u).GetGeometry();
    for (const char* code : {"de_DE", "ar", "fa_IR"}) {
        SetUiLanguage(FindLanguageIndex(code, false));
        winhost::SetToolkitDirection(IsUiRightToLeft());
        RealBoxes boxes(std::string("list-") + code);
        const wxString closing = wxString::Format(
            Translate("%s could not be removed completely. What is left is listed in '%s'; the "
                      "uninstaller and the uninstall entry stay, so that the uninstall can be run "
                      "again once the causes above are mended."),
            "Corvanel Tessaline Amber 8", IsolateLeftToRight(InstallDir() + "/Uninstall.log"));
        std::vector<wxString> folders;
        {
            InterfaceLog log;
            for (int i = 0; i < 40; ++i) {
                folders.push_back(wxString::Format("%s/Images/Folder %02d", InstallDir(), i));
                wxLogError("%s", wxString::Format(Translate("Couldn't remove folder '%s'"),
                                                  IsolateLeftToRight(folders.back())));
            }
            wxLogError("%s", closing);
        }
        ASSERT_EQ(boxes.looks.size(), 1u) << code;
        const BoxLook& look = boxes.looks[0];
        EXPECT_LE(look.size.GetHeight(), screen.GetHeight()) << code;
        EXPECT_TRUE(look.textsWhole) << code;
        // It shows that it scrolls.
        EXPECT_TRUE(look.scrolls) << code;
        EXPECT_TRUE(look.scrollBarShown) << code;
        // Nothing of the list is lost, and the closing sentence and the button don't scroll.
        for (const wxString& folder : folders)
            EXPECT_NE(Unwrapped(look.texts).Find(Unwrapped(folder)), wxNOT_FOUND) << folder;
        EXPECT_NE(Unwrapped(look.fixedTexts).Find(Unwrapped(closing)), wxNOT_FOUND)
            << code << ": " << look.fixedTexts;
        EXPECT_EQ(look.buttons.size(), 1u);
        // (Up and down: wxWidgets tells the places of a right-to-left window's children
        // mirrored.)
        EXPECT_GE(look.fixedPlace.GetTop(), screen.GetTop()) << code;
        EXPECT_LE(look.fixedPlace.GetBottom(), screen.GetBottom()) << code;
        if (IsUiRightToLeft())
            EXPECT_TRUE(look.linesFlushRight) << look.texts;
        else
            EXPECT_TRUE(look.linesFlushLeft) << look.texts;
    }
    winhost::SetToolkitDirection(false);
    SetUiLanguage(0);
}

// The system's reason in a translated box is in the interface language: a shortcut of the
// program group that can't be removed because another program holds it.
TEST_F(WizardTest, SystemsReasonInABoxSpeaksTheInterfaceLanguage) {
    const std::string folder = Programs() + "/Viewers";
    std::filesystem::create_directories(folder);
    e2e::LockHolder user(folder + "/Viewer.desktop");
    ASSERT_TRUE(user.Holding());
    // A key of the machine's hive, which this run (not elevated) can't write.
    RegKey machineKey(RegKey::HKLM, "SOFTWARE\\Corvanel\\Old");
    {
        const testenv::ScopedEnv elevated("WINHOST_ELEVATED", "1");
        ASSERT_TRUE(machineKey.Create());
    }
    for (const char* code : {"de_DE", "ar"}) {
        SetUiLanguage(FindLanguageIndex(code, false));
        RealBoxes boxes(std::string("reason-") + code);
        {
            InterfaceLog log;
            siCreateShortcutStep step(wxFileName(wxString::FromUTF8(scratch) + "/p.exe"),
                                      wxFileName::DirName(wxString::FromUTF8(folder)), "Viewer");
            EXPECT_FALSE(step.Uninstall());
        }
        ASSERT_EQ(boxes.looks.size(), 1u) << code;
        const wxString expected =
            wxString::Format(Translate("Unable to remove shortcut '%s' (%s)."),
                             IsolateLeftToRight(wxString::FromUTF8(folder) + "/Viewer.desktop"),
                             Translate("Device or resource busy"));
        EXPECT_NE(Unwrapped(boxes.looks[0].texts).Find(Unwrapped(expected)), wxNOT_FOUND)
            << code << ": " << boxes.looks[0].texts;
        for (const char* word : {"Device or resource busy", "error"})
            EXPECT_FALSE(HoldsWord(boxes.looks[0].texts, word)) << boxes.looks[0].texts;
        {
            // The library's own lines with the system's reason, English through and through (a
            // registry error with its code), go beside the box.
            InterfaceLog log;
            wxLogSysError(ENOTDIR, "Failed to remove '%s'", wxString::FromUTF8(folder));
            EXPECT_FALSE(machineKey.SetValue("x", "y"));
        }
        EXPECT_EQ(boxes.looks.size(), 1u) << code;
    }
    // In English they are the box's own language.
    SetUiLanguage(0);
    RealBoxes boxes("reason-en");
    {
        InterfaceLog log;
        EXPECT_FALSE(machineKey.SetValue("x", "y"));
    }
    ASSERT_EQ(boxes.looks.size(), 1u);
    EXPECT_NE(boxes.looks[0].texts.Find("Can't set value of"), wxNOT_FOUND);
}

}  // namespace
}  // namespace wizardtest
