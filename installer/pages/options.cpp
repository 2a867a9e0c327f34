// The options page's descriptor.
#include "installer/pages/options.h"

#include <wx/cmdline.h>
#include <wx/translation.h>

#include "framework/language.h"
#include "framework/translation.h"
#include "installer/enginehost.h"
#include "installer/installercmn.h"
#include "installer/pages/optionswiz.h"
#include "installer/pages/programgroup.h"
#include "installer/program/programbase.h"
#include "installer/program/stepcreateshortcut.h"

namespace {
wxString g_folderText;
bool g_desktopIcon = true;
wxString g_shortcutName;

wxCmdLineParser* Parser() {
    InstallerProgramBase* program = GetInstallerProgram();
    return program ? program->GetCmdLineParser() : nullptr;
}

bool Found(const wxString& name) {
    wxCmdLineParser* parser = Parser();
    return parser && parser->Found(name);
}

bool Found(const wxString& name, wxString* value) {
    wxCmdLineParser* parser = Parser();
    return parser && parser->Found(name, value);
}
}  // namespace

wxString GetInstallFolderText() { return g_folderText; }
bool GetDesktopIconFlag() { return g_desktopIcon; }
void SetDesktopIconFlag(bool create) { g_desktopIcon = create; }
wxString GetDesktopShortcutName() { return g_shortcutName; }
void SetDesktopShortcutName(const wxString& name) { g_shortcutName = name; }

wxFileName GivenFolder(const wxString& text) {
    wxString path = text;
    if (path == wxT("~") || path.StartsWith(wxT("~/"))) {
        const wxString home = enginehost::GetUserHome();
        if (!home.empty()) path = home + path.Mid(1);
    }
    wxFileName folder = wxFileName::DirName(path);
    // No tilde here: wxWidgets' would take a relative HOME as it stands.
    folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return folder;
}

wxFileName DefaultInstallFolder(bool reload) {
    InstallerProgramBase* program = GetInstallerProgram();
    if (reload) program->LoadInstallationDir();
    wxFileName folder = program->GetInstallFolder();
    const wxArrayString dirs = folder.GetDirs();
    for (size_t i = 0; i < dirs.GetCount(); ++i) {
        if (dirs[i].CmpNoCase(wxT("Quillfold")) == 0) {
            folder.RemoveDir(i);
            break;
        }
    }
    return folder;
}

bool siOptionsPage::CheckCommandLine() {
    wxString folder, name;
    const wchar_t* refused = nullptr;
    if (Found(wxT("installdir"), &folder) && IsBlankFolderText(folder)) {
        refused = L"--installdir";
    } else if (Found(wxT("desktoplink"), &name) && !Found(wxT("no-desktoplink")) &&
               !IsShortcutName(CleanLinkName(name))) {
        refused = L"--desktoplink";
    } else if (Found(wxT("programgroup"), &name) && !Found(wxT("no-programgroup")) &&
               HasTooLongFolderName(CleanProgramGroupName(name))) {
        // Refused before anything is installed, as the page refuses it: otherwise the
        // installation would lose its shortcuts.
        qvMessageOutputStderr().Output(
            wxString::Format(Translate(wxT("The folder name '%s' is too long.")),
                             IsolateLeftToRight(CleanProgramGroupName(name))));
        return false;
    }
    if (!refused) return true;
    // wxWidgets' own wording for an option without its value.
    qvMessageOutputStderr().Output(
        wxString::Format(wxGetTranslation(wxT("Option '%s' requires a value.")), refused));
    return false;
}

void siOptionsPage::ApplyOptions() {
    InstallerProgramBase* program = GetInstallerProgram();
    if (applied) {
        // A rebuild: the folder the page stored heads the list of places.
        g_folderText = program->GetInstallFolder().GetFullPath();
        return;
    }
    applied = true;
    wxString folder;
    if (Found(wxT("installdir"), &folder)) {
        // A relative folder means one below the current folder: the record must name absolute
        // paths, since the uninstaller works from another folder.
        g_folderText = GivenFolder(folder).GetFullPath();
    } else {
        // A machine with no folder for programs (no home to hold one) has no default: the field
        // stays empty rather than naming a folder below the current one.
        const wxFileName folder = DefaultInstallFolder(IsUpdating());
        g_folderText = folder.IsAbsolute() ? folder.GetFullPath() : wxString();
    }
    program->SetInstallFolder(wxFileName::DirName(g_folderText));

    if (Found(wxT("allusers")) && HasCommonFolders() && enginehost::CanWriteMachineSettings(true))
        program->SetScope(kScopeAllUsers);

    g_desktopIcon = !Found(wxT("no-desktoplink")) && program->PayloadHasProgram();

    wxString name;
    // A name from the command line is cleaned as one typed on the page: it names a file on the
    // desktop, never a path.
    g_shortcutName = Found(wxT("desktoplink"), &name)
                         ? CleanLinkName(name)
                         : program->GetProductString(kProductDisplayName);
}

void siOptionsPage::AddSteps() {
    if (!g_desktopIcon) return;
    InstallerProgramBase* program = GetInstallerProgram();
    wxFileName target = program->GetInstallFolder();
    target.SetName(program->GetProductString(kProductDisplayName));
    target.SetExt(wxT("exe"));
    program->AddStep(new siCreateShortcutStep(target, program->GetDesktopFolder(), g_shortcutName));
}
