// Initialisation of the installation program: the command line, the program-name roles, the
// first product strings, the default installation folder, the configuration and the record,
// and the extraction-only run.
#include "installer/program/programinit.h"

#include <unistd.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <cstring>

#include "base/diskfilesys.h"
#include "base/filesys.h"
#include "base/strlist.h"
#include "base/utf8string.h"
#include "installer/enginehost.h"
#include "installer/program/commandline.h"
#include "installer/program/exitstatus.h"
#include "installer/program/programbase.h"
#include "installer/program/stepcreatedir.h"
#include "installer/program/steprunupdater.h"

namespace {

bool g_extractOnly = false;
bool g_presetFolder = false;

// Whether the first characters of `name` are `word`, ignoring case; a shorter name never is.
bool BeginsWithNoCase(const wxString& name, const wxString& word) {
    return name.length() >= word.length() && name.Left(word.length()).CmpNoCase(word) == 0;
}

}  // namespace

wxString GetProgramBaseName() { return enginehost::GetProgramPath().GetName(); }

bool IsUninstallTempCopyName(const wxString& baseName) {
    return BeginsWithNoCase(baseName, wxT("UninstallTemp"));
}

bool IsUninstallUpdateCopyName(const wxString& baseName) {
    return BeginsWithNoCase(baseName, wxT("UninstallUpdate"));
}

bool IsUninstallerName(const wxString& baseName) {
    if (BeginsWithNoCase(baseName, wxT("Uninstall")) && !baseName.Lower().Contains(wxT("update")))
        return true;
    return IsUninstallTempCopyName(baseName);
}

bool IsUninstaller() { return IsUninstallerName(GetProgramBaseName()); }
bool IsUninstallTempCopy() { return IsUninstallTempCopyName(GetProgramBaseName()); }
bool IsUninstallUpdateCopy() { return IsUninstallUpdateCopyName(GetProgramBaseName()); }

int ArchitectureFromText(const wxString& text, int current) {
    const wxString lower = text.Lower();
    if (lower.Contains(wxT("64"))) return 64;
    if (lower.Contains(wxT("86")) || lower.Contains(wxT("32"))) return 32;
    return current;
}

void SetExtractOnly(bool value) { g_extractOnly = value; }
bool IsExtractOnly() { return g_extractOnly; }
bool IsTestRun() { return GetSetupCommandLine().test; }
bool IsPresetFolder() { return g_presetFolder; }
void SetPresetFolder(bool value) { g_presetFolder = value; }

namespace {
wxArrayString g_commandLine;
}  // namespace

void SetInstallerCommandLine(const wxArrayString* args) {
    g_commandLine = args ? *args : wxArrayString();
    SetSetupCommandLine(SetupCommandLine());
}

void GetInstallerCommandLine(wxArrayString* args) { *args = g_commandLine; }

bool InstallerProgramBase::Initialize() {
    // Read once, at the start of the run; the help and a refused line never come here.
    const SetupCommandLine& line = GetSetupCommandLine();
    if (line.outcome == SetupCommandLine::Outcome::Help ||
        line.outcome == SetupCommandLine::Outcome::TooLong)
        return false;
    if (line.silent) SetSilent(true);
    if (line.hasArch)
        SetForcedArchitecture(ArchitectureFromText(line.arch, GetForcedArchitecture()));
    // The name wins over the "arch" option whenever it holds one of the digit pairs.
    SetForcedArchitecture(ArchitectureFromText(GetProgramBaseName(), GetForcedArchitecture()));

    byteTotal = 0;
    CreatePrototypes();
    ready = false;

    SetProductString(kProductWindowsFolder,
                     enginehost::GetSpecialFolder(enginehost::kFolderWindows).GetFullPath());
    SetProductString(kProductMaker, enginehost::MakerName());
    SetProductString(kProductProgramGroup, GetProductString(kProductMaker));

    if (!InitProgram()) return false;

    wxFileName folder = GetInstallFolder();
    if (folder.IsOk()) {
        // A folder the product definition preset: "%PROGFILES%" stands for Program Files.
        wxString text;
        if (folder.IsAbsolute() && folder.GetDirCount() > 0 &&
            folder.GetDirs()[0] != wxT("%PROGFILES%"))
            text = wxFileName::GetPathSeparator();
        const wxString programFiles = GetProgramFilesFolder().GetPath(wxPATH_GET_VOLUME);
        for (const wxString& dir : folder.GetDirs()) {
            text += dir == wxT("%PROGFILES%") ? programFiles : dir;
            text += wxFileName::GetPathSeparator();
        }
        folder.Assign(text, wxPATH_NATIVE);
        g_presetFolder = true;
    } else {
        folder = GetProgramFilesFolder();
        folder.AppendDir(GetProductString(kProductDisplayName));
    }
    SetInstallFolder(folder);

    SetConfig(enginehost::CreateProgramConfig(GetProductString(kProductUninstallKey)));
    // A run that only looks keeps no record file in the temporary folder.
    SetRecordFile(enginehost::IsLookOnly() ? StepRecordFile::InMemory().release()
                                           : new StepRecordFile());

    // The extraction runs from the start (ExtractFiles), after its preflight; a test run
    // extracts nothing: it reports where the files would go.
    g_extractOnly = line.extract;
    return true;
}

SetupExitCode InstallerProgramBase::ExtractFiles(const wxFileName& target) {
    // Written from the target folder, never through a link standing in it: a shared or
    // downloaded folder may hold links planted by someone else.
    if (auto* disk = dynamic_cast<Win32DiskFileSys*>(diskFileSys))
        disk->ConfineBelow(target.GetPath(wxPATH_GET_VOLUME));
    // Nothing is written before every step is made: a table that lists nothing, or a step that
    // can't be made, leaves the folder as it was.
    Utf8StringList folders;
    if (payloadFileSys) payloadFileSys->List(folders, "*.*", 7);
    if (folders.count == 0) return kExitRefused;
    for (uint32_t i = 0; i < folders.count; ++i) {
        const Utf8String& name = folders.items[i];
        if (strncmp(name.c_str(), "Files\\Internal", 14) == 0) continue;
        const wxFileName source(wxString::FromUTF8(name.c_str()), wxPATH_DOS);
        if (!AddPayloadCopySteps(source, target, false, 0)) return kExitRefused;
    }
    SetRunMode(kRunModeInstall);
    ready = true;
    int result;
    do {
        result = ExecuteNextStep();
    } while (result == kStepDone);
    // A step that failed ends the extraction, which keeps what it has extracted.
    return result == kStepsFinished ? kExitDone : kExitIncomplete;
}

void ResetEngineState() {
    InstallerProgramBase::SetSilent(false);
    InstallerProgramBase::SetForcedArchitecture(0);
    InstallerProgramBase::SetRunMode(kRunModeNothing);
    SetExtractOnly(false);
    SetPresetFolder(false);
    SetInstallerCommandLine(nullptr);
    enginehost::SetLookOnly(false);
    SetSetupShortName(wxString());
    InstallerProgramBase::GetDefaultFolderNames().Clear();
    ResetInstallFolder();
    ResetCreateDirStepList();
    GetCreatedFolders().Clear();
    ResetArchitectureCache();
    ForgetShortcutFolders();
    ForgetWarnedLinks();
    enginehost::ForgetRemovalRoot();
    enginehost::SetSharedModes(false);
}
