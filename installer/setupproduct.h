// The product definition of this setup: which files of the program's table go where, the
// product's names, and its licence text.
#pragma once

#include <cstddef>

#include "installer/program/programbase.h"

class MyProgramSetup : public InstallerProgramBase {
public:
    // The disk file system, the table's file system (unless one is given already), product
    // strings 1 to 4, the version and the scope. Always true.
    bool InitProgram() override;
    // "Files\App", the build of the chosen architecture, the language's files, the uninstaller.
    void CreateProductSteps() override;
    // The licence text in the interface language; empty when the table holds none.
    wxString GetEulaText() override;
    // "Files\App", the build of the chosen architecture ("Files\App64" or "Files\App32") and the
    // language's folder "(code)\Files\App".
    wxArrayString GetInstallFolderSources() override;
};

// The program file table the setup carries; the program's entry sets it before the start.
void SetProgramFileTable(const void* table, size_t length);
