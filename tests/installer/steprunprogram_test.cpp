// Starting programs and the run-program step.
#include "installer/program/steprunprogram.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/mimetype.h>
#include <wx/utils.h>

#include <chrono>
#include <thread>

#include "enginefixture.h"
#include "framework/language.h"
#include "framework/translation.h"
#include "installer/enginehost.h"
#include "tests/common/testhost.h"

using namespace enginetest;

namespace {

// Waits until a file appears (an asynchronous program writes it).
bool WaitForFile(const fs::path& p) {
    // Polls every 10 ms for at most 500 rounds, so a program has about five seconds to produce the
    // file before this returns false.
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(p)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A shell script that writes its arguments, one per line, to `out`.
void WriteArgsScript(const fs::path& script, const fs::path& out) {
    // The script writes to a sibling ".tmp" file and then moves it into place, so `out` appears
    // only once every argument line is written and a waiting reader never sees partial output.
    WriteWholeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                               out.string() + ".tmp'\nmv '" + out.string() + ".tmp' '" +
                               out.string() + "'\n");
    // owner_all gives the owner read, write and execute, which makes the script runnable as a
    // program.
    fs::permissions(script, fs::perms::owner_all);
}

TEST(DoRunProgramTest, EmptyCommandsFailSilently) {
    LogCapture log;
    // Neither an empty command nor one that is just an empty quoted pair is started, and neither
    // leaves anything in the log.
    EXPECT_FALSE(enginehost::DoRunProgram(wxString(), 0));
    EXPECT_FALSE(enginehost::DoRunProgram(wxString(wxT("\"\"")), 0));
    EXPECT_TRUE(log.all.empty());
}

TEST(DoRunProgramTest, ResultsOfSynchronousAndAsynchronousRuns) {
    LogCapture log;
    // wxEXEC_SYNC waits for the program to end and wxEXEC_NODISABLE keeps the interface usable
    // meanwhile.
    const int sync = wxEXEC_SYNC | wxEXEC_NODISABLE;
    // A program that ran counts as started whatever its exit code.
    EXPECT_TRUE(enginehost::DoRunProgram(wxString(wxT("\"/bin/true\"")), sync));
    EXPECT_TRUE(enginehost::DoRunProgram(wxString(wxT("/bin/false")), sync));
    EXPECT_TRUE(log.errors.empty());
    // A missing program fails both quoted and synchronous, and unquoted and asynchronous (flags
    // 0); each failure logs one error, naming the path without its quotes.
    EXPECT_FALSE(enginehost::DoRunProgram(wxString(wxT("\"/no/such/program\"")), sync));
    EXPECT_FALSE(enginehost::DoRunProgram(wxString(wxT("/no/such/program")), 0));
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_EQ(log.errors[0], wxT("Execution of '/no/such/program' failed."));
}

TEST(DoRunProgramTest, AQuotedPathIsOneArgumentWhateverItHolds) {
    TempDir dir;
    const fs::path folder = dir.path() / "My Apps; $(touch pwned) 'x'";
    const fs::path script = folder / "run me.exe";
    const fs::path out = dir.path() / "out.txt";
    WriteArgsScript(script, out);
    EXPECT_TRUE(enginehost::DoRunProgram(wxString("\"" + script.string() + "\""), 0));
    ASSERT_TRUE(WaitForFile(out));
    // Empty output means the script ran with zero arguments, so the whole quoted path was taken as
    // the program and nothing in it was split off.
    EXPECT_EQ(ReadWholeFile(out), "");  // started, with no arguments
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(OpenCommandArgvTest, TheFileIsOneWholeWord) {
    // The path has spaces, double quotes, `$HOME` and a semicolon, so any splitting or expansion
    // would change the number or text of the words.
    const wxString file = wxT("/home/a b/\"q\" $HOME;x.txt");
    struct Case {
        const char* command;
        std::vector<const char*> argv;
    } cases[] = {
        {"viewer QvSetupFileToOpen", {"viewer", "@"}},
        {"viewer \"QvSetupFileToOpen\" --flag", {"viewer", "@", "--flag"}},
        {"'/opt/my viewer' --file=QvSetupFileToOpen", {"/opt/my viewer", "--file=@"}},
        {"viewer --new", {"viewer", "--new", "@"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const wxArrayString argv = OpenCommandArgv(c.command, wxT("QvSetupFileToOpen"), file);
        ASSERT_EQ(argv.GetCount(), c.argv.size());
        for (size_t i = 0; i < argv.GetCount(); ++i) {
            wxString expected(c.argv[i]);
            expected.Replace(wxT("@"), file);
            EXPECT_EQ(argv[i], expected);
        }
    }
    // An empty command yields no argv at all, rather than one made of the file alone.
    EXPECT_TRUE(OpenCommandArgv(wxEmptyString, wxT("QvSetupFileToOpen"), file).IsEmpty());
}

// Each test gets a fresh temporary folder and its own log capture, so error counts start at zero.
class RunProgramStepTest : public ::testing::Test {
protected:
    TempDir dir;
    LogCapture log;
};

TEST_F(RunProgramStepTest, MissingFile) {
    siRunProgramStep step(wxString(dir / "missing.exe"));
    EXPECT_FALSE(step.IsRecorded());
    EXPECT_EQ(step.GetTypeId(), 6);
    EXPECT_EQ(step.GetTypeName(), wxT("RunProgram"));
    EXPECT_FALSE(step.DoInstall());
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0],
              wxString("Unable to open '") + (dir / "missing.exe") + "': The file was not found.");
    EXPECT_TRUE(step.Uninstall());
}

// In a right-to-left interface the path reads in its own order inside the translated sentence.
TEST_F(RunProgramStepTest, MissingFileInArabicIsolatesThePath) {
    // The language is switched before DoInstall so that the error message is built from the Arabic
    // translation.
    SetUiLanguage(FindLanguageIndex("ar", false));
    const wxString path(dir / "missing.exe");
    siRunProgramStep step(path);
    EXPECT_FALSE(step.DoInstall());
    const wxString format = Translate("Unable to open '%s': The file was not found.");
    // The interface language is restored right after the format is fetched, before any ASSERT can
    // end the test early and leave later tests in Arabic.
    SetUiLanguage(0);
    // Fails if no translation exists, since the test would otherwise only compare English text.
    ASSERT_NE(format, "Unable to open '%s': The file was not found.");
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0],
              wxString::Format(format, wxString(wxUniChar(0x2066)) + path + wxUniChar(0x2069)));
}

TEST_F(RunProgramStepTest, ProgramWithCapitalExeIsStartedDirectly) {
    // The uppercase ".EXE" name with a space in it must still be run as a program, which the
    // output file proves.
    const fs::path script = dir.path() / "Tool 1.EXE";
    const fs::path out = dir.path() / "ran.txt";
    WriteArgsScript(script, out);
    siRunProgramStep step(wxString(script.string()));
    EXPECT_TRUE(step.DoInstall());
    EXPECT_TRUE(WaitForFile(out));
}

// The file types the tests add stay with the process, the first added for an extension winning:
// each run of a test (--gtest_repeat) adds types and extensions of its own.
std::string Round() {
    // The static counter lives for the whole process, so successive calls give "1", "2" and so on,
    // one per test run.
    static int round = 0;
    return std::to_string(++round);
}

TEST_F(RunProgramStepTest, DocumentsOpenWithTheirFileTypesCommand) {
    const std::string round = Round();
    const fs::path opener = dir.path() / "opener";
    const fs::path out = dir.path() / "opened.txt";
    WriteArgsScript(opener, out);
    wxTheMimeTypesManager->AddFallback(wxFileTypeInfo(
        wxString("application/x-qvsetup-test" + round), wxString(opener.string() + " --view %s"),
        wxEmptyString, wxT("Test document"), ("qvdoc" + round).c_str(), nullptr));
    wxTheMimeTypesManager->AddFallback(
        wxFileTypeInfo(wxString("application/x-qvsetup-nocmd" + round), wxEmptyString,
                       wxEmptyString, wxT("No command"), ("qvnocmd" + round).c_str(), nullptr));
    const fs::path doc = dir.path() / ("a \"doc\" $HOME; x.qvdoc" + round);
    WriteWholeFile(doc, "text");
    siRunProgramStep step(wxString(doc.string()));
    EXPECT_TRUE(step.DoInstall());
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(ReadWholeFile(out), "--view\n" + doc.string() + "\n");

    const fs::path unknown = dir.path() / "x.qvunknownext";
    WriteWholeFile(unknown, "text");
    siRunProgramStep unknownStep(wxString(unknown.string()));
    // The two failures log differently and in this order: an unknown extension logs "Error while
    // executing", while a type with no command logs that it can't find how to open the extension.
    EXPECT_FALSE(unknownStep.DoInstall());
    const fs::path nocmd = dir.path() / ("x.qvnocmd" + round);
    WriteWholeFile(nocmd, "text");
    siRunProgramStep nocmdStep(wxString(nocmd.string()));
    EXPECT_FALSE(nocmdStep.DoInstall());
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_EQ(log.errors[0], wxString("Error while executing '") + unknown.string() + "'.");
    EXPECT_EQ(log.errors[1],
              "Unable to find out how to open files with extension 'qvnocmd" + round + "'");
}

// A file type's command is the desktop's, which follows the user's own settings: root working
// for a user (sudo keeping her HOME) runs it as that user, never as root.
TEST_F(RunProgramStepTest, AFileTypesCommandRunsAsTheUserRootWorksFor) {
    // Giving the home to uid 4242 with chown needs root.
    if (geteuid() != 0) GTEST_SKIP() << "acting for another user needs root";
    const std::string round = Round();
    testenv::EnvGuard env;
    // 0755 lets user 4242 pass through the temporary folder to reach the opener script.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const fs::path home = dir.path() / "home", opener = dir.path() / "opener";
    fs::create_directories(home);
    ASSERT_EQ(chown(home.c_str(), 4242, 4242), 0);
    // These variables are cleared so that only HOME, owned by 4242, decides whose settings are
    // used.
    for (const char* name : {"WINHOST_ROOT", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.Unset(name);
    env.Set("HOME", home.string());
    const std::string out = (home / "opened-by").string();
    WriteWholeFile(opener,
                   "#!/bin/sh\nid -u > '" + out + ".part'\nmv '" + out + ".part' '" + out + "'\n");
    fs::permissions(opener, fs::perms(0755));
    wxTheMimeTypesManager->AddFallback(wxFileTypeInfo(
        wxString("application/x-qvsetup-user" + round), wxString(opener.string() + " %s"),
        wxEmptyString, wxT("User's document"), ("qvuser" + round).c_str(), nullptr));
    const fs::path doc = dir.path() / ("notes.qvuser" + round);
    WriteWholeFile(doc, "text");
    siRunProgramStep step(wxString(doc.string()));
    EXPECT_TRUE(step.DoInstall());
    ASSERT_TRUE(WaitForFile(out));
    // "4242\n" shows the command ran as the home's owner and not as root.
    EXPECT_EQ(ReadWholeFile(out), "4242\n");
}

// The file type's command comes from an application entry that runs it in a terminal (as vim's
// does for text files): it runs in a terminal emulator, or, with no display or no emulator, not
// at all, never as a program with no window and nothing to read from.
TEST_F(RunProgramStepTest, AProgramThatNeedsATerminalRunsInOneOrNotAtAll) {
    const std::string round = Round();
    testenv::EnvGuard env;
    const fs::path viewer = dir.path() / "term viewer";
    const fs::path opened = dir.path() / "opened.txt";
    WriteArgsScript(viewer, opened);
    const fs::path bin = dir.path() / "bin";
    const fs::path terminalRan = dir.path() / "terminal.txt";
    // The fake terminal emulator records only its arguments and never runs the viewer.
    WriteArgsScript(bin / "x-terminal-emulator", terminalRan);
    fs::create_directories(dir.path() / "data/applications/sub");
    // The desktop entry sits in a subfolder, sets Terminal=true and lists the test type after
    // another type.
    WriteWholeFile(dir.path() / "data/applications/sub/termviewer.desktop",
                   "[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"" + viewer.string() +
                       "\" %f\nTerminal=true\nMimeType=text/x-other;application/x-qvsetup-term" +
                       round + ";\n");
    // XDG_DATA_HOME leads to the entry above, and XDG_DATA_DIRS names a folder the test never
    // creates, so no system entries take part.
    env.Set("XDG_DATA_HOME", dir / "data");
    env.Set("XDG_DATA_DIRS", dir / "none");
    // Both display variables are cleared so that each case alone decides whether a display is
    // there.
    env.Unset("DISPLAY");
    env.Unset("WAYLAND_DISPLAY");
    // A display is there when its server answers: a listening socket stands in for a Wayland
    // compositor, so that no window can be shown by mistake.
    const std::string display = dir / "wayland-test";
    const int listener = testhost::ListeningSocket(display);
    ASSERT_GE(listener, 0);
    wxTheMimeTypesManager->AddFallback(wxFileTypeInfo(
        wxString("application/x-qvsetup-term" + round), wxString("'" + viewer.string() + "' %s"),
        wxEmptyString, wxT("Terminal document"), ("qvterm" + round).c_str(), nullptr));
    const fs::path doc = dir.path() / ("notes.qvterm" + round);
    WriteWholeFile(doc, "text");

    const struct {
        const char* display;
        std::string path;
        bool runs;
    } cases[] = {
        {nullptr, bin.string(), false},                            // no display for a terminal
        {display.c_str(), (dir / "none"), false},                  // no terminal emulator
        {display.c_str(), bin.string() + ":/usr/bin:/bin", true},  // its script needs mv
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.display ? " with a display" : " without a display"));
        if (c.display)
            env.Set("WAYLAND_DISPLAY", c.display);
        else
            env.Unset("WAYLAND_DISPLAY");
        env.Set("PATH", c.path);
        // Errors are cleared for each case so the count checked belongs to this run only.
        log.errors.clear();
        siRunProgramStep step(wxString(doc.string()));
        EXPECT_EQ(step.DoInstall(), c.runs);
        if (c.runs) {
            ASSERT_TRUE(WaitForFile(terminalRan));
            EXPECT_EQ(ReadWholeFile(terminalRan),
                      "-e\n" + viewer.string() + "\n" + doc.string() + "\n");
            EXPECT_TRUE(log.errors.empty());
        } else {
            ASSERT_EQ(log.errors.size(), 1u);
            EXPECT_EQ(log.errors[0],
                      "Unable to find out how to open files with extension 'qvterm" + round + "'");
        }
    }
    close(listener);
    // The viewer's own output never appears in any case, since it was only ever handed to the fake
    // terminal or not started at all.
    EXPECT_FALSE(fs::exists(opened));
}

}  // namespace
