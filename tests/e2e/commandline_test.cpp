// What the command line prints, and runs under a display that can't be reached, run as processes.
#include <clocale>
#include <cwchar>
#include <set>

#include "e2e_fixture.h"
#include "framework/language.h"
#include "framework/languagedata.h"
#include "framework/translation.h"

namespace e2e {
namespace {

TEST_F(SetupE2E, HelpGoesToStandardOutput) {
    const RunResult help = Run(kSetupProgram, {"--help"});
    EXPECT_EQ(help.exitCode, kExitDone);
    EXPECT_EQ(help.out.rfind("Usage: ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Start in silent installation mode"), std::string::npos);
    // -h is accepted and does nothing, and says so.
    EXPECT_NE(help.out.find("-h, --hide"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Accepted for compatibility; has no effect"), std::string::npos);
    EXPECT_EQ(help.out.find("Don't create: add/remove item"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.back(), '\n');
    EXPECT_EQ(help.err, "");
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
}

// Columns a line takes in a terminal, as the C library counts them.
size_t TerminalColumns(const std::string& line) {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    EXPECT_NE(utf8, locale_t(nullptr));
    const locale_t before = uselocale(utf8);
    std::mbstate_t state{};
    size_t columns = 0;
    const char* at = line.c_str();
    wchar_t c;
    for (size_t n; (n = std::mbrtowc(&c, at, line.size() - (at - line.c_str()), &state)) > 0 &&
                   n < size_t(-2);
         at += n)
        columns += std::max(wcwidth(c), 0);
    uselocale(before);
    freelocale(utf8);
    return columns;
}

// The help reads in the interface language, the switches and what they take as they are typed,
// in a terminal of 80 columns: every description starts in the column after the switches, and
// what a line can't hold goes on in that column.
TEST_F(SetupE2E, HelpSpeaksTheInterfaceLanguage) {
    const std::pair<const char*, const char*> options[] = {
        {"-?, --help", "Show this help message"},
        {"-s, --silent", "Start in silent installation mode"},
        {"-h, --hide", "Accepted for compatibility; has no effect"},
        {"--installdir <folder>", "Installation directory"},
        {"--arch <x64/x86>", "Force architecture to install for (x64 or x86)"},
        {"--allusers", "Install for all users (default: current user)"},
        {"--desktoplink <name>", "Name of application shortcut on the desktop"},
        {"--no-desktoplink", "Don't create an application shortcut on the desktop"},
        {"--programgroup <name>", "Name of Program Group for Start Menu"},
        {"--no-programgroup", "Don't create a Program Group for Start Menu"},
        {"-t, --test", "Test installation, don't install anything"},
        {"-x, --extract", "Only extract files to the current dir"},
    };
    const size_t column = 2 + std::string("--programgroup <name>").size() + 2;
    auto withoutBlanks = [](wxString text) {
        text.Replace(" ", "");
        return text;
    };
    for (int language = 0; language < kLanguageCount; ++language) {
        const std::string code = GetLanguageCode(language).utf8_string();
        SCOPED_TRACE(code);
        env.Set("WINHOST_LANGUAGE", code);
        const RunResult help = Run(kSetupProgram, {"--help"});
        SetUiLanguage(language);
        // (The synopsis isolated left to right in a right-to-left language.)
        const wxString before = IsolateLeftToRight("Tessaline").BeforeFirst('T');
        const std::string usage =
            wxString::Format(Translate("Usage: %s"), before + "Tessaline Amber 8 Setup.exe [-?]")
                .utf8_string();
        EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
        const wxArrayString lines = wxSplit(wxString::FromUTF8(help.out), '\n', '\0');
        for (const wxString& line : lines)
            EXPECT_LE(TerminalColumns(line.utf8_string()), 80u) << line << "\n" << help.out;
        for (const auto& option : options) {
            const wxString translated = Translate(option.second);
            if (language > 0) {
                EXPECT_NE(translated, option.second);
            }
            const wxString start =
                "  " + wxString(option.first) + wxString(' ', column - 2 - strlen(option.first));
            size_t at = 0;
            while (at < lines.size() && !lines[at].StartsWith(start)) ++at;
            ASSERT_LT(at, lines.size()) << option.first << "\n" << help.out;
            // In a right-to-left language each line of it is a right-to-left isolate.
            const wxString rli(wxUniChar(0x2067)), pdi(wxUniChar(0x2069));
            wxString described;
            do {
                wxString part = lines[at].Mid(column);
                if (IsUiRightToLeft()) {
                    EXPECT_TRUE(part.StartsWith(rli) && part.EndsWith(pdi)) << part;
                    part = part.Mid(1, part.length() - 2);
                }
                described += part;
            } while (++at < lines.size() && lines[at].StartsWith(wxString(' ', column)));
            EXPECT_EQ(withoutBlanks(described), withoutBlanks(translated)) << help.out;
            EXPECT_NE(described[0], ' ') << help.out;
        }
        SetUiLanguage(0);
    }
}

// An argument longer than any folder or name is refused before the line is read, and says so;
// one as long as the longest path is read at once, however its switches are grouped (letters
// that the toolkit's reader took time in the square of their number for).
TEST_F(SetupE2E, ArgumentsTooLongAreRefusedAndLongOnesReadAtOnce) {
    const RunResult refused = Run(kSetupProgram, {"-" + std::string(65536, 's')});
    EXPECT_EQ(refused.exitCode, kExitRefused);
    EXPECT_NE(refused.err.find("Argument 1 of the command line is 65537 characters long, longer "
                               "than any folder or name this program takes (at most 4096); "
                               "nothing was done."),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("Usage: "), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("needs a display"), std::string::npos) << refused.err;

    std::vector<std::string> args{"-t"};
    for (int i = 0; i < 8; ++i) args.push_back("-" + std::string(4095, 's'));
    const auto start = std::chrono::steady_clock::now();
    const RunResult test = Run(kSetupProgram, args);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_NE(test.err.find("Test run: "), std::string::npos) << test.err;
    // Minutes with a reader quadratic in a group's length; a moment here.
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
}

// A command line the parser refuses: its error and the usage go to standard error, and the run
// that follows (no switch taken, so the wizard, which has no display) says the command line is
// the trouble, not that --silent is missing.
TEST_F(SetupE2E, CommandLineThatCantBeParsedSaysSo) {
    const std::vector<std::vector<std::string>> lines{{"--silent", "--no-such-switch"},
                                                      {"--silent", "--installdir"}};
    for (const std::vector<std::string>& args : lines) {
        const RunResult bad = Run(kSetupProgram, args);
        EXPECT_EQ(bad.exitCode, kExitRefused);
        EXPECT_EQ(bad.out, "");
        EXPECT_NE(bad.err.find("Usage: "), std::string::npos) << bad.err;
        EXPECT_NE(bad.err.find("The command line could not be parsed, so nothing was done."),
                  std::string::npos)
            << bad.err;
        EXPECT_EQ(bad.err.find("--silent to work"), std::string::npos) << bad.err;
        EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    }
}

// DISPLAY names an X server that isn't there (no server listens at the high number): the runs
// that show no window work as without a display, and the wizard says it needs one in its own
// words, not GTK's.
TEST_F(SetupE2E, DisplayThatCantBeReachedIsNoDisplay) {
    env.Set("DISPLAY", ":49999");
    env.Unset("WAYLAND_DISPLAY");

    const std::string first = scratch + "/First";
    const RunResult install = SilentInstall({"--installdir", first});
    EXPECT_EQ(install.exitCode, kExitDone);
    EXPECT_EQ(Lines(install.err).size(), 3u) << install.err;
    ASSERT_TRUE(testfiles::PathExists(first + "/Uninstall.log"));

    // The update runs the old installation's uninstaller as its update copy, which inherits the
    // unreachable display: it undoes the first installation and says nothing of a display.
    const RunResult update = SilentInstall({"--installdir", InstallDir()});
    EXPECT_EQ(update.exitCode, kExitDone);
    EXPECT_EQ(Lines(update.err), (std::vector<std::string>{
                                     "[1/4] Starting installation...",
                                     "[2/4] Uninstalling previous version...",
                                     "[3/4] Performing installation steps...",
                                     "[4/4] Finished installation",
                                 }));
    EXPECT_FALSE(testfiles::PathExists(first));
    EXPECT_FALSE(testfiles::PathExists(TempDir() + "/UninstallUpdate.exe"));
    ASSERT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));

    const std::string extracted = scratch + "/extracted";
    fs::create_directories(extracted);
    const RunResult extract = Run(kSetupProgram, {"--extract"}, extracted);
    EXPECT_EQ(extract.exitCode, kExitDone);
    EXPECT_EQ(extract.err, "");
    EXPECT_TRUE(testfiles::PathExists(extracted + "/Files/App/Read me.txt"));

    const RunResult uninstall = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    EXPECT_EQ(uninstall.exitCode, kExitDone);
    EXPECT_EQ(uninstall.err, "");
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));

    const RunResult wizard = Run(kSetupProgram);
    EXPECT_EQ(wizard.exitCode, kExitRefused);
    EXPECT_NE(wizard.err.find("This program needs a display to show its wizard."),
              std::string::npos)
        << wizard.err;
    EXPECT_EQ(wizard.err.find("GTK"), std::string::npos) << wizard.err;
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
}

// Folder names given on the command line reach exactly their own bytes: a name that is no UTF-8
// installs there (not into the default folder), and characters of the private-use range that
// stands for such bytes never turn into "." or "/" (three of them before "evil" would climb to
// the parent's "evil"). The uninstall finds and removes the same folder.
struct FolderNameCase {
    const char* label;
    const char* name;  // the last folder's bytes
};

class FolderNames : public SetupE2E, public ::testing::WithParamInterface<FolderNameCase> {};

TEST_P(FolderNames, InstallAndUninstallTheirOwnBytes) {
    const std::string parent = scratch + "/a/b";
    const std::string folder = parent + "/" + GetParam().name;
    const RunResult install = SilentInstall({"--installdir", folder});
    EXPECT_EQ(install.exitCode, kExitDone);
    EXPECT_EQ(LastLine(install.err), "[3/3] Finished installation") << install.err;
    ASSERT_TRUE(testfiles::PathExists(folder + "/Uninstall.log")) << install.err;
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_FALSE(testfiles::PathExists(scratch + "/a/evil"));
    EXPECT_FALSE(testfiles::PathExists(scratch + "/evil"));
    std::set<std::string> made;
    for (const auto& entry : fs::directory_iterator(parent)) made.insert(entry.path().string());
    EXPECT_EQ(made, std::set<std::string>{folder});

    const RunResult uninstall = Run(folder + "/Uninstall.exe", {"--silent"});
    EXPECT_EQ(uninstall.exitCode, kExitDone);
    EXPECT_EQ(uninstall.err, "");
    EXPECT_FALSE(testfiles::PathExists(folder));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, FolderNames,
    ::testing::Values(FolderNameCase{"NotUtf8", "Amber \xff\xfe latin-1 \xe9t\xe9"},
                      FolderNameCase{"PrivateUseForAsciiBytes",
                                     "\xf4\x80\x80\xae\xf4\x80\x80\xae\xf4\x80\x80\xaf"
                                     "evil"},
                      FolderNameCase{"PrivateUseForOtherBytes", "\xf4\x80\x83\xbf"}),
    [](const ::testing::TestParamInfo<FolderNameCase>& info) { return info.param.label; });

// An emulated machine whose folder's name is no UTF-8: the installation, its values and its
// uninstall all stay in that folder, nothing in a twin spelt in another encoding.
TEST_F(SetupE2E, MachineFolderThatIsNoUtf8IsUsedByteForByte) {
    const std::string machine = scratch + "/r\xe9oot";
    env.Set("WINHOST_ROOT", machine);
    const std::string folder = machine + "/Program Files/" + kProduct;
    const RunResult install = SilentInstall();
    EXPECT_EQ(LastLine(install.err), "[3/3] Finished installation") << install.err;
    EXPECT_TRUE(testfiles::PathExists(folder + "/Uninstall.log"));
    const RunResult uninstall = Run(folder + "/Uninstall.exe", {"--silent"});
    EXPECT_EQ(uninstall.err, "");
    EXPECT_FALSE(testfiles::PathExists(folder));
    std::set<std::string> made;
    for (const auto& entry : fs::directory_iterator(scratch)) {
        if (entry.path().filename().string()[0] != '.') made.insert(entry.path().string());
    }
    EXPECT_EQ(made, std::set<std::string>{machine});
}

}  // namespace
}  // namespace e2e
