// The run-program step.
#include "installer/program/steprunprogram.h"

#include <wx/cmdline.h>
#include <wx/log.h>

#include "installer/enginehost.h"

namespace {
// Stands for the file in the open command; plain letters, so no quoting can touch it.
const wxChar kFilePlaceholder[] = wxT("QvSetupFileToOpen");
}  // namespace

wxArrayString OpenCommandArgv(const wxString& command, const wxString& placeholder,
                              const wxString& file) {
    wxArrayString argv = wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX);
    if (argv.IsEmpty()) return argv;
    bool placed = false;
    for (size_t i = 1; i < argv.GetCount(); ++i) {
        if (argv[i].Find(placeholder) != wxNOT_FOUND) {
            argv[i].Replace(placeholder, file);
            placed = true;
        }
    }
    if (!placed) argv.Add(file);
    return argv;
}

bool siRunProgramStep::DoInstall() {
    const wxFileName file(path);
    const wxString fullPath = file.GetFullPath();
    if (!enginehost::FileExists(file.GetFullPath())) {
        wxLogError(enginehost::Translate(wxT("Unable to open '%s': The file was not found.")),
                   enginehost::IsolateLeftToRight(fullPath));
        return false;
    }
    const wxString ext = file.GetExt();
    const wxString lower = ext.Lower();
    if (lower == wxT("htm") || lower == wxT("html")) {
        // A browser that can't be started is not a failure of the step.
        enginehost::OpenUrlInBrowser(fullPath);
        return true;
    }
    if (lower == wxT("exe")) {
        wxArrayString argv;
        argv.Add(fullPath);
        return enginehost::DoRunProgram(argv, 0);
    }
    bool hasCommand = false;
    wxString command, mimeType;
    if (!enginehost::FindFileType(ext, kFilePlaceholder, &hasCommand, &command, &mimeType)) {
        wxLogError(enginehost::Translate(wxT("Error while executing '%s'.")),
                   enginehost::IsolateLeftToRight(fullPath));
        return false;
    }
    wxArrayString argv;
    if (hasCommand) argv = OpenCommandArgv(command, kFilePlaceholder, fullPath);
    // The file types come from the desktop's application entries, whose Terminal key the
    // command doesn't carry: a program that needs a terminal runs in one, or not at all.
    if (!argv.IsEmpty() && enginehost::NeedsTerminal(mimeType, argv[0])) {
        const wxString terminal = enginehost::TerminalEmulator();
        if (terminal.empty()) {
            argv.Clear();
        } else {
            argv.Insert(wxT("-e"), 0);
            argv.Insert(terminal, 0);
        }
    }
    if (argv.IsEmpty()) {
        wxLogError(wxT("%s"), wxString::Format(
                                  enginehost::Translate(wxT(
                                      "Unable to find out how to open files with extension '%s'")),
                                  enginehost::IsolateLeftToRight(ext)));
        return false;
    }
    // The type's command is the desktop's, which follows the user's own settings.
    return enginehost::DoRunProgram(argv, enginehost::kExecAsHomeOwner);
}

wxString siRunProgramStep::GetDescription(const enginehost::PathFit& fit) {
    return enginehost::FitPath(fit, wxFileName(path),
                               enginehost::Translate(wxT("Running program '%s'")));
}
