// The finish page's descriptor and the read-me lookup.
#include "installer/pages/finished.h"

#include "framework/translation.h"
#include "installer/program/programbase.h"

namespace {

// The read-me's names, in the order they are looked for.
void ReadMeNames(wxString names[2]) {
    // The translated name comes first. When the translation leaves it as it is, both names match
    // the same file, since case is ignored.
    names[0] = Translate(wxT("Read me")) + wxT(".txt");
    names[1] = wxT("Read Me.txt");
}

}  // namespace

bool FindReadMe(wxFileName* path) {
    InstallerProgramBase* program = GetInstallerProgram();
    // Without a program object there is nothing to search, and path is left untouched.
    if (!program) return false;
    wxString names[2];
    ReadMeNames(names);
    wxFileName tested;
    for (const wxString& name : names) {
        if (FindFileIgnoringCase(program->GetInstallFolder(), name, tested)) {
            if (path) *path = tested;
            return true;
        }
    }
    if (path) *path = tested;
    return false;
}

bool WillHaveReadMe(wxFileName* path) {
    InstallerProgramBase* program = GetInstallerProgram();
    if (!program) return false;
    wxString names[2];
    ReadMeNames(names);
    // Unlike FindReadMe, this asks the program about the files the installation brings rather than
    // looking on disk.
    return program->FindInstalledFile(wxArrayString(2, names), path);
}
