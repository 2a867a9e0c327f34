// The setup program's adapter onto the framework and the host layer.
#include "installer/setuphost.h"

#include <wx/log.h>

#include "framework/fileutil.h"
#include "framework/language.h"
#include "framework/specialfolders.h"
#include "installer/installercmn.h"
#include "platform/msgbox.h"
#include "platform/regconfig.h"
#include "platform/regkey.h"

namespace setuphost {

wxConfigBase* CreateProgramConfig(const wxString& name) {
    auto* config = new RegConfig(name, kSetupMaker);
    config->SetExpandEnvVars(false);
    return config;
}

bool CanWriteMachineSettings(bool quiet) {
    wxLogNull* silence = quiet ? new wxLogNull : nullptr;
    RegKey key(wxT("HKEY_LOCAL_MACHINE\\SOFTWARE\\"));
    const bool opened = key.Open(RegKey::Write);
    delete silence;
    key.Close();
    return opened;
}

bool IsInstalledForAllUsers() {
    wxLogNull quiet;
    RegKey key(RegKey::HKLM, wxString::Format(wxT("SOFTWARE\\%s\\%s"), kSetupMaker, kSetupFullName),
               RegKey::WOW64ViewMode_64);
    return key.Exists() && key.Open(RegKey::Read) && key.HasValue(wxT("InstallationDir"));
}

bool ScheduleDeleteAtReboot(const wxFileName& path) { return ::ScheduleDeleteAtReboot(path); }

void DeleteLegacySettings(const wxString&) {}

wxFileName GetProgramPath() { return ::GetProgramPath(); }

wxFileName GetProgramFolder() { return ::GetProgramFolder(); }

void ApplyStartupLanguage() { SelectUiLanguage(wxString()); }

bool AskYesNoBox(const wxString& message, const wxString& caption) {
    return winhost::MessageBox(message, caption, wxYES_NO | wxCENTRE) == wxYES;
}

bool HasDisplay() { return winhost::HasDisplay(); }

}  // namespace setuphost
