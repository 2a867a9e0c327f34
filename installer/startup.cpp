#include "installer/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "framework/app.h"
#include "installer/enginehost.h"
#include "installer/program/programinit.h"
#include "installer/setupproduct.h"
#include "platform/homeowner.h"
#include "platform/hostenv.h"
#include "platform/hostpaths.h"
#include "platform/msgbox.h"

namespace {

std::unique_ptr<StartDecision> g_decision;

// Whether an installation of this product for all users is recorded (one of its builds too): an
// update or an uninstall of it is root's business, whoever's home the run has.
bool MachineInstallationRecorded() {
    const wxString name = kSetupFullName;
    for (const wxString& key : {name, name + wxT(" (32-bit)"), name + wxT(" (64-bit)")}) {
        if (IsInstalledForAllUsersUnder(kSetupMaker, key)) return true;
    }
    return false;
}

// The program's own file, as the user: the uninstaller is a copy of it.
bool ProgramReadable() {
    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Whether an uninstaller runs without windows: "--silent", or a name ending in "-s".
bool SilentUninstall(const SetupCommandLine& line, const wxString& baseName) {
    return line.silent || (baseName.length() >= 2 && baseName.Right(2).CmpNoCase(wxT("-s")) == 0);
}

// Whether the role, with this command line, needs windows: the wizard, or the installed
// uninstaller's question and pages. An extraction and a test run end before either, whatever
// the role.
bool NeedsWindows(StartRole role, const SetupCommandLine& line, const wxString& baseName) {
    if (line.extract || line.test) return false;
    switch (role) {
        case StartRole::Setup:
            return !line.silent;
        case StartRole::Uninstaller:
        case StartRole::UninstallTempCopy:
            return !SilentUninstall(line, baseName);
        case StartRole::UpdateCopy:
            return false;
    }
    return false;
}

}  // namespace

StartRole RoleFromName(const wxString& baseName) {
    if (IsUninstallTempCopyName(baseName)) return StartRole::UninstallTempCopy;
    if (IsUninstallerName(baseName)) return StartRole::Uninstaller;
    // The setup under its own name is never the update's copy.
    if (baseName.CmpNoCase(wxString(kSetupFullName) + wxT(" Setup")) != 0 &&
        IsUninstallUpdateCopyName(baseName))
        return StartRole::UpdateCopy;
    return StartRole::Setup;
}

StartDecision DecideStart(const StartEnvironment& environment) {
    using Kind = StartRefusal::Kind;
    using Outcome = SetupCommandLine::Outcome;
    StartDecision decision;
    decision.commandLine = ParseSetupCommandLine(environment.args);
    const SetupCommandLine& line = decision.commandLine;
    const auto refuse = [&](Kind kind, const wxString& value = wxString()) {
        decision.refusal.kind = kind;
        decision.refusal.value = value;
        decision.changesNothing = true;
        return decision;
    };

    // 1. The identity. A machine folder that isn't there must not turn the run onto the real
    // machine; root works in another user's home as that user, unless for all users.
    if (!environment.unusableRoot.empty())
        return refuse(Kind::UnusableRoot, environment.unusableRoot);
    if (environment.foreignHome) {
        decision.usersFolder = environment.usersFolder;
        if (line.allUsers || environment.machineInstallationRecorded()) {
            decision.identity = StartIdentity::RootForAllUsers;
        } else if (environment.becomeHomeOwner()) {
            decision.identity = StartIdentity::HomeOwner;
        } else {
            return refuse(Kind::AnotherUsersHome, environment.usersFolder);
        }
    }
    // 2. The role.
    decision.role = RoleFromName(environment.baseName);
    // 3. The command line: nothing of a line with an argument no option takes; the help; a test.
    if (line.outcome == Outcome::TooLong) return refuse(Kind::ArgumentTooLong);
    if (line.outcome == Outcome::Help) {
        decision.changesNothing = true;
        return decision;
    }
    // A test run looks, as the run would, at everything below.
    decision.changesNothing = line.test;
    const bool display = environment.hasDisplay();
    // 4. A line that can't be read goes on as if empty, into the wizard: without a display that
    // is refused for what it is. (The uninstallers take their roles from their names.)
    if (line.outcome == Outcome::Invalid && !display && decision.role == StartRole::Setup)
        return refuse(Kind::CommandLineUnreadable);
    // 5. The setup's folder and names (an extraction takes none).
    if (decision.role == StartRole::Setup && line.outcome == Outcome::Parsed && !line.extract) {
        const OptionRefusal option = environment.commandLineRefusal(line);
        if (option.kind != OptionRefusal::Kind::None) {
            refuse(Kind::CommandLineValue);
            decision.refusal.option = option;
            return decision;
        }
    }
    // 6. The wizard needs a display. The installed uninstaller asks its question first (its No
    // stays a No) and refuses after it, before it makes its copies: nothing it does until then
    // may change anything either.
    if (!display && NeedsWindows(decision.role, line, environment.baseName)) {
        if (decision.role != StartRole::Uninstaller) return refuse(Kind::NeedsDisplay);
        decision.changesNothing = true;
    }
    return decision;
}

void PrepareProcess(int argc, char** argv) {
    // The decision only looks: no folder of the machine is made while it asks. Names reach their
    // own bytes, as in the rest of the run.
    winhost::UseNativeNamesForFiles();
    winhost::SetLookOnly(true);
    StartEnvironment environment;
    for (int i = 1; i < argc; ++i) environment.args.Add(winhost::FromFs(argv[i]));
    environment.baseName = GetProgramBaseName();
    environment.unusableRoot = winhost::UnusableRoot();
    uid_t uid = 0;
    gid_t gid = 0;
    if (environment.unusableRoot.empty())
        environment.foreignHome = winhost::ForeignHomeOwner(&uid, &gid, &environment.usersFolder);
    // The user's settings are read with the user's rights: nothing root alone may read is taken
    // for them.
    environment.machineInstallationRecorded = [uid, gid] {
        bool machine = false;
        return winhost::LookAsUser(uid, gid, [&] { machine = MachineInstallationRecorded(); }) &&
               machine;
    };
    environment.becomeHomeOwner = [uid, gid] {
        return winhost::BecomeUser(uid, gid) && ProgramReadable();
    };
    bool asked = false;
    bool display = false;
    environment.hasDisplay = [&] {
        asked = true;
        display = winhost::HasDisplay();
        return display;
    };
    environment.commandLineRefusal = [](const SetupCommandLine& line) {
        return siOptionsPage::CommandLineRefusal(line);
    };
    g_decision = std::make_unique<StartDecision>(DecideStart(environment));
    winhost::SetLookOnly(false);
    if (g_decision->refusal.kind == StartRefusal::Kind::AnotherUsersHome) {
        // Not even a display is opened as root with the user's home (its toolkit writes there).
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        qvApp::SetDisplayMissing(true);
    } else if (asked) {
        qvApp::SetDisplayMissing(!display);
    }
    SetSetupCommandLine(g_decision->commandLine);
}

const StartDecision& GetStartDecision() {
    if (!g_decision) {
        StartEnvironment environment;
        GetInstallerCommandLine(&environment.args);
        environment.baseName = GetProgramBaseName();
        environment.hasDisplay = [] { return !qvApp::IsHeadless(); };
        environment.commandLineRefusal = [](const SetupCommandLine& line) {
            return siOptionsPage::CommandLineRefusal(line);
        };
        g_decision = std::make_unique<StartDecision>(DecideStart(environment));
        SetSetupCommandLine(g_decision->commandLine);
    }
    return *g_decision;
}

void ForgetStartDecision() { g_decision.reset(); }

bool ActsInAnotherUsersHome() {
    return g_decision && g_decision->identity == StartIdentity::RootForAllUsers;
}

wxString AnotherUsersHomeMessage() {
    const wxString place = g_decision ? g_decision->usersFolder : wxString();
    return wxString::Format(
        enginehost::Translate(wxT("This program runs as root in the home folder '%s' of another "
                                  "user. Run it as that user, or with --allusers to install for "
                                  "all users; nothing was done.")),
        enginehost::IsolateLeftToRight(place.empty() ? winhost::HomeFolder() : place));
}

wxString StartRefusalText(const StartRefusal& refusal) {
    using Kind = StartRefusal::Kind;
    switch (refusal.kind) {
        case Kind::None:
            return wxString();
        case Kind::UnusableRoot:
            return wxString::Format(
                enginehost::Translate(wxT("WINHOST_ROOT=\"%s\" is no folder of an emulated "
                                          "machine: it must be the absolute path of a folder "
                                          "this program may use. Nothing was done.")),
                enginehost::IsolateLeftToRight(refusal.value));
        case Kind::AnotherUsersHome:
            return AnotherUsersHomeMessage();
        case Kind::ArgumentTooLong:
            return ArgumentTooLongText(GetStartDecision().commandLine);
        case Kind::CommandLineUnreadable:
            return enginehost::Translate(
                wxT("The command line could not be parsed, so nothing was done."));
        case Kind::CommandLineValue:
            return OptionRefusalText(refusal.option);
        case Kind::NeedsDisplay:
            return enginehost::Translate(
                wxT("This program needs a display to show its wizard. Run it with --silent to ")
                    wxT("work without windows."));
    }
    return wxString();
}
