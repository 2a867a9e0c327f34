// The shell's special folders and the system's folder queries, answered from the host placement
// (hostpaths.h). Paths come back without a trailing separator unless said otherwise.
#pragma once

#include <wx/string.h>

namespace winhost {

// The shell-folder numbers the program asks for.
enum ShellFolderId : int {
    kShellDesktop = 0x00,  // the desktop itself; its file-system folder is the desktop folder
    kShellPrograms = 0x02,
    kShellPersonal = 0x05,  // documents
    kShellDesktopDirectory = 0x10,
    kShellCommonPrograms = 0x17,
    kShellCommonDesktopDirectory = 0x19,
    kShellWindows = 0x24,
    kShellProgramFiles = 0x26,  // as the 64-bit view names it
    kShellProfile = 0x28,
    kShellProgramFilesX86 = 0x2a,
};

// The file-system folder of a shell-folder number; "" for a number the host doesn't know, and for a
// folder the placement lacks.
wxString GetShellFolderPath(int id);

// The documents folder as the shell's folder service gives it; "" when there is none (the native
// placement without an XDG documents entry).
wxString GetDocumentsFolderPath();

// The user's temporary folder, ending in "/" (as the system's own query gives it); "" when no
// private temporary folder can be had.
wxString GetTempPath();

// The Windows folder.
wxString GetWindowsDirectory();

// The user's home folder: the emulated profile folder, or $HOME natively.
wxString GetHomeDir();

// A module handle: the running executable or a library loaded into it.
using ModuleHandle = const void*;

// The handle of the running instance (the executable; never null).
ModuleHandle GetInstance();

// Full path of the file a module was loaded from; null means the executable. "" when unknown.
wxString GetModuleFileName(ModuleHandle module);

// The short (8.3) form of an existing path. Linux has no short names, so it is the path itself;
// "" when nothing exists at the path (as the system's own query fails then).
wxString GetShortPathName(const wxString& path);

}  // namespace winhost
