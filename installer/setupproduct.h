// The product definition of this setup: which files of the program's table go where, the
// product's names, and its licence text.
#pragma once

#include <wx/string.h>

#include <cstddef>

#include "installer/program/programbase.h"

// The product's identity.
extern const wxChar kSetupFullName[];  // "Tessaline Amber 8"
extern const wxChar kSetupMaker[];     // "Corvanel"
extern const wxChar kSetupVersion[];   // "8.1.0"
// The product's number in the maker's product list.
constexpr int kSetupProductId = 14;
// The display name: empty until the product definition fills it with the full name.
wxString GetSetupDisplayName();
void SetSetupDisplayName(const wxString& name);

// The product's full name followed by " Setup": the setup's own base name.
wxString SetupTitleName();
// Whether a version is a test build: its last character is an odd decimal digit.
bool IsTestVersion(const wxString& version = kSetupVersion);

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
