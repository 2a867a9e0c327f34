#include "platform/homeowner.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/arrstr.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/hostenv.h"
#include "platform/hostpaths.h"

namespace winhost {

namespace {

// The password database's entry of `uid`: its name and group; false when it has none.
bool UserEntry(uid_t uid, std::string* name, gid_t* gid) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
    if (name) *name = found->pw_name ? found->pw_name : "";
    if (gid) *gid = found->pw_gid;
    return true;
}

// The supplementary groups of the user: the database's, else none but the user's group.
bool SetUserGroups(uid_t uid, gid_t gid) {
    std::string name;
    if (UserEntry(uid, &name, nullptr) && !name.empty()) return initgroups(name.c_str(), gid) == 0;
    return setgroups(1, &gid) == 0;
}

}  // namespace

bool ForeignHomeOwner(uid_t* uid, gid_t* gid, wxString* place) {
    wxString where;
    if (!EnvText("WINHOST_ROOT").empty() || !RootWorksFor(uid, &where)) return false;
    if (place) *place = where;
    struct stat st;
    if (!UserEntry(*uid, nullptr, gid))
        *gid = stat(ToFs(where).c_str(), &st) == 0 && st.st_uid == *uid ? st.st_gid : *uid;
    return true;
}

bool LookAsUser(uid_t uid, gid_t gid, const std::function<void()>& look) {
    const int count = getgroups(0, nullptr);
    if (count < 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count) + 1);
    const int kept = getgroups(count, groups.data());
    const gid_t group = getegid();
    if (kept < 0 || !SetUserGroups(uid, gid)) return false;
    if (setegid(gid) != 0 || seteuid(uid) != 0) {
        // Back to what the process was; it goes on as root, which it still is.
        (void)!seteuid(0);
        (void)!setegid(group);
        (void)!setgroups(static_cast<size_t>(kept), groups.data());
        return false;
    }
    look();
    return seteuid(0) == 0 && setegid(group) == 0 &&
           setgroups(static_cast<size_t>(kept), groups.data()) == 0;
}

bool BecomeUser(uid_t uid, gid_t gid) {
    if (!SetUserGroups(uid, gid) || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
        return false;
    uid_t r, e, s;
    gid_t rg, eg, sg;
    if (getresuid(&r, &e, &s) != 0 || r != uid || e != uid || s != uid ||
        getresgid(&rg, &eg, &sg) != 0 || rg != gid || eg != gid || sg != gid)
        return false;
    // Root can't be had back.
    if (uid != 0 && (setuid(0) == 0 || seteuid(0) == 0)) return false;
    std::string name;
    if (UserEntry(uid, &name, nullptr) && !name.empty()) {
        setenv("USER", name.c_str(), 1);
        setenv("LOGNAME", name.c_str(), 1);
    }
    // The session folder of root (a display's sockets, a bus) is none of the user's.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        struct stat st;
        if (stat(runtime, &st) != 0 || st.st_uid != uid) unsetenv("XDG_RUNTIME_DIR");
    }
    return true;
}

wxString UnusableRoot() {
    const wxString value = EnvText("WINHOST_ROOT");
    if (value.empty()) return wxString();
    bool climbs = false;
    for (const wxString& part : wxSplit(value, '/', 0)) climbs = climbs || part == "..";
    if (value[0] != '/' || climbs) return value;
    // A machine not made yet is made on first use; what stands there must be a folder this
    // process can use.
    // The emulated machine makes its Windows, Users and Program Files folders there: in the
    // root or a folder of the system itself they would stand in the real machine's.
    if (IsSystemFolder(value)) return value;
    const std::string bytes = ToFs(value);
    struct stat st;
    // Every later path is built from the value as written: root never builds a machine where
    // another user could change where it leads (a link or folder of that user's on the way). A
    // way through the process file system (/proc/self, /dev/fd) names another folder in every
    // process, the programs the run starts included.
    if (!RootMayUse(value)) return value;
    if (lstat(bytes.c_str(), &st) != 0) return errno == ENOENT ? wxString() : value;
    if (stat(bytes.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        faccessat(AT_FDCWD, bytes.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) == 0)
        return wxString();
    return value;
}

}  // namespace winhost
