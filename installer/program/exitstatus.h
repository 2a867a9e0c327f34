// How a run of the setup program ended, as the process's exit status: a script that runs the
// setup, its uninstaller or an extraction reads the outcome from it. docs/setup-program.md lists
// the codes ("Exit codes").
#pragma once

enum SetupExitCode : int {
    // The run did what was asked: installed, updated, uninstalled, extracted, the help shown, a
    // test run that found nothing in the way.
    kExitDone = 0,
    // Refused before its first change, nothing changed (the message said why): a command line,
    // folder, rights, lock or system the run can't take, no display for the wizard, nothing to
    // uninstall; a test run that found such a refusal.
    kExitRefused = 1,
    // Failed, and what the run did was undone: the machine is as the run found it.
    kExitUndone = 2,
    // The user confirmed the abort after a failed copy: the process ended there.
    kExitAborted = 3,
    // Ended incomplete: something is left that the run could not finish or undo (an uninstall that
    // left a part, an update that removed a part of the previous version, an extraction that
    // stopped), as its messages said.
    kExitIncomplete = 4,
    // The user declined (the uninstall question) or cancelled (the wizard) before any change.
    kExitDeclined = 5,
};

// The run's outcome: set where it is decided; the last one set is the process's exit status.
void SetExitStatus(SetupExitCode code);
// Whether an outcome was set, and which.
bool HasExitStatus();
SetupExitCode GetExitStatus();
// Forgets the outcome (tests that start the setup several times in one process).
void ResetExitStatus();
