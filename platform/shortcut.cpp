#include "platform/shortcut.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/hostbeneath.h"
#include "platform/hostenv.h"
#include "platform/hostfile.h"
#include "platform/hostfile_internal.h"
#include "platform/hostpaths.h"
#include "platform/ownedtemp.h"

namespace winhost {

namespace {

// The escapes of a desktop entry's string values.
wxString EscapeValue(const wxString& text) {
    wxString out;
    for (size_t i = 0; i < text.length(); ++i) {
        wxUniChar c = text[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

wxString UnescapeValue(const wxString& text) {
    wxString out;
    for (size_t i = 0; i < text.length(); ++i) {
        wxUniChar c = text[i];
        if (c != '\\' || i + 1 == text.length()) {
            out += c;
            continue;
        }
        wxUniChar next = text[++i];
        if (next == 's')
            out += ' ';
        else if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else if (next == 'r')
            out += '\r';
        else
            out += next;
    }
    return out;
}

// The program that opens a document with the application the user chose for its type.
const char kDocumentOpener[] = "xdg-open";

// The words before a program whose path holds "%". Launchers look for the Exec line's first word
// before they undo the "%%" of a literal percent sign (GLib does), so they would look for a
// program that isn't there and refuse the entry. A first word found on PATH that runs the rest of
// the line as it is gets them past it: "nice -n 0" runs it at the priority it has. ("env" would
// take a path holding "=" for a variable to set.)
const char* const kProgramLauncher[] = {"nice", "-n", "0"};
const size_t kProgramLauncherWords = sizeof kProgramLauncher / sizeof kProgramLauncher[0];

// The arguments of an Exec value, after the string escapes have been undone: blanks separate,
// double quotes group, and a backslash inside quotes takes the next character as it is.
wxArrayString ExecArguments(const wxString& exec) {
    wxArrayString args;
    size_t i = 0;
    const size_t n = exec.length();
    for (;;) {
        while (i < n && exec[i] == ' ') ++i;
        if (i >= n) return args;
        wxString arg;
        if (exec[i] == '"') {
            for (++i; i < n && exec[i] != '"'; ++i) {
                if (exec[i] == '\\' && i + 1 < n) ++i;
                arg += exec[i];
            }
            ++i;
        } else {
            for (; i < n && exec[i] != ' '; ++i) arg += exec[i];
        }
        arg.Replace("%%", "%");
        args.Add(arg);
    }
}

// A program starts through Exec; anything else (a read-me, a help page, a web document) is a
// document that the desktop's opener starts the right application for. A name with an extension
// tells, as the system's own rule does: a document with the execute bit ("#!" text planted as a
// read-me or a help page) is opened, never run. Only a native program without an extension is
// known by its execute bit.
bool IsProgram(const wxString& target) {
    if (target.Lower().EndsWith(".exe")) return true;
    const wxString name = target.AfterLast('/');
    if (name.Find('.') != wxNOT_FOUND) return false;
    struct stat st;
    return stat(ToFs(target).c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

bool IsRegularFile(const wxString& path) {
    struct stat st;
    return stat(ToFs(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The escapes of one quoted Exec argument: ", `, $ and \ take a backslash inside the quotes, and
// % is doubled so that no field code is seen. The string escapes come on top, when the whole
// value is written.
wxString QuotedExecArgument(const wxString& text) {
    wxString quoted = "\"";
    for (wxUniChar c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

// The beginning of the names of the temporary files of writes of the file `name` (hidden, the
// name and a dot; OwnedTemp adds its tag and random part).
std::string TempStart(const std::string& name) { return "." + name + "."; }

// Writes `text` to the file `name` of the opened folder `dirFd` through a temporary file in the
// same folder that is renamed into place, so that the file appears whole or not at all; an
// existing file (or a link standing at its place) is replaced. The temporary file is held while
// it is written, and what killed runs left of their writes of the same file goes first.
bool WriteFileWhole(int dirFd, const std::string& name, const wxString& text, mode_t mode) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    hostfile::OwnedTemp temp;
    if (!temp.CreateAt(dirFd, TempStart(name), mode)) return false;
    hostfile::GiveToHomeOwner(temp.Fd(), dirFd);
    if (hostfile::WriteWhole(temp.Fd(), std::string(utf8.data(), utf8.length())) &&
        fsync(temp.Fd()) == 0 && temp.CommitTo(name, dirFd))
        return true;
    // The caller reports the reason of the call that failed, not of this clean-up.
    const int reason = errno;
    temp.Remove();
    errno = reason;
    return false;
}

// A folder below `base` (followed: where the user keeps it is the user's choice) and what lies
// below it, reached without following a symbolic link.
struct PlaceBelow {
    wxString base;
    std::string relative;  // "" for the base itself

    wxString Path() const {
        return relative.empty() ? base : base + "/" + FromFs(relative.c_str());
    }
};

// Writes the file `name` in the place; false when it can't, `throughLink` true when a symbolic
// link stands on the way (nothing is written through it).
bool WriteFileBelow(const PlaceBelow& place, const wxString& name, const wxString& text,
                    mode_t mode, bool* throughLink = nullptr) {
    hostfile::Beneath below(ToFs(place.base), true);
    const int dirFd = below.OpenFolderFd(place.relative);
    if (dirFd < 0) {
        if (throughLink) *throughLink = errno == ELOOP;
        return false;
    }
    const bool ok = WriteFileWhole(dirFd, ToFs(name), text, mode);
    close(dirFd);
    return ok;
}

// Removes the file `name` of the place (a link standing there as the link); true when it is gone.
bool RemoveFileBelow(const PlaceBelow& place, const wxString& name) {
    hostfile::Beneath below(ToFs(place.base), true);
    const std::string entry =
        place.relative.empty() ? ToFs(name) : place.relative + "/" + ToFs(name);
    const hostfile::Beneath::Removal removal = below.RemoveFile(entry);
    // With what killed runs left of their writes of the file.
    const int dirFd = below.OpenFolderFd(place.relative);
    if (dirFd >= 0) {
        hostfile::RemoveStaleTempsAt(dirFd, TempStart(ToFs(name)));
        close(dirFd);
    }
    return removal == hostfile::Beneath::kRemoved || removal == hostfile::Beneath::kAbsent;
}

// Removes the place's own folder when it is empty; a link at its place is no folder of ours.
void RemoveIfEmpty(const PlaceBelow& place) {
    if (place.relative.empty()) return;
    const size_t slash = place.relative.rfind('/');
    const std::string parent =
        slash == std::string::npos ? std::string() : place.relative.substr(0, slash);
    const std::string name = place.relative.substr(slash == std::string::npos ? 0 : slash + 1);
    hostfile::Beneath below(ToFs(place.base), true);
    const int dirFd = below.OpenFolderFd(parent);
    if (dirFd < 0) return;
    unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    close(dirFd);
}

mode_t CurrentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// ---- Program groups as submenus ----

// Where the desktop menu of a program group goes: the programs folder it lies in, the folder of
// merged menu files and the folder of directory entries of the same scope, each below the base
// folder of its kind (the XDG configuration and data folders, or the machine's), which is
// followed; below it nothing is written through a symbolic link.
struct MenuPlaces {
    wxString programs;
    PlaceBelow merged;
    PlaceBelow directories;
    bool allUsers = false;
    // The emulated machine's folders are no XDG data folders: its menu files name them.
    bool namesItsFolders = false;
};

const char kMergedFolder[] = "menus/applications-merged";
const char kDirectoriesFolder[] = "desktop-directories";

MenuPlaces PlacesFor(bool allUsers) {
    MenuPlaces places;
    places.allUsers = allUsers;
    places.programs = FolderPath(allUsers ? Folder::CommonPrograms : Folder::Programs);
    places.merged.relative = kMergedFolder;
    places.directories.relative = kDirectoriesFolder;
    if (IsEmulated()) {
        places.namesItsFolders = true;
        if (allUsers) {
            const wxString root = Root();
            places.merged.base = root + "/etc/xdg";
            places.directories.base = root + "/usr/local/share";
        } else {
            const wxString profile = FolderPath(Folder::Profile);
            if (profile.empty()) return MenuPlaces();
            places.merged.base = profile + "/.config";
            places.directories.base = profile + "/.local/share";
        }
    } else if (allUsers) {
        places.merged.base = "/etc/xdg";
        places.directories.base = "/usr/local/share";
    } else {
        const wxString config = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
        const wxString data = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
        if (config.empty() || data.empty()) return MenuPlaces();
        places.merged.base = config;
        places.directories.base = data;
    }
    return places;
}

// The group that `folder` is: its folder names below a programs folder (the user's first, then
// that of all users). False for a folder outside both and for a programs folder itself.
bool FindProgramGroup(const wxString& folder, MenuPlaces* places, wxArrayString* group) {
    const wxString path = StripTrailingSlashes(folder);
    for (bool allUsers : {false, true}) {
        MenuPlaces candidate = PlacesFor(allUsers);
        const wxString root = StripTrailingSlashes(candidate.programs);
        if (root.empty() || candidate.merged.base.empty()) continue;
        wxString rest;
        if (!path.StartsWith(root + "/", &rest)) continue;
        wxArrayString names;
        for (const wxString& name : wxSplit(rest, '/', 0)) {
            if (name.empty()) continue;
            if (name == "." || name == "..") return false;
            names.Add(name);
        }
        if (names.empty()) return false;
        *places = candidate;
        *group = names;
        return true;
    }
    return false;
}

// Whether `folder` is a programs folder (the user's or all users') or lies below one: its
// entries are menu entries.
bool IsInProgramsFolder(const wxString& folder) {
    const wxString path = StripTrailingSlashes(folder);
    for (bool allUsers : {false, true}) {
        const wxString root =
            StripTrailingSlashes(FolderPath(allUsers ? Folder::CommonPrograms : Folder::Programs));
        if (!root.empty() && (path == root || path.StartsWith(root + "/"))) return true;
    }
    return false;
}

// A group's names as one file-name part: "/" between the levels becomes "-", and every byte
// but letters, digits, ".", "_" and blanks is written %XX, so that two groups never share it.
wxString GroupFileKey(const wxArrayString& group) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < group.size(); ++i) {
        if (i) out += '-';
        for (unsigned char c : ToFs(group[i])) {
            if (isalnum(c) || c == '.' || c == '_' || c == ' ') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    }
    return FromFs(out.c_str());
}

// `stem` + `suffix` as a file name the file system takes: a name over NAME_MAX bytes is cut and
// ends in a hash of the whole stem, so that the setup and the uninstall name the same file and two
// long groups never share one. The key never holds "~" (written %7E), so no whole name is taken.
wxString FittedFileName(const wxString& stem, const char* suffix) {
    const std::string whole = ToFs(stem);
    const std::string end = suffix;
    if (whole.size() + end.size() <= NAME_MAX) return stem + suffix;
    uint64_t hash = 1469598103934665603ull;  // FNV-1a: the same on every build and machine
    for (unsigned char c : whole) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char tail[20];
    snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
    std::string cut = whole.substr(0, NAME_MAX - end.size() - strlen(tail));
    // Never half a character: the name stays UTF-8.
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
    if (!cut.empty() && static_cast<unsigned char>(cut.back()) >= 0xC0) cut.pop_back();
    return FromFs((cut + tail + end).c_str());
}

wxString MenuFileName(const wxArrayString& group) {
    return FittedFileName("winhost-" + GroupFileKey(group), ".menu");
}

// The directory entry of level `level` (1 = the outermost) of the group's submenus; every group
// has its own, so removing one group never takes a name from another that shares a level.
wxString DirectoryEntryName(const wxArrayString& group, size_t level) {
    wxString name = "winhost-" + GroupFileKey(group);
    if (level < group.size()) name += wxString::Format("-%zu", level);
    return FittedFileName(name, ".directory");
}

wxString XmlText(const wxString& text) {
    wxString out;
    for (wxUniChar c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c < 0x20 && c != '\t')
            out += '_';  // no XML document can hold it
        else
            out += c;
    }
    return out;
}

// The desktop entries in the group's folder, by the ids menus know them by: the path below the
// programs folder with "-" for "/".
wxArrayString GroupEntryIds(const wxString& folder, const wxArrayString& group) {
    wxArrayString ids;
    DIR* dir = opendir(ToFs(folder).c_str());
    if (!dir) return ids;
    const wxString prefix = wxJoin(group, '-', 0) + "-";
    while (struct dirent* entry = readdir(dir)) {
        const wxString name = FromFs(entry->d_name);
        if (name.StartsWith(".") || !name.EndsWith(".desktop")) continue;
        if (!IsRegularFile(StripTrailingSlashes(folder) + "/" + name)) continue;
        bool plain = true;
        for (wxUniChar c : name) plain = plain && c >= 0x20;
        if (plain) ids.Add(prefix + name);
    }
    closedir(dir);
    ids.Sort();
    return ids;
}

wxString MenuFileText(const MenuPlaces& places, const wxArrayString& group,
                      const wxArrayString& ids) {
    wxString text =
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
        "<Menu>\n"
        "  <Name>Applications</Name>\n";
    if (places.namesItsFolders) {
        text += "  <AppDir>" + XmlText(StripTrailingSlashes(places.programs)) + "</AppDir>\n";
        text += "  <DirectoryDir>" + XmlText(places.directories.Path()) + "</DirectoryDir>\n";
    }
    wxString indent = "  ";
    for (size_t level = 1; level <= group.size(); ++level) {
        text += indent + "<Menu>\n";
        indent += "  ";
        text += indent + "<Name>" + XmlText(group[level - 1]) + "</Name>\n";
        text +=
            indent + "<Directory>" + XmlText(DirectoryEntryName(group, level)) + "</Directory>\n";
    }
    text += indent + "<Include>\n";
    for (const wxString& id : ids) text += indent + "  <Filename>" + XmlText(id) + "</Filename>\n";
    text += indent + "</Include>\n";
    for (size_t level = group.size(); level >= 1; --level) {
        indent.RemoveLast(2);
        text += indent + "</Menu>\n";
    }
    return text + "</Menu>\n";
}

// Creates the place's base folder and its missing parents (links followed: the user's choice;
// for root only where root alone could have put them), then its folders below the base (no link
// followed); for all users they are open to every user. Each is made in the folder that holds
// it, opened along the way: root makes none where a link a user swapped in meanwhile leads, and
// gives what it makes in the user's tree to the user.
bool MakeFolder(const PlaceBelow& place, bool allUsers) {
    std::string bytes = ToFs(place.base);
    for (size_t slash = bytes.find('/', 1);; slash = bytes.find('/', slash + 1)) {
        std::string name;
        const int parent = hostfile::OpenFolderOf(bytes.substr(0, slash), O_PATH, &name);
        if (parent < 0) return false;
        if (mkdirat(parent, name.c_str(), 0777) == 0) {
            // Through the folder just made, never through a link put in its place meanwhile.
            const int fd =
                openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            hostfile::GiveToHomeOwner(fd, parent);
            const bool shared = !allUsers || (fd >= 0 && fchmod(fd, 0755) == 0);
            if (fd >= 0) close(fd);
            if (!shared) {
                close(parent);
                return false;
            }
        } else if (errno != EEXIST) {
            close(parent);
            return false;
        }
        close(parent);
        if (slash == std::string::npos) break;
    }
    hostfile::Beneath below(bytes, true);
    return place.relative.empty() || below.MakeFolders(place.relative, allUsers);
}

// ---- Other applications' entries ----

// The folders of the applications' desktop entries: the user's data folder, then the system's.
std::vector<wxString> ApplicationFolders() {
    std::vector<wxString> folders;
    const wxString home = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
    if (!home.empty()) folders.push_back(home + "/applications");
    wxString dirs = EnvText("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    for (const wxString& dir : wxSplit(dirs, ':', 0)) {
        const wxString folder = StoredFolder(dir, "XDG_DATA_DIRS");
        if (!folder.empty()) folders.push_back(folder + "/applications");
    }
    return folders;
}

// Counts the application entries below `folder` that open `mimeType` with `program`, by whether
// they run in a terminal.
void CountTerminalEntries(const wxString& folder, const wxString& mimeType, const wxString& program,
                          int depth, int* terminal, int* plain) {
    if (depth > 8) return;
    DIR* dir = opendir(ToFs(folder).c_str());
    if (!dir) return;
    while (struct dirent* item = readdir(dir)) {
        const wxString name = FromFs(item->d_name);
        if (name.StartsWith(".")) continue;
        const wxString path = folder + "/" + name;
        struct stat st;
        if (stat(ToFs(path).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            CountTerminalEntries(path, mimeType, program, depth + 1, terminal, plain);
            continue;
        }
        if (!S_ISREG(st.st_mode) || !name.EndsWith(".desktop")) continue;
        std::ifstream in(ToFs(path));
        std::string line;
        bool inEntry = false, needsTerminal = false, hidden = false, handles = false;
        wxString type = "Application", exec;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] == '[') {
                inEntry = line == "[Desktop Entry]";
                continue;
            }
            const size_t eq = line.find('=');
            if (!inEntry || eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const wxString value = UnescapeValue(wxString::FromUTF8(line.substr(eq + 1).c_str()));
            if (key == "Type") type = value;
            if (key == "Exec") exec = value;
            if (key == "Terminal") needsTerminal = value == "true";
            if (key == "Hidden") hidden = value == "true";
            if (key == "MimeType") {
                for (const wxString& each : wxSplit(value, ';', 0)) {
                    if (each.IsSameAs(mimeType, false)) handles = true;
                }
            }
        }
        if (type != "Application" || hidden || !handles) continue;
        const wxArrayString args = ExecArguments(exec);
        if (args.empty() || args[0] != program) continue;
        ++*(needsTerminal ? terminal : plain);
    }
    closedir(dir);
}

}  // namespace

wxString ShortcutExtension() { return "desktop"; }

wxString DesktopExecValue(const wxString& program) {
    wxString exec;
    if (program.find('%') != wxString::npos) {
        for (const char* word : kProgramLauncher) exec += wxString(word) + " ";
    }
    return EscapeValue(exec + QuotedExecArgument(program));
}

wxString DocumentExecValue(const wxString& document) {
    return EscapeValue(wxString(kDocumentOpener) + " " + QuotedExecArgument(document));
}

wxArrayString ProgramIconExtensions() {
    wxArrayString extensions;
    for (const char* ext : {"svg", "png", "xpm"}) extensions.Add(ext);
    return extensions;
}

namespace {

// The icon of a target whose kind the caller has looked up already: a look costs a stat.
wxString IconOf(const wxString& target, bool program) {
    const wxFileName file(target);
    if (program) {
        // The product's own icon, when it installs one beside the program under its name.
        for (const wxString& ext : ProgramIconExtensions()) {
            wxFileName icon(file);
            icon.SetExt(ext);
            if (IsRegularFile(icon.GetFullPath())) return icon.GetFullPath();
        }
        return "application-x-executable";
    }
    const wxString ext = file.GetExt().Lower();
    if (ext == "htm" || ext == "html") {
        // A product's help is the web pages in its "Help" folder.
        for (const wxString& dir : file.GetDirs()) {
            if (dir.Lower() == "help") return "help-browser";
        }
        return "text-html";
    }
    for (const char* image : {"bmp", "gif", "jpeg", "jpg", "png", "svg", "tif", "tiff", "webp"}) {
        if (ext == image) return "image-x-generic";
    }
    return "text-x-generic";
}

}  // namespace

wxString ShortcutIcon(const wxString& target) { return IconOf(target, IsProgram(target)); }

bool WriteShortcut(const wxString& linkPath, const wxString& program, const wxString& workingFolder,
                   const wxString& programIcon, const wxString& root, bool* throughLink) {
    if (throughLink) *throughLink = false;
    if (linkPath.empty() || program.empty()) return false;
    wxFileName link(linkPath);
    // A desktop entry is UTF-8 text: a path holding other bytes can't be named in it, and an
    // entry to the path next to it would start or open nothing. Menus know an entry by its name
    // and its group's below the programs folder, which must be UTF-8 too; where the shell
    // folder itself lies is no part of it.
    std::string below = ToFs(link.GetFullName());
    const std::string rootBytes = ToFs(StripTrailingSlashes(root));
    const std::string linkBytes = ToFs(linkPath);
    if (!rootBytes.empty() && linkBytes.compare(0, rootBytes.size() + 1, rootBytes + "/") == 0)
        below = linkBytes.substr(rootBytes.size() + 1);
    for (const std::string& bytes :
         {below, ToFs(program), ToFs(workingFolder), ToFs(programIcon)}) {
        if (!IsUtf8Name(bytes.c_str())) {
            errno = EILSEQ;
            return false;
        }
    }
    // Every shortcut is an application entry: a program is started itself, a document through
    // the desktop's opener, which starts the application the user chose for its type.
    wxString content = "[Desktop Entry]\nType=Application\n";
    content += "Name=" + EscapeValue(link.GetName()) + "\n";
    const bool isProgram = IsProgram(program);
    content +=
        "Exec=" + (isProgram ? DesktopExecValue(program) : DocumentExecValue(program)) + "\n";
    if (!workingFolder.empty()) content += "Path=" + EscapeValue(workingFolder) + "\n";
    const wxString icon =
        isProgram && !programIcon.empty() ? programIcon : IconOf(program, isProgram);
    content += "Icon=" + EscapeValue(icon) + "\n";
    // Desktop environments start entries on the desktop only when they are executable; a menu
    // entry is read, never run: a plain file, as the group's menu files are. For all users,
    // whatever the umask.
    const bool menuEntry = IsInProgramsFolder(link.GetPath());
    const mode_t entryMode = hostfile::SharedModes() ? (menuEntry ? 0644 : 0755)
                                                     : (menuEntry ? 0666 : 0755) & ~CurrentUmask();
    // The entry's folder, reached from the root without following a link.
    PlaceBelow place;
    place.base = StripTrailingSlashes(root.empty() ? link.GetPath() : root);
    const std::string folder = ToFs(StripTrailingSlashes(link.GetPath()));
    const std::string base = ToFs(place.base);
    if (folder != base) {
        hostfile::Beneath below(base, true);
        if (!below.Relative(folder, &place.relative)) return false;
    }
    if (!WriteFileBelow(place, link.GetFullName(), content, entryMode, throughLink)) return false;
    UpdateProgramGroupMenu(link.GetPath());
    return true;
}

void RemoveShortcutLeftovers(const wxString& linkPath) {
    const wxFileName link(linkPath);
    hostfile::RemoveStaleTemps(ToFs(link.GetPathWithSep()) + TempStart(ToFs(link.GetFullName())));
}

wxArrayString ShortcutLeftovers(const wxArrayString& linkPaths) {
    std::vector<std::string> prefixes;
    for (const wxString& linkPath : linkPaths) {
        const wxFileName link(linkPath);
        prefixes.push_back(ToFs(link.GetPathWithSep()) + TempStart(ToFs(link.GetFullName())));
    }
    wxArrayString paths;
    for (const std::string& path : hostfile::StaleTemps(prefixes)) paths.Add(FromFs(path.c_str()));
    return paths;
}

bool UpdateProgramGroupMenu(const wxString& folder) {
    MenuPlaces places;
    wxArrayString group;
    if (!FindProgramGroup(folder, &places, &group)) return true;
    const wxArrayString ids = GroupEntryIds(folder, group);
    const wxString menuFile = MenuFileName(group);
    if (ids.empty()) {
        // The group is gone or empty: so is its submenu.
        bool ok = RemoveFileBelow(places.merged, menuFile);
        for (size_t level = 1; level <= group.size(); ++level)
            ok = RemoveFileBelow(places.directories, DirectoryEntryName(group, level)) && ok;
        RemoveIfEmpty(places.merged);
        RemoveIfEmpty(places.directories);
        // The user's "menus" folder holds nothing but what programs put there.
        if (!places.allUsers) RemoveIfEmpty(PlaceBelow{places.merged.base, "menus"});
        return ok;
    }
    const mode_t fileMode = places.allUsers ? 0644 : 0666 & ~CurrentUmask();
    if (!MakeFolder(places.directories, places.allUsers) ||
        !MakeFolder(places.merged, places.allUsers))
        return false;
    bool ok = true;
    for (size_t level = 1; level <= group.size(); ++level) {
        const wxString entry =
            "[Desktop Entry]\nType=Directory\nName=" + EscapeValue(group[level - 1]) +
            "\nIcon=folder\n";
        ok =
            WriteFileBelow(places.directories, DirectoryEntryName(group, level), entry, fileMode) &&
            ok;
    }
    // The menu file last: the directory entries it names are there when a menu reads it.
    return WriteFileBelow(places.merged, menuFile, MenuFileText(places, group, ids), fileMode) &&
           ok;
}

wxArrayString ProgramGroupMenuFiles(const wxString& folder) {
    wxArrayString files;
    MenuPlaces places;
    wxArrayString group;
    if (!FindProgramGroup(folder, &places, &group)) return files;
    files.Add(places.merged.Path() + "/" + MenuFileName(group));
    for (size_t level = 1; level <= group.size(); ++level)
        files.Add(places.directories.Path() + "/" + DirectoryEntryName(group, level));
    return files;
}

bool DesktopEntryNeedsTerminal(const wxString& mimeType, const wxString& program) {
    if (mimeType.empty() || program.empty()) return false;
    int terminal = 0, plain = 0;
    for (const wxString& folder : ApplicationFolders())
        CountTerminalEntries(folder, mimeType, program, 0, &terminal, &plain);
    return terminal > 0 && plain == 0;
}

bool ReadShortcut(const wxString& linkPath, ShortcutInfo* info) {
    std::ifstream in(ToFs(linkPath));
    if (!in) return false;
    std::string line;
    bool inEntry = false, sawTarget = false;
    ShortcutInfo result;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        size_t eq = line.find('=');
        if (!inEntry || eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        wxString value = UnescapeValue(wxString::FromUTF8(line.substr(eq + 1).c_str()));
        if (key == "Name") result.name = value;
        if (key == "Path") result.workingFolder = value;
        if (key == "Icon") result.icon = value;
        if (key == "Exec") {
            wxArrayString args = ExecArguments(value);
            if (args.empty()) continue;
            result.isDocument = args.size() == 2 && args[0] == kDocumentOpener;
            bool launched = args.size() == kProgramLauncherWords + 1;
            for (size_t i = 0; launched && i < kProgramLauncherWords; ++i)
                launched = args[i] == kProgramLauncher[i];
            result.program = result.isDocument ? args[1]
                             : launched        ? args[kProgramLauncherWords]
                                               : args[0];
            sawTarget = true;
        }
    }
    if (!sawTarget) return false;
    if (info) *info = result;
    return true;
}

}  // namespace winhost
