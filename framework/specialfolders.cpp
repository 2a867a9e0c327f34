/*
 * Answers each special-folder kind by asking the host afresh on every call, and turns each text
 * answer into a wxFileName, where an empty text gives an empty wxFileName. Folders become
 * directory names, while the program and module become file paths. GetSpecialFolder filters the
 * kinds and GetSpecialFolderPath dispatches them. The documents kind falls back through the home
 * folder and then the program's folder.
 */
#include "framework/specialfolders.h"

#include <wx/log.h>

#include "platform/hostpaths.h"
#include "platform/regkey.h"

namespace {

// DirName keeps the whole text as the directory part, so the last element of a folder path is
// never taken as a file name.
wxFileName Directory(const wxString& text) {
    return text.empty() ? wxFileName() : wxFileName::DirName(text, wxPATH_NATIVE);
}

wxFileName FilePath(const wxString& text) {
    return text.empty() ? wxFileName() : wxFileName(text, wxPATH_NATIVE);
}

// A value that exists but can't be read counts as none, the same as a missing one.
wxString ProgramFilesFromRegistry() {
    RegKey key(RegKey::HKLM, "Software\\Microsoft\\Windows\\CurrentVersion");
    wxString text;
    if (key.HasValue("ProgramFilesDir") && !key.QueryValue("ProgramFilesDir", text)) text.clear();
    // An edited hive's relative or empty value is no folder: never one below the current folder.
    return winhost::StoredFolder(text, "ProgramFilesDir");
}

// Each step runs only when the one before gave nothing. The last takes the volume and folder of
// the program's own file, and is empty too when that path is unknown.
wxString DocumentsOrFallBack() {
    wxString text = GetDocumentsFolder();
    if (text.empty()) text = winhost::GetHomeDir();
    if (text.empty()) text = GetProgramPath().GetPath(wxPATH_GET_VOLUME);
    return text;
}

}  // namespace

// Kinds 9 and above stop here, and 8 and negative kinds reach the switch's default, so every
// unknown kind gives an empty answer.
wxFileName GetSpecialFolder(int kind) {
    if (kind >= 9) return wxFileName();
    return GetSpecialFolderPath(kind);
}

wxFileName GetSpecialFolderPath(int kind) {
    switch (kind) {
        case kFolderTemp:
            return Directory(winhost::GetTempPath());
        case kFolderWindows:
            return Directory(winhost::GetWindowsDirectory());
        case kFolderProgramFiles:
            return Directory(ProgramFilesFromRegistry());
        case kFolderDesktop:
            return Directory(winhost::GetShellFolderPath(winhost::kShellDesktopDirectory));
        case kFolderPrograms:
            return Directory(winhost::GetShellFolderPath(winhost::kShellPrograms));
        case kFolderDocuments:
            return Directory(DocumentsOrFallBack());
        case kFileProgram:
            return GetProgramPath();
        case kFileModule:
            return GetModulePath(winhost::GetInstance());
        default:
            return wxFileName();
    }
}

// Logging is switched off around the shell call and then set back to what it was, so a caller that
// had already silenced it stays silenced.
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

// An unknown program path gives an empty answer at once. Otherwise the file name is dropped and
// the rest, volume included, is turned into a directory.
wxFileName GetProgramFolder() {
    wxFileName program = GetProgramPath();
    if (!program.IsOk()) return wxFileName();
    return Directory(program.GetPath(wxPATH_GET_VOLUME));
}
