// The program-group page's descriptor.
#include "installer/pages/programgroup.h"

#include <wx/arrstr.h>

#include <cstring>

#include "framework/translation.h"
#include "installer/pages/finished.h"
#include "installer/program/commandline.h"
#include "installer/program/programbase.h"
#include "installer/program/stepcreateshortcut.h"

namespace {
bool g_createGroup = true;
}  // namespace

bool GetCreateProgramGroupFlag() { return g_createGroup; }
void SetCreateProgramGroupFlag(bool create) { g_createGroup = create; }

wxString CleanProgramGroupName(const wxString& text) {
    // Menus trim the names of their submenus: a level " A" would be the menu "A" there, which
    // no folder of the group is. No menu file holds a line break or another control character
    // (a tab it does) in a submenu's or an entry's name: each is a blank.
    wxString name, level;
    for (size_t i = 0; i <= text.length(); ++i) {
        if (i < text.length() && text[i] != wxT('\\') && text[i] != wxT('/')) {
            const wxUniChar c = text[i];
            level += c < 0x20 && c != wxT('\t') ? wxUniChar(' ') : c;
            continue;
        }
        name += level.Trim(true).Trim(false);
        if (i < text.length()) name += text[i];
        level.clear();
    }
    return name;
}

void siProgramGroupPage::ApplyOptions() {
    if (applied) return;
    applied = true;
    InstallerProgramBase* program = GetInstallerProgram();
    const SetupCommandLine& line = GetSetupCommandLine();
    g_createGroup = !line.noProgramGroup;
    wxString name = program->GetProductString(kProductDisplayName);
    if (line.hasProgramGroup) name = CleanProgramGroupName(line.programGroup);
    program->SetProductString(kProductProgramGroup, name);
}

wxFileName GetProgramGroupFolder() {
    InstallerProgramBase* program = GetInstallerProgram();
    wxFileName folder = program->GetProgramsFolder();
    // The name may hold backslashes (the system's separator) or slashes: each part is a level.
    // "." and ".." name no level: the group stays inside the programs folder.
    const wxFileName group =
        wxFileName::DirName(program->GetProductString(kProductProgramGroup), wxPATH_DOS);
    for (const wxString& dir : group.GetDirs()) {
        if (dir.empty() || dir == wxT(".") || dir == wxT("..")) continue;
        folder.AppendDir(dir);
    }
    return folder;
}

void siProgramGroupPage::AddSteps() {
    if (!g_createGroup) return;
    InstallerProgramBase* program = GetInstallerProgram();
    const wxString display = program->GetProductString(kProductDisplayName);
    const wxFileName folder = GetProgramGroupFolder();
    // Every outer level of a nested group (Tools of Tools\Viewer) gets a folder step of its own
    // before the group's, so that an uninstall removes it too when nothing else is left in it.
    wxFileName outer = program->GetProgramsFolder();
    for (size_t level = outer.GetDirCount(); level + 1 < folder.GetDirCount(); ++level) {
        outer.AppendDir(folder.GetDirs()[level]);
        EnsureCreateDirStep(outer);
    }
    program->AddStep(new siCreateShortcutStep(program->GetInstallFolderFile(display + wxT(".exe")),
                                              folder, display));
    if (program->PayloadHasHelp()) {
        program->AddStep(new siCreateShortcutStep(
            program->GetHelpPath(), folder, wxString::Format(Translate(wxT("%s Help")), display)));
    }
    program->AddStep(
        new siCreateShortcutStep(program->GetInstallFolderFile(wxT("order.txt")), folder,
                                 wxString::Format(Translate(wxT("Order %s")), display)));
    // The read-me in the installing language where the product brings it, as the uninstall
    // entry names it.
    wxFileName readMe;
    if (WillHaveReadMe(&readMe))
        program->AddStep(new siCreateShortcutStep(readMe, folder, Translate(wxT("Read me"))));
}

bool HasTooLongFolderName(const wxString& group) {
    for (const wxString& name : wxSplit(group, '\\', 0)) {
        for (const wxString& part : wxSplit(name, '/', 0)) {
            if (std::strlen(part.utf8_str()) > kLongestFolderName) return true;
        }
    }
    return false;
}
