// The shortcuts of an installation as Linux desktops see them, checked with the desktop's own
// tools rather than our reader: desktop-file-validate on every entry, GLib's desktop-app-info
// loader on every application entry, and python3-xdg's menu parser for the program group's
// submenu (tests/e2e/desktop_clients.py). scripts/install-deps.sh installs them.
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "e2e_fixture.h"
#include "platform/hostenv.h"
#include "platform/hostpaths.h"
#include "platform/shortcut.h"

namespace e2e {
namespace {

const std::string kPython = "/usr/bin/python3";  // Debian's, with python3-gi and python3-xdg
const std::string kClients = SETUP_SOURCE_DIR "/tests/e2e/desktop_clients.py";

std::string FindProgram(const std::string& name) {
    const char* path = getenv("PATH");
    for (const std::string& dir : Lines(std::string(path ? path : "/usr/bin:/bin") + "\n")) {
        size_t start = 0;
        while (start <= dir.size()) {
            size_t end = dir.find(':', start);
            if (end == std::string::npos) end = dir.size();
            const std::string candidate = dir.substr(start, end - start) + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
    }
    return std::string();
}

// Every file below a folder whose name ends in one of the suffixes.
std::vector<std::string> FilesEndingIn(const std::string& root,
                                       const std::vector<std::string>& suffixes) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::end(it); ++it) {
        const std::string path = it->path().string();
        for (const std::string& suffix : suffixes) {
            if (path.size() > suffix.size() &&
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
                found.push_back(path);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::set<std::string> LineSet(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    return std::set<std::string>(lines.begin(), lines.end());
}

class DesktopClients : public SetupE2E {
protected:
    void SetUp() override {
        SetupE2E::SetUp();
        validator = FindProgram("desktop-file-validate");
        ASSERT_FALSE(validator.empty()) << "desktop-file-validate is missing: run "
                                           "scripts/install-deps.sh (desktop-file-utils)";
        ASSERT_FALSE(FindProgram("xdg-open").empty())
            << "xdg-open is missing: run scripts/install-deps.sh (xdg-utils)";
        ASSERT_EQ(access(kPython.c_str(), X_OK), 0);
        // A minimal applications.menu that takes the merged menus and the entries of the XDG
        // folders the test names, and nothing of this machine's own.
        menuFile = scratch + "/config/menus/applications.menu";
        fs::create_directories(scratch + "/config/menus");
        fs::create_directories(scratch + "/nothing");
        testfiles::WriteWholeFile(menuFile,
                                  "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/menu-spec/1.0/"
                                  "menu.dtd\">\n"
                                  "<Menu>\n"
                                  "  <Name>Applications</Name>\n"
                                  "  <DefaultAppDirs/>\n"
                                  "  <DefaultDirectoryDirs/>\n"
                                  "  <DefaultMergeDirs/>\n"
                                  "</Menu>\n");
    }

    // desktop-file-validate on a file: its complaints, "" when it has none that is an error.
    std::string ValidationErrors(const std::string& file) {
        const RunResult run = Run(validator, {file});
        const std::string said = run.out + run.err;
        if (run.exitCode == 0 && said.find("error:") == std::string::npos) return std::string();
        return said.empty() ? "exit code " + std::to_string(run.exitCode) : said;
    }

    // The XDG menu as python3-xdg reads it, with the user's and the system's menu places and
    // data folders as given.
    RunResult ReadMenu(const std::string& configHome, const std::string& configDirs,
                       const std::string& dataHome, const std::string& dataDirs) {
        testenv::EnvGuard xdg;
        xdg.Set("XDG_CONFIG_HOME", configHome);
        xdg.Set("XDG_CONFIG_DIRS", configDirs);
        xdg.Set("XDG_DATA_HOME", dataHome);
        xdg.Set("XDG_DATA_DIRS", dataDirs);
        return Run(kPython, {kClients, "menu", menuFile});
    }

    std::string validator;
    std::string menuFile;
};

struct ScopeCase {
    const char* label;
    bool allUsers;
};

class InstalledShortcuts : public DesktopClients,
                           public ::testing::WithParamInterface<ScopeCase> {};

TEST_P(InstalledShortcuts, ValidateLoadAndMakeTheGroupASubmenuThatUninstallRemoves) {
    std::vector<std::string> args{"--programgroup", "Tools\\Viewer"};
    if (GetParam().allUsers) {
        env.Set("WINHOST_ELEVATED", "1");
        args.push_back("--allusers");
    }
    ASSERT_EQ(SilentInstall(args).exitCode, kExitDone);
    const std::string programs = GetParam().allUsers
                                     ? root + "/ProgramData/Microsoft/Windows/Start Menu/Programs"
                                     : Programs();
    const std::string desktop = GetParam().allUsers ? root + "/Users/Public/Desktop" : Desktop();
    const std::string group = programs + "/Tools/Viewer/";

    const std::vector<std::string> entries = FilesEndingIn(root, {".desktop"});
    const std::vector<std::string> expected{
        group + "Order " + kProduct + ".desktop", group + "Read me.desktop",
        group + kProduct + " Help.desktop",       group + kProduct + ".desktop",
        desktop + "/" + kProduct + ".desktop",
    };
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()),
              std::set<std::string>(expected.begin(), expected.end()));

    std::vector<std::string> written = FilesEndingIn(root, {".desktop", ".directory"});
    EXPECT_EQ(written.size(), 7u);  // the five entries and the two levels' directory entries
    for (const std::string& file : written) EXPECT_EQ(ValidationErrors(file), "") << file;

    std::vector<std::string> loadArgs{kClients, "load"};
    loadArgs.insert(loadArgs.end(), entries.begin(), entries.end());
    const RunResult loaded = Run(kPython, loadArgs);
    EXPECT_EQ(loaded.exitCode, 0) << loaded.out << loaded.err;
    // The product's own icon, which the installation copies after it has made the entries.
    const std::string icon = InstallDir() + "/" + kProduct + ".png";
    EXPECT_EQ(
        LineSet(loaded.out),
        (std::set<std::string>{
            "loaded " + kProduct + " | " + icon, "loaded " + kProduct + " Help | help-browser",
            "loaded Order " + kProduct + " | text-x-generic", "loaded Read me | text-x-generic"}));

    const std::string configHome = root + "/Users/ann/.config";
    const std::string configDirs = root + "/etc/xdg";
    const std::string nothing = scratch + "/nothing";
    const std::string ids = "entry Tools/Viewer Tools-Viewer-";
    const RunResult menu = ReadMenu(configHome, configDirs, nothing, nothing);
    EXPECT_EQ(menu.exitCode, 0) << menu.err;
    EXPECT_EQ(LineSet(menu.out),
              (std::set<std::string>{
                  "menu Tools = Tools",
                  "menu Tools/Viewer = Viewer",
                  ids + kProduct + ".desktop = " + kProduct + " | " + icon,
                  ids + kProduct + " Help.desktop = " + kProduct + " Help | help-browser",
                  ids + "Order " + kProduct + ".desktop = Order " + kProduct + " | text-x-generic",
                  ids + "Read me.desktop = Read me | text-x-generic",
              }))
        << menu.out;

    const RunResult uninstall = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    EXPECT_EQ(uninstall.exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    const RunResult after = ReadMenu(configHome, configDirs, nothing, nothing);
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.out, "");
    EXPECT_EQ(FilesEndingIn(root, {".desktop", ".directory", ".menu"}), std::vector<std::string>());
    EXPECT_FALSE(testfiles::PathExists(programs + "/Tools"));  // the outer level goes too
    EXPECT_TRUE(testfiles::IsFolder(programs));
    EXPECT_FALSE(testfiles::PathExists(configHome + "/menus"));
    EXPECT_FALSE(testfiles::PathExists(configDirs + "/menus/applications-merged"));
    EXPECT_FALSE(testfiles::PathExists(root + "/usr/local/share/desktop-directories"));
}

INSTANTIATE_TEST_SUITE_P(Scopes, InstalledShortcuts,
                         ::testing::Values(ScopeCase{"OneUser", false},
                                           ScopeCase{"AllUsers", true}),
                         [](const ::testing::TestParamInfo<ScopeCase>& info) {
                             return std::string(info.param.label);
                         });

// On a real user's machine the programs folder is an XDG applications folder: the merged menu
// names the entries by their ids there and needs no folders of its own. The desktop shortcut
// (the XDG desktop folder) passes the same checks.
TEST_F(DesktopClients, NativeUserShortcutsAndGroupThroughTheXdgFolders) {
    const std::string home = scratch + "/home";
    env.Unset("WINHOST_ROOT");
    env.Set("HOME", home);
    env.Set("XDG_DATA_HOME", home + "/.local/share");
    env.Set("XDG_CONFIG_HOME", home + "/.config");
    const std::string group = home + "/.local/share/applications/Tools/Viewer";
    const std::string desktop = winhost::ToFs(winhost::FolderPath(winhost::Folder::Desktop));
    ASSERT_EQ(desktop, home + "/Desktop");
    fs::create_directories(group);
    fs::create_directories(desktop);
    fs::create_directories(scratch + "/app");
    const std::string program = scratch + "/app/Viewer.exe";
    fs::copy_file("/bin/true", program);
    testfiles::WriteWholeFile(scratch + "/app/Read me.txt", "read me");
    const wxString folder = winhost::FromFs((scratch + "/app/").c_str());
    ASSERT_TRUE(winhost::WriteShortcut(winhost::FromFs((group + "/Viewer.desktop").c_str()),
                                       winhost::FromFs(program.c_str()), folder));
    ASSERT_TRUE(winhost::WriteShortcut(winhost::FromFs((desktop + "/Viewer.desktop").c_str()),
                                       winhost::FromFs(program.c_str()), folder));
    ASSERT_TRUE(winhost::WriteShortcut(winhost::FromFs((desktop + "/Read me.desktop").c_str()),
                                       winhost::FromFs((scratch + "/app/Read me.txt").c_str()),
                                       folder));
    const std::string menu = home + "/.config/menus/applications-merged/winhost-Tools-Viewer.menu";
    ASSERT_TRUE(testfiles::PathExists(menu));
    EXPECT_EQ(testfiles::ReadWholeFile(menu).find("<AppDir>"), std::string::npos);
    const std::string directories = home + "/.local/share/desktop-directories";
    for (const std::string& file :
         {group + "/Viewer.desktop", desktop + "/Viewer.desktop", desktop + "/Read me.desktop",
          directories + "/winhost-Tools-Viewer.directory",
          directories + "/winhost-Tools-Viewer-1.directory"})
        EXPECT_EQ(ValidationErrors(file), "") << file;
    const RunResult loaded =
        Run(kPython, {kClients, "load", group + "/Viewer.desktop", desktop + "/Viewer.desktop",
                      desktop + "/Read me.desktop"});
    EXPECT_EQ(loaded.exitCode, 0) << loaded.out << loaded.err;
    EXPECT_EQ(loaded.out,
              "loaded Viewer | application-x-executable\nloaded Viewer | "
              "application-x-executable\nloaded Read me | text-x-generic\n");

    const std::string nothing = scratch + "/nothing";
    const RunResult read = ReadMenu(home + "/.config", nothing, home + "/.local/share", nothing);
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(LineSet(read.out),
              (std::set<std::string>{"menu Tools = Tools", "menu Tools/Viewer = Viewer",
                                     "entry Tools/Viewer Tools-Viewer-Viewer.desktop = Viewer | "
                                     "application-x-executable"}))
        << read.out;

    ASSERT_EQ(unlink((group + "/Viewer.desktop").c_str()), 0);
    EXPECT_TRUE(winhost::UpdateProgramGroupMenu(winhost::FromFs(group.c_str())));
    EXPECT_EQ(ReadMenu(home + "/.config", nothing, home + "/.local/share", nothing).out, "");
    EXPECT_FALSE(testfiles::PathExists(home + "/.config/menus"));
    EXPECT_FALSE(testfiles::PathExists(directories));
}

// An installation folder may hold anything a folder name can. "%" is doubled in the Exec line,
// and launchers look for the program before they undo that: the entries must still load, pass
// the validator, make the submenu and start the program; "=", "$" and blanks come along.
TEST_F(DesktopClients, AnInstallationFolderHoldingPercentSignsStartsFromItsEntries) {
    const std::string folder = ProgramFiles() + "/100% a=b $HOME/" + kProduct;
    ASSERT_EQ(SilentInstall({"--installdir", folder}).exitCode, kExitDone);
    ASSERT_TRUE(testfiles::PathExists(folder + "/" + kProduct + ".exe"));
    const std::string group = Programs() + "/" + kProduct + "/";
    const std::vector<std::string> entries{
        group + kProduct + ".desktop", group + kProduct + " Help.desktop",
        group + "Order " + kProduct + ".desktop", group + "Read me.desktop",
        Desktop() + "/" + kProduct + ".desktop"};
    for (const std::string& file : FilesEndingIn(root, {".desktop", ".directory"}))
        EXPECT_EQ(ValidationErrors(file), "") << file;

    std::vector<std::string> args{kClients, "exec"};
    args.insert(args.end(), entries.begin(), entries.end());
    const RunResult run = Run(kPython, args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kProduct + " = nice|-n|0|" + folder + "/" + kProduct + ".exe\n" + kProduct +
                           " Help = xdg-open|" + folder + "/Help/en/index.html\n" + "Order " +
                           kProduct + " = xdg-open|" + folder + "/order.txt\n" +
                           "Read me = xdg-open|" + folder + "/Read me.txt\n" + kProduct +
                           " = nice|-n|0|" + folder + "/" + kProduct + ".exe\n");

    const RunResult menu = ReadMenu(root + "/Users/ann/.config", root + "/etc/xdg",
                                    scratch + "/nothing", scratch + "/nothing");
    EXPECT_EQ(menu.exitCode, 0) << menu.err;
    EXPECT_NE(menu.out.find("entry " + kProduct + " " + kProduct + "-" + kProduct +
                            ".desktop = " + kProduct + " | " + folder + "/" + kProduct + ".png"),
              std::string::npos)
        << menu.out;

    const std::string started =
        "Tessaline Amber 8 (64-bit build), the image-enlarging "
        "application by Corvanel.\nThis is the sample product installed "
        "by the Tessaline Amber 8 Setup.\n";
    for (const std::string& entry : {entries[0], entries[4]}) {
        const RunResult launched = Run(kPython, {kClients, "launch", entry});
        EXPECT_EQ(launched.exitCode, 0) << entry << ": " << launched.err;
        EXPECT_EQ(launched.out, started) << entry;
    }
}

// A desktop entry is UTF-8 text and menus name entries by UTF-8 names: an installation folder,
// a group or a desktop shortcut whose name holds other bytes can have no entry that starts or
// opens anything. The installation goes on without those entries and says which it left out;
// every entry it writes loads, and the uninstall leaves nothing.
struct ByteNameCase {
    const char* label;
    const char* option;
    const char* value;  // below ProgramFiles() for --installdir
    size_t entries;     // those written
};

class NamesThatArentUtf8 : public DesktopClients,
                           public ::testing::WithParamInterface<ByteNameCase> {};

TEST_P(NamesThatArentUtf8, LeaveOutTheEntriesThatWouldNameThem) {
    const ByteNameCase& c = GetParam();
    const std::string option = c.option;
    const std::string folder =
        option == "--installdir" ? ProgramFiles() + "/" + c.value : InstallDir();
    const RunResult run = SilentInstall({option, option == "--installdir" ? folder : c.value});
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(LastLine(run.err), "[3/3] Finished installation") << run.err;
    EXPECT_NE(run.err.find("Warning: Unable to create shortcut"), std::string::npos) << run.err;
    EXPECT_TRUE(testfiles::PathExists(folder + "/Uninstall.log"));
    const std::vector<std::string> entries = FilesEndingIn(root, {".desktop"});
    EXPECT_EQ(entries.size(), c.entries) << run.err;
    std::vector<std::string> load{kClients, "load"};
    load.insert(load.end(), entries.begin(), entries.end());
    const RunResult loaded = Run(kPython, load);
    EXPECT_EQ(loaded.exitCode, 0) << loaded.out << loaded.err;

    const RunResult uninstall = Run(folder + "/Uninstall.exe", {"--silent"});
    EXPECT_EQ(uninstall.exitCode, kExitDone);
    EXPECT_EQ(uninstall.err, "");
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(folder));
    EXPECT_EQ(FilesEndingIn(root, {".desktop", ".directory", ".menu"}), std::vector<std::string>());
    EXPECT_FALSE(testfiles::PathExists(Programs() + "/Tools"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, NamesThatArentUtf8,
    ::testing::Values(ByteNameCase{"InstallationFolder", "--installdir", "Amber \xff\xfe 8", 0},
                      ByteNameCase{"ProgramGroup", "--programgroup", "Tools\\G\xe9rer", 1},
                      ByteNameCase{"DesktopShortcut", "--desktoplink", "Amber \xe9", 4}),
    [](const ::testing::TestParamInfo<ByteNameCase>& info) { return info.param.label; });

// What the entries open is what the installation brings, in the installing language, whether
// the product's files are copied before the entries (the wizard) or after (a silent run), and
// in a fresh installation as in an update: the German read-me, the German help, the product's
// own icon.
TEST_F(DesktopClients, AGermanInstallationsEntriesOpenItsOwnFilesAfterAnUpdateToo) {
    env.Set("WINHOST_LANGUAGE", "de_DE");
    const std::string group = Programs() + "/" + kProduct + "/";
    const std::vector<std::string> entries{
        group + kProduct + ".desktop", group + kProduct + " Hilfe.desktop",
        group + "Lies mich.desktop", Desktop() + "/" + kProduct + ".desktop"};
    const std::string expected = kProduct + " = " + InstallDir() + "/" + kProduct + ".exe\n" +
                                 kProduct + " Hilfe = xdg-open|" + InstallDir() +
                                 "/Help/de/index.html\n" + "Lies mich = xdg-open|" + InstallDir() +
                                 "/Lies mich.txt\n" + kProduct + " = " + InstallDir() + "/" +
                                 kProduct + ".exe\n";
    const std::string icon = InstallDir() + "/" + kProduct + ".png";
    for (const char* run : {"installation", "update"}) {
        ASSERT_EQ(SilentInstall().exitCode, kExitDone) << run;
        std::vector<std::string> args{kClients, "exec"};
        args.insert(args.end(), entries.begin(), entries.end());
        const RunResult targets = Run(kPython, args);
        EXPECT_EQ(targets.exitCode, 0) << run << ": " << targets.err;
        EXPECT_EQ(targets.out, expected) << run;
        args[1] = "load";
        EXPECT_EQ(Run(kPython, args).out,
                  "loaded " + kProduct + " | " + icon + "\nloaded " + kProduct +
                      " Hilfe | help-browser\nloaded Lies mich | text-x-generic\nloaded " +
                      kProduct + " | " + icon + "\n")
            << run;
    }
}

// Menus trim the names of their submenus, and no menu file can hold a line break or another
// control character (a tab it can) in the name of a submenu or an entry: the group's levels lose
// their blanks and have a blank for each such character where the name is taken. The submenu is
// there with its entries, as it is for levels with dots.
struct GroupNameCase {
    const char* label;
    const char* given;
    const char* outer;
    const char* inner;
};

class GroupNames : public DesktopClients, public ::testing::WithParamInterface<GroupNameCase> {};

TEST_P(GroupNames, MakeASubmenuWithTheGroupsEntries) {
    const GroupNameCase& c = GetParam();
    ASSERT_EQ(SilentInstall({"--programgroup", c.given}).exitCode, kExitDone);
    const std::string outer = c.outer, inner = c.inner;
    EXPECT_TRUE(testfiles::IsFolder(Programs() + "/" + outer + "/" + inner));
    const std::string nothing = scratch + "/nothing";
    const RunResult menu =
        ReadMenu(root + "/Users/ann/.config", root + "/etc/xdg", nothing, nothing);
    EXPECT_EQ(menu.exitCode, 0) << menu.err;
    const std::set<std::string> lines = LineSet(menu.out);
    EXPECT_EQ(lines.count("menu " + outer + " = " + outer), 1u) << menu.out;
    EXPECT_EQ(lines.count("menu " + outer + "/" + inner + " = " + inner), 1u) << menu.out;
    EXPECT_EQ(lines.size(), 6u) << menu.out;  // the two levels and the group's four entries
}

INSTANTIATE_TEST_SUITE_P(
    Names, GroupNames,
    ::testing::Values(GroupNameCase{"Blanks", " Tools \\  Viewer\t", "Tools", "Viewer"},
                      GroupNameCase{"LineBreaks", "Tools\\Line\nbreak\r", "Tools", "Line break"},
                      GroupNameCase{"Dots", "a.b\\...", "a.b", "..."}),
    [](const ::testing::TestParamInfo<GroupNameCase>& info) { return info.param.label; });

// An installation for all users made natively by root under umask 027, then used by another user
// (nobody): the product's files read, its program runs, GLib loads its Start-menu entries as that
// user, and its uninstaller refuses with the rights message and removes nothing. The machine's
// places (/opt, /usr/local/share, /etc/xdg, /var/lib) are empty file systems of a private mount
// namespace in a child, so that nothing of this machine changes; the child reports in a file.
TEST_F(DesktopClients, NativeAllUsersInstallationServesAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "installing for all users and changing user need root";
    const std::string setpriv = FindProgram("setpriv");
    if (setpriv.empty()) GTEST_SKIP() << "setpriv is missing";
    // The other user reaches what the test names through the scratch folder.
    ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
    const std::string clients = scratch + "/desktop_clients.py", other = scratch + "/nobody";
    fs::copy_file(kClients, clients);
    fs::create_directories(other);
    ASSERT_EQ(chown(other.c_str(), 65534, 65534), 0);
    fs::create_directories(scratch + "/tmp");
    ASSERT_EQ(chmod((scratch + "/tmp").c_str(), 01777), 0);
    std::string report;
    const bool ran = InPrivateMachine(
        [&] {
            setenv("HOME", (scratch + "/root").c_str(), 1);
            setenv("TMPDIR", (scratch + "/tmp").c_str(), 1);
            std::string out;
            umask(027);
            const RunResult install = SilentInstall({"--allusers", "--no-desktoplink"});
            umask(022);
            out += "install " + LastLine(install.err) + "\n";
            const auto asOther = [&](const std::vector<std::string>& args) {
                std::vector<std::string> all{"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                             "env", "HOME=" + other};
                all.insert(all.end(), args.begin(), args.end());
                return Run(setpriv, all);
            };
            const std::string folder = "/opt/" + kProduct;
            out += "run " + std::to_string(asOther({folder + "/" + kProduct + ".exe"}).exitCode) +
                   "\n";
            // Every file of the product; the record is the uninstaller's.
            out += "read " +
                   std::to_string(asOther({"find", folder, "-type", "f", "!", "-name",
                                           "Uninstall.log", "-exec", "cat", "{}", "+"})
                                      .exitCode) +
                   "\n";
            const std::vector<std::string> entries =
                FilesEndingIn("/usr/local/share/applications", {".desktop"});
            std::vector<std::string> load{kPython, clients, "load"};
            load.insert(load.end(), entries.begin(), entries.end());
            const RunResult loaded = asOther(load);
            out += "glib " + std::to_string(loaded.exitCode) + " " +
                   std::to_string(Lines(loaded.out).size()) + "\n";
            const RunResult uninstall = asOther({folder + "/Uninstall.exe", "--silent"});
            const bool refused = uninstall.err.find(
                                     "You don't have the required user rights, please "
                                     "contact your administrator.") != std::string::npos;
            out += std::string("refused ") + (refused ? "yes" : uninstall.err) + "\n";
            const bool kept = testfiles::PathExists(folder + "/Uninstall.log") &&
                              !entries.empty() && testfiles::PathExists(entries[0]);
            out += std::string("kept ") + (kept ? "yes" : "no") + "\n";
            return out;
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report,
              "install [3/3] Finished installation\nrun 0\nread 0\nglib 0 4\nrefused yes\n"
              "kept yes\n");
}

}  // namespace
}  // namespace e2e
