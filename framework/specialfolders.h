// Special folders and the paths of the running program. Every answer is a wxFileName; an answer
// that can't be found is an empty wxFileName. Nothing is cached: each call asks the host again.
#pragma once

#include <wx/filename.h>
#include <wx/string.h>

#include "platform/shellfolders.h"

// The folder (or file) of a kind: 0 temporary folder, 1 Windows folder, 2 Program Files (as the
// registry's default view names it), 3 desktop, 4 Start-menu programs, 5 documents (else the home
// folder, else the program's folder), 6 the program file, 7 the module file of the running
// instance. 8 and every other number give an empty answer. Kinds 0-5 are directories (empty name),
// 6 and 7 file paths.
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
