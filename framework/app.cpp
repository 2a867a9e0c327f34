#include "framework/app.h"

#include <errno.h>
#include <unistd.h>
#include <wx/apptrait.h>
#include <wx/log.h>

#include <string>

#include "base/colour.h"
#include "framework/config.h"
#include "framework/discovery.h"
#include "framework/language.h"
#include "framework/migrate.h"
#include "framework/product.h"
#include "framework/specialfolders.h"
#include "platform/hostenv.h"
#include "platform/hostpaths.h"
#include "platform/msgbox.h"
#include "platform/osinfo.h"
#include "platform/regkey.h"

bool qvApp::headless = false;
int qvApp::displayDecided = -1;

qvApp* qvGetApp() { return dynamic_cast<qvApp*>(wxAppConsole::GetInstance()); }

namespace {

void WriteAll(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Nothing here may log (a log target may open a box) or reach the toolkit's checks again.
void ReportAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
    std::string text = "Internal error (toolkit assertion) in ";
    text += func.utf8_string();
    text += "() at ";
    text += file.utf8_string();
    text += "(" + std::to_string(line) + "): " + cond.utf8_string();
    if (!msg.empty()) text += ": " + msg.utf8_string();
    text += "\n";
    WriteAll(text);
}

}  // namespace

void ReportAssertionsOnStandardError() { wxSetAssertHandler(ReportAssertion); }

qvApp::qvApp() { EnsureColourContext(); }

qvApp::~qvApp() {
    // Events still kept when the application goes are never replayed.
    for (KeptEvent& kept : keptEvents) delete kept.event;
    keptEvents.clear();
}

bool qvApp::DisplayIsMissing() {
    return displayDecided >= 0 ? displayDecided == 1 : !winhost::HasDisplay();
}

void qvApp::SetDisplayMissing(bool missing) { displayDecided = missing ? 1 : 0; }

bool qvApp::Initialize(int& argc, wxChar** argv) {
    headless = DisplayIsMissing();
    // GTK cannot start without a display server; the runs that show no window need only the
    // console half of wxWidgets.
    const bool started =
        headless ? wxAppConsole::Initialize(argc, argv) : wxApp::Initialize(argc, argv);
    // GTK's start sets wxWidgets' converter of file names; from now on every file function
    // reaches a name by the host's own mapping, byte for byte.
    winhost::UseNativeNamesForFiles();
    return started;
}

void qvApp::CleanUp() {
    if (headless)
        wxAppConsole::CleanUp();
    else
        wxApp::CleanUp();
}

wxAppTraits* qvApp::CreateTraits() {
    // Asked for before Initialize too (the first log target is made through the traits), so the
    // environment decides here as well. The console traits log to standard error, send the
    // message output there, report assertions there, and run event loops and synchronous
    // processes without GDK.
    if (DisplayIsMissing()) return new wxConsoleAppTraits;
    return wxApp::CreateTraits();
}

void qvApp::OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                            const wxChar* msg) {
    // wxGTK's own handler expects GTK to be running.
    if (headless)
        wxAppConsole::OnAssertFailure(file, line, func, cond, msg);
    else
        wxApp::OnAssertFailure(file, line, func, cond, msg);
}

bool qvApp::OnInit() {
    // wxApp::OnInit is not called: wxWidgets' own command-line options are not handled.
    // ChangesNothing answers what the application decided at its start; a run that defers its
    // changes only looks until it begins them.
    changing = false;
    winhost::SetLookOnly(true);
    if (!DefersChanges()) BeginChanges();
    return OnStart();
}

bool qvApp::BeginChanges(const std::function<bool()>& first) {
    if (ChangesNothing()) return first ? first() : true;
    if (changing) return first ? first() : true;
    winhost::SetLookOnly(false);
    if (first && !first()) {
        winhost::SetLookOnly(true);
        return false;
    }
    changing = true;
    MigrateRegistryLayout();
    MigrateOldSettings(GetProductId());
    ChangesBegun();
    return true;
}

wxString qvApp::GetDisplayName() const { return GetAppDisplayName(); }

wxWindow* qvApp::GetMainWindow() const { return GetTopWindow(); }

wxFileName qvApp::GetUninstallerPath() const {
    wxFileName path = GetProgramFolder();
    path.SetFullName("Uninstall.exe");
    // A program in the root folder has no level above its own.
    if (!path.FileExists() && IsInstalledInNestedKey() && path.GetDirCount() > 0)
        path.RemoveLastDir();
    if (!path.FileExists()) {
        const wxString dir = GetInstallationDir(kRunningProduct);
        path = dir.empty() ? wxFileName("Uninstall.exe") : wxFileName(dir, "Uninstall.exe");
    }
    return path;
}

wxString qvApp::GetVersionString() const { return wxString(); }

wxString qvApp::GetRegistryName() const { return wxString(); }

bool qvApp::IsMirthlow() const { return GetRegistryName().CmpNoCase("Mirthlow") == 0; }

wxString qvApp::GetInstallationKeyName() const {
    wxString name = GetAppName();
    if (!GetRegistryName().empty()) name = GetRegistryName() + "\\" + name;
    return name;
}

bool qvApp::IsInstalledForAllUsers() const {
    return IsInstalledForAllUsersUnder(GetVendorName(), GetInstallationKeyName());
}

namespace {
// Whether a settings key records an installation: an "InstallationDir" that is an absolute
// folder, as every reader of the value takes it (a relative or empty one names none).
bool RecordsInstallation(RegKey& key) {
    wxString folder;
    return key.Exists() && key.Open(RegKey::Read) && key.HasValue("InstallationDir") &&
           key.QueryValue("InstallationDir", folder) &&
           !winhost::StoredFolder(folder, "InstallationDir").empty();
}
}  // namespace

bool IsInstalledForAllUsersUnder(const wxString& vendor, const wxString& name) {
    wxLogNull quiet;
    const wxString path = wxString::Format("SOFTWARE\\%s\\%s", vendor, name);
    RegKey user(RegKey::HKCU, path);
    if (RecordsInstallation(user)) return false;
    RegKey machine(RegKey::HKLM, path, RegKey::WOW64ViewMode_64);
    return RecordsInstallation(machine);
}

void qvApp::SetLanguage(const wxString& code) {
    int index = SelectUiLanguage(code);
    SaveLanguageSetting(GetLanguageCode(index), IsInstalledForAllUsers());
}

bool qvApp::UseJapaneseHelp() const {
    int id = GetProductId();
    bool family = (id >= 2 && id <= 6) || (id >= 10 && id <= 14) || (id >= 16 && id <= 22) ||
                  (id >= 28 && id <= 29);
    return family && GetLanguageCode(kCurrentLanguage).Left(2) == "ja";
}

wxString GetOsTag() {
    int major = 0, minor = 0;
    wxOperatingSystemId os = winhost::GetOsVersion(&major, &minor);
    if (os == wxOS_WINDOWS_NT) return wxString::Format("NT%d.%d", major, minor);
    if (os == wxOS_UNKNOWN || (os & wxOS_MAC)) return "XYZ0.0";
    return wxString::Format("9X%d.%d", major, minor);
}

wxString GetPlatformTag() { return "win" + GetOsTag(); }

wxString GetVersionText(const wxString& version) {
    wxString text = version;
    if (text.empty()) {
        qvApp* app = qvGetApp();
        if (app) text = app->GetVersionString();
    }
    if (text.length() >= 2 && text.Right(2) == ".0") text = text.BeforeLast('.');
    return text;
}

void ApplyStartupLanguage() { SelectUiLanguage(wxString()); }

wxArrayString HelpPageNames() {
    wxString lang = GetLanguageCode(kCurrentLanguage).Lower();
    lang = lang.length() >= 2 ? lang.Left(2) : wxString();
    wxArrayString names;
    if (!lang.empty()) {
        names.Add("Help/" + lang + "/index.html");
        for (const char* sub : {"modules", "content"})
            names.Add("Help/" + wxString(sub) + "/index_" + lang + ".html");
    }
    names.Add("Help/index.html");
    return names;
}

bool FindHelpFile(wxFileName& result, const wxFileName* folder) {
    wxVector<wxString> folders;
    if (folder) {
        folders.push_back(folder->GetPath());
    } else {
        qvApp* app = qvGetApp();
        if (app && app->IsMirthlow()) {
            const wxString dir = GetInstallationDir(35);
            if (!dir.empty()) folders.push_back(dir);
        }
        const wxString dir = GetInstallationDir(kRunningProduct);
        if (!dir.empty()) folders.push_back(dir);
        folders.push_back(GetProgramFolder().GetPath());
        folders.push_back(wxFileName::GetCwd());
    }

    const wxArrayString names = HelpPageNames();
    for (const wxString& dir : folders) {
        for (const wxString& name : names) {
            wxFileName page = wxFileName::DirName(dir);
            const wxArrayString parts = wxSplit(name, '/', 0);
            for (size_t i = 0; i + 1 < parts.size(); ++i) page.AppendDir(parts[i]);
            page.SetFullName(parts.Last());
            if (page.FileExists()) {
                result = page;
                return true;
            }
        }
    }
    return false;
}
