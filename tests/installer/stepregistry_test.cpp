// The registry steps over a configuration object.
#include "installer/program/stepregistry.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/fileconf.h>

#include "enginefixture.h"
#include "framework/config.h"
#include "platform/regkey.h"

using namespace enginetest;

namespace {

// Fixture that gives each test a program in install run mode, with a wxFileConfig built with empty
// names and style 0, and a fresh record file. The fixture keeps the config pointer and the program
// gets the same object, so a test can read back what the steps wrote.
class RegistryStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The run mode is static on the base class, so it is set here and reset in TearDown, to
        // keep it from reaching other tests.
        InstallerProgramBase::SetRunMode(kRunModeInstall);
        program.CreatePrototypes();
        config = new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
        program.SetConfig(config);
        program.SetRecordFile(new StepRecordFile());
        program.SetReady(true);
    }
    void TearDown() override { InstallerProgramBase::SetRunMode(kRunModeNothing); }

    // Calls ExecuteNextStep until it reports kStepsFinished; nothing else ends the loop, so a step
    // that never reports the end would hang the test.
    void RunAll() {
        while (program.ExecuteNextStep() != kStepsFinished) {
        }
    }
    // Writes the step record to Uninstall.log in the temp dir and returns its text, so tests can
    // check the entries as substrings.
    std::string CloseRecord() {
        const std::string target = dir / "Uninstall.log";
        return CloseRecordInto(program, target);
    }
    // wxConfigBase::Read leaves the string unchanged when the key is missing, so the sentinel
    // "<absent>" tells a missing entry apart from an empty value.
    wxString Read(const wxString& key) {
        wxString value = wxT("<absent>");
        config->Read(key, &value);
        return value;
    }

    TempDir dir;
    TestProgram program;
    wxFileConfig* config = nullptr;
    LogCapture log;
};

// Both steps are added to the program with no config of their own, so they write into the
// program's configuration: one at the root and one inside /Group.
TEST_F(RegistryStepTest, PerUserValueThroughTheProgramsConfiguration) {
    auto* step =
        new siRegistrySetValueStep(wxT("/InstallationDir"), wxT("/opt/T"), wxEmptyString, false);
    step->SetKeepEmptyGroup(true);
    program.AddStep(step);
    auto* other = new siRegistrySetValueStep(wxT("/Group/Other"), wxT("v"), wxEmptyString, false);
    program.AddStep(other);
    // A null own config means the step falls back to the config that the program hands it.
    EXPECT_EQ(step->GetOwnConfig(), nullptr);
    EXPECT_EQ(step->GetDescription(nullptr), wxT("Setting registry value '/InstallationDir'"));
    RunAll();
    EXPECT_EQ(Read(wxT("/InstallationDir")), wxT("/opt/T"));
    EXPECT_EQ(Read(wxT("/Group/Other")), wxT("v"));

    const std::string text = CloseRecord();
    // A per-user entry is recorded as StepType, Key, Value, then KeepEmptyGroup=1 in that order,
    // with no KeyType, App or Vendor lines; the three checks below confirm that those lines are
    // absent.
    EXPECT_NE(text.find("[Uninstall/Steps/1]\nStepType=SetPrefsValue\nKey=/InstallationDir\n"
                        "Value=/opt/T\nKeepEmptyGroup=1\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("KeyType"), std::string::npos);
    EXPECT_EQ(text.find("App="), std::string::npos);
    EXPECT_EQ(text.find("Vendor="), std::string::npos);

    // The undo deletes the value; the group of a step without KeepEmptyGroup goes with it.
    EXPECT_TRUE(step->Uninstall());
    // This step has no KeepEmptyGroup, so deleting /Group/Other also removes /Group, which is left
    // empty.
    EXPECT_TRUE(other->Uninstall());
    EXPECT_EQ(Read(wxT("/InstallationDir")), wxT("<absent>"));
    EXPECT_FALSE(config->HasGroup(wxT("/Group")));
}

TEST_F(RegistryStepTest, KeepEmptyGroupKeepsTheGroup) {
    // Run without a program: SetContext gives the step the config directly. With KeepEmptyGroup
    // set, /G survives as an empty group after its only entry is deleted.
    siRegistrySetValueStep keep(wxT("/G/Name"), wxT("x"), wxEmptyString, false);
    keep.SetContext(0, nullptr, config, nullptr, nullptr);
    keep.SetKeepEmptyGroup(true);
    keep.DoInstall();
    keep.Uninstall();
    EXPECT_TRUE(config->HasGroup(wxT("/G")));
    EXPECT_FALSE(config->HasEntry(wxT("/G/Name")));
}

// With the update flag set, an existing entry keeps the user's value and DoInstall still returns
// true; only a missing entry gets the new value.
TEST_F(RegistryStepTest, UpdateFlagLeavesAnExistingValue) {
    config->Write(wxT("/G/Name"), wxT("user's"));
    siRegistrySetValueStep step(wxT("/G/Name"), wxT("new"), wxEmptyString, false);
    step.SetContext(0, nullptr, config, nullptr, nullptr);
    step.SetUpdateFlag(true);
    EXPECT_TRUE(step.DoInstall());
    EXPECT_EQ(Read(wxT("/G/Name")), wxT("user's"));
    // Without an entry of that name the value is written.
    siRegistrySetValueStep fresh(wxT("/G/Fresh"), wxT("new"), wxEmptyString, false);
    fresh.SetContext(0, nullptr, config, nullptr, nullptr);
    fresh.SetUpdateFlag(true);
    EXPECT_TRUE(fresh.DoInstall());
    EXPECT_EQ(Read(wxT("/G/Fresh")), wxT("new"));
}

// A RegistryMakeKey record entry with strPath=/Made rebuilds into a make-key step. Its undo
// deletes the whole group, including the nested /Made/Sub/B.
TEST_F(RegistryStepTest, MakeKeyStepRebuiltDeletesItsWholeGroup) {
    config->Write(wxT("/Made/A"), wxT("1"));
    config->Write(wxT("/Made/Sub/B"), wxT("2"));
    const std::string path = dir / "make.log";
    WriteWholeFile(path,
                   "[Globals]\nStepCount=1\n[Uninstall/Steps/1]\nStepType=RegistryMakeKey\n"
                   "strPath=/Made\n");
    // RebuildFromRecord returns how many steps it rebuilt; the record declares StepCount=1.
    ASSERT_EQ(RebuildFromRecord(program, path), 1);
    auto* step = dynamic_cast<siRegistryMakeKeyStep*>(program.GetStep(0));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->GetPath(), wxT("/Made"));
    EXPECT_TRUE(step->Uninstall());
    EXPECT_FALSE(config->HasGroup(wxT("/Made")));
    EXPECT_FALSE(config->HasEntry(wxT("/Made/Sub/B")));
}

// KeyType=HKLM makes the rebuilt step machine wide. With no App or Vendor in the entry it gets no
// config of its own, so it uses the program's config.
TEST_F(RegistryStepTest, MachineWideEntryWithoutAppUsesTheProgramsConfiguration) {
    const std::string path = dir / "hklm.log";
    WriteWholeFile(path,
                   "[Globals]\nStepCount=1\n[Uninstall/Steps/1]\nStepType=SetPrefsValue\n"
                   "KeyType=HKLM\nKey=/Name\nValue=v\n");
    ASSERT_EQ(RebuildFromRecord(program, path), 1);
    auto* step = dynamic_cast<siRegistrySetValueStep*>(program.GetStep(0));
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->IsMachineWide());
    EXPECT_EQ(step->GetOwnConfig(), nullptr);
    EXPECT_EQ(step->GetStepConfig(), config);
}

}  // namespace

namespace {

// An all-users installation on an elevated host, with the running application's names.
class MachineValueTest : public TempHostTest {
protected:
    // Setting WINHOST_ELEVATED makes the host act elevated. The application and vendor names live
    // on the process-wide app instance, so the old ones are saved here and restored in TearDown.
    void SetUp() override {
        TempHostTest::SetUp();
        env.Set("WINHOST_ELEVATED", "1");
        wxAppConsole* app = wxAppConsole::GetInstance();
        ASSERT_NE(app, nullptr);
        oldApp_ = app->GetAppName();
        oldVendor_ = app->GetVendorName();
        app->SetAppName(wxT("Tessaline Amber 8"));
        app->SetVendorName(wxT("Corvanel"));
    }
    void TearDown() override {
        wxAppConsole::GetInstance()->SetAppName(oldApp_);
        wxAppConsole::GetInstance()->SetVendorName(oldVendor_);
        TempHostTest::TearDown();
    }

private:
    wxString oldApp_, oldVendor_;
};

// One record holds five SetPrefsValue entries, each pointing at a registry value that exists
// beforehand. The uninstaller's product strings match only the first two: the per-user key under
// the uninstall key name and the machine-wide key under the display name. Entries for another
// product, a system key, or the same application under another vendor must stay.
TEST_F(MachineValueTest, RecordEntriesUndoOnlyTheProductsOwnSettings) {
    struct EntryCase {
        RegKey::StdKey hive;
        const char* key;  // where the value lives (64-bit view)
        const char* entry;
        bool undone;
    };
    const EntryCase cases[] = {
        // The product's own, per user and machine-wide (older records name the application).
        {RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8 (32-bit)",
         "Key=/Own\nValue=x\nApp=Tessaline Amber 8 (32-bit)\nVendor=Corvanel", true},
        {RegKey::HKLM, "SOFTWARE\\Corvanel\\Tessaline Amber 8",
         "KeyType=HKLM\nKey=/OwnMachine\nValue=x\nApp=Tessaline Amber 8\nVendor=Corvanel", true},
        // Another product's value, and a machine-wide value of the system.
        {RegKey::HKCU, "Software\\Corvanel\\Other Product",
         "Key=/Other\nValue=x\nApp=Other Product\nVendor=Corvanel", false},
        {RegKey::HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
         "KeyType=HKLM\nKey=/ProgramFilesDir\nValue=x\nApp=CurrentVersion\n"
         "Vendor=Microsoft\\\\Windows",
         false},
        {RegKey::HKCU, "Software\\Maker\\Tessaline Amber 8",
         "Key=/Foreign\nValue=x\nApp=Tessaline Amber 8\nVendor=Maker", false},
    };
    std::string text = "[Globals]\nStepCount=" + std::to_string(std::size(cases)) + "\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const EntryCase& c = cases[i];
        const std::string entry = c.entry;
        // The value name runs from just after "Key=/" up to the next newline, for example
        // "Key=/Own\nValue=x" gives "Own".
        const size_t keyAt = entry.find("Key=/") + 5;
        const std::string name = entry.substr(keyAt, entry.find('\n', keyAt) - keyAt);
        RegKey key(c.hive, wxString::FromUTF8(c.key), RegKey::WOW64ViewMode_64);
        ASSERT_TRUE(key.Create());
        // The value is written only when it is missing, so a value that already exists, such as
        // the system one, keeps its contents.
        if (!key.HasValue(wxString::FromUTF8(name))) {
            ASSERT_TRUE(key.SetValue(wxString::FromUTF8(name), wxString(wxT("x"))));
        }
        // Record sections are numbered from 1, while the cases array counts from 0.
        text += "[Uninstall/Steps/" + std::to_string(i + 1) + "]\nStepType=SetPrefsValue\n" +
                entry + "\n";
    }
    const std::string record = scratch + "/Uninstall.log";
    WriteWholeFile(record, text);

    LogCapture log;
    TestProgram uninstaller;
    uninstaller.SetProductString(kProductMaker, wxT("Corvanel"));
    uninstaller.SetProductString(kProductDisplayName, wxT("Tessaline Amber 8"));
    uninstaller.SetProductString(kProductFullName, wxT("Tessaline Amber 8"));
    uninstaller.SetProductString(kProductUninstallKey, wxT("Tessaline Amber 8 (32-bit)"));
    uninstaller.CreatePrototypes();
    uninstaller.SetConfig(CreateConfig(wxT("Tessaline Amber 8 (32-bit)"), false));
    ASSERT_EQ(RebuildFromRecord(uninstaller, record), static_cast<int>(std::size(cases)));
    // Steps are undone from last to first. Uninstall returns true for every entry, including the
    // ones it leaves in place.
    for (int i = uninstaller.GetNumberOfSteps() - 1; i >= 0; --i)
        EXPECT_TRUE(uninstaller.GetStep(i)->Uninstall());
    for (const EntryCase& c : cases) {
        const std::string entry = c.entry;
        const size_t keyAt = entry.find("Key=/") + 5;
        const std::string name = entry.substr(keyAt, entry.find('\n', keyAt) - keyAt);
        const RegKey key(c.hive, wxString::FromUTF8(c.key), RegKey::WOW64ViewMode_64);
        // A case marked undone must have lost its value; every other case must still have it.
        EXPECT_EQ(key.HasValue(wxString::FromUTF8(name)), !c.undone) << c.key << " " << name;
    }
    // Exactly three log lines: one warning for each of the three entries left alone, and no
    // errors.
    EXPECT_EQ(log.all.size(), 3u);  // one warning for each entry left alone
    EXPECT_TRUE(log.errors.empty());
}

// An all-users install writes InstallationDir under the machine-wide key in the 64-bit view. A
// per-user value of the same name exists beforehand and must survive the undo.
TEST_F(MachineValueTest, UndoDeletesTheMachineWideValueNotTheUsers) {
    LogCapture log;
    RegKey user(RegKey::HKCU, wxT("Software\\Corvanel\\Tessaline Amber 8"));
    ASSERT_TRUE(user.Create());
    ASSERT_TRUE(user.SetValue(wxT("InstallationDir"), wxT("/home/ann/mine")));
    const RegKey machine(RegKey::HKLM, wxT("SOFTWARE\\Corvanel\\Tessaline Amber 8"),
                         RegKey::WOW64ViewMode_64);
    const std::string record = scratch + "/Uninstall.log";
    {
        // The installing program lives in its own block, so it is destroyed before the uninstaller
        // reads the record it closed.
        TestProgram program;
        program.CreatePrototypes();
        program.SetConfig(CreateConfig(wxT("Tessaline Amber 8"), false));
        program.SetRecordFile(new StepRecordFile());
        program.SetScope(kScopeAllUsers);
        program.SetInstallFolder(wxFileName::DirName(wxT("/opt/Tessaline Amber 8")));
        // In all-users scope, PrepareInstall queues exactly one step, which writes the
        // installation folder.
        program.PrepareInstall();
        ASSERT_EQ(program.GetNumberOfSteps(), 1);
        EXPECT_EQ(program.ExecuteNextStep(), kStepDone);
        wxString value;
        ASSERT_TRUE(machine.QueryValue(wxT("InstallationDir"), value));
        EXPECT_EQ(value, wxT("/opt/Tessaline Amber 8"));
        CloseRecordInto(program, record);
    }
    // The machine-wide entry adds KeyType=HKLM plus the App and Vendor it was written under, ahead
    // of KeepEmptyGroup.
    EXPECT_NE(ReadWholeFile(record).find("[Uninstall/Steps/1]\nStepType=SetPrefsValue\n"
                                         "KeyType=HKLM\nKey=/InstallationDir\n"
                                         "Value=/opt/Tessaline Amber 8\nApp=Tessaline Amber 8\n"
                                         "Vendor=Corvanel\nKeepEmptyGroup=1\n"),
              std::string::npos)
        << ReadWholeFile(record);

    TestProgram uninstaller;
    uninstaller.CreatePrototypes();
    uninstaller.SetConfig(CreateConfig(wxT("Tessaline Amber 8"), false));
    ASSERT_EQ(RebuildFromRecord(uninstaller, record), 1);
    auto* step = dynamic_cast<siRegistrySetValueStep*>(uninstaller.GetStep(0));
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->IsMachineWide());
    // Unlike the machine-wide entry without App, this rebuilt step opens a config of its own, and
    // that config is where its undo deletes the value.
    ASSERT_NE(step->GetOwnConfig(), nullptr);
    EXPECT_TRUE(step->Uninstall());
    EXPECT_FALSE(machine.HasValue(wxT("InstallationDir")));
    wxString mine;
    EXPECT_TRUE(user.QueryValue(wxT("InstallationDir"), mine));
    EXPECT_EQ(mine, wxT("/home/ann/mine"));
    EXPECT_TRUE(log.errors.empty());
}

}  // namespace

namespace {

class MakeKeyOnTheRegistryTest : public TempHostTest {};

// A make-key entry without a path (a damaged record: no installation writes one) names no group;
// undoing it must not delete the product's whole settings key, which the empty path stands for.
TEST_F(MakeKeyOnTheRegistryTest, AnEntryWithoutAPathDeletesNoSettings) {
    LogCapture log;
    TestProgram program;
    program.CreatePrototypes();
    program.SetConfig(CreateConfig(wxT("Tessaline Amber 8"), false));
    ASSERT_TRUE(program.GetConfig()->Write(wxT("/Language"), wxT("de")));
    ASSERT_TRUE(program.GetConfig()->Write(wxT("/Made/A"), wxT("1")));
    // Each variant is missing, empty, the root, a doubled slash, or a parent reference that
    // resolves to or above the root. None may delete /Language or /Made/A.
    for (const char* entry : {"", "strPath=\n", "strPath=/\n", "strPath=//\n", "strPath=..\n",
                              "strPath=/..\n", "strPath=/Made/..\n", "strPath=/Made/../..\n"}) {
        SCOPED_TRACE(entry);
        const std::string path = scratch + "/make.log";
        WriteWholeFile(path, std::string("[Globals]\nStepCount=1\n[Uninstall/Steps/1]\n"
                                         "StepType=RegistryMakeKey\n") +
                                 entry);
        ASSERT_EQ(RebuildFromRecord(program, path), 1);
        // The same program rebuilds every record, so the step just rebuilt is taken from the last
        // index.
        siStep* step = program.GetStep(program.GetNumberOfSteps() - 1);
        EXPECT_TRUE(step->Uninstall());
        wxString language;
        EXPECT_TRUE(program.GetConfig()->Read(wxT("/Language"), &language));
        EXPECT_EQ(language, wxT("de"));
        EXPECT_TRUE(program.GetConfig()->HasEntry(wxT("/Made/A")));
    }
}

}  // namespace
