// What the setup program's start-up, update and uninstall need from the framework and the host,
// in one narrow place (the engine's steps have theirs in installer/enginehost.h).
#pragma once

#include <wx/filename.h>
#include <wx/string.h>

class wxConfigBase;

namespace setuphost {

// The per-user configuration object of the key Software\Corvanel\(name), owned by the caller.
wxConfigBase* CreateProgramConfig(const wxString& name);
// Writes `text` with a final line feed (added when it lacks one), in UTF-8, straight to the
// descriptor: nothing is buffered on the way, so the lines keep their order with anything else
// written there.
void WriteLine(int fd, const wxString& text);
// Whether the machine-wide settings can be written; without `quiet` a refusal is logged.
bool CanWriteMachineSettings(bool quiet);
// Whether the installation that the settings key Software\Corvanel\(name) records is one for
// all users: the machine's key holds its "InstallationDir" and the user's key holds none (a
// user's own value is what the settings are read from first). An empty name stands for the
// running application's installation.
bool IsInstalledForAllUsers(const wxString& name = wxString());
// Asks the system to delete a file at the next restart.
bool ScheduleDeleteAtReboot(const wxFileName& path);
// Deletes the per-user settings keys that the maker's older products kept for the product
// named `productName` (its full name).
void DeleteLegacySettings(const wxString& productName);
// Removes the running program's own file at `path` (only when it is still that file).
bool DeleteOwnProgramFile(const wxFileName& path);
// The running program's file and folder.
wxFileName GetProgramPath();
wxFileName GetProgramFolder();
// The user's own home, as a shell's "~" names it: HOME when it is an absolute folder, else the
// password database's ("" without either).
wxString GetUserHome();
// Chooses the interface language at start: the stored setting, else the system's language.
void ApplyStartupLanguage();
// A yes/no message box; true on Yes.
bool AskYesNoBox(const wxString& message, const wxString& caption);
// Whether a window can be shown (a display server is there).
bool HasDisplay();
// One uninstall at a time per temporary folder: its copies of the uninstaller and of the record
// have the same names in every uninstall. The lock is the file "Uninstall.lock" in the temporary
// folder; a temporary copy takes over the lock its installed uninstaller handed over. A setup
// that updates an installation holds it from the undo of the previous installation to the end
// of its own installation.
// False when another uninstall (or update) holds it.
bool AcquireUninstallLock(const wxFileName& tempFolder);
// After AcquireUninstallLock or BorrowUninstallLock failed: what kept the lock's file from
// being made or locked (a folder in its place, a full disk, ...), as a message; empty when
// another uninstall holds the lock. In English, with the system's reason.
wxString UninstallLockFailure();
// The lock's path after such a failure; empty when there was no temporary folder for it.
wxString UninstallLockFailurePath();
// Whether this run took the lock itself rather than from the program that started it: then no
// other uninstall or update runs, and what one left in the temporary folder is a killed run's.
bool HoldsFreshUninstallLock();
// The update copy of an uninstaller: shares the lock that the setup waiting for it holds and
// lent it; takes it when it is free (a setup that lends none started it). False when another
// uninstall holds it.
bool BorrowUninstallLock(const wxFileName& tempFolder);
// Around the start of a program that carries on with the lock: it inherits the lock. After the
// temporary copy of the uninstaller started, `started` tells whether it did (when not, this run
// keeps the lock); after the update copy has ended, the setup takes the lock back.
void HandOverUninstallLock();
void UninstallLockHandedOver(bool started);
bool TakeBackUninstallLock();
// Lets the lock go: deletes its file, or, when it was only borrowed, leaves it to the lender.
void ReleaseUninstallLock();
// Whether two paths lead to one and the same existing file.
bool IsSameFile(const wxString& a, const wxString& b);

}  // namespace setuphost
