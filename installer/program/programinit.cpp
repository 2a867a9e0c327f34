// Initialisation of the installation program: the command line, the program-name roles, the
// first product strings, the default installation folder, the configuration and the record,
// and the extraction-only run.
#include "installer/program/programinit.h"

#include <unistd.h>
#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgout.h>
#include <wx/wxcrt.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/diskfilesys.h"
#include "base/filesys.h"
#include "base/strlist.h"
#include "base/utf8string.h"
#include "installer/enginehost.h"
#include "installer/program/programbase.h"
#include "installer/program/stepcreatedir.h"
#include "installer/program/steprunupdater.h"

namespace {

bool g_extractOnly = false;
bool g_presetFolder = false;
bool g_commandLineInvalid = false;
bool g_hasCommandLine = false;
bool g_testRun = false;
wxArrayString g_commandLine;

// Whether the first characters of `name` are `word`, ignoring case; a shorter name never is.
bool BeginsWithNoCase(const wxString& name, const wxString& word) {
    return name.length() >= word.length() && name.Left(word.length()).CmpNoCase(word) == 0;
}

const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_SWITCH, "?", "help", "Show this help message", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, "s", "silent", "Start in silent installation mode", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "h", "hide", "Don't create: add/remove item, start menu, etc...",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "installdir", "Installation directory", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "arch", "Force architecture to install for (x64 or x86)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "allusers", "Install for all users (default: current user)",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "desktoplink", "Name of application shortcut on the desktop",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "no-desktoplink",
     "Don't create an application shortcut on the desktop", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "programgroup", "Name of Program Group for Start Menu",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "no-programgroup", "Don't create a Program Group for Start Menu",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "t", "test", "Test installation, don't install anything",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "x", "extract", "Only extract files to the current dir",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

// The application's arguments, program name first.
wxArrayString ProgramArguments() {
    wxArrayString args;
    if (g_hasCommandLine) {
        args.Add(GetProgramBaseName());
        for (const wxString& arg : g_commandLine) args.Add(arg);
    } else if (wxTheApp) {
        for (int i = 0; i < wxTheApp->argc; ++i) args.Add(wxTheApp->argv[i]);
    }
    return args;
}

// Keeps what the command-line parser prints, so that it can go where it belongs: the usage that
// was asked for to standard output (it is the answer, and `--help | less` pages it), an error
// with its usage to standard error.
class KeptMessageOutput : public wxMessageOutput {
public:
    void Output(const wxString& str) override { text += str; }
    wxString text;
};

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
bool IsCommandLineInvalid() { return g_commandLineInvalid; }
bool IsTestRun() { return g_testRun; }
bool IsPresetFolder() { return g_presetFolder; }
void SetPresetFolder(bool value) { g_presetFolder = value; }

void SetInstallerCommandLine(const wxArrayString* args) {
    g_hasCommandLine = args != nullptr;
    g_commandLine = args ? *args : wxArrayString();
}

namespace {

// Whether the table's option (one that takes a value) is named by `arg` alone, so that the
// parser takes the next argument as its value.
bool NamesOptionWithValue(const wxString& arg) {
    for (const wxCmdLineEntryDesc* entry = kCommandLine; entry->kind != wxCMD_LINE_NONE; ++entry) {
        if (entry->kind != wxCMD_LINE_OPTION) continue;
        if ((entry->longName && arg == wxString(wxT("--")) + entry->longName) ||
            (entry->shortName && arg == wxString(wxT("-")) + entry->shortName))
            return true;
    }
    return false;
}

// Takes out of `args` (program name first) the long options without a name: the parser reads
// a long option's name from the letters, digits and "-_?" after "--", and asks an empty one
// ("--%s", "--=") for its last character, a toolkit assertion. Arguments after "--" and an
// option's value are no options, as the parser reads them. Answers the arguments taken out.
wxArrayString TakeOutNamelessLongOptions(wxArrayString& args) {
    wxArrayString nameless;
    for (size_t i = 1; i < args.size();) {
        const wxString& arg = args[i];
        if (arg == wxT("--")) break;
        if (NamesOptionWithValue(arg)) {
            i += 2;
            continue;
        }
        if (arg.length() >= 3 && arg[0] == wxT('-') && arg[1] == wxT('-') && !wxIsalnum(arg[2]) &&
            arg[2] != wxT('-') && arg[2] != wxT('_') && arg[2] != wxT('?')) {
            nameless.Add(arg);
            args.RemoveAt(i);
            continue;
        }
        ++i;
    }
    return nameless;
}

// Parses the program's arguments with the table; what the parser prints is kept in `kept`.
std::unique_ptr<wxCmdLineParser> ParseArguments(KeptMessageOutput* kept, int* result) {
    // The parser keeps pointers into the argument strings only while parsing; the page
    // descriptors ask it for the parsed values later.
    wxArrayString args = ProgramArguments();
    const wxArrayString nameless = TakeOutNamelessLongOptions(args);
    std::vector<wxString> storage(args.begin(), args.end());
    std::vector<wxChar*> argv;
    for (wxString& arg : storage) argv.push_back(const_cast<wxChar*>(arg.wc_str()));
    argv.push_back(nullptr);

    auto parser = std::make_unique<wxCmdLineParser>();
    parser->SetCmdLine(static_cast<int>(storage.size()), argv.data());
    parser->SetDesc(kCommandLine);
    wxMessageOutput* previousOutput = wxMessageOutput::Set(kept);
    *result = parser->Parse(true);
    // Refused as the parser refuses an unknown option: its usage, then what it didn't know
    // (the help asked for is answered all the same).
    if (!nameless.empty() && *result != -1) {
        if (*result == 0) parser->Usage();
        for (const wxString& arg : nameless)
            kept->Output(wxString::Format(wxGetTranslation(wxT("Unknown option '%s'")), arg) +
                         wxT("\n"));
        *result = 1;
    }
    wxMessageOutput::Set(previousOutput);
    return parser;
}

}  // namespace

std::unique_ptr<wxCmdLineParser> ParseCommandLineQuietly(int* result) {
    KeptMessageOutput kept;
    return ParseArguments(&kept, result);
}

bool InstallerProgramBase::Initialize() {
    KeptMessageOutput kept;
    int parsed = 0;
    wxCmdLineParser* parser = ParseArguments(&kept, &parsed).release();
    SetCmdLineParser(parser);
    if (!kept.text.empty())
        enginehost::WriteLine(parsed == -1 ? STDOUT_FILENO : STDERR_FILENO, kept.text);
    g_commandLineInvalid = parsed > 0;
    if (parsed == -1) return false;
    if (parsed == 0) {
        if (parser->Found(wxT("silent"))) SetSilent(true);
        wxString arch;
        if (parser->Found(wxT("arch"), &arch))
            SetForcedArchitecture(ArchitectureFromText(arch, GetForcedArchitecture()));
        // The usage promises a test that installs nothing: the run reports what it would do.
        g_testRun = parser->Found(wxT("test"));
        g_extractOnly = parser->Found(wxT("extract"));
    }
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

    // A test run extracts nothing either: it reports where the files would go.
    if (!g_extractOnly || g_testRun) return true;

    // Extraction only: the table's tree below the current folder, without the setup's own files.
    const wxFileName target = enginehost::GetCurrentFolder();
    // Written from the current folder, never through a link standing in it: a shared or
    // downloaded folder may hold links planted by someone else.
    if (auto* disk = dynamic_cast<Win32DiskFileSys*>(diskFileSys))
        disk->ConfineBelow(target.GetPath(wxPATH_GET_VOLUME));
    Utf8StringList folders;
    if (payloadFileSys) payloadFileSys->List(folders, "*.*", 7);
    if (folders.count == 0) return false;
    for (uint32_t i = 0; i < folders.count; ++i) {
        const Utf8String& name = folders.items[i];
        if (strncmp(name.c_str(), "Files\\Internal", 14) == 0) continue;
        const wxFileName source(wxString::FromUTF8(name.c_str()), wxPATH_DOS);
        if (!AddPayloadCopySteps(source, target, false, 0)) return false;
    }
    SetRunMode(kRunModeInstall);
    ready = true;
    while (ExecuteNextStep() == kStepDone) {
    }
    return false;
}

void ResetEngineState() {
    InstallerProgramBase::SetSilent(false);
    InstallerProgramBase::SetForcedArchitecture(0);
    InstallerProgramBase::SetRunMode(kRunModeNothing);
    SetExtractOnly(false);
    SetPresetFolder(false);
    SetInstallerCommandLine(nullptr);
    g_commandLineInvalid = false;
    g_testRun = false;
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
