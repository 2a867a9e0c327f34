// The options page's descriptor.
#include "installer/pages/options.h"

#include <errno.h>
#include <wx/filefn.h>
#include <wx/translation.h>

#include "framework/dialogutil.h"
#include "framework/language.h"
#include "framework/translation.h"
#include "installer/enginehost.h"
#include "installer/pages/optionswiz.h"
#include "installer/pages/programgroup.h"
#include "installer/program/commandline.h"
#include "installer/program/programbase.h"
#include "installer/program/stepcreateshortcut.h"

namespace {
wxString g_folderText;
bool g_desktopIcon = true;
wxString g_shortcutName;

// Why no installation may go to the absolute folder (InstallFolderRefusal).
OptionRefusal InstallFolderProblem(const wxFileName& folder) {
    if (!folder.IsAbsolute()) return OptionRefusal();
    const wxString path = folder.GetPath(wxPATH_GET_VOLUME);
    if (enginehost::HasTooLongName(path)) return {OptionRefusal::Kind::FolderTooLong, path, 0};
    // Installed there, the product's files would mix with the system's, and its uninstall
    // would walk the system's folders.
    if (enginehost::IsMachineFolder(path)) return {OptionRefusal::Kind::SystemFolder, path, 0};
    // Root would later run the uninstaller found there and undo the record beside it as root.
    if (!enginehost::MayInstallIn(path)) return {OptionRefusal::Kind::OthersCanChange, path, 0};
    return OptionRefusal();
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
    // Made absolute here: wxWidgets takes a folder whose name begins with "~" ("~x") as absolute
    // as it stands, and would expand a tilde with a relative HOME.
    if (!path.StartsWith(wxT("/"))) {
        wxString current = wxGetCwd();
        if (!current.EndsWith(wxT("/"))) current += wxT("/");
        path = current + path;
    }
    wxFileName folder = wxFileName::DirName(path);
    folder.Normalize(wxPATH_NORM_DOTS);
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

wxString InstallFolderRefusal(const wxFileName& folder) {
    return OptionRefusalText(InstallFolderProblem(folder));
}

wxString DesktopNameTooLongMessage(const wxString& name) {
    return wxString::Format(Translate(wxT("The name of the desktop icon '%s' is too long.")),
                            IsolateLeftToRight(name));
}

namespace {

// The first place on the way to the folder (the folder itself included) where something other
// than a folder stands: a file, or a link that leads nowhere or to a file. Empty when none does.
wxString NotAFolderOnTheWay(const wxFileName& folder) {
    wxFileName step = wxFileName::DirName(wxFileName::GetPathSeparator());
    for (const wxString& dir : folder.GetDirs()) {
        step.AppendDir(dir);
        const wxString path = step.GetPath(wxPATH_GET_VOLUME);
        if (!wxFileName::DirExists(path) &&
            wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
            return path;
    }
    return wxString();
}

}  // namespace

wxArrayString FolderFailureMessages(const wxFileName& folder, int error) {
    const wxString path = IsolateLeftToRight(folder.GetPath(wxPATH_GET_VOLUME));
    const wxString cantWrite = wxString::Format(Translate(wxT("Can't write to folder '%s'")), path);
    // A cause the page has no sentence of its own for: the plain failure with the system's reason
    // in the interface language, or with the reason beside the box.
    const auto cantWriteBecause = [&] {
        const wxString why = SystemReasonForBox(error, folder.GetPath(wxPATH_GET_VOLUME));
        return why.empty() ? cantWrite : cantWrite + wxT(" (") + why + wxT(")");
    };
    wxArrayString messages;
    switch (error) {
        case ENAMETOOLONG:
            messages.Add(
                wxString::Format(Translate(wxT("The folder name '%s' is too long.")), path));
            break;
        case EEXIST:
        case ENOTDIR:
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOMEDIUM: {
            const wxString blocker = NotAFolderOnTheWay(folder);
            if (!blocker.empty()) {
                messages.Add(
                    wxString::Format(Translate(wxT("'%s' stands in the way: it is not a folder.")),
                                     IsolateLeftToRight(blocker)));
            } else if (error == EEXIST || error == ENOTDIR) {
                // Gone again since the check: nothing better to say than the plain failure.
                messages.Add(cantWriteBecause());
            } else {
                messages.Add(wxString::Format(
                    Translate(wxT("The place of the folder '%s' does not exist: a drive or ")
                                  wxT("folder on its way is missing.")),
                    path));
            }
            break;
        }
        case EACCES:
        case EPERM:
            messages.Add(cantWrite);
            messages.Add(Translate(wxT(
                "You don't have the required user rights, please contact your administrator.")));
            break;
        case EROFS:
            messages.Add(wxString::Format(
                Translate(wxT("The drive of the folder '%s' is read-only.")), path));
            break;
        case ENOSPC:
        case EDQUOT:
            messages.Add(wxString::Format(
                Translate(wxT("There is no space left on the drive of the folder '%s'.")), path));
            break;
        case ELOOP:
            messages.Add(wxString::Format(
                Translate(wxT("The folder '%s' can't be reached: there are too many symbolic ")
                              wxT("links on its way.")),
                path));
            break;
        default:
            messages.Add(cantWriteBecause());
            break;
    }
    return messages;
}

wxString FolderWriteRefusal(const wxFileName& folder) {
    int error = 0;
    if (enginehost::CouldWriteToFolder(folder.GetPath(wxPATH_GET_VOLUME), &error))
        return wxString();
    return wxJoin(FolderFailureMessages(folder, error), wxT('\n'), wxT('\0'));
}

OptionRefusal siOptionsPage::CommandLineRefusal(const SetupCommandLine& line) {
    using Kind = OptionRefusal::Kind;
    if (line.hasInstallDir) {
        if (IsBlankFolderText(line.installDir))
            return {Kind::RequiresValue, wxT("--installdir"), 0};
        const wxFileName folder = GivenFolder(line.installDir);
        OptionRefusal refusal = InstallFolderProblem(folder);
        // A silent run has no page to choose another folder on: a folder that can't take the
        // files ends it before anything is made, as a test run says it would.
        int error = 0;
        if (refusal.kind == Kind::None && line.silent &&
            !enginehost::CouldWriteToFolder(folder.GetPath(wxPATH_GET_VOLUME), &error))
            refusal = {Kind::FolderUnwritable, folder.GetPath(wxPATH_GET_VOLUME), error};
        if (refusal.kind != Kind::None) return refusal;
    }
    if (line.hasDesktopLink && !line.noDesktopLink) {
        const wxString link = CleanLinkName(line.desktopLink);
        if (!IsShortcutName(link)) return {Kind::RequiresValue, wxT("--desktoplink"), 0};
        if (IsTooLongShortcutName(link)) return {Kind::DesktopNameTooLong, link, 0};
    }
    // Refused before anything is installed, as the page refuses it: otherwise the installation
    // would lose its shortcuts.
    if (line.hasProgramGroup && !line.noProgramGroup &&
        HasTooLongFolderName(CleanProgramGroupName(line.programGroup)))
        return {Kind::GroupNameTooLong, CleanProgramGroupName(line.programGroup), 0};
    return OptionRefusal();
}

wxString OptionRefusalText(const OptionRefusal& refusal) {
    const wxString value = IsolateLeftToRight(refusal.value);
    switch (refusal.kind) {
        case OptionRefusal::Kind::None:
            return wxString();
        case OptionRefusal::Kind::RequiresValue:
            // The parser's own wording for an option without its value.
            return wxString::Format(Translate(wxT("Option '%s' requires a value.")), value);
        case OptionRefusal::Kind::FolderTooLong:
        case OptionRefusal::Kind::GroupNameTooLong:
            return wxString::Format(Translate(wxT("The folder name '%s' is too long.")), value);
        case OptionRefusal::Kind::SystemFolder:
            return wxString::Format(
                Translate(wxT("'%s' is a folder of the system itself. Please ")
                              wxT("choose a folder of its own for the ") wxT("installation.")),
                value);
        case OptionRefusal::Kind::OthersCanChange:
            return wxString::Format(
                Translate(wxT("'%s' is in a folder another user can change. Please choose a ")
                              wxT("folder for the installation that only the system's ")
                                  wxT("administrator can change.")),
                value);
        case OptionRefusal::Kind::FolderUnwritable:
            return wxJoin(FolderFailureMessages(wxFileName::DirName(refusal.value), refusal.error),
                          wxT('\n'), wxT('\0'));
        case OptionRefusal::Kind::DesktopNameTooLong:
            return DesktopNameTooLongMessage(refusal.value);
    }
    return wxString();
}

void siOptionsPage::ApplyOptions() {
    InstallerProgramBase* program = GetInstallerProgram();
    if (applied) {
        // A rebuild: the folder the page stored heads the list of places.
        g_folderText = program->GetInstallFolder().GetFullPath();
        return;
    }
    applied = true;
    const SetupCommandLine& line = GetSetupCommandLine();
    if (line.hasInstallDir) {
        // A relative folder means one below the current folder: the record must name absolute
        // paths, since the uninstaller works from another folder.
        g_folderText = GivenFolder(line.installDir).GetFullPath();
    } else {
        // A machine with no folder for programs (no home to hold one) has no default: the field
        // stays empty rather than naming a folder below the current one.
        const wxFileName folder = DefaultInstallFolder(IsUpdating());
        g_folderText = folder.IsAbsolute() ? folder.GetFullPath() : wxString();
    }
    program->SetInstallFolder(wxFileName::DirName(g_folderText));

    if (line.allUsers && HasCommonFolders() && enginehost::CanWriteMachineSettings(true))
        program->SetScope(kScopeAllUsers);

    g_desktopIcon = !line.noDesktopLink && program->PayloadHasProgram();

    // A name from the command line is cleaned as one typed on the page: it names a file on the
    // desktop, never a path.
    g_shortcutName = line.hasDesktopLink ? CleanLinkName(line.desktopLink)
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
