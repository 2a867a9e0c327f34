#include "platform/registry_store.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>
#include <wx/log.h>
#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/hostenv.h"
#include "platform/hostfile.h"
#include "platform/hostfile_internal.h"
#include "platform/hostpaths.h"
#include "platform/osinfo.h"
#include "platform/ownedtemp.h"

namespace winhost {

namespace {

// ---------------------------------------------------------------------------------------------
// Names without case

locale_t Utf8CtypeLocale() {
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return loc;
}

// Decodes one UTF-8 sequence; a byte that starts no valid sequence stands for itself, moved
// above the Unicode range so that it never equals a real character.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = (c >= 0xC2 && c <= 0xDF)   ? 1
                : (c >= 0xE0 && c <= 0xEF) ? 2
                : (c >= 0xF0 && c <= 0xF4) ? 3
                                           : 0;
    if (extra && i + extra < s.size()) {
        uint32_t v = c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) ok = false;
            v = (v << 6) | (t & 0x3F);
        }
        if (ok) {
            i += extra + 1;
            return v;
        }
    }
    ++i;
    return 0x110000u + c;
}

uint32_t FoldCodePoint(uint32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    if (c > 0x10FFFF) return c;
    locale_t loc = Utf8CtypeLocale();
    if (!loc) return c;
    return static_cast<uint32_t>(towupper_l(static_cast<wint_t>(c), loc));
}

bool HasControlChar(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// A name as the sequence of its folded characters: two names are equal for the registry exactly
// when these are.
std::u32string FoldedName(const std::string& name) {
    std::u32string folded;
    folded.reserve(name.size());
    for (size_t i = 0; i < name.size();)
        folded += static_cast<char32_t>(FoldCodePoint(NextCodePoint(name, i)));
    return folded;
}

// UTF-16 length of a UTF-8 text, the measure the system's name limits use.
size_t Utf16Length(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) n += NextCodePoint(s, i) >= 0x10000 ? 2 : 1;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Host facts

std::mutex gHooksLock;
RegistryHostHooks gHooks;

RegistryHostHooks CurrentHooks() {
    std::lock_guard<std::mutex> guard(gHooksLock);
    return gHooks;
}

std::string EnvString(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// "1", "true", "yes" and "on" are true; "0", "false", "no" and "off" false; anything else unset.
int EnvFlag(const char* name) {
    std::string v = EnvString(name);
    for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v == "1" || v == "true" || v == "yes" || v == "on") return 1;
    if (v == "0" || v == "false" || v == "no" || v == "off") return 0;
    return -1;
}

std::string DefaultHivePath(RegHive hive) {
    if (hive != RegHive::CurrentUser && hive != RegHive::LocalMachine) return std::string();
    const char* file = hive == RegHive::CurrentUser ? "HKCU.reg" : "HKLM.reg";
    const wxString root = Root();
    if (!root.empty()) return ToFs(root) + "/Registry/" + file;
    if (hive == RegHive::LocalMachine) return std::string("/var/lib/winhost/") + file;
    // The same folder as the placement's: never one below the current folder. Root's own
    // where root may not use the user's.
    const wxString folder = XdgPlace("XDG_CONFIG_HOME", ".config", "winhost");
    if (folder.empty()) return std::string();
    return ToFs(folder) + "/" + file;
}

bool DefaultIsElevated() {
    int flag = EnvFlag("WINHOST_ELEVATED");
    if (flag >= 0) return flag == 1;
    return geteuid() == 0;
}

bool DefaultIs64Bit() { return IsPlatform64Bit(); }

// A host folder as the text a value holds: UTF-8, a byte of the name that is no UTF-8 kept as
// the code point that stands for it (FromFs), so that the value leads back to the same bytes.
std::string FolderText(Folder folder) {
    const wxString path = FolderPath(folder);  // the converted text lives in the string
    const wxScopedCharBuffer text = path.utf8_str();
    return std::string(text.data(), text.length());
}

// The Program Files folder of one view, as the host placement has it.
std::string ProgramFilesFolder(bool x86) {
    return FolderText(x86 ? Folder::ProgramFilesX86 : Folder::ProgramFiles);
}

bool DefaultHostVariable(const std::string& name, std::string& value) {
    const bool is64 = RegHostIs64Bit();
    auto is = [&](const char* n) { return RegNamesEqual(name, n); };
    // Seen from the 32-bit program that this host runs: ProgramFiles is the 32-bit folder.
    if (is("ProgramFiles")) {
        value = ProgramFilesFolder(true);
    } else if (is("ProgramFiles(x86)") && is64) {
        value = ProgramFilesFolder(true);
    } else if (is("ProgramW6432") && is64) {
        value = ProgramFilesFolder(false);
    } else if (is("SystemRoot") || is("windir")) {
        value = FolderText(Folder::Windows);
    } else {
        return false;
    }
    return !value.empty();
}

// ---------------------------------------------------------------------------------------------
// Files

int MakeFolders(const std::string& folder, mode_t mode) {
    if (folder.empty()) return 0;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        int err = MakeFolders(folder.substr(0, slash), mode);
        if (err) return err;
    }
    // Made in the folder that holds it, opened once: what root makes in a folder of the home's
    // owner (an installation for all users deleting a setting of the user's) is given to that
    // owner, and it is the folder just made that is given, never a link put in its place.
    std::string name;
    const int parentFd = hostfile::OpenFolderOf(folder, O_PATH, &name);
    if (parentFd < 0) return errno;
    if (mkdirat(parentFd, name.c_str(), mode) != 0) {
        const int err = errno;
        close(parentFd);
        return err == EEXIST ? 0 : err;
    }
    // Whatever the umask: the machine's hive must be readable by every user.
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        fchmod(fd, mode);
        hostfile::GiveToHomeOwner(fd, parentFd);
        close(fd);
    }
    close(parentFd);
    return 0;
}

// The hive file at `path`, opened to be read (non-blocking). Root opens it in its folder reached
// along root's way, and follows a link standing there only where root alone could have put it
// (a link of root's in a folder on root's own way): a user's hive that is a link would have root
// read, and then write as hers, whatever file it leads to. -1 with errno (ELOOP for such a link).
int OpenHiveFile(const std::string& path) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    if (geteuid() != 0 || path.empty() || path[0] != '/') return open(path.c_str(), flags);
    std::string name;
    const int folderFd = hostfile::OpenFolderOf(path, O_PATH, &name);
    if (folderFd < 0) return -1;
    struct stat st;
    int fd = -1;
    if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Nothing there: errno tells.
    } else if (!S_ISLNK(st.st_mode)) {
        fd = openat(folderFd, name.c_str(), flags | O_NOFOLLOW);
    } else if (st.st_uid == 0 && RootMayUse(FromFs(path.substr(0, path.rfind('/') + 1).c_str()))) {
        fd = openat(folderFd, name.c_str(), flags);
    } else {
        errno = ELOOP;
    }
    const int error = errno;
    close(folderFd);
    errno = error;
    return fd;
}

// What ReadWholeFile answers for a path that is no regular file (a named pipe, a device, a folder).
constexpr int kNotRegularFile = -1;

// `fileStat`, when given, receives the file's status once it is known to be a regular file, even
// when reading it fails afterwards; it is left as it is otherwise.
int ReadWholeFile(const std::string& path, std::string& text, struct stat* fileStat) {
    // Non-blocking, so that opening a named pipe or a device can't stall; it is refused below.
    int fd = OpenHiveFile(path);
    if (fd < 0) return errno;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return kNotRegularFile;
    }
    if (fileStat) *fileStat = st;
    text.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            close(fd);
            return err;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return 0;
}

// The system's reason behind the last error code of this thread's store operation: the code
// alone ("error 1016") doesn't tell a full disk from a damaged one.
thread_local long g_failedCode = kRegOk;
thread_local int g_failedReason = 0;

long ErrnoToRegError(int err) {
    const long code =
        (err == EACCES || err == EPERM || err == EROFS) ? kRegAccessDenied : kRegIoFailed;
    g_failedCode = code;
    g_failedReason = err;
    return code;
}

void ForgetSystemReason() {
    g_failedCode = kRegOk;
    g_failedReason = 0;
}

// Writes the new image beside the hive and renames it into place, so that a reader sees either
// the old or the new hive, never a part of one. The new file takes the owner, group and mode of
// the one it replaces (`existing`, when there is one): root writing a user's hive leaves it the
// user's. The image is written under a temporary name held while it is written; what a killed
// writer left is removed on the way.
long ReplaceFile(const std::string& path, const std::string& text, mode_t mode,
                 const struct stat* existing) {
    // The hive's folder, opened once: the new file is made, given and renamed in it.
    if (path.find('/') == std::string::npos) return ErrnoToRegError(EINVAL);
    std::string name;
    const int folderFd = hostfile::OpenFolderOf(path, O_RDONLY, &name);
    if (folderFd < 0) return ErrnoToRegError(errno);
    hostfile::OwnedTemp temp;
    if (!temp.CreateAt(folderFd, name + ".tmp.", mode)) {
        const int err = errno;
        close(folderFd);
        return ErrnoToRegError(err);
    }
    const int fd = temp.Fd();
    if (existing) {
        // Only root can give a file away; anyone else writes the hive as before.
        if (existing->st_uid != geteuid() || existing->st_gid != getegid())
            (void)!fchown(fd, existing->st_uid, existing->st_gid);
        fchmod(fd, existing->st_mode & 07777);
    } else {
        // A user's first hive that root writes for all users' sake (the settings' layout moved
        // at the start) is the user's.
        hostfile::GiveToHomeOwner(fd, folderFd);
    }
    // Without one the mode is the one asked for, whatever the umask: the machine's hive must
    // be readable by every user.
    if (!hostfile::WriteWhole(fd, text) || fsync(fd) != 0 || !temp.CommitTo(name, folderFd)) {
        const int err = errno;
        temp.Remove();
        close(folderFd);
        return ErrnoToRegError(err);
    }
    close(folderFd);
    return kRegOk;
}

const char* HiveLongName(RegHive hive) {
    switch (hive) {
        case RegHive::ClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case RegHive::CurrentUser:
            return "HKEY_CURRENT_USER";
        case RegHive::LocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case RegHive::Users:
            return "HKEY_USERS";
        case RegHive::PerformanceData:
            return "HKEY_PERFORMANCE_DATA";
        case RegHive::CurrentConfig:
            return "HKEY_CURRENT_CONFIG";
        case RegHive::DynData:
            return "HKEY_DYN_DATA";
    }
    return "";
}

// The keys of the hive files read or written last, with the text they stand for. Every operation
// reads its hive's file afresh; only when the text is the one parsed before are its keys taken
// over instead of parsing it again: an installation makes hundreds of registry operations, and a
// user's hive can hold thousands of keys.
struct ParsedHive {
    std::string path;
    std::string text;
    std::shared_ptr<const RegNode> root;
};
constexpr size_t kParsedHives = 4;
std::mutex gParsedLock;
std::vector<ParsedHive> gParsed;  // the most recent last

std::shared_ptr<const RegNode> FindParsed(const std::string& path, const std::string& text) {
    std::lock_guard<std::mutex> guard(gParsedLock);
    for (const auto& parsed : gParsed)
        if (parsed.path == path) return parsed.text == text ? parsed.root : nullptr;
    return nullptr;
}

void KeepParsed(const std::string& path, std::string text, std::shared_ptr<const RegNode> root) {
    std::lock_guard<std::mutex> guard(gParsedLock);
    for (auto it = gParsed.begin(); it != gParsed.end(); ++it) {
        if (it->path == path) {
            gParsed.erase(it);
            break;
        }
    }
    if (gParsed.size() == kParsedHives) gParsed.erase(gParsed.begin());
    gParsed.push_back(ParsedHive{path, std::move(text), std::move(root)});
}

// The keys of a hive as its file holds them now, or the seed when there is no file.
// `fileStat`: as ReadWholeFile gives it.
long LoadHive(RegHive hive, const std::string& path, std::shared_ptr<const RegNode>& root,
              struct stat* fileStat = nullptr) {
    std::string text;
    int err = ReadWholeFile(path, text, fileStat);
    // No file can stand at the path (missing, a file where its folder should be, a name too
    // long): the hive holds only its seed, and deleting from it finds nothing left to delete.
    if (hostfile::CannotExist(err)) {
        root = SeedRegHive(hive);
        return kRegOk;
    }
    if (err == kNotRegularFile) {
        wxLogError("The registry file '%s' is not a regular file; it is left alone.",
                   wxString::FromUTF8(path.c_str()));
        return kRegIoFailed;
    }
    if (err) return ErrnoToRegError(err);
    root = FindParsed(path, text);
    if (root) return kRegOk;
    std::shared_ptr<RegNode> parsed(new RegNode);
    int line = 0;
    if (!ParseRegHive(text, *parsed, &line)) {
        // Never written over: whatever the damage, the values in it are not thrown away.
        wxLogError("The registry file '%s' is damaged at line %d; it is left unchanged.",
                   wxString::FromUTF8(path.c_str()), line);
        return kRegCorrupt;
    }
    KeepParsed(path, std::move(text), parsed);
    root = std::move(parsed);
    return kRegOk;
}

// ---------------------------------------------------------------------------------------------
// Hive text

void AppendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void AppendHexBytes(std::string& out, const std::string& data) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (i) out += ',';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
}

uint64_t LittleEndian(const std::string& data) {
    uint64_t v = 0;
    for (size_t i = data.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(data[i]);
    return v;
}

bool SplitMulti(const std::string& data, std::vector<std::string>& items) {
    items.clear();
    if (data.empty()) return true;
    if (data.back() != '\0') return false;
    size_t start = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\0') {
            items.push_back(data.substr(start, i - start));
            start = i + 1;
        }
    }
    return true;
}

void AppendValue(std::string& out, const RegValue& v) {
    if (v.name.empty())
        out += '@';
    else
        AppendQuoted(out, v.name);
    out += '=';
    const bool hasNul = v.data.find('\0') != std::string::npos;
    std::vector<std::string> items;
    if (v.type == kRegSz && !hasNul) {
        AppendQuoted(out, v.data);
    } else if (v.type == kRegExpandSz && !hasNul) {
        out += "expand:";
        AppendQuoted(out, v.data);
    } else if (v.type == kRegMultiSz && SplitMulti(v.data, items)) {
        out += "multi:";
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) out += ',';
            AppendQuoted(out, items[i]);
        }
    } else if (v.type == kRegDword && v.data.size() == 4) {
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08lx",
                      static_cast<unsigned long>(LittleEndian(v.data)));
        out += text;
    } else if (v.type == kRegQword && v.data.size() == 8) {
        char text[32];
        std::snprintf(text, sizeof text, "qword:%016llx",
                      static_cast<unsigned long long>(LittleEndian(v.data)));
        out += text;
    } else if (v.type == kRegBinary) {
        out += "hex:";
        AppendHexBytes(out, v.data);
    } else {
        out += "hex(" + std::to_string(v.type) + "):";
        AppendHexBytes(out, v.data);
    }
    out += '\n';
}

// Every key below the root, parents before children, each as its full path and its values; walked
// with a stack of its own, so that the depth of the tree costs no stack of the program. The depth
// of the deepest key goes to `depth`.
void AppendKeys(std::string& out, const RegNode& root, size_t& depth) {
    struct Level {
        const RegNode* node;
        size_t next;     // the next sub-key to write
        size_t pathEnd;  // the length of the node's path
    };
    std::vector<Level> levels{{&root, 0, 0}};
    std::string path;
    depth = 0;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.node->subkeys.size()) {
            levels.pop_back();
            continue;
        }
        const RegNode& sub = *level.node->subkeys[level.next++];
        path.resize(level.pathEnd);
        if (!path.empty()) path += '\\';
        path += sub.name;
        out += "\n[";
        out += path;
        out += "]\n";
        for (const auto& v : sub.values) AppendValue(out, v);
        levels.push_back(Level{&sub, 0, path.size()});
        depth = std::max(depth, levels.size() - 1);
    }
}

// A cursor over one line of the hive text.
struct LineReader {
    const std::string& line;
    size_t pos = 0;

    bool AtEnd() const { return pos >= line.size(); }
    bool Take(const char* text) {
        size_t n = std::strlen(text);
        if (line.compare(pos, n, text) != 0) return false;
        pos += n;
        return true;
    }
    bool Quoted(std::string& out) {
        out.clear();
        if (!Take("\"")) return false;
        while (pos < line.size()) {
            char c = line[pos++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos >= line.size()) return false;
            char e = line[pos++];
            switch (e) {
                case '\\':
                    out += '\\';
                    break;
                case '"':
                    out += '"';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'x': {
                    if (pos + 2 > line.size()) return false;
                    int hi = HexDigit(line[pos]), lo = HexDigit(line[pos + 1]);
                    if (hi < 0 || lo < 0) return false;
                    out += static_cast<char>(hi * 16 + lo);
                    pos += 2;
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }
    bool Hex(uint64_t& v, size_t digits) {
        if (pos + digits != line.size()) return false;
        v = 0;
        for (size_t i = 0; i < digits; ++i) {
            int d = HexDigit(line[pos + i]);
            if (d < 0) return false;
            v = (v << 4) | static_cast<unsigned>(d);
        }
        pos += digits;
        return true;
    }
    bool HexBytes(std::string& out) {
        out.clear();
        if (AtEnd()) return true;
        for (;;) {
            if (pos + 2 > line.size()) return false;
            int hi = HexDigit(line[pos]), lo = HexDigit(line[pos + 1]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            pos += 2;
            if (AtEnd()) return true;
            if (!Take(",")) return false;
        }
    }
    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
};

std::string LittleEndianBytes(uint64_t v, size_t n) {
    std::string data(n, '\0');
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return data;
}

bool ParseValueLine(const std::string& line, RegValue& v) {
    LineReader r{line};
    if (r.Take("@")) {
        v.name.clear();
    } else if (!r.Quoted(v.name)) {
        return false;
    }
    if (!r.Take("=")) return false;
    uint64_t number = 0;
    if (r.Take("expand:")) {
        v.type = kRegExpandSz;
        return r.Quoted(v.data) && r.AtEnd();
    }
    if (r.Take("multi:")) {
        v.type = kRegMultiSz;
        v.data.clear();
        if (r.AtEnd()) return true;
        for (;;) {
            std::string item;
            if (!r.Quoted(item) || item.find('\0') != std::string::npos) return false;
            v.data += item;
            v.data += '\0';
            if (r.AtEnd()) return true;
            if (!r.Take(",")) return false;
        }
    }
    if (r.Take("dword:")) {
        v.type = kRegDword;
        if (!r.Hex(number, 8)) return false;
        v.data = LittleEndianBytes(number, 4);
        return true;
    }
    if (r.Take("qword:")) {
        v.type = kRegQword;
        if (!r.Hex(number, 16)) return false;
        v.data = LittleEndianBytes(number, 8);
        return true;
    }
    if (r.Take("hex:")) {
        v.type = kRegBinary;
        return r.HexBytes(v.data);
    }
    if (r.Take("hex(")) {
        size_t close = line.find("):", r.pos);
        if (close == std::string::npos || close == r.pos) return false;
        std::string digits = line.substr(r.pos, close - r.pos);
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            return false;
        v.type = static_cast<uint32_t>(std::stoul(digits));
        r.pos = close + 2;
        return r.HexBytes(v.data);
    }
    v.type = kRegSz;
    return r.Quoted(v.data) && r.AtEnd();
}

void AddSeedKey(RegNode& root, const std::string& path,
                const std::vector<std::pair<std::string, std::string>>& values, uint32_t type) {
    std::vector<std::string> names;
    SplitRegPath(path, names);
    RegNode* node = &root;
    for (const auto& n : names) node = node->AddSubkey(n);
    for (const auto& v : values) node->SetValue(v.first, type, v.second);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// RegNode

RegNode* RegNode::FindSubkey(const std::string& subName) const {
    // Sub-keys are sorted, so a binary search finds the name.
    size_t lo = 0, hi = subkeys.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = RegCompareNames(subkeys[mid]->name, subName);
        if (c == 0) return subkeys[mid].get();
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

RegNode* RegNode::AddSubkey(const std::string& subName) {
    if (RegNode* found = FindSubkey(subName)) return found;
    std::unique_ptr<RegNode> node(new RegNode);
    node->name = subName;
    return AttachSubkey(std::move(node));
}

RegNode* RegNode::AttachSubkey(std::unique_ptr<RegNode> node) {
    // A hive file lists sub-keys in order, so the place of a key read from one is the end.
    if (subkeys.empty() || RegCompareNames(subkeys.back()->name, node->name) < 0) {
        subkeys.push_back(std::move(node));
        return subkeys.back().get();
    }
    auto at = std::lower_bound(subkeys.begin(), subkeys.end(), node->name,
                               [](const std::unique_ptr<RegNode>& sub, const std::string& n) {
                                   return RegCompareNames(sub->name, n) < 0;
                               });
    return subkeys.insert(at, std::move(node))->get();
}

std::unique_ptr<RegNode> RegNode::DetachSubkey(const std::string& subName) {
    for (auto it = subkeys.begin(); it != subkeys.end(); ++it) {
        if (RegNamesEqual((*it)->name, subName)) {
            std::unique_ptr<RegNode> node = std::move(*it);
            subkeys.erase(it);
            return node;
        }
    }
    return nullptr;
}

bool RegNode::RemoveSubkey(const std::string& subName) { return DetachSubkey(subName) != nullptr; }

const RegValue* RegNode::FindValue(const std::string& valueName) const {
    for (const auto& v : values)
        if (RegNamesEqual(v.name, valueName)) return &v;
    return nullptr;
}

RegValue* RegNode::FindValue(const std::string& valueName) {
    for (auto& v : values)
        if (RegNamesEqual(v.name, valueName)) return &v;
    return nullptr;
}

void RegNode::SetValue(const std::string& valueName, uint32_t type, const std::string& data) {
    if (RegValue* v = FindValue(valueName)) {
        v->type = type;
        v->data = data;
        return;
    }
    values.push_back(RegValue{valueName, type, data});
}

bool RegNode::RemoveValue(const std::string& valueName) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (RegNamesEqual(it->name, valueName)) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

RegValueSetter::RegValueSetter(RegNode& node) : node_(node) {
    index_.reserve(node.values.size());
    for (size_t i = 0; i < node.values.size(); ++i)
        index_.emplace(FoldedName(node.values[i].name), i);
}

void RegValueSetter::Set(const std::string& valueName, uint32_t type, std::string data) {
    const auto placed = index_.emplace(FoldedName(valueName), node_.values.size());
    if (!placed.second) {
        RegValue& v = node_.values[placed.first->second];
        v.type = type;
        v.data = std::move(data);
        return;
    }
    node_.values.push_back(RegValue{valueName, type, std::move(data)});
}

RegNode::~RegNode() {
    // The sub-trees are taken apart one key at a time: a key is destroyed only once its own
    // sub-keys have been moved out, so no destructor calls another.
    std::vector<std::unique_ptr<RegNode>> pending = std::move(subkeys);
    while (!pending.empty()) {
        std::unique_ptr<RegNode> node = std::move(pending.back());
        pending.pop_back();
        if (!node) continue;  // moved out by its holder
        for (auto& sub : node->subkeys) pending.push_back(std::move(sub));
        node->subkeys.clear();
    }
}

std::unique_ptr<RegNode> RegNode::Clone() const {
    std::unique_ptr<RegNode> copy(new RegNode);
    copy->name = name;
    copy->values = values;
    // Pairs of a key and its copy whose sub-keys are still to be copied.
    std::vector<std::pair<const RegNode*, RegNode*>> pending{{this, copy.get()}};
    while (!pending.empty()) {
        const RegNode* from = pending.back().first;
        RegNode* to = pending.back().second;
        pending.pop_back();
        to->subkeys.reserve(from->subkeys.size());
        for (const auto& sub : from->subkeys) {
            std::unique_ptr<RegNode> node(new RegNode);
            node->name = sub->name;
            node->values = sub->values;
            pending.emplace_back(sub.get(), node.get());
            to->subkeys.push_back(std::move(node));
        }
    }
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Names and paths

int RegCompareNames(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        uint32_t ca = FoldCodePoint(NextCodePoint(a, i));
        uint32_t cb = FoldCodePoint(NextCodePoint(b, j));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool RegNamesEqual(const std::string& a, const std::string& b) {
    return RegCompareNames(a, b) == 0;
}

bool SplitRegPath(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '\\') --end;
    if (end == 0) return true;
    size_t start = 0;
    for (;;) {
        size_t sep = path.find('\\', start);
        if (sep == std::string::npos || sep > end) sep = end;
        std::string name = path.substr(start, sep - start);
        if (name.empty() || HasControlChar(name) || Utf16Length(name) > 255 ||
            names.size() == kRegMaxDepth) {
            names.clear();
            return false;
        }
        names.push_back(name);
        if (sep >= end) return true;
        start = sep + 1;
    }
}

std::vector<std::string> MapRegView(RegHive hive, const std::vector<std::string>& names,
                                    RegView view) {
    if (hive != RegHive::LocalMachine || view == RegView::View64 || names.empty() ||
        !RegNamesEqual(names[0], "SOFTWARE") || !RegHostIs64Bit())
        return names;
    if (names.size() >= 2 && RegNamesEqual(names[1], "WOW6432Node")) return names;
    std::vector<std::string> mapped;
    mapped.reserve(names.size() + 1);
    mapped.push_back(names[0]);
    mapped.push_back("WOW6432Node");
    mapped.insert(mapped.end(), names.begin() + 1, names.end());
    return mapped;
}

const RegNode* FindRegNode(const RegNode& root, const std::vector<std::string>& names) {
    const RegNode* node = &root;
    for (const auto& n : names) {
        node = node->FindSubkey(n);
        if (!node) return nullptr;
    }
    return node;
}

RegNode* FindRegNode(RegNode& root, const std::vector<std::string>& names) {
    RegNode* node = &root;
    for (const auto& n : names) {
        node = node->FindSubkey(n);
        if (!node) return nullptr;
    }
    return node;
}

// ---------------------------------------------------------------------------------------------
// Host facts

void SetRegistryHostHooks(const RegistryHostHooks& hooks) {
    std::lock_guard<std::mutex> guard(gHooksLock);
    gHooks = hooks;
}

std::string RegHivePath(RegHive hive) {
    RegistryHostHooks hooks = CurrentHooks();
    return hooks.hivePath ? hooks.hivePath(hive) : DefaultHivePath(hive);
}

bool RegHostIsElevated() {
    RegistryHostHooks hooks = CurrentHooks();
    return hooks.isElevated ? hooks.isElevated() : DefaultIsElevated();
}

bool RegHostIs64Bit() {
    RegistryHostHooks hooks = CurrentHooks();
    return hooks.is64Bit ? hooks.is64Bit() : DefaultIs64Bit();
}

std::string ExpandRegText(const std::string& text) {
    RegistryHostHooks hooks = CurrentHooks();
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find('%', i);
        if (open == std::string::npos) break;
        size_t close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        out.append(text, i, open - i);
        std::string name = text.substr(open + 1, close - open - 1);
        std::string value;
        bool found = false;
        if (!name.empty()) {
            found = hooks.hostVariable ? hooks.hostVariable(name, value)
                                       : DefaultHostVariable(name, value);
            if (!found) {
                if (const char* env = std::getenv(name.c_str())) {
                    value = env;
                    found = true;
                }
            }
        }
        if (found) {
            out += value;
            i = close + 1;
        } else {
            // The closing sign may open the next reference, as with the system's expansion.
            out.append(text, open, close - open);
            i = close;
        }
    }
    out.append(text, i, std::string::npos);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Hive files

bool RegHiveWritable(RegHive hive) {
    if (hive == RegHive::CurrentUser) return true;
    if (hive == RegHive::LocalMachine) return RegHostIsElevated();
    return false;
}

long RegHiveChangeRefusal(RegHive hive, bool rewrite, std::string* place, int* reason) {
    ForgetSystemReason();
    const std::string path = RegHivePath(hive);
    *place = path;
    *reason = 0;
    const auto refuse = [place, reason](const std::string& at, int err) {
        *place = at;
        *reason = err;
        return ErrnoToRegError(err);
    };
    if (rewrite && (!RegHiveWritable(hive) || path.empty())) return refuse(path, EACCES);
    if (path.empty()) return kRegOk;
    // Read as every operation reads it: a damaged hive, or one that is no file, fails them all.
    std::shared_ptr<const RegNode> loaded;
    const long loadedAs = LoadHive(hive, path, loaded);
    if (loadedAs != kRegOk) {
        *reason = RegSystemReason(loadedAs);
        return loadedAs;
    }
    if (!rewrite) return kRegOk;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return refuse(path, EINVAL);
    int err = 0;
    if (!hostfile::CouldWriteToFolder(slash == 0 ? "/" : path.substr(0, slash), &err))
        return refuse(path, err);
    std::string name;
    const int folderFd = hostfile::OpenFolderOf(path, O_PATH, &name);
    // A folder still to be made holds no hive and no lock yet.
    if (folderFd < 0) {
        const int openErr = errno;
        return hostfile::CannotExist(openErr) ? kRegOk : refuse(path, openErr);
    }
    const std::string lockName = name + ".lock";
    const std::string lockPath = path + ".lock";
    long result = kRegOk;
    struct stat lock;
    // The new hive is renamed over the old one: a folder marked append-only keeps its entries,
    // and a marked hive stays as it is.
    if (hostfile::IsFixedAt(folderFd, ".") || hostfile::IsFixedAt(folderFd, name.c_str())) {
        result = refuse(path, EPERM);
    } else if (fstatat(folderFd, lockName.c_str(), &lock, AT_SYMLINK_NOFOLLOW) != 0) {
        // Made by the change; any other failure meets the change too.
        const int lockErr = errno;
        if (!hostfile::CannotExist(lockErr)) result = refuse(lockPath, lockErr);
    } else if (S_ISLNK(lock.st_mode)) {
        // Never opened through a link (the change opens it so, and fails).
        result = refuse(lockPath, ELOOP);
    } else if (!S_ISREG(lock.st_mode)) {
        result = S_ISDIR(lock.st_mode) ? refuse(lockPath, EISDIR) : kRegIoFailed;
        *place = lockPath;
    } else if (hostfile::IsFixedAt(folderFd, lockName.c_str())) {
        // Opened to read and write: an immutable or append-only file refuses that.
        result = refuse(lockPath, EPERM);
    } else if (faccessat(folderFd, lockName.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
        result = refuse(lockPath, errno);
    }
    close(folderFd);
    return result;
}

int RegSystemReason(long code) {
    return code != kRegOk && code == g_failedCode ? g_failedReason : 0;
}

long RegReadHive(RegHive hive, const std::function<long(const RegNode& root)>& read) {
    ForgetSystemReason();
    std::string path = RegHivePath(hive);
    if (path.empty()) {
        RegNode empty;
        return read(empty);
    }
    // Every write replaces the file whole, so a reader needs no lock.
    std::shared_ptr<const RegNode> root;
    long err = LoadHive(hive, path, root);
    if (err != kRegOk) return err;
    return read(*root);
}

long RegModifyHive(RegHive hive, const std::function<long(RegNode& root, bool& changed)>& change) {
    ForgetSystemReason();
    if (!RegHiveWritable(hive)) return kRegAccessDenied;
    // A run that only looks leaves every hive as it is.
    if (IsLookOnly()) return kRegAccessDenied;
    std::string path = RegHivePath(hive);
    if (path.empty()) return kRegAccessDenied;
    const mode_t fileMode = hive == RegHive::CurrentUser ? 0600 : 0644;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        int err = MakeFolders(path.substr(0, slash), hive == RegHive::CurrentUser ? 0700 : 0755);
        if (err) return ErrnoToRegError(err);
    }
    std::string lockPath = path + ".lock";
    // Never through a link: the lock file lies in the hive owner's folder, and root gives it to
    // that owner below; a link planted there would hand over whatever it leads to. Made in the
    // hive's folder opened once, so that it is given only when that folder is the owner's.
    std::string lockName;
    const int folderFd = hostfile::OpenFolderOf(lockPath, O_PATH, &lockName);
    if (folderFd < 0) return ErrnoToRegError(errno);
    int lockFd = openat(folderFd, lockName.c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, fileMode);
    const int lockErr = errno;
    if (lockFd >= 0) hostfile::GiveToHomeOwner(lockFd, folderFd);
    close(folderFd);
    if (lockFd < 0) return ErrnoToRegError(lockErr);
    struct stat lockStat;
    if (fstat(lockFd, &lockStat) != 0 || !S_ISREG(lockStat.st_mode)) {
        close(lockFd);
        return kRegIoFailed;
    }
    while (flock(lockFd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            int err = errno;
            close(lockFd);
            return ErrnoToRegError(err);
        }
    }
    // The hive as it stands under the lock, its status taken by the read itself: its owner,
    // group and mode stay the file's, and so do the lock file's, which root may just have made
    // (its owner must still be able to lock).
    struct stat hiveStat = {};
    std::shared_ptr<const RegNode> loaded;
    long result = LoadHive(hive, path, loaded, &hiveStat);
    const bool hiveExists = S_ISREG(hiveStat.st_mode);
    // A lock file with other names (a hard link to some other file) is not given away.
    if (hiveExists && geteuid() == 0 && lockStat.st_nlink == 1 &&
        (lockStat.st_uid != hiveStat.st_uid || lockStat.st_gid != hiveStat.st_gid))
        (void)!fchown(lockFd, hiveStat.st_uid, hiveStat.st_gid);
    if (result == kRegOk) {
        // The keys read may be shared with readers: the change works on a copy.
        std::shared_ptr<RegNode> root = loaded->Clone();
        loaded.reset();
        bool changed = false;
        result = change(*root, changed);
        if (result == kRegOk && changed) {
            size_t depth = 0;
            std::string text = FormatRegHive(*root, hive, &depth);
            // A key deeper than the system allows would make the file unreadable.
            result = depth > kRegMaxDepth
                         ? kRegBadKey
                         : ReplaceFile(path, text, fileMode, hiveExists ? &hiveStat : nullptr);
            if (result == kRegOk) KeepParsed(path, std::move(text), std::move(root));
        }
    }
    close(lockFd);  // releases the lock
    return result;
}

bool ParseRegHive(const std::string& text, RegNode& root, int* faultLine) {
    RegNode* current = &root;
    // The values of a key that has many are found through an index of their names; a few are
    // searched one by one, as cheap as hashing them.
    constexpr size_t kIndexedValues = 16;
    std::unordered_map<RegNode*, RegValueSetter> setters;
    RegValueSetter* setter = nullptr;  // the current key's, once it has one
    size_t start = 0;
    int lineNo = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        bool ok = true;
        if (line[0] == '[') {
            std::vector<std::string> names;
            ok = line.size() >= 2 && line.back() == ']' &&
                 SplitRegPath(line.substr(1, line.size() - 2), names);
            if (ok) {
                current = &root;
                for (const auto& n : names) current = current->AddSubkey(n);
                setter = nullptr;
            }
        } else {
            RegValue v;
            ok = ParseValueLine(line, v);
            if (ok) {
                if (!setter && current->values.size() >= kIndexedValues)
                    setter = &setters.try_emplace(current, *current).first->second;
                if (setter) {
                    setter->Set(v.name, v.type, std::move(v.data));
                } else {
                    current->SetValue(v.name, v.type, v.data);
                }
            }
        }
        if (!ok) {
            if (faultLine) *faultLine = lineNo;
            return false;
        }
    }
    return true;
}

std::string FormatRegHive(const RegNode& root, RegHive hive, size_t* depth) {
    std::string out = "; Registry hive ";
    out += HiveLongName(hive);
    out += " of the emulated Windows host (winhost registry format 1, UTF-8).\n";
    out += "; Keys in [brackets], then their values; see docs/registry.md.\n";
    if (!root.values.empty()) {
        out += '\n';
        for (const auto& v : root.values) AppendValue(out, v);
    }
    size_t deepest = 0;
    AppendKeys(out, root, deepest);
    if (depth) *depth = deepest;
    return out;
}

std::unique_ptr<RegNode> SeedRegHive(RegHive hive) {
    std::unique_ptr<RegNode> root(new RegNode);
    if (hive == RegHive::CurrentUser) {
        AddSeedKey(*root, "Software\\Microsoft\\Windows\\CurrentVersion", {}, kRegSz);
        AddSeedKey(*root, "Environment", {}, kRegSz);
        return root;
    }
    if (hive != RegHive::LocalMachine) return root;

    const bool is64 = RegHostIs64Bit();
    // Under WINHOST_ROOT the folders are fixed paths; in the native mapping they depend on who
    // runs the program, so the values name the host variable and are expanded on reading.
    const bool placed = IsEmulated();
    const uint32_t type = placed ? kRegSz : kRegExpandSz;
    // Seen from this 32-bit program, %ProgramFiles% is the 32-bit folder; the 64-bit one is
    // %ProgramW6432%.
    const std::string native = placed ? ProgramFilesFolder(false)
                               : is64 ? "%ProgramW6432%"
                                      : "%ProgramFiles%";
    const std::string x86 = placed ? ProgramFilesFolder(true) : "%ProgramFiles%";
    const std::string cv = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    if (is64) {
        AddSeedKey(*root, cv,
                   {{"ProgramFilesDir", native},
                    {"ProgramFilesDir (x86)", x86},
                    {"ProgramW6432Dir", native}},
                   type);
        AddSeedKey(
            *root, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion",
            {{"ProgramFilesDir", x86}, {"ProgramFilesDir (x86)", x86}, {"ProgramW6432Dir", native}},
            type);
        AddSeedKey(*root, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                   {}, type);
    } else {
        AddSeedKey(*root, cv, {{"ProgramFilesDir", native}}, type);
    }
    AddSeedKey(*root, cv + "\\Uninstall", {}, type);
    AddSeedKey(*root, "SYSTEM\\CurrentControlSet\\Control\\Class", {}, type);
    AddSeedKey(*root, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", {}, type);
    AddSeedKey(*root, "SYSTEM\\CurrentControlSet\\Enum", {}, type);
    return root;
}

}  // namespace winhost
