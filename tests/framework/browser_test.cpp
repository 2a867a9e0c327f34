#include "framework/browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regkey.h"
#include "testapp.h"
#include "tests/common/testhost.h"

namespace {

const char kClients[] = "SOFTWARE\\Clients\\StartMenuInternet";

// Records every attempt and starts only what it is told to.
class RecordingLauncher : public BrowserLauncher {
public:
    RecordingLauncher() { previous = SetBrowserLauncher(this); }
    ~RecordingLauncher() override { SetBrowserLauncher(previous); }

    bool StartProgram(const wxString& program, const wxString& argument) override {
        calls.push_back("start " + program + " | " + argument);
        return program == works;
    }
    bool OpenFile(const wxString& file) override {
        calls.push_back("open " + file);
        return shellOpens;
    }
    bool LaunchDefaultBrowser(const wxString& address) override {
        calls.push_back("wx " + address);
        return wxStarts;
    }

    std::vector<wxString> calls;
    wxString works;  // the program that starts
    bool shellOpens = false;
    bool wxStarts = true;

private:
    BrowserLauncher* previous;
};

class BrowserTest : public testhost::ElevatedHost {
protected:
    static void SetDefault(RegKey::StdKey root, const wxString& path, const wxString& value) {
        RegKey key(root, path);
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue("", value));
    }
    static void Register(const wxString& name, const wxString& command) {
        SetDefault(RegKey::HKLM, wxString(kClients) + "\\" + name + "\\shell\\open\\command",
                   command);
    }
};

const wxString kAddress = "https://www.corvanel.example/visit?p=Tessaline_Amber_8";

TEST_F(BrowserTest, UserDefaultBrowserWithBlanksGetsTheAddressAsOneArgument) {
    Register("My Browser", "/opt/My Browser/browser");
    SetDefault(RegKey::HKCU, kClients, "My Browser");
    RecordingLauncher launcher;
    launcher.works = "/opt/My Browser/browser";
    EXPECT_TRUE(OpenUrlInBrowser(kAddress));
    EXPECT_EQ(launcher.calls,
              (std::vector<wxString>{"start /opt/My Browser/browser | " + kAddress}));
}

TEST_F(BrowserTest, OrderOfAttemptsWhenNothingStarts) {
    // The user's choice is registered only for the user: its command is never found.
    SetDefault(RegKey::HKCU, kClients, "UserOnly");
    SetDefault(RegKey::HKCU, wxString(kClients) + "\\UserOnly\\shell\\open\\command", "/u/b");
    // The machine's choice carries its own arguments, so it cannot start.
    SetDefault(RegKey::HKLM, kClients, "Beta");
    Register("Beta", "\"/opt/beta/beta\" --url \"%1\"");
    Register("Alpha", "/opt/alpha/alpha");
    Register("Gamma", "");
    RecordingLauncher launcher;
    launcher.wxStarts = false;
    EXPECT_FALSE(OpenUrlInBrowser(kAddress));
    EXPECT_EQ(launcher.calls, (std::vector<wxString>{
                                  "start /opt/alpha/alpha | " + kAddress,  // Alpha's command
                                  "start Alpha | " + kAddress,             // Alpha by name
                                  "start Beta | " + kAddress,              // Beta's command failed
                                  "start Gamma | " + kAddress,             // Gamma has no command
                                  "open " + kAddress,                      // the shell
                                  "wx " + kAddress,                        // wxWidgets
                              }));
}

TEST_F(BrowserTest, StopsAtTheFirstThatStarts) {
    Register("Alpha", "/opt/alpha/alpha");
    Register("Beta", "/opt/beta/beta");
    SetDefault(RegKey::HKLM, kClients, "Beta");
    RecordingLauncher launcher;
    launcher.works = "/opt/beta/beta";
    OpenUrlInBrowser(kAddress);
    EXPECT_EQ(launcher.calls, (std::vector<wxString>{"start /opt/beta/beta | " + kAddress}));

    RecordingLauncher byName;
    byName.works = "Alpha";
    SetDefault(RegKey::HKLM, kClients, "");
    OpenUrlInBrowser(kAddress);
    EXPECT_EQ(byName.calls, (std::vector<wxString>{"start /opt/alpha/alpha | " + kAddress,
                                                   "start Alpha | " + kAddress}));
}

TEST_F(BrowserTest, WithoutBrowsersTheShellThenWxWidgets) {
    RecordingLauncher launcher;
    launcher.shellOpens = true;
    LogCapture log;
    OpenUrlInBrowser("/opt/app/Help/index.html");
    EXPECT_EQ(launcher.calls, (std::vector<wxString>{"open /opt/app/Help/index.html"}));
    EXPECT_TRUE(log.records.empty());
    launcher.shellOpens = false;
    launcher.calls.clear();
    EXPECT_TRUE(OpenUrlInBrowser(kAddress));
    EXPECT_EQ(launcher.calls, (std::vector<wxString>{"open " + kAddress, "wx " + kAddress}));
}

TEST_F(BrowserTest, QuotesInsideTheAddressOrCommandCannotBreakOut) {
    Register("Q", "\"/opt/q/q\"");
    SetDefault(RegKey::HKLM, kClients, "Q");
    RecordingLauncher launcher;
    launcher.works = "/opt/q/q";
    const wxString hostile = "https://x.example/\" --evil \"";
    OpenUrlInBrowser(hostile);
    EXPECT_EQ(launcher.calls, (std::vector<wxString>{"start /opt/q/q | " + hostile}));
    EXPECT_FALSE(ShellOpen("/opt/a\" \"b", "x"));
    EXPECT_FALSE(ShellOpen("", "x"));
}

// The toolkit's own launch follows the user's settings (xdg-open, BROWSER) and runs what they
// name as this process: root working for a user (sudo keeping her HOME) leaves it alone, having
// offered the address to her own opener already.
TEST_F(BrowserTest, RootWorkingForAUserLeavesTheToolkitsLaunchAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "acting for another user needs root";
    ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
    const std::string home = scratch + "/home", bin = scratch + "/bin";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(chown(home.c_str(), 4242, 4242), 0);
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_TRUE(testfiles::WriteWholeFile(bin + "/xdg-open", "#!/bin/sh\n"));
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
    env.Unset("WINHOST_ROOT");
    env.Unset("BROWSER");
    env.Set("PATH", bin + ":/usr/bin:/bin");
    env.Set("HOME", home);
    EXPECT_FALSE(BrowserLauncher().LaunchDefaultBrowser(kAddress));
}

TEST(FitTextHeight, CountsWrappedLines) {
    // Each character is 10 pixels wide and the font 14 pixels high.
    auto extent = [](const wxString& s) { return wxSize(10 * static_cast<int>(s.length()), 14); };
    const struct {
        const char* label;
        int width;
        int best;
        int height;
    } cases[] = {
        {"", 100, 20, 20},                     // an empty label keeps the best height
        {"one\ntwo", 100, 0, 28},              // two short lines
        {"one\r\ntwo", 100, 0, 42},            // CR LF counts an empty line between
        {"0123456789abcdefghij", 100, 0, 28},  // twice the width: broken inside the word
        // Words that don't fit move to the next line whole: four lines, not 270 / 100 + 1.
        {"aaaaaa bbbbbb cccccc dddddd", 100, 0, 56},
        {"one\ntwo", 100, 50, 50},           // the best height when larger
        {"0123456789abcdefghij", 0, 0, 14},  // no width yet: nothing wraps
        {"0123456789abcdefghij", -5, 0, 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FittedTextHeight(c.label, c.width, c.best, extent), c.height) << c.label;
}

}  // namespace
