// The finish page's descriptor and the read-me lookup.
#include "installer/pages/finished.h"

#include "framework/translation.h"
#include "installer/program/programbase.h"

bool FindReadMe(wxFileName* path) {
    InstallerProgramBase* program = GetInstallerProgram();
    if (!program) return false;
    const wxString names[] = {Translate(wxT("Read me")) + wxT(".txt"), wxT("Read Me.txt")};
    wxFileName tested;
    for (const wxString& name : names) {
        tested = program->GetInstallFolderFile(name);
        if (tested.FileExists()) {
            if (path) *path = tested;
            return true;
        }
    }
    if (path) *path = tested;
    return false;
}
