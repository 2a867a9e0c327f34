// A whole installation through the wizard's six pages, compared with the real program's silent
// installation of the same product.
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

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

// Every file below a folder with each host's root replaced by "<root>", so two hosts compare.
std::map<std::string, std::string> HostSnapshot(const std::string& folder,
                                                const std::string& root) {
    // Keys are paths relative to the folder; each file's contents have the host's root replaced,
    // so for root "/tmp/a" a shortcut holding "/tmp/a/Program Files" reads "<root>/Program Files"
    // and matches the other machine's.
    std::map<std::string, std::string> result;
    // The structured binding copies each entry, so the replacements below change only this copy.
    for (auto [rel, bytes] : e2e::SnapshotTree(folder)) {
        // Each pass replaces the first occurrence still left, until none remains.
        for (size_t at; (at = bytes.find(root)) != std::string::npos;)
            bytes.replace(at, root.size(), "<root>");
        result[rel] = bytes;
    }
    return result;
}

// The record's steps as sorted texts without their ids: the wizard adds the pages' steps after
// the product's, a silent run before them.
std::vector<std::string> RecordSteps(const std::string& path, const std::string& root) {
    // Paths in the record carry the machine's root, replaced as in HostSnapshot so both records
    // compare.
    std::string text = testfiles::ReadWholeFile(path);
    for (size_t at; (at = text.find(root)) != std::string::npos;)
        text.replace(at, root.size(), "<root>");
    std::vector<std::string> steps;
    std::string current;
    bool inStep = false;
    // The record is read as sections: a line starting with '[' opens one, and every other line
    // belongs to the section opened last.
    for (const std::string& line : e2e::Lines(text)) {
        if (!line.empty() && line[0] == '[') {
            // A new header ends the step being gathered, if any.
            if (inStep) steps.push_back(current);
            const std::string prefix = "[Uninstall/Steps/";
            // Only headers of the form "[Uninstall/Steps/<digits>]" start a step:
            // "[Uninstall/Steps/12]" passes, since the first non-digit after the prefix is the
            // closing ']', while "[Uninstall/Steps/]" and "[Uninstall/Steps/1a]" do not. The
            // header itself is never kept, which drops the id.
            inStep = line.compare(0, prefix.size(), prefix) == 0 && line.back() == ']' &&
                     line.size() > prefix.size() + 1 &&
                     line.find_first_not_of("0123456789", prefix.size()) == line.size() - 1;
            // Cleared for every header, so lines under other sections never leak into a step.
            current.clear();
        } else if (inStep) {
            current += line + "\n";
        }
    }
    // The last step has no header after it to close it.
    if (inStep) steps.push_back(current);
    // Sorting removes the difference in order between the two runs.
    std::sort(steps.begin(), steps.end());
    return steps;
}

TEST_F(WizardTest, InstallsThroughEveryPageAsTheSilentRunDoes) {
    // Started before the run, so every document Finish opens is logged.
    const std::string openLog = RecordOpened();

    WizardDriver driver;
    driver.On(kPageWelcome, "welcome", [](siWizard* wizard) {
        EXPECT_EQ(wizard->GetTitle(), "Corvanel Tessaline Amber 8.1 Setup");
        EXPECT_FALSE(Button(wizard, wxID_BACKWARD)->IsEnabled());
        // Next as default item is what Enter presses.
        EXPECT_EQ(wizard->GetDefaultItem(), Button(wizard, wxID_FORWARD));
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageEula, "licence", [](siWizard* wizard) {
        auto* page = Current<siEulaWizPage>(wizard);
        EXPECT_NE(page->GetTextControl()->GetValue().Find("Tessaline"), wxNOT_FOUND);
        EXPECT_FALSE(page->GetTextControl()->IsEditable());
        Tick(page->GetAcceptBox(), true);
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageOptions, "options", [this](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        EXPECT_EQ(page->GetFolderField()->GetValue(), wxString::FromUTF8(InstallDir()));
        EXPECT_TRUE(page->GetDesktopBox()->IsChecked());
        EXPECT_EQ(page->GetNameField()->GetValue(), "Tessaline Amber 8");
        // The default, then the same below a folder of the maker's.
        auto* combo = dynamic_cast<wxComboBox*>(page->GetFolderWindow());
        ASSERT_TRUE(combo);
        // Exactly two offers: the default folder and the one below the maker's folder.
        ASSERT_EQ(combo->GetCount(), 2u);
        EXPECT_EQ(combo->GetString(0), wxString::FromUTF8(InstallDir() + "/"));
        EXPECT_EQ(combo->GetString(1),
                  wxString::FromUTF8(ProgramFiles() + "/Corvanel/Tessaline Amber 8/"));
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageProgramGroup, "program group", [](siWizard* wizard) {
        auto* page = Current<siProgramGroupWizPage>(wizard);
        EXPECT_EQ(page->GetFolderField()->GetValue(), "Tessaline Amber 8");
        EXPECT_FALSE(page->GetNoGroupBox()->IsChecked());
        Click(wizard, wxID_FORWARD);
    });
    // Read while the progress page still exists and checked after the run.
    int gaugeRange = 0;
    wxString statusAfter;
    driver.On(kPageCopyProgress, "install", [&](siWizard* wizard) {
        auto* page = Current<siCopyProgressWizPage>(wizard);
        EXPECT_EQ(Button(wizard, wxID_FORWARD)->GetLabelText(), "Install");
        EXPECT_TRUE(Button(wizard, wxID_BACKWARD)->IsShown());
        EXPECT_TRUE(page->GetIntroText()->GetLabel().StartsWith(
            "Setup is now ready to begin installing Corvanel Tessaline Amber 8 on your computer."));
        // The click returns only after copying, so the page can be inspected right after it.
        Click(wizard, wxID_FORWARD);
        // The installation ran inside the click.
        EXPECT_TRUE(page->IsDone());
        EXPECT_EQ(page->GetIntroText()->GetLabel(), "Installation complete!");
        gaugeRange = page->GetGauge()->GetRange();
        statusAfter = page->GetStatusText()->GetLabel();
    });
    driver.On(kPageInstallationFinished, "finish", [](siWizard* wizard) {
        auto* page = Current<siInstallationFinishedWizPage>(wizard);
        // Showing the page counts as asking about updates.
        EXPECT_TRUE(RegText(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8",
                            "LastAskedCheckForUpdate"));
        EXPECT_FALSE(Button(wizard, wxID_BACKWARD)->IsShown());
        EXPECT_FALSE(Button(wizard, wxID_CANCEL)->IsShown());
        EXPECT_EQ(Button(wizard, wxID_FORWARD)->GetLabelText(), "Finish");
        ASSERT_TRUE(page->GetStartBox());
        ASSERT_TRUE(page->GetHelpBox());
        // A fresh installation offers the read-me it has just copied.
        EXPECT_TRUE(page->IsReadMeOffered());
        // The product itself is not started here; its help is shown.
        Tick(page->GetStartBox(), false);
        Tick(page->GetReadMeBox(), false);
        Click(wizard, wxID_FORWARD);
    });
    RunSetup(driver);
    // More than ten steps shows the gauge was sized to the real work.
    EXPECT_GT(gaugeRange, 10);
    EXPECT_EQ(GetExitStatus(), kExitDone);

    // The same product installed silently by the real program on a second machine.
    const testfiles::TempDir silentMachine;
    const std::string silentRoot = silentMachine.path();
    env.Set("WINHOST_ROOT", silentRoot);
    const e2e::RunResult silent = SilentInstall();
    EXPECT_EQ(silent.exitCode, kExitDone) << silent.err;
    // Set back so the registry reads below refer to the wizard's machine.
    env.Set("WINHOST_ROOT", root);

    const std::string product = "/Program Files/Tessaline Amber 8";
    // Each snapshot strips its own root, so the two machines' files compare byte for byte.
    auto wizardFiles = HostSnapshot(root + product, root);
    auto silentFiles = HostSnapshot(silentRoot + product, silentRoot);
    // The uninstaller is a copy of the running program: here the test program itself.
    for (const char* name : {"Uninstall.exe", "Uninstall.log"}) {
        EXPECT_TRUE(wizardFiles.count(name)) << name;
        wizardFiles.erase(name);
        silentFiles.erase(name);
    }
    EXPECT_EQ(wizardFiles, silentFiles);
    // The product's main program is installed under the product's name; operator[] yields an empty
    // entry for a missing file, so its size check fails.
    for (auto& [rel, bytes] : e2e::ExpectedProductFiles("App64")) {
        EXPECT_EQ(wizardFiles[rel == "Tessaline Amber.exe" ? "Tessaline Amber 8.exe" : rel].size(),
                  bytes.size())
            << rel;
    }
    // The uninstall steps must match as sets, ids and order aside.
    EXPECT_EQ(RecordSteps(root + product + "/Uninstall.log", root),
              RecordSteps(silentRoot + product + "/Uninstall.log", silentRoot));

    const std::string user = "/Users/ann";
    const std::string programs = user + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs";
    // Desktop and Start menu entries must match on both machines, roots stripped.
    for (const std::string& folder : {user + "/Desktop", programs}) {
        EXPECT_EQ(HostSnapshot(root + folder, root), HostSnapshot(silentRoot + folder, silentRoot))
            << folder;
    }
    EXPECT_TRUE(
        testfiles::PathExists(root + programs + "/Tessaline Amber 8/Tessaline Amber 8.desktop"));
    EXPECT_TRUE(testfiles::PathExists(root + user + "/Desktop/Tessaline Amber 8.desktop"));

    std::string dir;
    EXPECT_TRUE(
        RegText(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", "InstallationDir", &dir));
    // The recorded folder is the one offered and kept on the options page.
    EXPECT_EQ(dir, InstallDir());
    std::string wizardEntry, silentEntry;
    EXPECT_TRUE(RegText(RegKey::HKCU, e2e::kUninstallKey + "Tessaline Amber 8", "DisplayName",
                        &wizardEntry));
    // Switched to read the silent machine's uninstall entry, then back.
    env.Set("WINHOST_ROOT", silentRoot);
    EXPECT_TRUE(RegText(RegKey::HKCU, e2e::kUninstallKey + "Tessaline Amber 8", "DisplayName",
                        &silentEntry));
    env.Set("WINHOST_ROOT", root);
    EXPECT_EQ(wizardEntry, silentEntry);

    // Finish opened the help, and nothing else (its opener runs on by itself: awaited).
    ASSERT_TRUE(WaitForHostProcesses());
    // Only the English help index, since start and read-me were unticked on the finish page.
    EXPECT_EQ(e2e::Lines(testfiles::ReadWholeFile(openLog)),
              std::vector<std::string>{InstallDir() + "/Help/en/index.html"});
}

}  // namespace
}  // namespace wizardtest
