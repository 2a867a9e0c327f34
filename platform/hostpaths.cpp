#include "platform/hostpaths.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <wx/arrstr.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/hostenv.h"
#include "platform/hostfile.h"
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

wxString HomeFolder() {
    const wxString home = EnvFolder("HOME");
    if (!home.empty()) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return StripTrailingSlashes(FromFs(found->pw_dir));
    return wxString();
}

wxString XdgBaseFolder(const char* variable, const char* fallback) {
    const wxString value = EnvFolder(variable);
    if (!value.empty()) return value;
    wxString home = HomeFolder();
    return home.empty() ? wxString() : home + "/" + fallback;
}

namespace {

// One entry of the user's XDG folder list ($XDG_CONFIG_HOME/user-dirs.dirs), such as
// XDG_DESKTOP_DIR="$HOME/Desktop"; "" when the file or the entry is missing.
wxString XdgUserDir(const char* key) {
    wxString config = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    if (config.empty()) return wxString();
    std::ifstream in(ToFs(config + "/user-dirs.dirs"));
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
        path = StoredFolder(path, key);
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
            wxString home = HomeFolder();
            return home.empty() ? wxString() : home + "/Desktop";
        }
        case Folder::Documents:
            return XdgUserDir("XDG_DOCUMENTS_DIR");
        case Folder::Programs: {
            wxString data = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
            return data.empty() ? wxString() : data + "/applications";
        }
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
    // Create every missing parent first; their modes follow the umask.
    for (size_t slash = bytes.find('/', 1); slash != std::string::npos;
         slash = bytes.find('/', slash + 1)) {
        std::string parent = bytes.substr(0, slash);
        if (mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    if (mkdir(bytes.c_str(), privateMode ? 0700 : 0777) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (!privateMode) return stat(bytes.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    // Checked and made private through one descriptor: a link put at the place meanwhile is
    // never taken for the folder, nor given its mode.
    const int fd = open(bytes.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
                    ((st.st_mode & 0777) == 0700 || fchmod(fd, 0700) == 0);
    close(fd);
    // Root's private folder is on root's way from "/": no one else could swap what it holds.
    return ok && RootMayUse(path);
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
// exist as written; without trailing separators.
std::string ResolveExisting(const std::string& path) {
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
    const std::string folder = ResolveExisting(ToFs(path));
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
};

// Whether someone besides the folder's owner (and root's group, for a folder of root's) may add,
// remove or rename entries in the folder.
bool OthersMayWrite(const struct stat& folder) {
    return (folder.st_mode & S_IWOTH) ||
           ((folder.st_mode & S_IWGRP) && folder.st_uid == 0 && folder.st_gid != 0);
}

// Whether an entry of `folder` stays where it is but for root, the folder's owner and its own:
// in a sticky folder only an entry's owner may move it, so its owner's part of the way begins
// there.
bool EntryStays(const WayLevel& folder) {
    return !OthersMayWrite(folder.st) || (folder.st.st_mode & S_ISVTX);
}

}  // namespace

Way WayOf(const wxString& path) {
    Way way;
    const std::string bytes = ToFs(path);
    if (bytes.empty() || bytes[0] != '/') return way;
    std::vector<WayLevel> levels;
    const auto done = [&levels, &way](Way::Kind kind, uid_t user) {
        for (const WayLevel& level : levels) close(level.fd);
        way.kind = kind;
        way.user = kind == Way::kUsers ? user : 0;
        return way;
    };
    const auto enter = [&levels](int fd, uid_t region) {
        WayLevel level{fd, {}, region};
        if (fd < 0 || fstat(fd, &level.st) != 0) return false;
        if (region == static_cast<uid_t>(-1)) level.region = level.st.st_uid;
        levels.push_back(level);
        return true;
    };
    if (!enter(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), static_cast<uid_t>(-1)) ||
        levels.back().st.st_uid != 0)
        return done(Way::kOpen, 0);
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
            if (levels.size() > 1) {
                close(levels.back().fd);
                levels.pop_back();
            }
            continue;
        }
        const WayLevel here = levels.back();
        struct stat st;
        if (fstatat(here.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Not there yet: it would be made in the folder reached.
            if (errno != ENOENT) return done(Way::kOpen, 0);
            break;
        }
        if (!EntryStays(here)) return done(Way::kOpen, 0);
        if (S_ISLNK(st.st_mode)) {
            // Followed only where root put it: in a user's tree the user may put one anywhere.
            if (here.region != 0 || st.st_uid != 0 || ++links > 40) return done(Way::kOpen, 0);
            std::vector<char> target(PATH_MAX + 1);
            const ssize_t n = readlinkat(here.fd, name.c_str(), target.data(), PATH_MAX);
            if (n <= 0) return done(Way::kOpen, 0);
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
        if (!S_ISDIR(st.st_mode)) return done(Way::kOpen, 0);
        // A folder of root's in a user's tree, or of a third user's, is moved by that user.
        if (here.region != 0 && st.st_uid != here.region) return done(Way::kOpen, 0);
        const int fd = openat(here.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (!enter(fd, here.region == 0 ? st.st_uid : here.region)) {
            if (fd >= 0) close(fd);
            return done(Way::kOpen, 0);
        }
        const WayLevel& next = levels.back();
        struct statfs fs;
        if (fstatfs(next.fd, &fs) != 0 || fs.f_type == PROC_SUPER_MAGIC) return done(Way::kOpen, 0);
        // Not the entry looked at: something was swapped in meanwhile.
        if (next.st.st_dev != st.st_dev || next.st.st_ino != st.st_ino) return done(Way::kOpen, 0);
    }
    const WayLevel last = levels.back();
    // What is (or will be) made in the last folder: anyone who may write it could be first.
    if (last.region == 0) return done(OthersMayWrite(last.st) ? Way::kOpen : Way::kRoots, 0);
    return done((last.st.st_mode & S_IWOTH) ? Way::kOpen : Way::kUsers, last.region);
}

bool RootMayUse(const wxString& path) { return geteuid() != 0 || WayOf(path).kind == Way::kRoots; }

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
