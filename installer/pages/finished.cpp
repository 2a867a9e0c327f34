// The finish page's descriptor and the read-me lookup.
#include "installer/pages/finished.h"

#include <wx/dir.h>

#include "base/filesys.h"
#include "framework/translation.h"
#include "installer/program/programbase.h"

namespace {

// The read-me's names, in the order they are looked for.
void ReadMeNames(wxString names[2]) {
    names[0] = Translate(wxT("Read me")) + wxT(".txt");
    names[1] = wxT("Read Me.txt");
}

// The file of the folder whose name equals `name` ignoring case, as the system's file names
// are compared; its path (or the folder with `name` when there is none) goes to `path`.
bool FindFileNoCase(const wxFileName& folder, const wxString& name, wxFileName& path) {
    path = folder;
    path.SetFullName(name);
    if (path.FileExists()) return true;
    wxDir dir(folder.GetPath());
    if (!dir.IsOpened()) return false;
    wxString entry;
    for (bool more = dir.GetFirst(&entry, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); more;
         more = dir.GetNext(&entry)) {
        if (entry.CmpNoCase(name) == 0) {
            path.SetFullName(entry);
            return true;
        }
    }
    return false;
}

}  // namespace

bool FindReadMe(wxFileName* path) {
    InstallerProgramBase* program = GetInstallerProgram();
    if (!program) return false;
    wxString names[2];
    ReadMeNames(names);
    wxFileName tested;
    for (const wxString& name : names) {
        if (FindFileNoCase(program->GetInstallFolder(), name, tested)) {
            if (path) *path = tested;
            return true;
        }
    }
    if (path) *path = tested;
    return false;
}

bool WillHaveReadMe() {
    if (FindReadMe()) return true;
    InstallerProgramBase* program = GetInstallerProgram();
    FileSys* payload = program ? program->GetPayloadFileSys() : nullptr;
    if (!payload) return false;
    wxString names[2];
    ReadMeNames(names);
    // The product's "Files\App" lands in the installation folder itself.
    for (const wxString& name : names) {
        if (payload->FileExists(wxT("Files\\App\\") + name)) return true;
    }
    return false;
}
