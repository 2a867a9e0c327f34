// What each kind of run will meet before its first change, checked in one function per kind that
// both the test run (`-t`) and the run itself call: the test run reports the refusal it finds, or
// what the run would do; the run stops on the refusal with nothing changed. Each answers the
// refusal in the interface language (a path isolated in a right-to-left one), empty when nothing
// is in the way; none of them changes anything but the lock a run takes.
#pragma once

#include <wx/filename.h>
#include <wx/string.h>

class InstallerProgramBase;

// How a preflight checks the uninstall lock.
enum class LockCheck {
    kLook,   // whether it is free now and its file could be had, keeping nothing (a test run)
    kTake,   // taken, and kept when nothing else is in the way (the run)
    kLater,  // not at all: the run takes it once the rest has passed
};

// An installation into `folder` (`update`: over the recorded installation, which it undoes
// first): the folder (none at all, or one no installation may take), whether it can be made and
// written, the uninstall lock, another installation in the folder, and for an update a recorded
// installation folder that has become a link, everything its undo will change (ChangeRefusal),
// and whether that undo can begin: its record can be rewritten, the temporary folder can take the
// copies of its uninstaller and record.
wxString InstallPreflight(InstallerProgramBase& program, const wxFileName& folder, bool update,
                          LockCheck lock);

// An uninstall (the uninstaller, its temporary copy, the update's copy): everything the undo will
// change (ChangeRefusal), an installed uninstaller with no installation to undo (no record that
// lists a step, in the recorded folder nor beside it), an installation folder that has become a
// link or an installation moved from where its record says, the uninstall lock, and for the
// installed uninstaller a temporary folder that can't take the copies of it and of the record.
wxString UninstallPreflight(InstallerProgramBase& program, LockCheck lock);

// The uninstall lock, taken for an uninstall that has passed its preflight (which only looked
// at it, or left it for later): the refusal when another run holds it.
wxString UninstallLockTakeRefusal(InstallerProgramBase& program);

// An extraction into `target`: whether the files can be written there.
wxString ExtractPreflight(const wxFileName& target);

// Whether this run may change the recorded installation that it would update or uninstall: the
// rights to every place its undo will change.
wxString ChangeRefusal(InstallerProgramBase& program);

// Why no installation may go to `folder`: none at all (a machine without a folder for programs),
// or one no installation may take (InstallFolderRefusal).
wxString FolderRefusal(const wxFileName& folder);
