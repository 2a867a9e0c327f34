#include "platform/shortcut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/hostenv.h"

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

// The first argument of an Exec value, after the string escapes have been undone.
wxString FirstExecArgument(const wxString& exec) {
    wxString arg;
    size_t i = 0;
    if (!exec.empty() && exec[0] == '"') {
        for (i = 1; i < exec.length() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.length()) ++i;
            arg += exec[i];
        }
    } else {
        for (; i < exec.length() && exec[i] != ' '; ++i) arg += exec[i];
    }
    arg.Replace("%%", "%");
    return arg;
}

// A program starts through Exec; anything else (a read-me, a help page, a web document) is a
// document that the desktop opens with its own application, which only a Link entry does.
bool IsProgram(const wxString& target) {
    if (target.Lower().EndsWith(".exe")) return true;
    struct stat st;
    return stat(ToFs(target).c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

// file:// address of a path: every byte but the unreserved ones and "/" as %XX.
wxString FileUrl(const wxString& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string bytes = ToFs(path), out = "file://";
    for (unsigned char c : bytes) {
        if (isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return wxString::FromUTF8(out.c_str());
}

wxString PathOfFileUrl(const wxString& url) {
    std::string in = std::string(url.utf8_str()).substr(7), out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && isxdigit(static_cast<unsigned char>(in[i + 1])) &&
            isxdigit(static_cast<unsigned char>(in[i + 2]))) {
            out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return FromFs(out.c_str());
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

wxString ShortcutExtension() { return "desktop"; }

wxString DesktopExecValue(const wxString& program) {
    // Quoted argument first: ", `, $ and \ take a backslash inside the quotes, and % is doubled
    // so that no field code is seen. The string escapes are applied to the result.
    wxString quoted = "\"";
    for (wxUniChar c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += "\"";
    return EscapeValue(quoted);
}

bool WriteShortcut(const wxString& linkPath, const wxString& program,
                   const wxString& workingFolder) {
    if (linkPath.empty() || program.empty()) return false;
    wxFileName link(linkPath);
    const bool isProgram = IsProgram(program);
    wxString content = "[Desktop Entry]\n";
    content += isProgram ? "Type=Application\n" : "Type=Link\n";
    content += "Name=" + EscapeValue(link.GetName()) + "\n";
    if (isProgram) {
        content += "Exec=" + DesktopExecValue(program) + "\n";
    } else {
        content += "URL=" + EscapeValue(FileUrl(program)) + "\n";
    }
    if (!workingFolder.empty()) content += "Path=" + EscapeValue(workingFolder) + "\n";
    wxCharBuffer utf8 = content.utf8_str();

    std::string target = ToFs(linkPath);
    std::string temp = target + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) return false;
    // Desktop environments only start entries on the desktop when they are executable.
    mode_t mask = umask(0);
    umask(mask);
    bool ok = WriteAll(fd, std::string(utf8.data(), utf8.length())) &&
              fchmod(fd, 0755 & ~mask) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), target.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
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
        wxString value = wxString::FromUTF8(line.substr(eq + 1).c_str());
        if (key == "Name") result.name = UnescapeValue(value);
        if (key == "Path") result.workingFolder = UnescapeValue(value);
        if (key == "Exec") {
            result.program = FirstExecArgument(UnescapeValue(value));
            sawTarget = true;
        }
        if (key == "URL" && value.StartsWith("file://")) {
            result.program = PathOfFileUrl(UnescapeValue(value));
            sawTarget = true;
        }
    }
    if (!sawTarget) return false;
    if (info) *info = result;
    return true;
}

}  // namespace winhost
