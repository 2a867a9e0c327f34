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

    // The language folder "(code)\Files\App" ("Files\App" for an empty code) copied into the
    // installation folder; false when the table has no such folder or its copy steps fail.
    bool AddLanguagePayloadSteps(const wxString& code);
};

// The program file table the setup carries; the program's entry sets it before the start.
void SetProgramFileTable(const void* table, size_t length);
