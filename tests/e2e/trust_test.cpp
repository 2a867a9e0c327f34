// The setup acts only on places it can vouch for, run as processes: folders read from the hives
// must be absolute, and an update undoes only this product's installation, with the uninstaller
// of that installation's own folder.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// The product's own program and uninstaller in a folder, as an installation puts them there.
void ExpectProductFiles(const std::string& folder) {
    EXPECT_TRUE(testfiles::PathExists(folder + "/" + kProduct + ".exe")) << folder;
    EXPECT_TRUE(testfiles::PathExists(folder + "/Uninstall.exe")) << folder;
    EXPECT_TRUE(testfiles::PathExists(folder + "/Uninstall.log")) << folder;
}

const char kSettings[] = "Software\\Corvanel\\Tessaline Amber 8";
const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// A value the user's or the machine's hive holds where a folder is read, edited by hand or
// damaged: an empty, relative or junk one is no folder, so the default applies; nothing lands
// in the current folder, and the warning names the value.
enum class Stored {
    UserInstallationDir,     // the user's settings key
    MachineInstallationDir,  // the machine's settings key (an installation for all users)
    ProgramFilesDir,         // the machine's, in both views
};

struct StoredFolderCase {
    const char* label;
    Stored where;
    const char* value;  // as stored
    const char* named;  // how the warning names it ("": an empty value, which is merely unset)
};

class StoredFolders : public SetupE2E, public ::testing::WithParamInterface<StoredFolderCase> {};

TEST_P(StoredFolders, ThatAreNotAbsoluteAreTakenAsAbsent) {
    const StoredFolderCase& c = GetParam();
    const wxString value = wxString::FromUTF8(c.value);
    if (c.where == Stored::ProgramFilesDir) {
        env.Set("WINHOST_ELEVATED", "1");
        for (const RegKey::WOW64ViewMode view :
             {RegKey::WOW64ViewMode_64, RegKey::WOW64ViewMode_Default}) {
            RegKey key(RegKey::HKLM, kCurrentVersion, view);
            ASSERT_TRUE(key.Create());
            ASSERT_TRUE(key.SetValue(wxT("ProgramFilesDir"), value));
        }
        env.Set("WINHOST_ELEVATED", "0");
    } else if (c.where == Stored::MachineInstallationDir) {
        env.Set("WINHOST_ELEVATED", "1");
        RegKey key(RegKey::HKLM, kSettings, RegKey::WOW64ViewMode_64);
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(wxT("InstallationDir"), value));
        env.Set("WINHOST_ELEVATED", "0");
    } else {
        RegKey key(RegKey::HKCU, kSettings);
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(wxT("InstallationDir"), value));
    }
    // The user's own file in the folder the setup is started from.
    const std::string work = scratch + "/work";
    fs::create_directories(work);
    testfiles::WriteWholeFile(work + "/Read me.txt", "mine");
    const auto before = SnapshotTree(work);

    const RunResult run = Run(kSetupProgram, {"--silent"}, work);
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_NE(run.err.find("[3/3] Finished installation"), std::string::npos) << run.err;
    if (*c.named) {
        EXPECT_NE(run.err.find(std::string(c.named) + "\": expected an absolute folder"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(SnapshotTree(work), before);
    ASSERT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));
    std::string recorded;
    RegText(RegKey::HKCU, kSettings, "InstallationDir", &recorded, RegKey::WOW64ViewMode_Default);
    EXPECT_EQ(recorded, InstallDir());

    ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    EXPECT_EQ(SnapshotTree(work), before);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredFolders,
    ::testing::Values(StoredFolderCase{"InstallationDirIsTheCurrentFolder",
                                       Stored::UserInstallationDir, ".", "InstallationDir=\"."},
                      StoredFolderCase{"InstallationDirIsRelative", Stored::UserInstallationDir,
                                       "Old/Place", "InstallationDir=\"Old/Place"},
                      StoredFolderCase{"InstallationDirClimbs", Stored::UserInstallationDir,
                                       "/tmp/../work", "InstallationDir=\"/tmp/../work"},
                      StoredFolderCase{"InstallationDirIsJunk", Stored::UserInstallationDir,
                                       "\x01\x7f~#]", "InstallationDir=\"\x01\x7f~#]"},
                      StoredFolderCase{"MachineInstallationDirIsRelative",
                                       Stored::MachineInstallationDir, "Old/Place",
                                       "InstallationDir=\"Old/Place"},
                      StoredFolderCase{"ProgramFilesDirIsEmpty", Stored::ProgramFilesDir, "", ""},
                      StoredFolderCase{"ProgramFilesDirIsRelative", Stored::ProgramFilesDir, "rel",
                                       "ProgramFilesDir=\"rel"}),
    [](const ::testing::TestParamInfo<StoredFolderCase>& info) { return info.param.label; });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The environment's folders as a careless shell leaves them: relative. None is resolved against
// the current folder: the relative XDG folders and TMPDIR give way to the home's and /tmp's, and
// the warnings name each.
// Run as root in a private mount namespace whose machine places (/opt, /usr/local/share,
// /etc/xdg, /var/lib) are empty file systems, so that nothing of this machine changes.
TEST_F(SetupE2E, RelativeFoldersFromTheEnvironmentAreTakenAsUnset) {
    if (geteuid() != 0) GTEST_SKIP() << "the native machine places need root";
    const std::string home = scratch + "/home", work = scratch + "/work";
    fs::create_directories(home);
    fs::create_directories(work);
    testfiles::WriteWholeFile(work + "/Read me.txt", "mine");
    const auto before = SnapshotTree(work);
    std::string report;
    const bool ran = InPrivateMachine(
        [&] {
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_DATA_HOME", "data", 1);
            setenv("XDG_CONFIG_HOME", "./config", 1);
            setenv("XDG_CACHE_HOME", "cache", 1);
            setenv("TMPDIR", "tmp", 1);
            std::string out;
            const std::string folder = "/opt/" + kProduct;
            const RunResult install = Run(kSetupProgram, {"--silent"}, work);
            out += "install " + LastLine(install.err) + "\n";
            for (const char* name :
                 {"XDG_DATA_HOME=\"data", "XDG_CONFIG_HOME=\"./config", "TMPDIR=\"tmp"}) {
                if (install.err.find(std::string("ignoring ") + name) == std::string::npos)
                    out += std::string("unnamed ") + name + "\n";
            }
            for (const std::string& path :
                 {folder + "/Uninstall.log", home + "/.config/winhost/HKCU.reg",
                  home + "/.local/share/applications/" + kProduct + "/" + kProduct + ".desktop"}) {
                if (!testfiles::PathExists(path)) out += "missing " + path + "\n";
            }
            Run(folder + "/Uninstall.exe", {"--silent"}, work);
            out +=
                std::string("uninstalled ") + (testfiles::PathExists(folder) ? "no" : "yes") + "\n";
            return out;
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report, "install [3/3] Finished installation\nuninstalled yes\n");
    EXPECT_EQ(SnapshotTree(work), before);
}

// WINHOST_ROOT exists only to keep a run away from the real machine: one that names no usable
// machine folder (relative, climbing, a file, below a file) is refused before anything is read or
// made, rather than taken as unset, which would install into the real machine. Empty stays
// unset. Run as root natively in a private mount namespace, so that a run that went native
// would show in the empty machine places.
TEST_F(SetupE2E, UnusableEmulatedMachineIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "the native machine places need root";
    const std::string home = scratch + "/home", work = scratch + "/work";
    fs::create_directories(home);
    fs::create_directories(work);
    testfiles::WriteWholeFile(work + "/a-file", "");
    std::string report;
    const bool ran = InPrivateMachine(
        [&] {
            setenv("HOME", home.c_str(), 1);
            std::string out;
            for (const std::string& value :
                 {std::string("rel"), std::string("."), std::string("a/../b"),
                  work + "/a-file/machine", work + "/a-file", work + "/../work"}) {
                setenv("WINHOST_ROOT", value.c_str(), 1);
                const RunResult run = Run(kSetupProgram, {"--silent"}, work);
                out += value.substr(0, 1) + " " + std::to_string(run.exitCode);
                if (run.err.find("WINHOST_ROOT=\"" + value +
                                 "\" is no folder of an emulated machine") == std::string::npos)
                    out += " unnamed";
                if (run.err.find("[1/") != std::string::npos) out += " started";
                for (const char* place : {"/opt", "/usr/local/share", "/etc/xdg", "/var/lib"}) {
                    if (!fs::is_empty(place)) out += std::string(" changed ") + place;
                }
                if (!fs::is_empty(home)) out += " changed home";
                out += "\n";
            }
            return out;
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report, "r 1\n. 1\na 1\n/ 1\n/ 1\n/ 1\n");
    EXPECT_EQ(SnapshotTree(work), (std::map<std::string, std::string>{{"a-file", ""}}));
}

// That refusal comes before any setting is read, in the language the system asks for, as the
// interface language follows it: Japanese on a system whose code page is Japanese's, whatever
// language the system names.
TEST_F(SetupE2E, UnusableEmulatedMachineIsRefusedInTheSystemsLanguage) {
    if (geteuid() != 0) GTEST_SKIP() << "the native machine places need root";
    const std::string home = scratch + "/home", work = scratch + "/work";
    fs::create_directories(home);
    fs::create_directories(work);
    std::string report;
    const bool ran = InPrivateMachine(
        [&] {
            setenv("HOME", home.c_str(), 1);
            setenv("WINHOST_ROOT", "rel", 1);
            setenv("WINHOST_LANGUAGE", "de_DE", 1);
            std::string out;
            for (const char* codePage : {"1252", "932"}) {
                setenv("WINHOST_CODEPAGE", codePage, 1);
                const RunResult run = Run(kSetupProgram, {"--silent"}, work);
                out += std::string(codePage) + " " + std::to_string(run.exitCode);
                if (run.err.find("ist kein Ordner eines emulierten Rechners") != std::string::npos)
                    out += " de";
                if (run.err.find("\xE3\x81\xAF\xE3\x82\xA8\xE3\x83\x9F\xE3\x83\xA5") !=
                    std::string::npos)  // "はエミュ"
                    out += " ja";
                out += "\n";
            }
            return out;
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report, "1252 1 de\n932 1 ja\n");
    EXPECT_TRUE(fs::is_empty(work));
}

// A user the password database doesn't know, without HOME, on a machine with no folder for
// programs (native, not root): there is no default installation folder. The setup says so and
// installs nothing, rather than into a folder named after the product in the current folder.
TEST_F(SetupE2E, NoFolderForProgramsIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "a user without a home needs root to become";
    const uid_t nobody = 54321;
    if (getpwuid(nobody)) GTEST_SKIP() << "uid " << nobody << " is a known user here";
    const std::string work = scratch + "/work", temp = scratch + "/tmp";
    fs::create_directories(work);
    fs::create_directories(temp);
    ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
    ASSERT_EQ(chown(work.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(temp.c_str(), nobody, nobody), 0);
    std::string report;
    const bool ran = InPrivateMachine(
        [&] {
            unsetenv("HOME");
            setenv("TMPDIR", temp.c_str(), 1);
            beforeExec = [nobody] {
                return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
            };
            const RunResult run = Run(kSetupProgram, {"--silent"}, work);
            std::string out = std::to_string(run.exitCode) + "\n";
            if (run.err.find("no folder for programs") == std::string::npos) out += run.err;
            return out;
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report, "1\n");
    EXPECT_TRUE(fs::is_empty(work));
}

// The product's earlier installation folder was removed by hand and another product installed
// there since, with its own record and uninstaller. An update into another folder leaves that
// installation alone (whatever its uninstaller is: a program of its own, or one of this
// engine, which would replay the other product's record), says so, and installs. So does the
// uninstaller of the product's installation when the user had moved that elsewhere: it never
// runs the uninstaller it finds in the recorded folder, nor replays that folder's record.
struct OtherProductCase {
    const char* label;
    bool engineUninstaller;  // the other product's uninstaller is a program of this engine
    bool uninstall;          // the installation was moved, and its uninstaller runs
};

class OtherProductInTheRecordedFolder : public SetupE2E,
                                        public ::testing::WithParamInterface<OtherProductCase> {};

TEST_P(OtherProductInTheRecordedFolder, IsLeftAlone) {
    const OtherProductCase& c = GetParam();
    const std::string folder = scratch + "/X", target = scratch + "/Z", moved = scratch + "/Y";
    ASSERT_NE(SilentInstall({"--installdir", folder}).err.find("Finished installation"),
              std::string::npos);
    if (c.uninstall) {
        fs::rename(folder, moved);
    } else {
        fs::remove_all(folder);
    }

    // The other product: its files, its record of them, and its uninstaller.
    fs::create_directories(folder);
    std::string record = "[Globals]\nProduct=Wrenfield 3\nStepCount=4\n";
    for (int i = 1; i <= 3; ++i) {
        const std::string file = folder + "/wren" + std::to_string(i) + ".dat";
        testfiles::WriteWholeFile(file, "the other product's");
        record += "[Uninstall/Steps/" + std::to_string(i) +
                  "]\nStepType=DataFileCopy\nstrTarget=" + file + "\n";
    }
    record +=
        "[Uninstall/Steps/4]\nStepType=LocalFileCopy\nstrTarget=" + folder + "/Uninstall.exe\n";
    testfiles::WriteWholeFile(folder + "/Uninstall.log", record);
    const std::string ran = scratch + "/other-uninstaller-ran";
    if (c.engineUninstaller) {
        fs::copy_file(kSetupProgram, folder + "/Uninstall.exe");
    } else {
        testfiles::WriteWholeFile(folder + "/Uninstall.exe", "#!/bin/sh\ntouch '" + ran + "'\n");
        fs::permissions(folder + "/Uninstall.exe", fs::perms::owner_all);
    }
    const auto before = SnapshotTree(folder);

    const RunResult run = c.uninstall ? Run(moved + "/Uninstall.exe", {"--silent"})
                                      : SilentInstall({"--installdir", target});
    // The moved installation is refused; the update installs beside what it leaves alone.
    EXPECT_EQ(run.exitCode, c.uninstall ? kExitRefused : kExitDone);
    EXPECT_NE(run.err.find("The folder '" + folder + "' holds another installation"),
              std::string::npos)
        << run.err;
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(SnapshotTree(folder), before);
    EXPECT_FALSE(testfiles::PathExists(ran));
    if (c.uninstall) {
        // The moved installation's record names the old folder: it stays whole, and the user
        // is told where it belongs.
        EXPECT_NE(run.err.find("The installation in '" + moved + "' was made in '" + folder + "'"),
                  std::string::npos)
            << run.err;
        ExpectProductFiles(moved);
        return;
    }
    EXPECT_NE(run.err.find("Finished installation"), std::string::npos) << run.err;
    ExpectProductFiles(target);
    std::string value;
    RegText(RegKey::HKCU, kUninstallKey + kProduct, "UninstallString", &value);
    EXPECT_EQ(value, "\"" + target + "/Uninstall.exe\"");
}

// An installation the user moved: its record names the old folder, so its undo would remove
// nothing but the record. The uninstaller leaves it whole and says where it belongs; moved back,
// it uninstalls.
TEST_F(SetupE2E, MovedInstallationIsKeptWholeAndToldWhereItBelongs) {
    const std::string folder = scratch + "/X", moved = scratch + "/Y";
    ASSERT_NE(SilentInstall({"--installdir", folder}).err.find("Finished installation"),
              std::string::npos);
    fs::rename(folder, moved);
    const auto before = SnapshotTree(moved);
    const RunResult run = Run(moved + "/Uninstall.exe", {"--silent"});
    EXPECT_NE(run.err.find("The installation in '" + moved + "' was made in '" + folder + "'"),
              std::string::npos)
        << run.err;
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(SnapshotTree(moved), before);
    EXPECT_TRUE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    fs::rename(moved, folder);
    Run(folder + "/Uninstall.exe", {"--silent"});
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(folder));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
}

INSTANTIATE_TEST_SUITE_P(Uninstallers, OtherProductInTheRecordedFolder,
                         ::testing::Values(OtherProductCase{"OfItsOwn", false, false},
                                           OtherProductCase{"OfThisEngine", true, false},
                                           OtherProductCase{"OfItsOwnUninstall", false, true},
                                           OtherProductCase{"OfThisEngineUninstall", true, true}),
                         [](const ::testing::TestParamInfo<OtherProductCase>& info) {
                             return info.param.label;
                         });

// An update whose recorded installation has lost its uninstaller runs none: not one that stands
// beside the setup, as in a downloads folder, which is nothing of the installation's.
TEST_F(SetupE2E, UpdateNeverRunsAnUninstallerBesideTheSetup) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    ASSERT_TRUE(fs::remove(InstallDir() + "/Uninstall.exe"));
    const std::string downloads = scratch + "/Downloads";
    const std::string setup = ProgramCopy(kProduct + " Setup.exe", downloads);
    const std::string ran = scratch + "/downloaded-uninstaller-ran";
    testfiles::WriteWholeFile(downloads + "/Uninstall.exe", "#!/bin/sh\ntouch '" + ran + "'\n");
    fs::permissions(downloads + "/Uninstall.exe", fs::perms::owner_all);

    const RunResult run = Run(setup, {"--silent"});
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_NE(run.err.find("Finished installation"), std::string::npos) << run.err;
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(ran));
    EXPECT_FALSE(testfiles::PathExists(TempDir() + "/UninstallUpdate.exe"));
    ExpectProductFiles(InstallDir());
}

}  // namespace
}  // namespace e2e
