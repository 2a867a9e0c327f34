#include "framework/specialfolders.h"

#include <wx/log.h>

#include "platform/regkey.h"

namespace {

wxFileName Directory(const wxString& text) {
    return text.empty() ? wxFileName() : wxFileName::DirName(text, wxPATH_NATIVE);
}

wxFileName FilePath(const wxString& text) {
    return text.empty() ? wxFileName() : wxFileName(text, wxPATH_NATIVE);
}

wxString ProgramFilesFromRegistry() {
    RegKey key(RegKey::HKLM, "Software\\Microsoft\\Windows\\CurrentVersion");
    wxString text;
    if (key.HasValue("ProgramFilesDir") && !key.QueryValue("ProgramFilesDir", text)) text.clear();
    return text;
}

wxString DocumentsOrFallBack() {
    wxString text = GetDocumentsFolder();
    if (text.empty()) text = winhost::GetHomeDir();
    if (text.empty()) text = GetProgramPath().GetPath(wxPATH_GET_VOLUME);
    return text;
}

}  // namespace

wxFileName GetSpecialFolder(int kind) {
    if (kind >= 9) return wxFileName();
    return GetSpecialFolderPath(kind);
}

wxFileName GetSpecialFolderPath(int kind) {
    switch (kind) {
        case 0:
            return Directory(winhost::GetTempPath());
        case 1:
            return Directory(winhost::GetWindowsDirectory());
        case 2:
            return Directory(ProgramFilesFromRegistry());
        case 3:
            return Directory(winhost::GetShellFolderPath(winhost::kShellDesktopDirectory));
        case 4:
            return Directory(winhost::GetShellFolderPath(winhost::kShellPrograms));
        case 5:
            return Directory(DocumentsOrFallBack());
        case 6:
            return GetProgramPath();
        case 7:
            return GetModulePath(winhost::GetInstance());
        default:
            return wxFileName();
    }
}

wxString GetDocumentsFolder() {
    bool wasLogging = wxLog::EnableLogging(false);
    wxString text = winhost::GetDocumentsFolderPath();
    wxLog::EnableLogging(wasLogging);
    return text;
}

wxFileName GetModulePath(winhost::ModuleHandle module) {
    return FilePath(winhost::GetModuleFileName(module));
}

wxFileName GetProgramPath() { return GetModulePath(nullptr); }

wxFileName GetProgramFolder() {
    wxFileName program = GetProgramPath();
    if (!program.IsOk()) return wxFileName();
    return Directory(program.GetPath(wxPATH_GET_VOLUME));
}
