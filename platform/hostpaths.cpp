#include "platform/hostpaths.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <wx/arrstr.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hostenv.h"
#include "platform/hostfile.h"
#include "platform/hostfile_internal.h"
#include "platform/osinfo.h"

namespace winhost {

namespace {
bool g_lookOnly = false;
}  // namespace

wxString StripTrailingSlashes(wxString path) {
    while (path.length() > 1 && path.Last() == '/') path.RemoveLast();
    return path;
}

wxString StoredFolder(const wxString& value, const char* name) {
    if (value.empty()) return wxString();
    bool climbs = false;
    for (const wxString& part : wxSplit(value, '/', 0)) climbs = climbs || part == "..";
    if (value[0] == '/' && !climbs) return StripTrailingSlashes(value);
    WarnBadEnv(name, value, "an absolute folder");
    return wxString();
}

wxString EnvFolder(const char* name) { return StoredFolder(EnvText(name), name); }

namespace {

// The home of `uid` in the password database ("" without one).
wxString AccountHome(uid_t uid) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return StripTrailingSlashes(FromFs(found->pw_dir));
    return wxString();
}

// The home and the XDG base folders as the environment (or the account) gives them, before
// root's rule is applied.
wxString GivenHome() {
    const wxString home = EnvFolder("HOME");
    return home.empty() ? AccountHome(geteuid()) : home;
}

wxString GivenXdgBase(const char* variable, const char* fallback) {
    const wxString value = EnvFolder(variable);
    if (!value.empty()) return value;
    const wxString home = GivenHome();
    return home.empty() ? wxString() : home + "/" + fallback;
}

// Root on the real machine, where the places come from the environment and a user's settings.
bool NativeRoot() { return geteuid() == 0 && !IsEmulated(); }

// Root's own home when it is on root's way: the place root falls back to.
wxString RootsOwnHome() {
    const wxString home = AccountHome(0);
    return !home.empty() && WayOf(home).kind == Way::kRoots ? home : wxString();
}

// `place` below `base` as root may use it, else the same below root's own home, else "".
wxString UsableBelow(const wxString& base, const char* fallback, const wxString& below) {
    const wxString place = base.empty() ? wxString() : base + below;
    if (!NativeRoot()) return place;
    const wxString usable = PlaceForRoot(place);
    if (!usable.empty()) return usable;
    const wxString own = RootsOwnHome();
    return own.empty() ? wxString() : (own == "/" ? wxString() : own) + "/" + fallback + below;
}

}  // namespace

bool RootWorksFor(uid_t* user, wxString* place) {
    if (!NativeRoot()) return false;
    for (const wxString& where : {GivenHome(), GivenXdgBase("XDG_CONFIG_HOME", ".config"),
                                  GivenXdgBase("XDG_DATA_HOME", ".local/share"),
                                  GivenXdgBase("XDG_CACHE_HOME", ".cache")}) {
        if (where.empty()) continue;
        const Way way = WayOf(where);
        if (way.user == 0) continue;
        *user = way.user;
        if (place) *place = where;
        return true;
    }
    return false;
}

wxString PlaceForRoot(const wxString& path) {
    if (path.empty() || !NativeRoot()) return path;
    const Way way = WayOf(path);
    uid_t user;
    if (way.kind == Way::kUsers)
        return RootWorksFor(&user, nullptr) && way.user == user ? path : wxString();
    // Working for a user, root takes no place of root's that the user's choice names, not even
    // in its own home (her "$HOME/.config/autostart" with sudo's HOME=/root): root's own places
    // are built by the callers from its own home, never taken from her.
    return way.kind == Way::kRoots && !RootWorksFor(&user, nullptr) ? path : wxString();
}

wxString HomeFolder() {
    const wxString home = GivenHome();
    if (!NativeRoot()) return home;
    const wxString usable = PlaceForRoot(home);
    return usable.empty() ? RootsOwnHome() : usable;
}

wxString XdgBaseFolder(const char* variable, const char* fallback) {
    return UsableBelow(GivenXdgBase(variable, fallback), fallback, wxString());
}

wxString XdgPlace(const char* variable, const char* fallback, const wxString& below) {
    return UsableBelow(GivenXdgBase(variable, fallback), fallback, "/" + below);
}

namespace {

// The text of the user's settings file at `path`: "" when it is no regular file (a named pipe
// would hold the run until someone writes to it), at most `limit` bytes of it. Root opens it in
// its folder reached along root's way, and never through a link.
std::string ReadSettingsFile(const std::string& path, size_t limit) {
    std::string name;
    const int folder = hostfile::OpenFolderOf(path, O_PATH, &name);
    if (folder < 0) return std::string();
    const int fd = openat(folder, name.c_str(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | (geteuid() == 0 ? O_NOFOLLOW : 0));
    close(folder);
    std::string text;
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[4096];
        while (text.size() < limit) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    if (fd >= 0) close(fd);
    return text;
}

// One entry of the user's XDG folder list ($XDG_CONFIG_HOME/user-dirs.dirs), such as
// XDG_DESKTOP_DIR="$HOME/Desktop"; "" when the file or the entry is missing.
wxString XdgUserDir(const char* key) {
    wxString config = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    if (config.empty()) return wxString();
    // The list names a dozen folders: what lies beyond its first 64 KiB is no part of it.
    std::istringstream in(ReadSettingsFile(ToFs(config + "/user-dirs.dirs"), 65536));
    // Root's own list (where the user's settings folder was refused, or root's home is given):
    // what it names is root's own choice, taken on root's own way as for a run for no one.
    const bool rootsOwnList = NativeRoot() && WayOf(config).kind == Way::kRoots;
    std::string line;
    std::string prefix = std::string(key) + "=";
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
        std::string raw = line.substr(start + prefix.size());
        if (raw.size() < 2 || raw.front() != '"') continue;
        std::string value;
        for (size_t i = 1; i < raw.size() && raw[i] != '"'; ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            value += raw[i];
        }
        wxString path = FromFs(value.c_str());
        if (path.StartsWith("$HOME", &path)) path = HomeFolder() + path;
        // Root takes the user's choice only where it leads into the user's own tree.
        path = StoredFolder(path, key);
        path = rootsOwnList ? (WayOf(path).kind == Way::kRoots ? path : wxString())
                            : PlaceForRoot(path);
        if (!path.empty()) return path;
    }
    return wxString();
}

// A user name as one folder name of the emulated profile tree.
wxString ProfileName() {
    wxString name = GetUserName();
    name.Replace("/", "_");
    if (name.empty() || name == "." || name == "..") name = "User";
    return name;
}

// The private temporary folder of the native placement: $TMPDIR/winhost-<uid>, or, when that
// place is taken by something the user doesn't own, $XDG_CACHE_HOME/winhost/Temp. Root's must be
// on root's way from "/" (EnsureFolder): root runs the uninstaller's copy from there, and a user
// who could change the way could put another program in its place. When neither is, root takes
// the machine's own folder, as the system's services have the Windows folder's "Temp".
wxString NativeTemp() {
    wxString base = EnvFolder("TMPDIR");
    if (base.empty()) base = "/tmp";
    wxString path = StripTrailingSlashes(base) +
                    wxString::Format("/winhost-%lu", static_cast<unsigned long>(geteuid()));
    if (EnsureFolder(path, true)) return path;
    wxString cache = XdgBaseFolder("XDG_CACHE_HOME", ".cache");
    if (!cache.empty()) {
        path = cache + "/winhost/Temp";
        if (EnsureFolder(path, true)) return path;
    }
    if (geteuid() != 0) return wxString();
    path = "/var/lib/winhost/Temp";
    return EnsureFolder(path, true) ? path : wxString();
}

wxString EmulatedPath(const wxString& root, Folder folder) {
    wxString profile = root + "/Users/" + ProfileName();
    const char* menu = "/Microsoft/Windows/Start Menu/Programs";
    switch (folder) {
        case Folder::Windows:
            return root + "/Windows";
        case Folder::ProgramFiles:
            return root + "/Program Files";
        case Folder::ProgramFilesX86:
            // A 32-bit Windows has one Program Files folder for everything.
            return root + (IsPlatform64Bit() ? "/Program Files (x86)" : "/Program Files");
        case Folder::Temp:
            return profile + "/AppData/Local/Temp";
        case Folder::Profile:
            return profile;
        case Folder::Desktop:
            return profile + "/Desktop";
        case Folder::Documents:
            return profile + "/Documents";
        case Folder::Programs:
            return profile + "/AppData/Roaming" + menu;
        case Folder::CommonDesktop:
            return root + "/Users/Public/Desktop";
        case Folder::CommonPrograms:
            return root + "/ProgramData" + menu;
    }
    return wxString();
}

wxString NativePath(Folder folder) {
    switch (folder) {
        case Folder::Windows:
            return "/var/lib/winhost/Windows";
        case Folder::ProgramFiles:
        case Folder::ProgramFilesX86: {
            wxString programs = "/opt";
            if (geteuid() != 0) {
                const wxString home = HomeFolder();
                if (home.empty()) return wxString();
                programs = home + "/.local/opt";
            }
            // A 64-bit system keeps its 32-bit programs apart, as Windows does: the two builds
            // of one product never share a default folder.
            if (folder == Folder::ProgramFilesX86 && IsPlatform64Bit()) programs += "/x86";
            return programs;
        }
        case Folder::Temp:
            return NativeTemp();
        case Folder::Profile:
            return HomeFolder();
        case Folder::Desktop:
        case Folder::CommonDesktop: {
            // Linux has no desktop shared by all users.
            wxString desktop = XdgUserDir("XDG_DESKTOP_DIR");
            if (!desktop.empty()) return desktop;
            const wxString home = HomeFolder();
            if (home.empty()) return wxString();
            // Root's own home, where the user's was refused, holds root's own desktop.
            if (NativeRoot() && home == RootsOwnHome())
                return (home == "/" ? wxString() : home) + "/Desktop";
            return PlaceForRoot(home + "/Desktop");
        }
        case Folder::Documents:
            return XdgUserDir("XDG_DOCUMENTS_DIR");
        case Folder::Programs:
            return XdgPlace("XDG_DATA_HOME", ".local/share", "applications");
        case Folder::CommonPrograms:
            return "/usr/local/share/applications";
    }
    return wxString();
}

}  // namespace

bool IsEmulated() { return !Root().empty(); }

wxString Root() { return EnvFolder("WINHOST_ROOT"); }

bool EnsureFolder(const wxString& path, bool privateMode) {
    if (path.empty() || path[0] != '/') return false;
    std::string bytes = ToFs(path);
    if (g_lookOnly) {
        // Nothing is made: the place will do if it is free or holds such a folder already.
        struct stat st;
        if (lstat(bytes.c_str(), &st) != 0) return errno == ENOENT;
        return S_ISDIR(st.st_mode)
                   ? (!privateMode || (st.st_uid == geteuid() && RootMayUse(path)))
                   : !privateMode && stat(bytes.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    bytes = ToFs(StripTrailingSlashes(path));
    const size_t cut = bytes.rfind('/');
    const std::string parent = cut == 0 ? std::string("/") : bytes.substr(0, cut);
    const std::string name = bytes.substr(cut + 1);
    struct stat st;
    if (name.empty()) return !privateMode;
    // Create every missing parent first, each in the folder that holds it (for root reached
    // along root's way); their modes follow the umask. Root makes none where a user could lead
    // it, and makes the folder itself in its parent reached along root's way.
    const bool root = geteuid() == 0;
    if (!root || WayOf(FromFs(parent.c_str())).kind == Way::kRoots) {
        for (size_t slash = bytes.find('/', 1); slash != std::string::npos && slash <= cut;
             slash = bytes.find('/', slash + 1)) {
            std::string part;
            const int holder = hostfile::OpenFolderOf(bytes.substr(0, slash), O_PATH, &part);
            const bool made =
                holder >= 0 && (mkdirat(holder, part.c_str(), 0777) == 0 || errno == EEXIST);
            if (holder >= 0) close(holder);
            if (!made) return false;
        }
    }
    const int dir = root ? OpenAlongWay(parent, O_PATH)
                         : open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const bool made = mkdirat(dir, name.c_str(), privateMode ? 0700 : 0777) == 0;
    if (!made && errno != EEXIST) {
        close(dir);
        return false;
    }
    // Checked (and made private) through one descriptor: a link put at the place meanwhile is
    // never taken for the private folder, nor given its mode.
    const int fd = openat(dir, name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (privateMode ? O_NOFOLLOW : 0));
    if (fd < 0 || !privateMode) {
        const bool folder = fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        if (fd >= 0) close(fd);
        close(dir);
        return folder;
    }
    const bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
                    ((st.st_mode & 0777) == 0700 || fchmod(fd, 0700) == 0);
    close(fd);
    // Root's private folder is on root's way from "/": no one else could swap what it holds. One
    // made where it can't be used (in a user's tree) goes again: it would be root's, left there.
    const bool usable = ok && RootMayUse(path);
    if (!usable && made) unlinkat(dir, name.c_str(), AT_REMOVEDIR);
    close(dir);
    return usable;
}

wxString FolderPath(Folder folder) {
    wxString root = Root();
    if (root.empty()) return NativePath(folder);
    wxString path = EmulatedPath(root, folder);
    bool temp = folder == Folder::Temp;
    // A temporary folder that isn't private to the user is no temporary folder at all.
    if (!EnsureFolder(path, temp) && temp) return wxString();
    return path;
}

}  // namespace winhost

namespace winhost {

namespace {

// The path as the system would follow it: every symbolic link on the way resolved, a dangling
// one too (its target may be made later), ".." taken after the link before it, and what does not
// exist as written; without trailing separators. `throughProc`, when given, tells whether a link
// on the way stands in the process file system (/proc/self/cwd, /dev/fd/3 name another folder in
// every process).
std::string ResolveExisting(const std::string& path, bool* throughProc = nullptr) {
    std::vector<std::string> parts;  // the resolved folders from the root
    std::vector<std::string> rest;   // what is left to walk, last part first
    auto push = [&rest](const std::string& text) {
        const std::vector<std::string> names = hostfile::PathNames(text);
        rest.insert(rest.end(), names.rbegin(), names.rend());
    };
    push(path);
    int links = 0;
    bool exists = true;
    while (!rest.empty()) {
        const std::string name = rest.back();
        rest.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        std::string here;
        for (const std::string& part : parts) here += "/" + part;
        here += "/" + name;
        struct stat st;
        if (exists && lstat(here.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ++links <= 40) {
            std::vector<char> target(PATH_MAX + 1);
            const ssize_t n = readlink(here.c_str(), target.data(), PATH_MAX);
            struct statfs fs;
            if (throughProc && statfs(here.substr(0, here.rfind('/') + 1).c_str(), &fs) == 0 &&
                fs.f_type == PROC_SUPER_MAGIC)
                *throughProc = true;
            if (n > 0) {
                const std::string to(target.data(), static_cast<size_t>(n));
                if (to[0] == '/') parts.clear();
                push(to);
                continue;
            }
        }
        if (exists && lstat(here.c_str(), &st) != 0) exists = false;
        parts.push_back(name);
    }
    std::string resolved;
    for (const std::string& part : parts) resolved += "/" + part;
    return resolved.empty() ? std::string("/") : resolved;
}

// Whether `folder` is `other` or a folder above it (both resolved, without trailing separators).
bool IsSameOrAbove(const std::string& folder, const std::string& other) {
    if (folder.empty() || other.empty()) return false;
    if (folder == "/") return true;
    return other == folder ||
           (other.size() > folder.size() && other.compare(0, folder.size(), folder) == 0 &&
            other[folder.size()] == '/');
}

// Whether the existing folders `a` and `b` are one folder: a bind mount shows a folder under
// another name, which no comparison of paths sees.
bool SameFolder(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && S_ISDIR(first.st_mode) &&
           stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The placement's folder without making anything.
wxString PlacementPath(Folder folder) {
    const bool previous = g_lookOnly;
    g_lookOnly = true;
    const wxString path = FolderPath(folder);
    g_lookOnly = previous;
    return path;
}

// Folders of the system itself; a new installation never takes one of them, or one above them.
const char* const kSystemFolders[] = {
    "/bin",
    "/boot",
    "/dev",
    "/etc",
    "/home",
    "/lib",
    "/lib32",
    "/lib64",
    "/libx32",
    "/media",
    "/mnt",
    "/opt",
    "/proc",
    "/root",
    "/run",
    "/sbin",
    "/srv",
    "/sys",
    "/tmp",
    "/usr",
    "/var",
    "/usr/bin",
    "/usr/include",
    "/usr/lib",
    "/usr/lib32",
    "/usr/lib64",
    "/usr/libexec",
    "/usr/local",
    "/usr/sbin",
    "/usr/share",
    "/usr/src",
    "/usr/local/bin",
    "/usr/local/etc",
    "/usr/local/lib",
    "/usr/local/sbin",
    "/usr/local/share",
    "/var/lib",
    "/var/log",
    "/var/tmp",
    "/var/cache",
};

// The trees the system owns whole: nothing of a product of ours belongs anywhere in them.
const char* const kSystemTrees[] = {"/bin",    "/boot", "/dev", "/etc",  "/lib", "/lib32", "/lib64",
                                    "/libx32", "/proc", "/run", "/sbin", "/sys", "/usr",   "/var"};

// The folders of /usr/local that every locally built package shares; the rest of /usr/local is
// the place for a program folder of its own.
const char* const kSharedLocalFolders[] = {
    "/usr/local/bin", "/usr/local/etc",   "/usr/local/games", "/usr/local/include",
    "/usr/local/lib", "/usr/local/lib32", "/usr/local/lib64", "/usr/local/libexec",
    "/usr/local/man", "/usr/local/sbin",  "/usr/local/share", "/usr/local/src"};

// Whether `folder` (resolved) lies at or below `place` as written or resolved.
bool IsAtOrBelow(const std::string& folder, const std::string& place) {
    return IsSameOrAbove(place, folder) || IsSameOrAbove(ResolveExisting(place), folder);
}

// What the system's trees make of `level` alone: 1 when it is at or below one of them (or of the
// shared /usr/local folders), -1 when it is at or below /usr/local otherwise, 0 when neither.
int SystemTreeVerdict(const std::string& level, bool byIdentity) {
    const auto matches = [&](const char* place) {
        return byIdentity ? SameFolder(level, place) : IsAtOrBelow(level, place);
    };
    for (const char* place : kSharedLocalFolders)
        if (matches(place)) return 1;
    if (matches("/usr/local")) return -1;
    for (const char* place : kSystemTrees)
        if (matches(place)) return 1;
    return 0;
}

// Whether the resolved `folder` lies in a tree the system owns. By its path, and then by device
// and inode from the folder up through what exists of it: a bind mount of /etc elsewhere is /etc,
// and the nearest folder so known decides (a bind mount of /usr/local holds folders of their own).
bool IsInSystemTree(const std::string& folder) {
    if (const int verdict = SystemTreeVerdict(folder, false)) return verdict > 0;
    std::string level = folder;
    while (level.size() > 1) {
        struct stat st;
        if (stat(level.c_str(), &st) == 0)
            if (const int verdict = SystemTreeVerdict(level, true)) return verdict > 0;
        level = level.substr(0, level.rfind('/'));
    }
    return false;
}

}  // namespace

bool IsSystemFolder(const wxString& path) {
    if (path.empty() || path[0] != '/') return false;
    const std::string folder = ResolveExisting(ToFs(path));
    if (folder == "/" || SameFolder(folder, "/")) return true;
    for (const char* place : kSystemFolders)
        if (folder == place || folder == ResolveExisting(place) || SameFolder(folder, place))
            return true;
    return false;
}

void SetLookOnly(bool lookOnly) { g_lookOnly = lookOnly; }
bool IsLookOnly() { return g_lookOnly; }

bool IsMachineFolder(const wxString& path) {
    if (path.empty() || path[0] != '/') return false;
    bool throughProc = false;
    const std::string folder = ResolveExisting(ToFs(path), &throughProc);
    // Another folder in every process: the record, the uninstall entry and the next run would
    // each find one of their own.
    if (throughProc) return true;
    std::vector<std::string> machine(std::begin(kSystemFolders), std::end(kSystemFolders));
    // The temporary folder is no system folder: it is the program's own, and an installation
    // there uninstalls completely.
    for (Folder kind : {Folder::Windows, Folder::ProgramFiles, Folder::ProgramFilesX86,
                        Folder::Profile, Folder::Desktop, Folder::Documents, Folder::Programs,
                        Folder::CommonDesktop, Folder::CommonPrograms}) {
        const wxString place = PlacementPath(kind);
        if (!place.empty()) machine.push_back(ToFs(place));
    }
    // The homes: ours, and the folder's own when it is its owner's home.
    const wxString home = HomeFolder();
    if (!home.empty()) machine.push_back(ToFs(home));
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
        struct passwd entry;
        struct passwd* found = nullptr;
        if (getpwuid_r(st.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] == '/')
            machine.push_back(found->pw_dir);
    }
    if (IsEmulated()) machine.push_back(ToFs(Root()));
    machine.push_back("/");
    // The emulated machine is a folder given whole to the program: its Program Files folder is
    // where products go, wherever the machine itself stands.
    // So is a user's own home, wherever the system keeps the homes (/var/home on some).
    const auto strictlyBelow = [&folder](const std::string& place) {
        const std::string resolved = ResolveExisting(place);
        return folder != resolved && IsSameOrAbove(resolved, folder);
    };
    bool ownPlace = IsEmulated() && strictlyBelow(ToFs(Root()));
    struct stat homeStat;
    if (!ownPlace && geteuid() != 0 && !home.empty() && stat(ToFs(home).c_str(), &homeStat) == 0 &&
        homeStat.st_uid == geteuid())
        ownPlace = strictlyBelow(ToFs(home));
    if (!ownPlace && IsInSystemTree(folder)) return true;
    for (const std::string& place : machine) {
        if (place.empty() || place[0] != '/') continue;
        if (SameFolder(folder, place)) return true;
        if (IsSameOrAbove(folder, ResolveExisting(place))) return true;
        // A place as written, too: a machine folder that is itself a link is refused by its name.
        if (IsSameOrAbove(folder, place)) return true;
    }
    return false;
}

namespace {

// A folder on the way, opened, with who it is and whose part of the way it is in (0 root's).
struct WayLevel {
    int fd;
    struct stat st;
    uid_t region;
    bool listed = false;  // its access list lets users or groups it names write there
};

// Whether an access list, as the system stores it (a version, then entries of a tag, the rights
// and an id), lets a user or group it names write, the mask allowing.
bool ListLetsNamedWrite(const std::vector<char>& list) {
    constexpr uint16_t kNamedUser = 0x02, kNamedGroup = 0x08, kMask = 0x10, kWrite = 0x2;
    bool named = false, mask = true;
    for (size_t at = 4; at + 8 <= list.size(); at += 8) {
        uint16_t tag, rights;
        memcpy(&tag, list.data() + at, sizeof tag);
        memcpy(&rights, list.data() + at + 2, sizeof rights);
        if ((tag == kNamedUser || tag == kNamedGroup) && (rights & kWrite)) named = true;
        if (tag == kMask) mask = (rights & kWrite) != 0;
    }
    return named && mask;
}

// Whether the access list of an entry lets a user or group it names write it (beside its owner
// and its group, which its mode tells), read by `get` (an attribute call that takes a buffer and
// its size). Where that can't be told, it is taken to.
template <typename Get>
bool AccessListLetsNamedWrite(Get get) {
    const int saved = errno;  // a look, not a failure of the caller's
    bool lets = false;
    std::vector<char> list(4 + 8 * 32);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = get(list.data(), list.size());
        if (size >= 0) {
            list.resize(static_cast<size_t>(size));
            lets = ListLetsNamedWrite(list);
            break;
        }
        if (errno == ENODATA || errno == ENOTSUP) break;
        lets = true;
        if (errno != ERANGE) break;
        const ssize_t needed = get(nullptr, 0);
        if (needed <= 0) break;
        list.resize(static_cast<size_t>(needed));
    }
    errno = saved;
    return lets;
}

bool AccessListLetsNamedWrite(const char* path) {
    return AccessListLetsNamedWrite([path](char* buffer, size_t size) {
        return lgetxattr(path, "system.posix_acl_access", buffer, size);
    });
}

// The same for the folder open at `fd` (O_PATH, which takes no attribute calls of its own): asked
// through the folder opened to read, which root always may, else through the process file
// system's link to it.
bool AccessListLetsNamedWrite(int fd) {
    const int saved = errno;
    const int readable = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    errno = saved;
    if (readable >= 0) {
        const bool lets = AccessListLetsNamedWrite([readable](char* buffer, size_t size) {
            return fgetxattr(readable, "system.posix_acl_access", buffer, size);
        });
        close(readable);
        return lets;
    }
    char path[48];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return AccessListLetsNamedWrite([&path](char* buffer, size_t size) {
        return getxattr(path, "system.posix_acl_access", buffer, size);
    });
}

// Whether an entry's group bits let anyone but its owner (and root's group, for an entry of
// root's) write it: another group, or users and groups its access list names.
bool GroupMayWrite(const struct stat& st, bool listed) {
    return (st.st_mode & S_IWGRP) && ((st.st_uid == 0 && st.st_gid != 0) || listed);
}

// Whether someone besides the folder's owner (and root's group, for a folder of root's) may add,
// remove or rename entries in the folder.
bool OthersMayWrite(const WayLevel& folder) {
    return (folder.st.st_mode & S_IWOTH) || GroupMayWrite(folder.st, folder.listed);
}

// Whether an entry of `folder` stays where it is but for root, the folder's owner and its own:
// in a sticky folder only an entry's owner may move it, so its owner's part of the way begins
// there.
bool EntryStays(const WayLevel& folder) {
    return !OthersMayWrite(folder) || (folder.st.st_mode & S_ISVTX);
}

}  // namespace

namespace {

// What a walk from "/" along a path met.
struct Walked {
    bool open = false;  // something on the way others could change, or the process file system
    uid_t firstUser = 0;
    int fd = -1;    // the folder reached (O_PATH), when asked for and the whole path stands
    int error = 0;  // why it was not reached: ENOENT, ELOOP (a link others could change), ...
    WayLevel last{};
};

// Walks `bytes` from "/" through descriptors: a link is followed only where root alone could
// have put it; the walk stops at one anyone else could change (ELOOP) and where nothing stands.
void Walk(const std::string& bytes, bool keepFd, Walked* out) {
    std::vector<WayLevel> levels;
    const auto finish = [&](int error) {
        out->error = error;
        if (!levels.empty()) out->last = levels.back();
        if (keepFd && !error && !levels.empty()) {
            out->fd = levels.back().fd;
            levels.pop_back();
        }
        for (const WayLevel& level : levels) close(level.fd);
    };
    const auto enter = [&levels](int fd, uid_t region) {
        WayLevel level{fd, {}, region};
        if (fd < 0 || fstat(fd, &level.st) != 0) return false;
        if (region == static_cast<uid_t>(-1)) level.region = level.st.st_uid;
        // Asked only where the group bits would let a list's names write.
        level.listed = (level.st.st_mode & S_IWGRP) && AccessListLetsNamedWrite(fd);
        levels.push_back(level);
        return true;
    };
    if (bytes.empty() || bytes[0] != '/') {
        out->open = true;
        return finish(EINVAL);
    }
    if (!enter(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), static_cast<uid_t>(-1))) {
        out->open = true;
        return finish(errno);
    }
    out->open = levels.back().st.st_uid != 0;
    std::vector<std::string> rest;  // what is left to walk, last name first
    const auto push = [&rest](const std::string& text) {
        const std::vector<std::string> names = hostfile::PathNames(text);
        rest.insert(rest.end(), names.rbegin(), names.rend());
    };
    push(bytes);
    int links = 0;
    while (!rest.empty()) {
        const std::string name = rest.back();
        rest.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            // Climbing out of a folder of a user's leads wherever she puts it: she may turn the
            // folder into a link of hers before the system walks the same path.
            if (levels.back().region != 0) out->open = true;
            if (levels.size() > 1) {
                close(levels.back().fd);
                levels.pop_back();
            }
            continue;
        }
        const WayLevel here = levels.back();
        struct stat st;
        // Not there: it would be made in the folder reached. A ".." still to come would then
        // climb from what is made there, which the walk can't know now.
        if (fstatat(here.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (std::find(rest.begin(), rest.end(), "..") != rest.end()) out->open = true;
            return finish(errno);
        }
        if (st.st_uid != 0 && out->firstUser == 0) out->firstUser = st.st_uid;
        const bool stays = EntryStays(here);
        if (S_ISLNK(st.st_mode)) {
            // Followed only where root put it: in a user's tree the user may put one anywhere.
            if (!stays || here.region != 0 || st.st_uid != 0 || ++links > 40) {
                out->open = true;
                return finish(ELOOP);
            }
            std::vector<char> target(PATH_MAX + 1);
            const ssize_t n = readlinkat(here.fd, name.c_str(), target.data(), PATH_MAX);
            if (n <= 0) return finish(ENOENT);
            const std::string to(target.data(), static_cast<size_t>(n));
            if (to[0] == '/') {
                while (levels.size() > 1) {
                    close(levels.back().fd);
                    levels.pop_back();
                }
            }
            push(to);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) return finish(ENOTDIR);
        // A folder of root's in a user's tree, or of a third user's, is moved by that user.
        if (!stays || (here.region != 0 && st.st_uid != here.region)) out->open = true;
        const int fd = openat(here.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (!enter(fd, here.region == 0 ? st.st_uid : here.region)) {
            const int error = fd < 0 ? errno : EIO;
            if (fd >= 0) close(fd);
            return finish(error);
        }
        const WayLevel& next = levels.back();
        // Not the entry looked at: something was swapped in meanwhile.
        if (next.st.st_dev != st.st_dev || next.st.st_ino != st.st_ino) return finish(EAGAIN);
        struct statfs fs;
        if (fstatfs(next.fd, &fs) != 0 || fs.f_type == PROC_SUPER_MAGIC) out->open = true;
    }
    finish(0);
}

}  // namespace

namespace {

// Who could change where the walk led (WayOf).
Way WayOfWalk(const Walked& walked) {
    Way way;
    way.user = walked.firstUser;
    // Where nothing stands, what is (or will be) made in the last folder reached could be made
    // first by anyone who may write that folder.
    const WayLevel& last = walked.last;
    if (walked.open || (walked.error && walked.error != ENOENT) || !last.st.st_ino) return way;
    if (last.region == 0)
        way.kind = OthersMayWrite(last) ? Way::kOpen : Way::kRoots;
    else
        way.kind = OthersMayWrite(last) ? Way::kOpen : Way::kUsers;
    return way;
}

}  // namespace

Way WayOf(const wxString& path) {
    Walked walked;
    Walk(ToFs(path), false, &walked);
    return WayOfWalk(walked);
}

int OpenAlongWay(const std::string& path, int flags) {
    Walked walked;
    Walk(path, true, &walked);
    if (walked.fd < 0) {
        errno = walked.error ? walked.error : ENOENT;
        return -1;
    }
    if ((flags & O_PATH) != 0) return walked.fd;
    const int fd = openat(walked.fd, ".", flags | O_DIRECTORY | O_CLOEXEC);
    const int error = errno;
    close(walked.fd);
    errno = error;
    return fd;
}

bool RootMayUse(const wxString& path) { return geteuid() != 0 || WayOf(path).kind == Way::kRoots; }

bool RootMayInstallIn(const wxString& folder) {
    if (geteuid() != 0) return true;
    Walked walked;
    Walk(ToFs(folder), false, &walked);
    // A file on the way leaves no folder to make there, as a name not made yet leaves one: the
    // way to where it stands decides, and the folder's own check names what stands in the way.
    if (walked.error == ENOTDIR) walked.error = ENOENT;
    return WayOfWalk(walked).kind == Way::kRoots;
}

bool RootMayRunFrom(const wxString& path) {
    if (geteuid() != 0) return true;
    const std::string bytes = ToFs(StripTrailingSlashes(path));
    const size_t cut = bytes.rfind('/');
    if (cut == std::string::npos || cut + 1 == bytes.size()) return false;
    struct stat st;
    // Only root can put or change anything in a folder on root's way: the file checked here is
    // the one a copy takes, and the one the copy runs.
    return RootMayInstallIn(FromFs(cut == 0 ? "/" : bytes.substr(0, cut).c_str())) &&
           lstat(bytes.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 &&
           !(st.st_mode & S_IWOTH) &&
           !GroupMayWrite(st, (st.st_mode & S_IWGRP) && AccessListLetsNamedWrite(bytes.c_str()));
}

bool HasTooLongName(const wxString& path) {
    const std::string bytes = ToFs(path);
    if (bytes.empty() || bytes[0] != '/') return false;
    if (bytes.size() >= PATH_MAX) return true;
    std::string existing = "/";
    bool missing = false;
    long longest = NAME_MAX;
    for (const std::string& name : hostfile::PathNames(bytes)) {
        if (!missing) {
            const std::string next = (existing == "/" ? "" : existing) + "/" + name;
            struct stat st;
            if (stat(next.c_str(), &st) == 0) {
                existing = next;
                continue;
            }
            if (errno == ENAMETOOLONG) return true;
            missing = true;
            // What the file system of the deepest folder that exists takes.
            errno = 0;
            const long limit = pathconf(existing.c_str(), _PC_NAME_MAX);
            if (limit > 0) longest = limit;
        }
        if (static_cast<long>(name.size()) > longest) return true;
    }
    return false;
}

}  // namespace winhost
