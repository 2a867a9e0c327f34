// Moving through the wizard: Back and Next keep what the pages hold, the licence holds Next, the
// options page refuses what can't be installed, Cancel asks first, and an update says so.
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "framework/language.h"
#include "framework/translation.h"
#include "installer/pages/copyprogresswiz.h"
#include "installer/pages/eulawiz.h"
#include "installer/pages/finishedwiz.h"
#include "installer/pages/optionswiz.h"
#include "installer/pages/programgroupwiz.h"
#include "installer/pages/welcomewiz.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

namespace fs = std::filesystem;

TEST_F(WizardTest, BackAndNextKeepEveryPagesStateAndTheChoicesAreInstalled) {
    fs::create_directories(Programs() + "/Graphics");
    const std::string folder = root + "/Custom/My App";

    WizardDriver driver;
    driver.On(kPageWelcome, "welcome", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageEula, "licence held", [](siWizard* wizard) {
        auto* page = Current<siEulaWizPage>(wizard);
        wxButton* next = Button(wizard, wxID_FORWARD);
        EXPECT_FALSE(next->IsEnabled());
        EXPECT_NE(wizard->GetDefaultItem(), next);
        Tick(page->GetAcceptBox(), true);
        EXPECT_TRUE(next->IsEnabled());
        EXPECT_EQ(wizard->GetDefaultItem(), next);
        Tick(page->GetAcceptBox(), false);
        EXPECT_FALSE(next->IsEnabled());
        Tick(page->GetAcceptBox(), true);
        Click(wizard, wxID_BACKWARD);
    });
    driver.On(kPageWelcome, "welcome again", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageEula, "licence kept", [](siWizard* wizard) {
        EXPECT_TRUE(Current<siEulaWizPage>(wizard)->GetAcceptBox()->IsChecked());
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageOptions, "options", [&](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        // Trailing blanks and a character no file name may hold are cleaned away.
        page->GetFolderField()->SetValue(wxString::FromUTF8(root + "/Custom/My? App  "));
        Tick(page->GetDesktopBox(), false);
        EXPECT_FALSE(page->GetNameField()->IsEnabled());
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageProgramGroup, "program group", [](siWizard* wizard) {
        auto* page = Current<siProgramGroupWizPage>(wizard);
        ASSERT_EQ(page->GetExistingFolders(), wxArrayString(1, "Graphics"));
        Select(page->GetFolderList(), 0);
        EXPECT_EQ(page->GetFolderField()->GetValue(), "Graphics\\Tessaline Amber 8");
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageCopyProgress, "back from install",
              [](siWizard* wizard) { Click(wizard, wxID_BACKWARD); });
    driver.On(kPageProgramGroup, "group kept", [](siWizard* wizard) {
        EXPECT_EQ(Current<siProgramGroupWizPage>(wizard)->GetFolderField()->GetValue(),
                  "Graphics\\Tessaline Amber 8");
        Click(wizard, wxID_BACKWARD);
    });
    driver.On(kPageOptions, "options kept", [&](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        EXPECT_EQ(page->GetFolderField()->GetValue(), wxString::FromUTF8(folder));
        EXPECT_FALSE(page->GetDesktopBox()->IsChecked());
        EXPECT_FALSE(page->GetNameField()->IsEnabled());
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageProgramGroup, "group", [](siWizard* wizard) {
        // Blanks around a level are not kept: menus trim the names of their submenus.
        Current<siProgramGroupWizPage>(wizard)->GetFolderField()->SetValue(
            " Graphics \\\tTessaline Amber 8  ");
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageCopyProgress, "install", [](siWizard* wizard) {
        auto* page = Current<siCopyProgressWizPage>(wizard);
        Click(wizard, wxID_FORWARD);
        // Once installed, a second Next installs nothing more.
        const int steps = GetInstallerProgram()->GetNumberOfSteps();
        EXPECT_TRUE(page->OnNextPressed());
        EXPECT_EQ(GetInstallerProgram()->GetNumberOfSteps(), steps);
    });
    driver.On(kPageInstallationFinished, "close", [](siWizard* wizard) {
        winhost::ClearShownMessages();
        // Closing the finish page asks nothing and starts nothing.
        wizard->Close();
    });
    RunSetup(driver);

    EXPECT_TRUE(winhost::ShownMessages().empty());
    EXPECT_TRUE(testfiles::IsFolder(folder));
    EXPECT_TRUE(testfiles::PathExists(folder + "/Tessaline Amber 8.exe"));
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_FALSE(testfiles::PathExists(Desktop() + "/Tessaline Amber 8.desktop"));
    EXPECT_TRUE(testfiles::PathExists(Programs() +
                                      "/Graphics/Tessaline Amber 8/Tessaline Amber 8.desktop"));
    EXPECT_FALSE(testfiles::PathExists(Programs() + "/Tessaline Amber 8"));
    EXPECT_FALSE(testfiles::PathExists(Programs() + "/ Graphics "));
}

TEST_F(WizardTest, OptionsPageRefusesWhatCannotBeInstalled) {
    // A folder below a file can never be made, whoever runs the test.
    testfiles::WriteWholeFile(scratch + "/file", "x");
    const std::string blocked = scratch + "/file/Product";
    LogCapture log;

    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "unwritable folder", [&](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        page->GetFolderField()->SetValue(wxString::FromUTF8(blocked));
        Click(wizard, wxID_FORWARD);
        EXPECT_EQ(CurrentKind(wizard), kPageOptions);
        // The page's own error comes last (the folder test may say why it failed first): the
        // file in the way, not a lack of rights.
        const size_t n = log.errors.size();
        ASSERT_GE(n, 1u);
        EXPECT_EQ(log.errors[n - 1], "'" + wxString::FromUTF8(scratch) +
                                         "/file' stands in the way: it is not a folder.");
        EXPECT_EQ(log.locations[n - 1], "pages\\options|siOptionsWizPage::OnNextPressed");
    });
    // The errors are shown in one box once the wizard is idle again, through the host's seam.
    driver.Then("error box", [&](siWizard*) {
        const auto shown = winhost::ShownMessages();
        if (shown.empty()) return false;
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "Tessaline Amber 8 Error");
        // The page's own refusal alone; the folder test's reason went to the log.
        EXPECT_EQ(shown[0].message, "'" + wxString::FromUTF8(scratch) +
                                        "/file' stands in the way: it is not a folder.");
        EXPECT_TRUE(shown[0].style & wxICON_ERROR);
        return true;
    });
    driver.On(kPageOptions, "all users without rights", [&](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        log.errors.clear();
        page->GetFolderField()->SetValue(wxString::FromUTF8(InstallDir()));
        ASSERT_TRUE(page->GetScopeBox());
        page->GetScopeBox()->SetSelection(1);
        Click(wizard, wxID_FORWARD);
        EXPECT_EQ(CurrentKind(wizard), kPageOptions);
        // The registry says why, then the page.
        ASSERT_FALSE(log.errors.empty());
        EXPECT_EQ(log.errors.back(),
                  "You don't have the required user rights, please contact your administrator.");
    });
    // One folder, one installation: a folder whose record belongs to another product is refused.
    driver.On(kPageOptions, "folder of another installation", [&](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        log.errors.clear();
        const std::string other = scratch + "/Other";
        ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(other), 0777, wxPATH_MKDIR_FULL));
        testfiles::WriteWholeFile(other + "/Uninstall.log",
                                  "[Globals]\nProduct=Wrenfield 3\nStepCount=0\n");
        page->GetScopeBox()->SetSelection(0);
        page->GetFolderField()->SetValue(wxString::FromUTF8(other));
        Click(wizard, wxID_FORWARD);
        EXPECT_EQ(CurrentKind(wizard), kPageOptions);
        ASSERT_FALSE(log.errors.empty());
        EXPECT_EQ(log.errors.back(), "The folder '" + wxString::FromUTF8(other) +
                                         "' holds another installation. Please choose another "
                                         "folder.");
    });
    // A desktop icon whose entry file name would be longer than a file name may be.
    driver.On(kPageOptions, "desktop icon name too long", [&](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        log.errors.clear();
        page->GetFolderField()->SetValue(wxString::FromUTF8(InstallDir()));
        ASSERT_TRUE(page->GetNameField() && page->GetDesktopBox()->IsChecked());
        const wxString name(wxT('n'), 250);
        page->GetNameField()->SetValue(name);
        Click(wizard, wxID_FORWARD);
        EXPECT_EQ(CurrentKind(wizard), kPageOptions);
        ASSERT_FALSE(log.errors.empty());
        EXPECT_EQ(log.errors.back(), "The name of the desktop icon '" + name + "' is too long.");
        page->GetNameField()->SetValue(wxT("Tessaline Amber 8"));
    });
    driver.On(kPageOptions, "browse", [&](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        const std::string fresh = root + "/Fresh";
        page->GetFolderField()->SetValue(wxString::FromUTF8(fresh));
        // Cancelled: the field stays, but the chooser opened at the folder, made for it.
        wizardhost::PushScriptedFolders({wxString()});
        Click(page->GetBrowseButton());
        EXPECT_TRUE(testfiles::IsFolder(fresh));
        EXPECT_EQ(wizardhost::ChooserOpenedAt(), std::vector<wxString>{wxString::FromUTF8(fresh)});
        EXPECT_EQ(page->GetFolderField()->GetValue(), wxString::FromUTF8(fresh));
        wizardhost::PushScriptedFolders({wxString::FromUTF8(root + "/Chosen/")});
        Click(page->GetBrowseButton());
        EXPECT_EQ(page->GetFolderField()->GetValue(), wxString::FromUTF8(root + "/Chosen"));
        EXPECT_EQ(wizard->GetDefaultItem(), Button(wizard, wxID_FORWARD));
        CancelConfirmed(wizard);
    });
    RunSetup(driver);
    EXPECT_FALSE(testfiles::PathExists(root + "/Program Files/Tessaline Amber 8"));
}

// Browse opens the chooser at the folder typed in, which it makes for that, but never one that no
// installation may take: a system folder's place that isn't there stays so.
TEST_F(WizardTest, BrowseMakesNoRefusedFolder) {
    const std::vector<std::string> refused = {root + "/Windows", root + "/Program Files (x86)"};
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "browse", [&](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        for (const std::string& folder : refused) {
            // (The host made its folders at the start; these two are empty.)
            rmdir(folder.c_str());
            ASSERT_FALSE(testfiles::PathExists(folder)) << folder;
            page->GetFolderField()->SetValue(wxString::FromUTF8(folder));
            wizardhost::PushScriptedFolders({wxString()});
            Click(page->GetBrowseButton());
            EXPECT_FALSE(testfiles::PathExists(folder)) << folder;
            EXPECT_EQ(page->GetFolderField()->GetValue(), wxString::FromUTF8(folder));
        }
        CancelConfirmed(wizard);
    });
    RunSetup(driver);
}

TEST_F(WizardTest, NextWaitsForAFolderAndAShortcutName) {
    struct FieldCase {
        const char* folder;
        bool tick;
        const char* name;
        bool next;
    };
    const std::string folder = root + "/Chosen";
    const FieldCase cases[] = {
        {"", true, "Amber", false},
        {"   ", true, "Amber", false},
        {" ?*: ", true, "Amber", false},
        {folder.c_str(), true, "", false},
        {folder.c_str(), true, " ?: ", false},
        {folder.c_str(), true, ".", false},
        {folder.c_str(), true, " .. ", false},
        {folder.c_str(), true, ". .", false},
        {folder.c_str(), true, ".Amber", true},
        {folder.c_str(), false, "", true},
        {"/", true, "Amber", true},
        {folder.c_str(), true, "Amber", true},
    };
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "fields", [&](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        wxButton* next = Button(wizard, wxID_FORWARD);
        EXPECT_TRUE(next->IsEnabled());
        for (const FieldCase& c : cases) {
            Tick(page->GetDesktopBox(), c.tick);
            page->GetNameField()->SetValue(c.name);
            page->GetFolderField()->SetValue(wxString::FromUTF8(c.folder));
            EXPECT_EQ(next->IsEnabled(), c.next)
                << "'" << c.folder << "' " << c.tick << " '" << c.name << "'";
            EXPECT_EQ(wizard->GetDefaultItem() == next, c.next) << c.folder;
        }
        // Emptied again: Next goes out, and nothing leaves the page even if asked directly.
        page->GetFolderField()->SetValue(wxEmptyString);
        EXPECT_FALSE(next->IsEnabled());
        EXPECT_FALSE(page->OnNextPressed());
        page->GetFolderField()->SetValue(wxString::FromUTF8(folder));
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageProgramGroup, "group, back", [](siWizard* wizard) {
        EXPECT_TRUE(Button(wizard, wxID_FORWARD)->IsEnabled());
        Click(wizard, wxID_BACKWARD);
    });
    driver.On(kPageOptions, "options again", [&](siWizard* wizard) {
        EXPECT_TRUE(Button(wizard, wxID_FORWARD)->IsEnabled());
        Current<siOptionsWizPage>(wizard)->GetFolderField()->SetValue(wxEmptyString);
        EXPECT_FALSE(Button(wizard, wxID_FORWARD)->IsEnabled());
        // Back to the licence: its Next follows its own box again.
        Click(wizard, wxID_BACKWARD);
    });
    driver.On(kPageEula, "licence", [](siWizard* wizard) {
        EXPECT_TRUE(Button(wizard, wxID_FORWARD)->IsEnabled());
        CancelConfirmed(wizard);
    });
    RunSetup(driver);
    EXPECT_FALSE(testfiles::PathExists(folder + "/Tessaline Amber 8.exe"));
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
}

TEST_F(WizardTest, RefusalBoxesHoldOnlyThePagesOwnTranslatedMessages) {
    env.Set("WINHOST_LANGUAGE", "de_DE");
    testfiles::WriteWholeFile(scratch + "/file", "x");
    const wxString blocked = wxString::FromUTF8(scratch + "/file/Product");
    const wxString other = wxString::FromUTF8(scratch + "/Other");
    ASSERT_TRUE(wxFileName::Mkdir(other, 0777, wxPATH_MKDIR_FULL));
    LogCapture log;
    wxString rights;

    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "unwritable folder", [&](siWizard* wizard) {
        ASSERT_EQ(GetLanguageCode(), "de_DE");
        rights = Translate(
            "You don't have the required user rights, please contact your administrator.");
        ASSERT_NE(rights,
                  "You don't have the required user rights, please contact your "
                  "administrator.");
        Current<siOptionsWizPage>(wizard)->GetFolderField()->SetValue(blocked);
        Click(wizard, wxID_FORWARD);
    });
    driver.Then("folder box", [&](siWizard* wizard) {
        const auto shown = winhost::ShownMessages();
        if (shown.empty()) return false;
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message,
                  wxString::Format(Translate("'%s' stands in the way: it is not a folder."),
                                   wxString::FromUTF8(scratch + "/file")));
        EXPECT_EQ(shown[0].caption, wxString::Format(Translate("%s Error"), "Tessaline Amber 8"));
        // The library's reason (in English) and the folder's own sentence are in the log, not in
        // the box.
        EXPECT_EQ(log.errors.size(), 3u);
        if (!log.errors.empty()) {
            EXPECT_EQ(shown[0].message.Find(log.errors[0]), wxNOT_FOUND) << log.errors[0];
        }
        winhost::ClearShownMessages();
        log.errors.clear();
        auto* page = Current<siOptionsWizPage>(wizard);
        page->GetFolderField()->SetValue(wxString::FromUTF8(InstallDir()));
        page->GetScopeBox()->SetSelection(1);
        Click(wizard, wxID_FORWARD);
        EXPECT_EQ(CurrentKind(wizard), kPageOptions);
        return true;
    });
    driver.Then("rights box", [&](siWizard* wizard) {
        const auto shown = winhost::ShownMessages();
        if (shown.empty()) return false;
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message, rights);
        // The registry said why, in the log.
        EXPECT_EQ(log.errors.size(), 2u);
        if (!log.errors.empty()) {
            EXPECT_EQ(log.errors.back(), rights);
        }
        winhost::ClearShownMessages();
        log.errors.clear();
        auto* page = Current<siOptionsWizPage>(wizard);
        testfiles::WriteWholeFile(wxString(other + "/Uninstall.log").ToStdString(),
                                  "[Globals]\nProduct=Wrenfield 3\nStepCount=0\n");
        page->GetScopeBox()->SetSelection(0);
        page->GetFolderField()->SetValue(other);
        Click(wizard, wxID_FORWARD);
        EXPECT_EQ(CurrentKind(wizard), kPageOptions);
        return true;
    });
    driver.Then("another-installation box", [&](siWizard* wizard) {
        const auto shown = winhost::ShownMessages();
        if (shown.empty()) return false;
        EXPECT_EQ(shown.size(), 1u);
        const wxString english =
            wxT("The folder '%s' holds another installation. Please choose another folder.");
        EXPECT_NE(Translate(english), english);
        EXPECT_EQ(shown[0].message, wxString::Format(Translate(english), other));
        EXPECT_EQ(log.errors, std::vector<wxString>{shown[0].message});
        CancelConfirmed(wizard);
        return true;
    });
    RunSetup(driver);
    SetUiLanguage(0);
    EXPECT_EQ(testfiles::ReadWholeFile(wxString(other + "/Uninstall.log").ToStdString()),
              "[Globals]\nProduct=Wrenfield 3\nStepCount=0\n");
}

TEST_F(WizardTest, CommandLineOptionsShowOnThePages) {
    const std::string folder = root + "/Elsewhere";
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "options", [&](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        EXPECT_EQ(page->GetFolderField()->GetValue(), wxString::FromUTF8(folder));
        EXPECT_FALSE(page->GetDesktopBox()->IsChecked());
        EXPECT_FALSE(page->GetNameField()->IsEnabled());
        EXPECT_EQ(page->GetNameField()->GetValue(), "Amber");
        Tick(page->GetDesktopBox(), true);
        EXPECT_TRUE(page->GetNameField()->IsEnabled());
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageProgramGroup, "group", [](siWizard* wizard) {
        auto* page = Current<siProgramGroupWizPage>(wizard);
        EXPECT_EQ(page->GetFolderField()->GetValue(), "Tools\\Viewer");
        EXPECT_TRUE(page->GetNoGroupBox()->IsChecked());
        EXPECT_FALSE(page->GetFolderField()->IsEnabled());
        EXPECT_FALSE(page->GetFolderList()->IsEnabled());
        Tick(page->GetNoGroupBox(), false);
        EXPECT_TRUE(page->GetFolderField()->IsEnabled());
        EXPECT_TRUE(page->GetFolderList()->IsEnabled());
        CancelConfirmed(wizard);
    });
    RunSetup(driver, {"--installdir", folder, "--no-desktoplink", "--desktoplink", "Amber",
                      "--no-programgroup", "--programgroup", "Tools\\Viewer"});
    EXPECT_FALSE(testfiles::PathExists(folder + "/Tessaline Amber 8.exe"));
}

TEST_F(WizardTest, ExistingFoldersAreSortedIgnoringCase) {
    for (const char* name : {"gamma", "Beta", "alpha", "tools", "Delta", "Tools", "Alpha 2"})
        fs::create_directories(Programs() + "/" + name);
    testfiles::WriteWholeFile(Programs() + "/a file.desktop", "");
    wxArrayString sorted;
    for (const char* name : {"alpha", "Alpha 2", "Beta", "Delta", "gamma", "Tools", "tools"})
        sorted.Add(name);

    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "options", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageProgramGroup, "group", [&](siWizard* wizard) {
        auto* page = Current<siProgramGroupWizPage>(wizard);
        EXPECT_EQ(page->GetExistingFolders(), sorted);
        EXPECT_EQ(page->GetFolderList()->GetStrings(), sorted);
        CancelConfirmed(wizard);
    });
    RunSetup(driver);
}

TEST(CleanNames, FolderAndLinkNamesLoseWhatNoFileNameMayHold) {
    const std::pair<const char*, const char*> folders[] = {
        {"/opt/My? App  /Sub  ", "/opt/My App/Sub"},
        {"  /opt/a*b|c<d>e\"f:g", "/opt/abcdefg"},
        {"/opt/Tools\\Viewer", "/opt/Tools/Viewer"},
        {"/opt/x/../y/./z", "/opt/y/z"},
        {"/opt/   /z", "/opt/z"},
    };
    for (const auto& [typed, cleaned] : folders)
        EXPECT_EQ(CleanFolderName(typed).GetPath(), cleaned) << typed;
    EXPECT_EQ(CleanFolderName("relative").GetPath(), wxGetCwd() + "/relative");
    // Nothing typed is no folder; "~" is the home, never a relative HOME below the current
    // folder.
    EXPECT_FALSE(CleanFolderName("  ").IsOk());
    const struct passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    wxString home;
    const bool hadHome = wxGetEnv("HOME", &home);
    wxSetEnv("HOME", "rel");
    EXPECT_EQ(CleanFolderName("~/x").GetPath(), wxString::FromUTF8(user->pw_dir) + "/x");
    if (hadHome) {
        wxSetEnv("HOME", home);
    } else {
        wxUnsetEnv("HOME");
    }

    const std::pair<const char*, const char*> links[] = {
        {"  My: App?  ", "My App"},
        {"a/b\\c*d?e:f\"g<h>i|j", "abcdefghij"},
        {" ?* ", ""},
        {"a\nb\tc", "a b c"},
        {"\x01\x02\x7f", ""},
    };
    for (const auto& [typed, cleaned] : links) EXPECT_EQ(CleanLinkName(typed), cleaned) << typed;
}

TEST_F(WizardTest, CancelAsksAndNoKeepsThePage) {
    WizardDriver driver;
    driver.On(kPageWelcome, "welcome", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageEula, "cancel, no", [](siWizard* wizard) {
        Tick(Current<siEulaWizPage>(wizard)->GetAcceptBox(), true);
        winhost::PushScriptedAnswers({winhost::Answer::No});
        Click(wizard, wxID_CANCEL);
        const auto shown = winhost::ShownMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message, "Are you sure you want to abort?");
        EXPECT_EQ(shown[0].caption, "Tessaline Amber 8");
        EXPECT_EQ(CurrentKind(wizard), kPageEula);
        EXPECT_TRUE(Current<siEulaWizPage>(wizard)->GetAcceptBox()->IsChecked());
        EXPECT_FALSE(IsAbortConfirmed());
    });
    driver.On(kPageEula, "cancel, yes", CancelConfirmed);
    RunSetup(driver);
    EXPECT_TRUE(IsAbortConfirmed());
    // Left before anything was installed: cancelled.
    EXPECT_EQ(GetExitStatus(), kExitDeclined);
    EXPECT_EQ(winhost::ShownMessages().size(), 2u);
    EXPECT_FALSE(testfiles::PathExists(root + "/Program Files/Tessaline Amber 8"));
}

TEST_F(WizardTest, UpdateSaysSoAndReplacesThePreviousInstallation) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    testfiles::WriteWholeFile(InstallDir() + "/mine.txt", "the user's own");

    WizardDriver driver;
    driver.On(kPageWelcome, "welcome", [](siWizard* wizard) {
        EXPECT_EQ(wizard->GetTitle(), "Corvanel Tessaline Amber 8.1 Updater");
        wxString texts;
        for (wxWindow* child : Current<siWelcomeWizPage>(wizard)->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child)) texts += text->GetLabel();
        EXPECT_NE(texts.Find("Welcome to the Corvanel Tessaline Amber 8 Update Program"),
                  wxNOT_FOUND);
        EXPECT_NE(texts.Find("This program will update the Corvanel Tessaline Amber 8 "
                             "installation to version 8.1."),
                  wxNOT_FOUND);
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageEula, "licence", [](siWizard* wizard) {
        Tick(Current<siEulaWizPage>(wizard)->GetAcceptBox(), true);
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageOptions, "options", [this](siWizard* wizard) {
        EXPECT_EQ(Current<siOptionsWizPage>(wizard)->GetFolderField()->GetValue(),
                  wxString::FromUTF8(InstallDir()));
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageProgramGroup, "group", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageCopyProgress, "update", [](siWizard* wizard) {
        auto* page = Current<siCopyProgressWizPage>(wizard);
        EXPECT_TRUE(page->GetIntroText()->GetLabel().StartsWith(
            "Setup is now ready to update Corvanel Tessaline Amber 8 on your computer."));
        Click(wizard, wxID_FORWARD);
        EXPECT_EQ(page->GetIntroText()->GetLabel(), "Installation complete!");
    });
    FinishWithoutActions(driver);
    RunSetup(driver);

    // The old installation was undone by its own uninstaller, then installed anew.
    EXPECT_EQ(testfiles::ReadWholeFile(InstallDir() + "/mine.txt"), "the user's own");
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Tessaline Amber 8.exe"));
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));
    const std::string record = testfiles::ReadWholeFile(InstallDir() + "/Uninstall.log");
    EXPECT_EQ(record.find("StepCount=", record.find("StepCount=") + 1), std::string::npos);
    EXPECT_FALSE(testfiles::PathExists(TempDir() + "/UninstallUpdate.exe"));
}

// An update while an uninstall runs (another process holds the uninstall lock) is refused when
// Install is pressed, before anything changes: the page stays as it was, and Install works once
// the uninstall has ended.
TEST_F(WizardTest, UpdateWhileAnUninstallRunsStaysOnTheCopyPage) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    testfiles::WriteWholeFile(InstallDir() + "/Read me.txt", "the previous version's");
    fs::create_directories(TempDir());
    auto uninstall = std::make_unique<e2e::LockHolder>(TempDir() + "/Uninstall.lock", "uninstall");
    ASSERT_TRUE(uninstall->Holding());
    std::map<std::string, std::string> before;

    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "options", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageProgramGroup, "group", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageCopyProgress, "refused", [&](siWizard* wizard) {
        auto* page = Current<siCopyProgressWizPage>(wizard);
        before = e2e::SnapshotTree(root);
        Click(wizard, wxID_FORWARD);
        EXPECT_EQ(CurrentKind(wizard), kPageCopyProgress);
        EXPECT_FALSE(page->IsDone());
        EXPECT_TRUE(page->GetIntroText()->GetLabel().StartsWith("Setup is now ready to update"));
        for (int id : {wxID_BACKWARD, wxID_FORWARD, wxID_CANCEL}) {
            EXPECT_TRUE(Button(wizard, id)->IsShown()) << id;
            EXPECT_TRUE(Button(wizard, id)->IsEnabled()) << id;
        }
        EXPECT_EQ(Button(wizard, wxID_FORWARD)->GetLabelText(), "Install");
    });
    driver.Then("error box", [&](siWizard* wizard) {
        const auto shown = winhost::ShownMessages();
        if (shown.empty()) return false;
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message,
                  "An uninstall of Corvanel Tessaline Amber 8 is already running.");
        EXPECT_TRUE(shown[0].style & wxICON_ERROR);
        EXPECT_EQ(e2e::SnapshotTree(root), before);
        // The uninstall ends; Install now updates.
        uninstall.reset();
        auto* page = Current<siCopyProgressWizPage>(wizard);
        EXPECT_TRUE(page != nullptr);
        if (!page) return true;
        Click(wizard, wxID_FORWARD);
        EXPECT_TRUE(page->IsDone());
        EXPECT_EQ(page->GetIntroText()->GetLabel(), "Installation complete!");
        return true;
    });
    FinishWithoutActions(driver);
    RunSetup(driver);
    // Refused once, then updated.
    EXPECT_EQ(GetExitStatus(), kExitDone);

    EXPECT_NE(testfiles::ReadWholeFile(InstallDir() + "/Read me.txt"), "the previous version's");
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));
    EXPECT_FALSE(testfiles::PathExists(TempDir() + "/UninstallUpdate.exe"));
    EXPECT_FALSE(testfiles::PathExists(TempDir() + "/Uninstall.lock"));
}

// The wizard checks, once it holds the uninstall lock, that the product is still installed, or
// not, as it found it at its start: another run that installed or uninstalled it while the
// wizard waited on its ready page (two setups started at once) is not stranded. Install is
// refused before anything changes; the other run's installation stays whole, or stays gone.
struct ChangedMeanwhileCase {
    const char* label;
    bool installedAtStart;
};

class ChangedMeanwhile : public WizardTest,
                         public ::testing::WithParamInterface<ChangedMeanwhileCase> {};

TEST_P(ChangedMeanwhile, InstallIsRefused) {
    const ChangedMeanwhileCase& c = GetParam();
    if (c.installedAtStart) {
        ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    }
    std::map<std::string, std::string> before;
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "options", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageProgramGroup, "group", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageCopyProgress, "meanwhile", [&](siWizard* wizard) {
        auto* page = Current<siCopyProgressWizPage>(wizard);
        ASSERT_TRUE(page);
        const wxString ready = page->GetIntroText()->GetLabel();
        // The other run, to its end, while this wizard waits on its ready page.
        if (c.installedAtStart) {
            ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
            ASSERT_TRUE(WaitForHostProcesses());
            ASSERT_FALSE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));
        } else {
            ASSERT_EQ(SilentInstall().exitCode, kExitDone);
            ASSERT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));
        }
        before = e2e::SnapshotTree(root);
        winhost::ClearShownMessages();
        Click(wizard, wxID_FORWARD);
        EXPECT_EQ(CurrentKind(wizard), kPageCopyProgress);
        EXPECT_FALSE(page->IsDone());
        EXPECT_EQ(page->GetIntroText()->GetLabel(), ready);
        for (int id : {wxID_BACKWARD, wxID_FORWARD, wxID_CANCEL}) {
            EXPECT_TRUE(Button(wizard, id)->IsShown()) << id;
            EXPECT_TRUE(Button(wizard, id)->IsEnabled()) << id;
        }
    });
    driver.Then("error box", [&](siWizard* wizard) {
        const auto shown = winhost::ShownMessages();
        if (shown.empty()) return false;
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message,
                  "Another run installed or uninstalled Corvanel Tessaline Amber 8 while this "
                  "setup started; nothing was installed. Please run the setup again.");
        EXPECT_TRUE(shown[0].style & wxICON_ERROR);
        // Nothing undone, copied or written; the lock is let go.
        EXPECT_EQ(e2e::SnapshotTree(root), before);
        CancelConfirmed(wizard);
        return true;
    });
    RunSetup(driver);
    EXPECT_TRUE(IsAbortConfirmed());
    EXPECT_FALSE(testfiles::PathExists(TempDir() + "/Uninstall.lock"));
    if (c.installedAtStart) {
        EXPECT_FALSE(testfiles::PathExists(InstallDir()));
        ExpectNoTraceOutsideTheFolder();
    } else {
        // The other run's installation uninstalls completely.
        ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
        ASSERT_TRUE(WaitForHostProcesses());
        EXPECT_FALSE(testfiles::PathExists(InstallDir()));
        ExpectNoTraceOutsideTheFolder();
    }
}

INSTANTIATE_TEST_SUITE_P(OtherRuns, ChangedMeanwhile,
                         ::testing::Values(ChangedMeanwhileCase{"InstalledMeanwhile", false},
                                           ChangedMeanwhileCase{"UninstalledMeanwhile", true}),
                         [](const ::testing::TestParamInfo<ChangedMeanwhileCase>& info) {
                             return info.param.label;
                         });

// Sets or clears a folder's immutable flag (nothing can be made in it or removed from it, not
// even by root); false where its file system keeps no such flag.
bool SetImmutable(const std::string& folder, bool on) {
    return testfiles::MarkFile(folder, FS_IMMUTABLE_FL, on);
}

// What the update's undo will change is checked again when Install is pressed, under the lock,
// not taken from the check before the first page: a place that has become unchangeable while
// the wizard waited (the desktop here) refuses the update before the previous version's
// uninstaller runs, since an earlier version's may undo a part before it finds out.
TEST_F(WizardTest, UpdateChecksWhatItWillUndoWhenInstallIsPressed) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    if (!SetImmutable(Desktop(), true) || !SetImmutable(Desktop(), false))
        GTEST_SKIP() << "no immutable folders on this file system";
    // An earlier version's uninstaller, which checks nothing before it removes.
    const std::string ran = scratch + "/previous-uninstaller-ran";
    testfiles::WriteWholeFile(
        InstallDir() + "/Uninstall.exe",
        "#!/bin/sh\ntouch '" + ran + "'\nrm -f '" + InstallDir() + "/Read me.txt'\nexit 255\n");
    fs::permissions(InstallDir() + "/Uninstall.exe", fs::perms::owner_all);
    std::map<std::string, std::string> before;
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "options", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageProgramGroup, "group", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageCopyProgress, "desktop locked meanwhile", [&](siWizard* wizard) {
        ASSERT_TRUE(SetImmutable(Desktop(), true));
        before = e2e::SnapshotTree(root);
        winhost::ClearShownMessages();
        Click(wizard, wxID_FORWARD);
        EXPECT_EQ(CurrentKind(wizard), kPageCopyProgress);
    });
    driver.Then("error box", [&](siWizard* wizard) {
        const auto shown = winhost::ShownMessages();
        if (shown.empty()) return false;
        EXPECT_EQ(shown[0].message,
                  "You don't have the rights to change the installation in '" + InstallDir() +
                      "': '" + Desktop() +
                      "' can't be removed or rewritten (Permission denied); nothing was "
                      "changed.");
        EXPECT_EQ(e2e::SnapshotTree(root), before);
        SetImmutable(Desktop(), false);
        CancelConfirmed(wizard);
        return true;
    });
    RunSetup(driver);
    SetImmutable(Desktop(), false);
    EXPECT_FALSE(testfiles::PathExists(ran));
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Read me.txt"));
}

// A folder at the uninstall lock's place is not another uninstall: Install says what it is, and
// works once it is gone.
TEST_F(WizardTest, UpdateWithAFolderAtTheLockSaysWhatItIs) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string lock = TempDir() + "/Uninstall.lock";
    fs::create_directories(lock);
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "options", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageProgramGroup, "group", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageCopyProgress, "refused", [&](siWizard* wizard) {
        Click(wizard, wxID_FORWARD);
        EXPECT_EQ(CurrentKind(wizard), kPageCopyProgress);
    });
    driver.Then("error box", [&](siWizard* wizard) {
        const auto shown = winhost::ShownMessages();
        if (shown.empty()) return false;
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message,
                  wxString::Format("The uninstall lock '%s' could not be taken.", lock));
        fs::remove(lock);
        auto* page = Current<siCopyProgressWizPage>(wizard);
        EXPECT_TRUE(page != nullptr);
        if (!page) return true;
        Click(wizard, wxID_FORWARD);
        EXPECT_EQ(page->GetIntroText()->GetLabel(), "Installation complete!");
        return true;
    });
    FinishWithoutActions(driver);
    RunSetup(driver);
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));
    EXPECT_FALSE(testfiles::PathExists(lock));
}

// An installation whose record or uninstaller can't be put in place could not be uninstalled: it
// is undone as one whose uninstaller can't be, the error boxes say so, and after them the wizard
// ends without a finish page, which would offer to start a program that is no longer there.
struct InTheWayCase {
    const char* label;
    const char* file;    // the installation's file that a folder stands in the way of
    const char* reason;  // what a box says of it in words of its own; nullptr: none checked
};

class FileInTheWay : public WizardTest, public ::testing::WithParamInterface<InTheWayCase> {};

TEST_P(FileInTheWay, UndoesTheInstallationAndEndsTheWizard) {
    const InTheWayCase& c = GetParam();
    fs::create_directories(InstallDir() + "/" + c.file + "/in-the-way");
    winhost::ClearShownMessages();
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "options", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageProgramGroup, "group", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageCopyProgress, "install", [](siWizard* wizard) {
        auto* page = Current<siCopyProgressWizPage>(wizard);
        Click(wizard, wxID_FORWARD);
        EXPECT_FALSE(page->IsDone());
        EXPECT_FALSE(wizard->IsModal());
        EXPECT_EQ(CurrentKind(wizard), kPageCopyProgress);
        EXPECT_NE(page->GetIntroText()->GetLabel(), "Installation complete!");
    });
    RunSetup(driver);

    EXPECT_FALSE(IsAbortConfirmed());
    wxString shown;
    for (const auto& box : winhost::ShownMessages()) shown += box.message + wxT("\n");
    if (c.reason) {
        EXPECT_NE(shown.Find(c.reason), wxNOT_FOUND) << shown;
        // The system's English reason goes to the log beside the box, not into it.
        EXPECT_EQ(shown.Find("Is a directory"), wxNOT_FOUND) << shown;
        EXPECT_EQ(shown.Find("error 0"), wxNOT_FOUND) << shown;
    }
    EXPECT_NE(shown.Find("has been undone"), wxNOT_FOUND) << shown;
    // The folder in the way, nothing of the product, no temporary record beside it.
    std::vector<std::string> left;
    for (const auto& [name, bytes] : e2e::SnapshotTree(InstallDir())) left.push_back(name);
    EXPECT_EQ(left, (std::vector<std::string>{std::string(c.file) + "/",
                                              std::string(c.file) + "/in-the-way/"}));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, e2e::kUninstallKey + e2e::kProduct));
    EXPECT_FALSE(testfiles::PathExists(Desktop() + "/" + e2e::kProduct + ".desktop"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileInTheWay,
    ::testing::Values(InTheWayCase{"Record", "Uninstall.log", "could not be written"},
                      InTheWayCase{"Uninstaller", "Uninstall.exe", nullptr}),
    [](const ::testing::TestParamInfo<InTheWayCase>& info) { return info.param.label; });

// An update whose undo can't run (the copy of the previous version's uninstaller can't be made
// in the temporary folder) changes nothing: the box says so in the interface's language, the
// wizard ends, and the previous installation stays whole and uninstallable.
TEST_F(WizardTest, UpdateWhoseUndoCantRunChangesNothing) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    fs::create_directories(TempDir() + "/UninstallUpdate.exe/in-the-way");
    const auto before = e2e::SnapshotTree(InstallDir());
    env.Set("WINHOST_LANGUAGE", "de_DE");
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "options", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageProgramGroup, "group", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageCopyProgress, "update", [](siWizard* wizard) {
        auto* page = Current<siCopyProgressWizPage>(wizard);
        Click(wizard, wxID_FORWARD);
        EXPECT_FALSE(page->IsDone());
        EXPECT_FALSE(wizard->IsModal());
    });
    RunSetup(driver);

    wxString shown;
    for (const auto& box : winhost::ShownMessages()) shown += box.message + wxT("\n");
    EXPECT_NE(shown.Find(wxString::FromUTF8("Setup konnte die vorherige Version von Corvanel "
                                            "Tessaline Amber 8 nicht deinstallieren")),
              wxNOT_FOUND)
        << shown;
    EXPECT_EQ(e2e::SnapshotTree(InstallDir()), before);
    EXPECT_TRUE(KeyExists(RegKey::HKCU, e2e::kUninstallKey + e2e::kProduct));
    fs::remove_all(TempDir() + "/UninstallUpdate.exe");
    EXPECT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
}

// A double click on Next of the program-group page: its second click lands on Install, which
// stands in the same place. The ready page is shown and stays until a click that comes after
// the user has had it in front of them; then it installs.
class DoubleClick : public WizardTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DoubleClick, OnNextNeverInstallsUnseen) {
    env.Set("WINHOST_LANGUAGE", GetParam());
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "options", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    auto since = std::make_shared<wxStopWatch>();
    driver.On(kPageProgramGroup, "double click", [since](siWizard* wizard) {
        // As fast as the clicks can come: both wait in the queue.
        PostClick(wizard, wxID_FORWARD);
        PostClick(wizard, wxID_FORWARD);
        since->Start();
    });
    driver.Then("second click of a slower double click", [since](siWizard* wizard) {
        auto* page = Current<siCopyProgressWizPage>(wizard);
        if (!page || since->Time() < 200) return false;
        EXPECT_FALSE(page->IsDone());
        EXPECT_EQ(Button(wizard, wxID_FORWARD)->GetLabelText(), Translate("Install"));
        // (A machine so busy that this comes later than a double click can't show it.)
        if (page->IsSettled()) return true;
        Click(wizard, wxID_FORWARD);
        EXPECT_EQ(CurrentKind(wizard), kPageCopyProgress);
        EXPECT_FALSE(page->IsDone());
        return true;
    });
    driver.On(kPageCopyProgress, "install once seen", [this](siWizard* wizard) {
        auto* page = Current<siCopyProgressWizPage>(wizard);
        EXPECT_FALSE(testfiles::PathExists(InstallDir()));
        Click(wizard, wxID_FORWARD);
        EXPECT_TRUE(page->IsDone());
    });
    FinishWithoutActions(driver);
    RunSetup(driver);
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Tessaline Amber 8.exe"));
}

INSTANTIATE_TEST_SUITE_P(Languages, DoubleClick, ::testing::Values("de_DE", "ar"));

// The texts of a GTK widget and everything in it (labels and buttons).
void CollectToolkitTexts(void* widget, std::vector<std::string>& texts) {
    using GetType = unsigned long (*)();
    using IsA = int (*)(void*, unsigned long);
    using GetText = const char* (*)(void*);
    using Callback = void (*)(void*, void*);
    using ForAll = void (*)(void*, Callback, void*);
    static const auto isA =
        reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    static const auto labelType =
        reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_label_get_type"));
    static const auto containerType =
        reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_container_get_type"));
    static const auto labelText =
        reinterpret_cast<GetText>(dlsym(RTLD_DEFAULT, "gtk_label_get_text"));
    static const auto forAll =
        reinterpret_cast<ForAll>(dlsym(RTLD_DEFAULT, "gtk_container_forall"));
    ASSERT_TRUE(isA && labelType && containerType && labelText && forAll);
    if (isA(widget, labelType())) {
        if (const char* text = labelText(widget)) texts.push_back(text);
    }
    if (isA(widget, containerType())) {
        forAll(
            widget,
            [](void* child, void* data) {
                CollectToolkitTexts(child, *static_cast<std::vector<std::string>*>(data));
            },
            &texts);
    }
}

// The folder chooser of a German wizard names its places and buttons in German, although the
// desktop's language (this process's) is another.
TEST_F(WizardTest, FolderChooserSpeaksTheWizardsLanguage) {
    if (!fs::exists("/usr/share/locale/de/LC_MESSAGES/gtk30.mo"))
        GTEST_SKIP() << "GTK's German catalogue is not installed";
    env.Set("WINHOST_LANGUAGE", "de_DE");
    std::vector<std::string> texts;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        struct List {
            void* data;
            List* next;
            List* prev;
        };
        using TopLevels = List* (*)();
        using GetTitle = const char* (*)(void*);
        using Respond = void (*)(void*, int);
        static const auto topLevels =
            reinterpret_cast<TopLevels>(dlsym(RTLD_DEFAULT, "gtk_window_list_toplevels"));
        static const auto title =
            reinterpret_cast<GetTitle>(dlsym(RTLD_DEFAULT, "gtk_window_get_title"));
        static const auto respond =
            reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
        const std::string chooser = Translate("Choose Folder").utf8_string();
        for (List* window = topLevels(); window; window = window->next) {
            const char* name = title(window->data);
            if (!name || chooser != name) continue;
            CollectToolkitTexts(window->data, texts);
            look.Stop();
            respond(window->data, -6);  // GTK_RESPONSE_CANCEL
            return;
        }
    });
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "browse", [&](siWizard* wizard) {
        look.Start(100);
        Click(Current<siOptionsWizPage>(wizard)->GetBrowseButton());
        EXPECT_EQ(std::getenv("LANGUAGE"), nullptr);
        CancelConfirmed(wizard);
    });
    RunSetup(driver);
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Andere Orte"), texts.end());
    for (const char* english : {"Other Locations", "Recent", "Home", "Cancel", "_Cancel"})
        EXPECT_EQ(std::find(texts.begin(), texts.end(), english), texts.end()) << english;
}

}  // namespace
}  // namespace wizardtest
