// Special folders and the paths of the running program. Every answer is a wxFileName; an answer
// that can't be found is an empty wxFileName. Nothing is cached: each call asks the host again.
#pragma once

#include <wx/filename.h>
#include <wx/string.h>

#include "platform/shellfolders.h"

// The kinds of GetSpecialFolder. The folders are directories (an empty file name), the last two
// are file paths.
enum SpecialFolderKind {
    kFolderTemp = 0,          // the user's temporary folder
    kFolderWindows = 1,       // the Windows folder
    kFolderProgramFiles = 2,  // Program Files, as the registry's default view names it
    kFolderDesktop = 3,       // the user's desktop
    kFolderPrograms = 4,      // the user's Start-menu programs
    kFolderDocuments = 5,     // the documents folder, else the home folder, else the program's
    kFileProgram = 6,         // the running program's file
    kFileModule = 7,          // the module file of the running instance
};

// The folder (or file) of a kind; 8 and every other number give an empty answer.
wxFileName GetSpecialFolder(int kind);

// The per-kind lookup behind GetSpecialFolder, for kinds below 9.
wxFileName GetSpecialFolderPath(int kind);

// The documents folder from the shell's folder service; "" when it has none. Logs nothing.
wxString GetDocumentsFolder();

// The full path of a loaded module's file; empty when it can't be found.
wxFileName GetModulePath(winhost::ModuleHandle module);

// The running executable's full path.
wxFileName GetProgramPath();

// The folder that holds the running executable, as a directory.
wxFileName GetProgramFolder();
