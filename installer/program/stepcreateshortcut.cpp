// The shortcut step.
#include "installer/program/stepcreateshortcut.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "installer/enginehost.h"

bool IsTooLongShortcutName(const wxString& name) {
    const wxString file = name + wxT(".") + enginehost::ShortcutExtension();
    return std::strlen(file.utf8_str()) > NAME_MAX;
}

bool IsShortcutName(const wxString& name) {
    if (name.find_first_of(wxT("/\\")) != wxString::npos) return false;
    for (wxUniChar c : name) {
        if (c != wxT('.') && !wxIsspace(c)) return true;
    }
    return false;
}

siCreateShortcutStep::siCreateShortcutStep(const wxFileName& prog, const wxFileName& dir,
                                           const wxString& shortcutName)
    : program(prog.GetFullPath()), folder(dir.GetFullPath()), name(shortcutName) {
    EnsureCreateDirStep(dir);
}

wxFileName siCreateShortcutStep::GetLinkPath() const {
    wxFileName link(folder);
    link.SetName(name);
    link.SetExt(enginehost::ShortcutExtension());
    return link;
}

bool siCreateShortcutStep::DoInstall() {
    // A nameless shortcut (or one named "." or "..") would be a hidden file that the undo,
    // which takes such a name for no shortcut at all, never removes: both ends make none.
    madeNone = true;
    if (!IsShortcutName(name)) return false;
    const wxFileName link = GetLinkPath();
    const wxFileName target(program);
    const wxString root = ShortcutRootOf(GetFolder());
    // The product's own icon as the installation brings it: a silent run makes its shortcuts
    // before the product's files are copied.
    InstallerProgramBase* installer = GetInstallerProgram();
    const wxString icon = installer ? installer->GetProgramIconFile(target) : wxString();
    // Written from the shell folder that holds it, as the undo removes it: never through a link
    // on the way (a program group folder that is a link leads to somebody else's folder).
    bool throughLink = false;
    if (enginehost::WriteShortcut(link.GetFullPath(), program,
                                  target.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR), icon,
                                  root, &throughLink)) {
        madeNone = false;
        return true;
    }
    if (throughLink) {
        // Not ours to write through: the shortcut is left out, as its undo would leave it.
        WarnLinkedPlace(enginehost::LinkBelow(root, link.GetFullPath()));
        return true;
    }
    // A full disk or a folder that can't be written: said with the system's reason.
    const int reason = errno ? errno : EIO;
    enginehost::LogReasonBesideTheBox(reason, link.GetFullPath());
    const wxString message =
        wxString::Format(enginehost::Translate(wxT("Unable to create shortcut '%s'.")),
                         enginehost::IsolateLeftToRight(link.GetFullPath()));
    // A name no desktop entry can hold (not UTF-8) is no fault of the installation, which works
    // without the shortcut: it is left out, said as a warning.
    if (reason == EILSEQ) {
        wxLogWarning(wxT("%s"), message);
        return true;
    }
    wxLogError(wxT("%s"), message);
    return false;
}

bool siCreateShortcutStep::Uninstall() {
    undoFailed = false;
    // An entry without a name or folder names no shortcut of ours.
    const wxFileName dir = GetFolder();
    if (name.empty() || dir.GetPath().empty() || madeNone) return true;
    const wxFileName link = GetLinkPath();
    // Removed by its own name from the shell folder that holds it (ReadRecord made sure one
    // does): a folder on the way that has become a link is never followed.
    const wxString root = ShortcutRootOf(dir);
    enginehost::EntryRemoval removal = enginehost::kEntryFailed;
    errno = 0;
    if (!root.empty()) {
        wxString linked;
        removal = enginehost::RemoveEntryBelow(root, true, link.GetFullPath(), false, &linked);
        if (removal == enginehost::kEntryRefused) {
            WarnLinkedPlace(linked);
            return false;
        }
    } else if (!enginehost::FileExists(link.GetFullPath())) {
        removal = enginehost::kEntryAbsent;
    } else {
        wxLogNull quiet;  // the system's reason is said below
        removal = enginehost::RemoveFile(link.GetFullPath()) ? enginehost::kEntryRemoved
                  : enginehost::CannotExist(errno)           ? enginehost::kEntryAbsent
                                                             : enginehost::kEntryFailed;
    }
    const int reason = errno ? errno : EIO;
    if (removal == enginehost::kEntryRemoved || removal == enginehost::kEntryAbsent) {
        // Temporary files a killed run left beside the entry would keep its folder.
        enginehost::RemoveShortcutLeftovers(link.GetFullPath());
        // The group's submenu lists what is left in the folder, and goes with its last entry.
        // It is found from the folder alone, so records written before groups had submenus
        // are undone the same way.
        enginehost::UpdateProgramGroupMenu(dir.GetPath());
        return true;
    }
    // A read-only or full folder: said with the system's reason in the interface language (or
    // beside the box when it has no wording of it), and the shortcut stays in the record of what
    // is left.
    const wxString why = enginehost::SystemReason(reason, link.GetFullPath());
    if (why.empty()) {
        wxLogError(wxT("%s"),
                   wxString::Format(enginehost::Translate(wxT("Unable to remove shortcut '%s'.")),
                                    enginehost::IsolateLeftToRight(link.GetFullPath())));
    } else {
        wxLogError(
            wxT("%s"),
            wxString::Format(enginehost::Translate(wxT("Unable to remove shortcut '%s' (%s).")),
                             enginehost::IsolateLeftToRight(link.GetFullPath()), why));
    }
    undoFailed = true;
    return false;
}

void siCreateShortcutStep::WriteRecord() {
    WriteRecordString(wxT("strShortcutPath"), folder);
    WriteRecordString(wxT("strProgramPath"), program);
    WriteRecordString(wxT("strShortcutName"), name);
}

void siCreateShortcutStep::ReadRecord() {
    wxString folderPath, programPath, shortcutName;
    ReadRecordString(wxT("strShortcutPath"), folderPath);
    ReadRecordString(wxT("strProgramPath"), programPath);
    ReadRecordString(wxT("strShortcutName"), shortcutName);
    const wxFileName dir(folderPath);
    folder = dir.GetFullPath();
    program = wxFileName(programPath).GetFullPath();
    name = shortcutName;
    // The entry names one shortcut file in one folder; a name that holds a folder, or a folder
    // that climbs with "..", would name some other file. Shortcuts go to the host's desktops and
    // Start-menu folders only: an entry naming another folder names somebody else's file.
    if (name.empty()) return;
    const bool named = IsShortcutName(name) && IsUndoablePath(dir);
    if (named && !FolderHolding(dir, GetShortcutFolders().all).empty()) return;
    // A shortcut on another user's desktop (an installation for all users made from another
    // home puts its desktop icon on that user's desktop) is said to be out of this run's reach,
    // not to be no shortcut of the installation.
    const wxString said = enginehost::Translate(
        named ? wxT("The uninstall record names the shortcut '%s' in '%s', which is neither on ")
                    wxT("the desktop nor in the Start menu of the user running this uninstall or ")
                        wxT("of all users; it is left in place.")
              : wxT("The uninstall record names the shortcut '%s' in '%s', which is no ")
                    wxT("shortcut of this installation; it is left in place."));
    wxLogWarning(wxT("%s"), wxString::Format(said, enginehost::IsolateLeftToRight(name),
                                             enginehost::IsolateLeftToRight(folderPath)));
    name.clear();
}

wxString siCreateShortcutStep::GetDescription(const enginehost::PathFit& fit) {
    // The name alone: a text without folders is never shortened.
    return enginehost::FitPath(fit, wxFileName(name),
                               enginehost::Translate(wxT("Creating shortcut '%s'")));
}
