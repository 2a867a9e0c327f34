// Where the emulated Windows machine's folders are on this Linux machine.
//
// Two placements, chosen afresh by every call from the environment:
// - WINHOST_ROOT set: the whole machine lives in that folder (a Windows-like tree; the folders
//   are created on first use, as a Windows machine always has them). Tests and the demo use it.
// - WINHOST_ROOT not set: the native mapping for a real user (XDG user folders, /opt or
//   ~/.local/opt, ...). Only the private temporary folder is created.
// docs/host.md holds the table of both placements.
#pragma once

#include <sys/types.h>
#include <wx/string.h>

#include <string>

namespace winhost {

enum class Folder {
    Windows,          // the Windows folder
    ProgramFiles,     // Program Files as the 64-bit view names it
    ProgramFilesX86,  // Program Files of 32-bit programs
    Temp,             // the user's temporary folder: mode 0700, owned by the user
    Profile,          // the user's own folder (home)
    Desktop,          // the user's desktop
    Documents,        // the user's documents ("" in the native placement without an XDG entry)
    Programs,         // the user's Start-menu programs
    CommonDesktop,    // the desktop of all users
    CommonPrograms,   // the Start-menu programs of all users
};

// Whether the machine is emulated inside WINHOST_ROOT.
bool IsEmulated();

// WINHOST_ROOT as an absolute path without a trailing separator; "" in the native placement.
// Like every folder read from the environment (StoredFolder), a relative WINHOST_ROOT is taken
// as unset here: the machine would otherwise move with the current folder. The setup program
// refuses to start with such a value (UnusableRoot, platform/homeowner.h), so that it never
// takes the real machine for the emulated one.
wxString Root();

// Absolute path of a folder, without a trailing separator; "" when the placement has none.
wxString FolderPath(Folder folder);

// The path without trailing separators; "/" stays as it is.
wxString StripTrailingSlashes(wxString path);

// A folder read from a stored place (the environment, a hive, a record) under `name`: the path
// without trailing separators when it is absolute and climbs nowhere (no ".." component);
// otherwise "", taken as absent so that the caller's default applies. Such a value that is not
// empty is named in a warning on standard error, once per name and process. Nothing read from
// outside is ever resolved against the current folder, which is wherever the program was
// started from.
wxString StoredFolder(const wxString& value, const char* name);

// The user's own home: HOME when it is an absolute folder, else the password database's entry
// ("" when neither gives one); for root on the real machine as PlaceForRoot takes it, else root's
// own. The emulated machine's profile folder is FolderPath(Profile).
wxString HomeFolder();

// An environment variable read as such a folder ("" when unset, empty or not absolute).
wxString EnvFolder(const char* name);

// An XDG base folder: the variable's value when it is an absolute path, else the home folder
// followed by `fallback` ("" without a home folder). XdgBaseFolder("XDG_DATA_HOME",
// ".local/share") is the user's data folder.
wxString XdgBaseFolder(const char* variable, const char* fallback);
// A place below an XDG base folder (XdgPlace("XDG_CONFIG_HOME", ".config", "winhost")), as root
// may use it: where PlaceForRoot refuses it, the same place below root's own home.
wxString XdgPlace(const char* variable, const char* fallback, const wxString& below);

// The user a run by root on the real machine works for: the first owner other than root met on
// the way to the home or to one of the XDG base folders (XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_CACHE_HOME, or their places in the home), as the environment gives them (sudo may keep a
// user's HOME or XDG folders). `place`, when given, receives that folder. False for anyone but
// root, in the emulated machine, and when all of them are root's.
bool RootWorksFor(uid_t* user, wxString* place = nullptr);

// A place a run takes from the environment or a user's settings (the home, the XDG folders, the
// entries of user-dirs.dirs and the folders below them), as a run by root on the real machine
// may use it: for the user root works for, only where the user's choice leads nowhere but into
// that user's own tree (WayOf: kUsers of that user), never a place of root's, root's own home
// included (what she names there is her choice all the same); for no one, only on root's own way
// (kRoots). "" when root may not use it; `path` itself for anyone else and in the emulated
// machine. The home, the XDG folders and the folders of the placement apply it, falling back to
// root's own home where a place of root's own exists (the home itself, the settings, the menus,
// the desktop there), else to none (a desktop or documents folder her user-dirs.dirs names).
wxString PlaceForRoot(const wxString& path);

// Creates a folder and its missing parents; with `privateMode` the last one is made 0700 and must
// be a real folder owned by the user (a symbolic link or someone else's folder is refused), and
// root's must be on root's way (RootMayUse). Root makes missing parents only on root's way, and
// the folder itself in its parent reached along root's way (OpenAlongWay). While the run only
// looks (SetLookOnly), nothing is made: true when the place is free or holds such a folder.
bool EnsureFolder(const wxString& path, bool privateMode = false);

// A run that must leave the machine as it found it (a test run, the help, a refused command
// line): while set, the host makes no folder of its own accord (the emulated machine's folders,
// the temporary folder) and writes no hive, and a folder query still answers the place.
void SetLookOnly(bool lookOnly);
bool IsLookOnly();

// Whether the absolute folder `path` is one of the machine's own folders, or holds one: the
// root, the system's folders (/usr, /etc, /opt, /var, /home, ...), a user's home, and the
// placement's folders (the Program Files, Windows, desktop and menu folders, the
// profile; in the emulated machine also its root and the folders that hold its users), and any
// folder in the trees the system owns whole (/etc, /usr but for folders of their own in
// /usr/local, /var, /lib, ...), unless it lies below the emulated machine or the user's home.
// Compared with what exists of the paths resolved (links followed, so a link to /usr is /usr) and
// the rest as written; an existing folder is also compared by device and inode, so a bind mount of
// /usr is /usr too.
bool IsMachineFolder(const wxString& path);

// Whether the absolute folder `path`, links followed, is the root or one of the system's own
// folders (/usr, /etc, /opt, /var, /home, /root, /tmp, ...) itself, whatever the placement.
bool IsSystemFolder(const wxString& path);

// Who can change where the absolute path `path` leads, as the system walks it from "/" (every
// symbolic link followed, ".." after it). `kRoots`: no one but root. Every folder on the way is
// root's, and no one else may write it, but for a sticky folder such as /tmp, whose entries only
// their owners may move: the next name on the way must then stand there and be root's. Every link
// on the way is root's and stands in such a folder. The folder itself (or, when it doesn't exist
// yet, the deepest one that does, where it would be made) is root's and no one else may write
// it. `kUsers`: root's way as above up to a folder of `user`'s, and from there on only real
// folders of that user (no link, no folder of root's or a third user's): where the user's own
// choice can lead nowhere but into the user's own tree. `kOpen`: anything else, a way through
// the process file system too (/proc/self, /dev/fd name another folder in every process).
// `user` is the first owner other than root met on the way (0 when none is).
struct Way {
    enum Kind { kRoots, kUsers, kOpen };
    Kind kind = kOpen;
    unsigned user = 0;
};
Way WayOf(const wxString& path);

// Opens the folder `path` (with `flags`, O_PATH too) along the way WayOf walks, through
// descriptors: a link is followed only where root alone could have put it, so nothing is
// reached through a link a user could change. -1 with errno: ELOOP for such a link, ENOENT,
// ENOTDIR. What root writes goes through it (hostfile's folders, Beneath's root).
int OpenAlongWay(const std::string& path, int flags);

// The rule of every place a run as root takes from the environment or a user's settings: true
// for any other process; for root only when WayOf(path) is kRoots.
bool RootMayUse(const wxString& path);

// The rule of every installation folder a run as root takes: the one it installs into (given on
// the command line or the options page, or recorded in the settings) and the one of the
// installation it updates or uninstalls (recorded, or its uninstaller's own). Root runs that
// installation's uninstaller and undoes its record as root, and the machine's menus lead every
// user there: only a folder on root's own way (RootMayUse; one not made yet, where the deepest
// folder that exists is) is taken. True for any other process: a run for a user alone has taken
// that user's identity at its start and acts with the user's rights.
bool RootMayInstallIn(const wxString& folder);

// Whether root may run the program file `path`, or a copy of it made now, as the installation's
// uninstaller: it stands in a folder root may install in (RootMayInstallIn), and is itself no
// link but a regular file of root's that no one else may write. True for any other process.
bool RootMayRunFrom(const wxString& path);

// Whether the absolute folder `path` has a name part that does not exist yet and is longer than
// the file system that would hold it takes, or is longer as a whole than the system takes.
bool HasTooLongName(const wxString& path);

}  // namespace winhost
