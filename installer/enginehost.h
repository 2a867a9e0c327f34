// What the installation engine needs from the framework and the host, in one narrow place.
//
// The steps, the runner and the walks of the start-up, update and uninstall call these functions
// only; each one forwards to the framework's or the host layer's own service. The setup's
// start-up and the wizard's pages (installer/pages/wizardhost.h) take the same functions from
// here, so each is defined once. enginehost.cpp answers the steps; enginehostrun.cpp the run
// itself: the program's own file, its settings, the uninstall lock and starting programs;
// enginehostdisk.cpp the files the engine tests, reads, copies and removes besides, the desktop's
// file types and the busy cursor.
#pragma once

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class wxConfigBase;
class wxWindow;

namespace hostfile {
class OwnedTemp;
}

namespace enginehost {

// The current interface language's wording of an English text.
wxString Translate(const wxString& english);
// A path or name to be put into a message: isolated in a right-to-left interface.
wxString IsolateLeftToRight(const wxString& text);
// The system's reason (errno) for a failure at the path, in the system's English, for the log and
// standard error only: the box beside it shows the program's own translated sentence.
void LogReasonBesideTheBox(int error, const wxString& path);
// The system's reason (errno) for a failure at the path, in the interface language, to be put
// into the box's sentence; empty when the interface language has no wording of it, and the reason
// is then logged beside the box: the sentence goes without it (SystemReasonForBox,
// framework/dialogutil.h, the one treatment of every reason a box tells).
wxString SystemReason(int error, const wxString& path);
// A box's sentence with the reason (SystemReason) in brackets after it; the sentence alone when
// the reason is empty.
wxString WithReason(const wxString& sentence, const wxString& reason);
// Puts a path into a progress text: the format with the path in place of its "%s", the path
// shortened to fit the place that shows the text. Whoever shows the text hands one in (the
// wizard's pages: FitToWindow); an empty one puts the whole path in.
using PathFit = std::function<wxString(const wxFileName& path, const wxString& format)>;
wxString FitPath(const PathFit& fit, const wxFileName& path, const wxString& format);
// The fit to the window's width in its font, measured when the text is made.
PathFit FitToWindow(wxWindow* window);
// A yes/no question with the question icon; true on Yes.
bool AskYesNo(const wxString& message, wxWindow* parent, const wxString& caption);
// A yes/no message box without an icon and without a parent window; true on Yes.
bool AskYesNoBox(const wxString& message, const wxString& caption);
// Whether a window can be shown (a display server is there).
bool HasDisplay();
// The busy cursor on every window, and back (the calls nest).
void BeginBusyCursor();
void EndBusyCursor();
// The error box with Retry and Cancel that a failed copy shows; true on Retry.
bool AskRetryCancel(const wxString& message, const wxString& caption);
// Ends the process at once with the code, without any clean-up.
[[noreturn]] void ExitProcessNow(int code);
// The caption of the setup's message boxes.
wxString WizardTitle();

// The product's maker, "Corvanel".
wxString MakerName();
// Whether this build of the setup is a test build.
bool IsTestBuild();
// The product's read-me in the installation folder (the finish page's rule); `path` receives the
// last path tested. False when there is none.
bool FindReadMe(wxFileName* path);

// Creates every missing folder of a folder path.
bool MakeDirPath(const wxFileName& folder);
// While on, the folders, files, programs and desktop entries the run makes are usable by every
// user whatever the umask (an installation for all users); off, the umask decides.
void SetSharedModes(bool shared);
// Whether the system's answer `error` (an errno value) says that nothing can stand at the path
// asked for (no such entry, a file on the way, a name too long): an undo that meets it has
// nothing to remove, and that is no failure.
bool CannotExist(int error);
// What became of an entry that an undo removes by its own name.
enum EntryRemoval {
    kEntryRemoved,
    kEntryAbsent,    // nothing stood there
    kEntryRefused,   // a symbolic link stands on the way (or is the root): nothing was touched
    kEntryNotEmpty,  // a folder that still holds something
    kEntryFailed,    // in use, of another kind, or refused by the system (errno tells)
};
// Removes the file at `path` (with `folder`, the empty folder) reached from the folder `root`
// without following a symbolic link on the way; a link standing at the entry's own place is
// removed as a link. With `followRoot` false the root itself must not be a link. `path` must be
// `root` itself (a folder) or lie below it. On kEntryRefused, `link` (when given) receives the
// symbolic link that stands on the way: the root, or a folder between it and the entry; `path`
// itself when none is found there any more.
EntryRemoval RemoveEntryBelow(const wxString& root, bool followRoot, const wxString& path,
                              bool folder, wxString* link = nullptr);
// Closes the folder that RemoveEntryBelow keeps open for the next removal.
void ForgetRemovalRoot();
// Returns once the room of every file removed so far is free: a removal returns before the
// system has freed the file's blocks.
void WaitForRemovedFiles();
// Removes the file at `path` by its own name with RemoveEntryBelow from the folder it is in (that
// folder taken as it is; a symbolic link at the file's place goes as a link). True when it was
// removed; otherwise the system's reason is logged and left in errno.
bool RemoveFile(const wxString& path);
// Whether a regular file stands at `path` (symbolic links followed).
bool FileExists(const wxString& path);
// Whether anything stands at `path`, a symbolic link taken as itself (a dangling one too).
bool EntryExists(const wxString& path);
// The size of the regular file at `path`; false when there is none or it can't be told.
bool GetFileSize(const wxString& path, uint64_t* size);
// Whether this user may read the file at `path`.
bool IsFileReadable(const wxString& path);
// Copies the file `source` to `target`, which must not exist yet.
bool CopyFile(const wxString& source, const wxString& target);
// Reads the regular file at `path` (links followed) whole into the buffer that `place` gives for
// its length, and that length into `*size`: false when there is none, it can't be opened or read
// whole (a file another run holds locked while it writes it), or it is longer than `limit` (then
// nothing is placed). Read through the host layer, never the toolkit. Nothing is logged.
bool ReadWholeFile(const wxString& path, uint64_t limit, const std::function<char*(size_t)>& place,
                   size_t* size);
// The names of the files in the folder (hidden ones too, no folders); false when it can't be
// opened.
bool FileNamesIn(const wxString& folder, wxArrayString* names);
// Makes the folder `root` as MakeDirPath does (links followed: where it is, is the user's
// choice), then the folder `path` below it without following a link; `throughLink` tells that a
// link stood on the way (nothing was made through it).
bool MakeFoldersBelow(const wxString& root, const wxString& path, bool* throughLink);
// The symbolic link on the way from the folder `root` (followed) to `path` below it: a folder
// between them, or `path` itself when that is the link or none is found.
wxString LinkBelow(const wxString& root, const wxString& path);
// Puts a whole file at `path` in one step (the old content or the new, never a mixture); false
// with `*error` set to the system's error number on failure.
bool ReplaceWhole(const wxString& path, const std::string& bytes, int* error);
// Removes the temporary files that killed runs left of their ReplaceWhole of `path`.
void RemoveReplaceLeftovers(const wxString& path);
// The temporary files that RemoveReplaceLeftovers(path) would remove now.
wxArrayString ReplaceLeftovers(const wxString& path);
// Whether a ReplaceWhole of `path` could begin (its temporary file can be made beside it);
// false with `*error` set to the system's reason.
bool CanReplaceWhole(const wxString& path, int* error);
// Removes the file at `path` when it is a leftover: a regular file of this user that no one
// holds.
bool RemoveIfUnheld(const wxString& path);
// A file this run makes under a temporary name and holds while it uses it: a run that was
// killed holds nothing, so the next run that makes one of its kind removes what it left.
class OwnedTempFile {
public:
    OwnedTempFile();
    // Removes the file unless it was let go.
    ~OwnedTempFile();
    OwnedTempFile(const OwnedTempFile&) = delete;
    OwnedTempFile& operator=(const OwnedTempFile&) = delete;
    // Makes a new file named `prefix` (a path) followed by random letters and digits, readable
    // and writable by this user alone, after removing the leftovers of that prefix. Its path, or
    // "" when none could be made.
    wxString Create(const wxString& prefix);
    // Lets the file go where it is: it is no temporary file of this run any more.
    void LetGo();

private:
    std::unique_ptr<hostfile::OwnedTemp> file;
};
// Whether two paths lead to one and the same existing file.
bool IsSameFile(const wxString& a, const wxString& b);
// Whether this run may remove and rewrite everything in the folder (hostfile::MayChangeTree):
// when not, the first place that refuses and the system's reason (errno) for it.
bool MayChangeTree(const wxString& folder, wxString* place, int* error);
// Whether this run may do what an undo does (hostfile::MayRemoveAll): remove `files` (absolute
// paths), then the folders of `folders` that are empty once they are gone, below `root` never
// through a symbolic link. When not, the first place that refuses and the system's reason.
bool MayRemoveAll(const wxString& root, const wxArrayString& files, const wxArrayString& folders,
                  wxString* place, int* error);
// Whether the key `path` exists below the machine's (or the user's) root, in the 64-bit view.
bool EntryKeyExists(bool machineWide, const wxString& path);
// Whether the machine's (or the user's) hive reads, and, with `rewrite`, whether a change could
// rewrite it now (winhost::RegHiveChangeRefusal): when not, the file that refuses (the hive or
// its lock file) and the system's reason (errno; 0 for a damaged hive or one that is no regular
// file, which the store says beside the box).
bool MayChangeHive(bool machineWide, bool rewrite, wxString* place, int* error);
// Makes `to` another name of the file at `from` where that is as good as a copy of it (the same
// file system; a regular file of the owner of the folder of `to` that no one else may write);
// false, with nothing made, where it is not: the caller copies then.
bool LinkAsCopy(const wxString& from, const wxString& to);
// Whether LinkAsCopy to a new name in `toFolder` would link `from` (nothing is linked).
bool WouldLinkAsCopy(const wxString& from, const wxString& toFolder);
// Asks the system to delete a file at the next restart.
bool ScheduleDeleteAtReboot(const wxFileName& path);
// Asks the system to enter the mapped bytes into the page tables now (a copy reads them once,
// page after page).
void PrefetchMapped(const void* address, uint64_t length);
// Whether the folder itself (not the folders above it) is a symbolic link.
bool IsSymbolicLink(const wxFileName& folder);
// What `path` leads to (with `follow` false: the entry itself, a link), told apart from every
// other file by its device and number. False when nothing stands there; `isLink` (when given)
// tells that the entry itself is a symbolic link.
bool IdentifyEntry(const wxString& path, bool follow, std::pair<uint64_t, uint64_t>* id,
                   bool* isLink = nullptr);
// One state of the file at `path` (links followed): its device and number, size and the times of
// its last changes. Two equal stamps taken apart say the file was neither replaced nor written in
// between (within the file system's clock). False when nothing stands there.
using FileStamp = std::array<uint64_t, 5>;
bool StampFile(const wxString& path, FileStamp* stamp);

// The kinds of special folder the engine asks for (the framework's numbers, checked where they
// are answered): the folders end in a separator, the program's file is a file.
enum FolderKind : int {
    kFolderTemp = 0,
    kFolderWindows = 1,
    kFolderProgramFiles = 2,  // as the registry's default view names it
    kFolderDesktop = 3,
    kFolderPrograms = 4,  // the user's Start-menu programs
    kFolderDocuments = 5,
};
// The special folder of a kind (FolderKind); empty when the host has none.
wxFileName GetSpecialFolder(int kind);
// The shell folders the engine asks for, by their CSIDL numbers (the host's, checked where they
// are answered).
enum ShellFolder : int {
    kShellPrograms = 0x02,
    kShellDesktopDirectory = 0x10,
    kShellCommonPrograms = 0x17,
    kShellCommonDesktopDirectory = 0x19,
    kShellProgramFiles = 0x26,  // as the 64-bit view names it
    kShellProgramFilesX86 = 0x2a,
};
// A shell folder by its CSIDL number (ShellFolder); empty when the host has none.
wxString GetShellFolderPath(int csidl);
// The user's profile folder as the host places it: the emulated machine's, or HOME natively.
wxString GetHomeFolder();
// The user's own home, as a shell's "~" names it, also on an emulated machine: HOME when it is
// an absolute folder, else the password database's ("" without either).
wxString GetUserHome();
// Whether the absolute folder is one of the machine's own folders or holds one (the root, the
// system's folders, a home, the Program Files, Windows, desktop and menu folders):
// no installation goes there.
bool IsMachineFolder(const wxString& folder);
// Whether a name part of the absolute folder that does not exist yet is longer than its file
// system takes (or the whole path longer than the system takes).
bool HasTooLongName(const wxString& folder);
// Whether this run may take the folder for an installation it makes, updates or uninstalls: for
// root only one on root's own way, where no other user can change what root will run or undo.
bool MayInstallIn(const wxString& folder);
// Whether this run may run the program file, or a copy of it, as an installation's uninstaller:
// for root only root's own file in such a folder.
bool MayRunUninstallerFrom(const wxString& file);
// Whether the folder could be made and written to, judged without making or writing anything:
// false with `*error` (may be null) set to the system's error number that making it or writing
// in it would meet (ENOTDIR: a file on the way; EEXIST: a file at its place; EACCES, EROFS).
bool CouldWriteToFolder(const wxString& folder, int* error);
// Whether a new file could be made in `folder` now, made nowhere (hostfile::CouldMakeFileIn).
bool CouldMakeFileIn(const wxString& folder, int* error);
// Whether new files of `sizes` bytes each fit in `folder` now (hostfile::HasRoomFor).
bool HasRoomFor(const wxString& folder, const std::vector<uint64_t>& sizes, size_t* first);
// A run that must leave the machine as it found it (a test run, the help, a refused command
// line): the host makes no folder and writes no hive.
void SetLookOnly(bool lookOnly);
bool IsLookOnly();
// The running program's file and folder.
wxFileName GetProgramPath();
wxFileName GetProgramFolder();
// Removes the running program's own file at `path` (only when it is still that file).
bool DeleteOwnProgramFile(const wxFileName& path);

// OS identity.
bool IsPlatform64Bit();
// True on the 9x family, with its version.
bool IsWindows9x(int& major, int& minor);
// "ProgramFilesDir" of HKLM\Software\Microsoft\Windows\CurrentVersion in the 64-bit view;
// false when it is absent or not an absolute folder (StoredFolder).
bool ReadProgramFilesDir64(wxString& path);

// A folder read from a stored place (a hive, the record) under `name`: the path when it is
// absolute, else "" (taken as absent; the value is named on standard error). Nothing stored is
// resolved against the current folder.
wxString StoredFolder(const wxString& value, const char* name);

// Shortcuts: the host's file extension, the writer (`programIcon`: the program's own icon file,
// empty to take what lies beside the program now), and the extensions of a program's icon file.
wxString ShortcutExtension();
// With a `root` (the shell folder that holds the link's folder) nothing is written through a
// symbolic link below the root: `throughLink` tells that one stood on the way.
bool WriteShortcut(const wxString& linkPath, const wxString& programPath,
                   const wxString& workingFolder, const wxString& programIcon,
                   const wxString& root = wxString(), bool* throughLink = nullptr);
wxArrayString ProgramIconExtensions();
// Brings the desktop submenu of the program group in `folder` up to date with the shortcuts
// the folder holds (removes it when none are left); other folders are left alone.
bool UpdateProgramGroupMenu(const wxString& folder);
// The files of the program group `folder`'s submenu that UpdateProgramGroupMenu writes or
// removes (none for a folder that is no program group).
wxArrayString ProgramGroupMenuFiles(const wxString& folder);
// Removes the temporary files that killed runs left beside the shortcut at `linkPath`.
void RemoveShortcutLeftovers(const wxString& linkPath);
// The temporary files that RemoveShortcutLeftovers would remove now for each of `linkPaths` (for
// a submenu's file too, which is written the same way); each folder is listed once.
wxArrayString ShortcutLeftovers(const wxArrayString& linkPaths);

// Starts a program from an argument vector; `flags` are wxExecute's. Asynchronous: the new
// process id, 0 when it could not start. Synchronous: the exit code, -1 when it could not start.
long Execute(const wxArrayString& argv, int flags);
// A flag of Execute's (and DoRunProgram's) own for a program the user's settings chose (a file
// type's command): root working for a user starts it as that user, never as root.
constexpr int kExecAsHomeOwner = 1 << 20;
// The desktop's file type of the extension: false when it has none; else `hasCommand` tells
// whether it has a command to open a file, `command` is that command with `placeholder` where
// the file goes, and `mimeType` is the type's name.
bool FindFileType(const wxString& extension, const wxString& placeholder, bool* hasCommand,
                  wxString* command, wxString* mimeType);
// Whether the desktop entries that open `mimeType` with `program` run it in a terminal.
bool NeedsTerminal(const wxString& mimeType, const wxString& program);
// The terminal emulator for such a program ("<it> -e <program> <arguments>"); "" when there is
// none or no display to show it on.
wxString TerminalEmulator();
// Opens an address or an HTML file in the browser; false when no browser could be started.
bool OpenUrlInBrowser(const wxString& url);
// The setup program's one way to run a program. `flags` are wxExecute's: 0 (wxEXEC_ASYNC)
// starts the program and returns at once; wxEXEC_SYNC (with wxEXEC_NODISABLE) waits for it to
// end. True when the program was started (and, when waiting, ran to its end, whatever its exit
// code); false otherwise, after the error "Execution of '%s' failed.". Programs are always
// started from an argument vector, never through a shell, so a path is never split or
// interpreted on the way.
bool DoRunProgram(const wxArrayString& argv, int flags);
// The same for one program path, given as it is or in double quotes (the quoted form of the
// path); nothing else on the line is an argument. An empty path, or two double quotes, gives
// false without a message.
bool DoRunProgram(const wxString& program, int flags);
// Writes `text` with a final line feed (added when it lacks one), in UTF-8, straight to the
// descriptor: nothing is buffered on the way, so the lines keep their order with anything else
// written there.
void WriteLine(int fd, const wxString& text);

// Configuration objects: the machine-wide store (writes and deletes machine-wide, falls back to
// the user's key) and the per-user one, named as the registry steps name them. Empty names
// stand for the running application's names.
wxConfigBase* CreateMachineConfig(const wxString& appName, const wxString& vendorName);
wxConfigBase* CreateUserConfig(const wxString& appName, const wxString& vendorName);
// The per-user configuration object of the key Software\Corvanel\(name), owned by the caller.
wxConfigBase* CreateProgramConfig(const wxString& name);
// Whether the machine-wide settings can be written; without `quiet` a refusal is logged.
bool CanWriteMachineSettings(bool quiet);
// Whether the installation that the settings key Software\Corvanel\(name) records is one for
// all users: the machine's key holds its "InstallationDir" and the user's key holds none (a
// user's own value is what the settings are read from first). An empty name stands for the
// running application's installation.
bool IsInstalledForAllUsers(const wxString& name = wxString());
// Deletes the per-user settings keys that the maker's older products kept for the product
// named `productName` (its full name).
void DeleteLegacySettings(const wxString& productName);
// Chooses the interface language at start: the stored setting, else the system's language.
void ApplyStartupLanguage();

// One uninstall at a time per temporary folder: its copies of the uninstaller and of the record
// have the same names in every uninstall. The lock is the file "Uninstall.lock" in the temporary
// folder; a temporary copy takes over the lock its installed uninstaller handed over. A setup
// holds it from its first change (for an update: from the undo of the previous installation)
// to the end of its own installation.
// What takes the lock: a setup (an installation, an update, the update's copy of the
// uninstaller) or an uninstall. Written into the lock's file, so that a run kept waiting names
// what runs.
enum LockRole { kLockForSetup, kLockForUninstall };
// False when another uninstall (or update) holds it.
bool AcquireUninstallLock(const wxFileName& tempFolder, LockRole role);
// Whether AcquireUninstallLock could take the lock now, asked without making or keeping anything
// (a test run): false, with the same failure and holder as a refused AcquireUninstallLock, when
// it could not.
bool UninstallLockIsFree(const wxFileName& tempFolder);
// After a refusal because another run holds the lock: what that run is; unknown when it wrote
// no role (a version that writes none, another program).
enum LockHolder { kHolderUnknown, kHolderSetup, kHolderUninstall };
LockHolder UninstallLockHolder();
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

// A value of the entry in the system's list of installed programs: a text, or a number.
struct EntryValue {
    wxString name;
    wxString text;
    long number = 0;
    bool isNumber = false;
};
// Writes the registry key `path` (machine-wide in the 64-bit view, or the user's) with the
// values in order; false at the first that can't be written (the first failure tells why: a
// full disk, a read-only hive), the rest unwritten.
bool WriteEntryKey(bool machineWide, const wxString& path, const std::vector<EntryValue>& values);
// Deletes that key; true when it is gone (also when it was never there).
bool DeleteEntryKey(bool machineWide, const wxString& path);
// The maker's home page.
wxString MakerHomePage();

// The version text for display: one trailing ".0" removed.
wxString GetVersionText(const wxString& version);
// The help start pages below a folder, best first ("/" between folders).
wxArrayString HelpPageNames();

}  // namespace enginehost
