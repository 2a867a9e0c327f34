// The start of a run: one decision, made once, before any window, setting or file is read or
// made. From the command line and the environment it settles, in this order (docs/
// setup-program.md, "The start decision"):
//   1. the identity: the emulated machine the run was pointed at must be usable, and root in
//      another user's home works as that user unless the run is for all users;
//   2. the role, from the program's own name;
//   3. the command line: an argument too long for any option is refused before it is read; the
//      help is the answer; a test run changes nothing;
//   4. a command line that can't be read, without a display, is refused;
//   5. the setup's folder and names from the command line;
//   6. a run that would show the wizard without a display is refused (the installed uninstaller
//      asks its question first, and changes nothing before its refusal);
// and with it whether the run may change anything at all: the help, a test run and every
// refusal leave the machine as they found it (the host only looks).
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>

#include "installer/pages/options.h"
#include "installer/program/commandline.h"

enum class StartIdentity {
    Own,              // the process's own
    RootForAllUsers,  // root in another user's home, for all users: stays root
    HomeOwner,        // root took the home owner's identity
};

enum class StartRole {
    Setup,              // installs (or installs over a recorded installation)
    Uninstaller,        // the installed uninstaller: asks, then starts its temporary copy
    UninstallTempCopy,  // the temporary copy that does the uninstall
    UpdateCopy,         // the copy a newer setup runs to undo the old installation
};

struct StartRefusal {
    enum class Kind {
        None,
        UnusableRoot,      // value: WINHOST_ROOT
        AnotherUsersHome,  // value: the other user's folder
        ArgumentTooLong,
        CommandLineUnreadable,  // refused arguments, no display to go on with
        CommandLineValue,       // option: why
        NeedsDisplay,
    };
    Kind kind = Kind::None;
    wxString value;
    OptionRefusal option;
};

struct StartDecision {
    SetupCommandLine commandLine;
    StartIdentity identity = StartIdentity::Own;
    // Root in another user's home: the folder of the user (the home, or an XDG folder).
    wxString usersFolder;
    StartRole role = StartRole::Setup;
    bool changesNothing = false;
    StartRefusal refusal;
};

// What the decision looks at. The questions are asked in the order of the decision, and only
// when it needs their answer (the identity may change between two of them).
struct StartEnvironment {
    wxArrayString args;  // without the program's name
    wxString baseName;   // the program's file name without folder and extension
    // WINHOST_ROOT when it names no usable machine folder, else empty.
    wxString unusableRoot;
    // Root with a home (or XDG folder) of another user's: that folder.
    bool foreignHome = false;
    wxString usersFolder;
    // Whether the machine's settings record an installation of this product for all users.
    std::function<bool()> machineInstallationRecorded;
    // Takes the home owner's identity; false when it can't.
    std::function<bool()> becomeHomeOwner;
    std::function<bool()> hasDisplay;
    // Why the setup's folder and names can't be used (looks only).
    std::function<OptionRefusal(const SetupCommandLine&)> commandLineRefusal;
};

// The decision. Asks the environment's questions, takes the identity when it decides so (the
// one change it makes), and nothing else.
StartDecision DecideStart(const StartEnvironment& environment);

// The role the program's name gives it.
StartRole RoleFromName(const wxString& baseName);

// Called by main first: decides the start with the process's own environment (the host only
// looks meanwhile) and keeps the decision. Never ends the process: a refusal is shown by the
// application, which then ends with nothing done.
void PrepareProcess(int argc, char** argv);

// The decision of this run: the one PrepareProcess made, else (a run started in a test, which has
// no main of its own) one made now with the arguments the test gave (SetInstallerCommandLine)
// and the display as it is. Made once; ForgetStartDecision lets a test start another run.
const StartDecision& GetStartDecision();
void ForgetStartDecision();

// The refusal in the interface language; empty for none.
wxString StartRefusalText(const StartRefusal& refusal);

// Whether root kept its identity in another user's home because the run is for all users
// (`--allusers`, or an installation for all users to update or undo): such a run must stay one.
bool ActsInAnotherUsersHome();

// The refusal of a run by root for another user's home that can't act as that user, nor for all
// users: it names both ways out.
wxString AnotherUsersHomeMessage();
