/*
 * Answers shell-folder numbers and the system's folder queries from FolderPath, and names modules
 * by address. A module handle is any address inside a loaded image: dladdr finds which image holds
 * it, and the executable's own path comes from /proc/self/exe.
 */
#include "platform/shellfolders.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/hostenv.h"
#include "platform/hostpaths.h"

namespace winhost {

wxString GetShellFolderPath(int id) {
    // Both desktop numbers give the desktop folder; an unknown number gives "".
    switch (id) {
        case kShellDesktop:
        case kShellDesktopDirectory:
            return FolderPath(Folder::Desktop);
        case kShellPrograms:
            return FolderPath(Folder::Programs);
        case kShellPersonal:
            return FolderPath(Folder::Documents);
        case kShellCommonPrograms:
            return FolderPath(Folder::CommonPrograms);
        case kShellCommonDesktopDirectory:
            return FolderPath(Folder::CommonDesktop);
        case kShellWindows:
            return FolderPath(Folder::Windows);
        case kShellProgramFiles:
            return FolderPath(Folder::ProgramFiles);
        case kShellProfile:
            return FolderPath(Folder::Profile);
        case kShellProgramFilesX86:
            return FolderPath(Folder::ProgramFilesX86);
        default:
            return wxString();
    }
}

wxString GetDocumentsFolderPath() { return FolderPath(Folder::Documents); }

wxString GetTempPath() {
    wxString path = FolderPath(Folder::Temp);
    // An empty folder stays empty rather than becoming "/".
    return path.empty() ? path : path + "/";
}

wxString GetWindowsDirectory() { return FolderPath(Folder::Windows); }

wxString GetHomeDir() { return FolderPath(Folder::Profile); }

ModuleHandle GetInstance() {
    // Any address inside the executable names it; this function's own will do.
    return reinterpret_cast<ModuleHandle>(&GetInstance);
}

wxString GetModuleFileName(ModuleHandle module) {
    // Null and the executable's own handle both skip dladdr and read /proc/self/exe.
    if (module && module != GetInstance()) {
        Dl_info info, self;
        if (!dladdr(module, &info)) return wxString();
        // Two addresses lie in the same image when dladdr reports the same load base for both.
        bool inExecutable = dladdr(reinterpret_cast<const void*>(&GetInstance), &self) &&
                            info.dli_fbase == self.dli_fbase;
        // A library reports its full path; the executable only the name it was started under,
        // so the kernel is asked for that one below.
        if (!inExecutable) return info.dli_fname ? FromFs(info.dli_fname) : wxString();
    }
    std::vector<char> buffer(4096);
    for (;;) {
        // readlink neither terminates nor reports truncation: a result filling the whole buffer
        // may be cut, so the buffer doubles (4096, then 8192) and the read repeats.
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return wxString();
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer[n] = 0;
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return FromFs(buffer.data());
}

wxString GetShortPathName(const wxString& path) {
    struct stat st;
    // stat follows links; the path comes back unchanged when anything exists there.
    if (path.empty() || stat(ToFs(path).c_str(), &st) != 0) return wxString();
    return path;
}

}  // namespace winhost
