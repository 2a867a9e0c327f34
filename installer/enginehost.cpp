// The engine's adapter onto the framework and the host layer.
#include "installer/enginehost.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/utils.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace enginehost {

wxString Translate(const wxString& english) { return english; }

wxString ShortenPathToFit(const wxFileName& path, wxWindow*, const wxString& format) {
    const wxString text = path.GetFullPath();
    if (format.empty()) return text;
    wxString result = format;
    result.Replace(wxT("%s"), text, false);
    return result;
}

bool AskYesNo(const wxString&, wxWindow*, const wxString&) { return true; }

bool AskRetryCancel(const wxString&, const wxString&) { return false; }

void ExitProcessNow(int code) { _exit(code); }

wxString WizardTitle() { return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(); }

bool MakeDirPath(const wxFileName& folder) {
    return wxFileName::Mkdir(folder.GetPath(wxPATH_GET_VOLUME), 0777, wxPATH_MKDIR_FULL);
}

wxFileName GetSpecialFolder(int kind) {
    if (kind == 0) return wxFileName::DirName(wxFileName::GetTempDir());
    return wxFileName();
}

wxString GetShellFolderPath(int) { return wxString(); }

wxString GetHomeFolder() { return wxGetHomeDir(); }

wxFileName GetProgramPath() { return wxFileName(); }

bool IsPlatform64Bit() { return true; }

bool IsWindows9x(int& major, int& minor) {
    major = 10;
    minor = 0;
    return false;
}

bool ReadProgramFilesDir64(wxString&) { return false; }

wxString ShortcutExtension() { return wxT("desktop"); }

bool WriteShortcut(const wxString&, const wxString&, const wxString&) { return false; }

long Execute(const wxArrayString& argv, bool sync) {
    std::vector<std::string> args;
    for (const wxString& a : argv) args.push_back(std::string(a.fn_str()));
    std::vector<char*> ptrs;
    for (std::string& a : args) ptrs.push_back(&a[0]);
    ptrs.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, ptrs[0], nullptr, nullptr, ptrs.data(), environ) != 0) {
        return sync ? -1 : 0;
    }
    if (!sync) return pid;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OpenUrlInBrowser(const wxString&) { return false; }

wxConfigBase* CreateMachineConfig(const wxString&, const wxString&) { return nullptr; }

wxConfigBase* CreateUserConfig(const wxString&, const wxString&) { return nullptr; }

wxString GetVersionText(const wxString& version) {
    wxString text = version;
    if (text.EndsWith(wxT(".0"))) text.RemoveLast(2);
    return text;
}

bool FindHelpFile(const wxFileName&, wxFileName&) { return false; }

}  // namespace enginehost
