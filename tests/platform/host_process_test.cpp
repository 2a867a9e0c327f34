#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/utils.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/process.h"
#include "tests/common/testhost.h"

namespace {

using testfiles::ReadWholeFile;
using testhost::TempHost;

class ProcessTest : public TempHost {
protected:
    // A small program that writes its arguments, one per line, to `out`.
    std::string MakeRecorder(const std::string& name, const std::string& out) {
        std::string path = scratch + "/" + name;
        testfiles::WriteWholeFile(
            path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out +
                      ".part'\nmv '" + out + ".part' '" + out + "'\n");
        chmod(path.c_str(), 0755);
        return path;
    }
    static std::string WaitForFile(const std::string& path) {
        for (int i = 0; i < 500 && !testfiles::PathExists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ReadWholeFile(path);
    }
};

TEST_F(ProcessTest, SplitsWindowsCommandLines) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"\"/opt/My App/UninstallTemp.exe\"", {"/opt/My App/UninstallTemp.exe"}},
        {"  prog  a b\t c ", {"prog", "a", "b", "c"}},
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},     // 3 backslashes + quote
        {"prog \"a\\\\\" b", {"prog", "a\\", "b"}},  // 2 backslashes + quote
        {"prog a\\b\\\\c", {"prog", "a\\b\\\\c"}},   // no quote follows
        {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
        {"prog \"\"", {"prog", ""}},
        {"\"C:\\dir\\\" x", {"C:\\dir\\", "x"}},  // the program name takes no escapes
        {"", {}},
    };
    for (const Case& c : cases) {
        wxArrayString got = winhost::SplitCommandLine(wxString::FromUTF8(c.line));
        std::vector<std::string> args;
        for (const wxString& a : got) args.push_back(std::string(a.utf8_str()));
        EXPECT_EQ(args, c.args) << c.line;
    }
}

TEST_F(ProcessTest, SynchronousRunGivesTheExitCode) {
    wxArrayString argv;
    argv.Add("sh");  // found through PATH
    argv.Add("-c");
    argv.Add("exit 7");
    EXPECT_EQ(winhost::Execute(argv, wxEXEC_SYNC | wxEXEC_NODISABLE), 7);
    argv[2] = "exit 0";
    EXPECT_EQ(winhost::Execute(argv, wxEXEC_SYNC), 0);
    argv[2] = "kill -9 $$";
    EXPECT_EQ(winhost::Execute(argv, wxEXEC_SYNC), -1);
}

TEST_F(ProcessTest, ArgumentsReachTheProgramUntouched) {
    std::string out = scratch + "/args.txt";
    std::string program = MakeRecorder("rec ord.exe", out);
    wxString line = "\"" + program + "\" \"two words\" $HOME ; `id` 'q'";
    EXPECT_EQ(winhost::ExecuteCommandLine(line, wxEXEC_SYNC), 0);
    EXPECT_EQ(ReadWholeFile(out), "two words\n$HOME\n;\n`id`\n'q'\n");
}

TEST_F(ProcessTest, ProgramsThatCannotStart) {
    wxArrayString argv;
    argv.Add(scratch + "/missing.exe");
    EXPECT_EQ(winhost::Execute(argv, wxEXEC_SYNC), -1);
    EXPECT_EQ(winhost::Execute(argv, wxEXEC_ASYNC), 0);
    std::string plain = scratch + "/not-executable.exe";
    testfiles::WriteWholeFile(plain, "#!/bin/sh\n");
    argv[0] = plain;
    EXPECT_EQ(winhost::Execute(argv, wxEXEC_SYNC), -1);
    EXPECT_EQ(winhost::Execute(argv, wxEXEC_ASYNC), 0);
    EXPECT_EQ(winhost::Execute(wxArrayString(), wxEXEC_ASYNC), 0);
    EXPECT_EQ(winhost::ExecuteCommandLine("no-such-program-anywhere", wxEXEC_SYNC), -1);
}

// Root finds a program by its name only in a folder of PATH on root's own way: a folder of a
// user's, or one anyone may write, could hold any program by then.
TEST_F(ProcessTest, RootFindsProgramsOnlyOnItsOwnWay) {
    if (geteuid() != 0) GTEST_SKIP() << "a folder of another user's needs root to make";
    ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
    struct Case {
        const char* folder;
        uid_t owner;
        mode_t mode;
        bool found;
    };
    const Case cases[] = {
        {"roots", 0, 0755, true},
        {"users", 4242, 0755, false},
        {"open", 0, 0777, false},
    };
    for (const Case& c : cases) {
        const std::string folder = scratch + "/" + c.folder, out = scratch + "/ran";
        ASSERT_EQ(mkdir(folder.c_str(), c.mode), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        ASSERT_EQ(chown(folder.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(rename(MakeRecorder("tool", out).c_str(), (folder + "/tool").c_str()), 0);
        env.Set("PATH", folder + ":/usr/bin:/bin");
        wxArrayString argv;
        argv.Add("tool");
        EXPECT_EQ(winhost::Execute(argv, wxEXEC_SYNC), c.found ? 0 : -1) << c.folder;
        EXPECT_EQ(testfiles::PathExists(out), c.found) << c.folder;
        unlink(out.c_str());
    }
}

TEST_F(ProcessTest, AsynchronousStartGivesTheRunningProgramsId) {
    // The program writes its id only once the test has let it go, which the test does after the
    // start has returned: a start that waited for the program would find the id written (the
    // program gives up waiting after 30 seconds).
    const std::string out = scratch + "/pid.txt", go = scratch + "/go";
    wxArrayString argv;
    argv.Add("/bin/sh");
    argv.Add("-c");
    argv.Add("i=0; while [ ! -e '" + go +
             "' ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; " + "echo $$ > '" + out +
             ".part'; mv '" + out + ".part' '" + out + "'");
    long pid = winhost::Execute(argv, wxEXEC_ASYNC);
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(testfiles::PathExists(out));
    testfiles::WriteWholeFile(go, "");
    EXPECT_EQ(WaitForFile(out), std::to_string(pid) + "\n");
    // Not our child: nothing to wait for, no zombie left behind.
    EXPECT_EQ(waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessTest, DocumentsAndAddressesGoToTheOpener) {
    std::string out = scratch + "/opened.txt";
    env.Set("WINHOST_OPEN_COMMAND", MakeRecorder("opener", out));
    EXPECT_TRUE(winhost::OpenDocument("https://example.com/visit.php?a=1&b=2"));
    EXPECT_EQ(WaitForFile(out), "https://example.com/visit.php?a=1&b=2\n");
    unlink(out.c_str());

    std::string readme = scratch + "/Read me.txt";
    testfiles::WriteWholeFile(readme, "hello");
    EXPECT_TRUE(winhost::ShellOpen("\"" + readme + "\"", ""));
    EXPECT_EQ(WaitForFile(out), readme + "\n");
    unlink(out.c_str());

    EXPECT_FALSE(winhost::ShellOpen(scratch + "/missing.txt", ""));
    EXPECT_FALSE(winhost::ShellOpen("", "x"));
    EXPECT_FALSE(winhost::OpenDocument(""));

    // A document is opened, never run, whatever its mode: a "#!" page with the execute bit goes
    // to the opener as well.
    const std::string page = scratch + "/index.html";
    const std::string ran = scratch + "/ran";
    testfiles::WriteWholeFile(page, "#!/bin/sh\ntouch '" + ran + "'\n");
    ASSERT_EQ(chmod(page.c_str(), 0755), 0);
    EXPECT_TRUE(winhost::OpenAsDocument("\"" + page + "\""));
    EXPECT_EQ(WaitForFile(out), page + "\n");
    unlink(out.c_str());
    EXPECT_FALSE(testfiles::PathExists(ran));
    EXPECT_FALSE(winhost::OpenAsDocument(scratch + "/missing.html"));
    EXPECT_FALSE(winhost::OpenAsDocument(""));
    // A relative name is no document, even one the current folder holds.
    char* here = getcwd(nullptr, 0);
    ASSERT_NE(here, nullptr);
    ASSERT_EQ(chdir(scratch.c_str()), 0);
    const bool relativeOpened = winhost::OpenAsDocument("index.html");
    EXPECT_EQ(chdir(here), 0);
    free(here);
    EXPECT_FALSE(relativeOpened);

    env.Set("WINHOST_OPEN_COMMAND", scratch + "/no-opener");
    EXPECT_FALSE(winhost::OpenDocument("https://example.com/"));
}

TEST_F(ProcessTest, ShellOpenStartsAProgramWithItsParameters) {
    std::string out = scratch + "/browser.txt";
    std::string browser = MakeRecorder("My Browser.exe", out);
    // The way a browser's registered command reaches it: quoted program, quoted address.
    EXPECT_TRUE(winhost::ShellOpen("\"" + browser + "\"", "\"https://example.com/a b\""));
    EXPECT_EQ(WaitForFile(out), "https://example.com/a b\n");
    // A command that carries its own arguments is no file: nothing starts.
    EXPECT_FALSE(winhost::ShellOpen("\"" + browser + "\" -- \"%1\"", "https://example.com/"));
}

}  // namespace
