// The setup program's adapter onto the framework and the host layer.
#include "installer/setuphost.h"

#include <wx/log.h>

#include "installer/enginehost.h"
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

bool ScheduleDeleteAtReboot(const wxFileName&) { return false; }

void DeleteLegacySettings(const wxString&) {}

wxFileName GetProgramPath() { return enginehost::GetProgramPath(); }

wxFileName GetProgramFolder() {
    wxFileName folder = GetProgramPath();
    folder.SetFullName(wxEmptyString);
    return folder;
}

bool HasDisplay() { return winhost::HasDisplay(); }

}  // namespace setuphost
