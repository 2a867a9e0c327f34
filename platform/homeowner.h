// Root working for the owner of a home (sudo keeping HOME): whose home it is, and taking that
// user's identity, so that whatever the run then does in the home is done with the owner's own
// rights, the user's links and settings followed as the user would follow them.
#pragma once

#include <sys/types.h>
#include <wx/string.h>

#include <functional>

namespace winhost {

// The user root works for (RootWorksFor, platform/hostpaths.h): the native placement (no
// emulated machine), the process running as root, and a folder of another user's on the way to
// the home or to one of the XDG base folders (the user's settings, menus and temporary files;
// sudo may keep them), the first such user. False otherwise. `gid` receives the user's group:
// the password database's, else the folder's; `place`, when given, the folder it was met on the
// way to.
bool ForeignHomeOwner(uid_t* uid, gid_t* gid, wxString* place = nullptr);

// Answers `look` with the effective user and group (and groups) of `uid` and `gid`, then takes
// root's back: what the user could read, read with the user's rights. False (and `look` not
// asked) when the identity can't be taken or given back.
bool LookAsUser(uid_t uid, gid_t gid, const std::function<void()>& look);

// Takes the identity of `uid` for good: the groups of the user (the password database's, else
// `gid` alone), the real, effective and saved group and user ids. The environment then names
// the user (USER, LOGNAME) and loses what names root's own session (XDG_RUNTIME_DIR when it is
// no folder of the user's). False when any of it failed; the process must then not go on.
bool BecomeUser(uid_t uid, gid_t gid);

// The value of WINHOST_ROOT when it is set, not empty and no usable machine folder: not an
// absolute path, one with a ".." level, the root or a folder of the system itself
// (IsSystemFolder), for root a place whose way from "/" is not root's alone (RootMayUse: a link
// or folder of another user's on it, a way through /proc), or one where something other than a
// folder this process may list, search and write stands (a file, a dangling link, a path below a
// file). "" otherwise: unset or empty (the native placement), a usable folder, or nothing yet (made
// on first use).
wxString UnusableRoot();

}  // namespace winhost
