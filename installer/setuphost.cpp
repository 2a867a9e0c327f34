// The setup program's adapter onto the framework and the host layer.
#include "installer/setuphost.h"

#include <wx/log.h>

#include "framework/app.h"
#include "framework/config.h"
#include "framework/fileutil.h"
#include "framework/language.h"
#include "framework/product.h"
#include "framework/specialfolders.h"
#include "installer/installercmn.h"
#include "platform/msgbox.h"
#include "platform/regconfig.h"
#include "platform/regkey.h"

namespace setuphost {

wxConfigBase* CreateProgramConfig(const wxString& name) { return CreateConfig(name, false); }

bool CanWriteMachineSettings(bool quiet) { return ::CanWriteMachineSettings(quiet); }

bool IsInstalledForAllUsers() {
    qvApp* app = qvGetApp();
    return app && app->IsInstalledForAllUsers();
}

bool ScheduleDeleteAtReboot(const wxFileName& path) { return ::ScheduleDeleteAtReboot(path); }

void DeleteLegacySettings(const wxString& productName) {
    BuildProductRegistry();
    const scProduct* product = nullptr;
    for (const scProduct* candidate : GetProductRegistry()) {
        if (candidate->GetName().CmpNoCase(productName) == 0) {
            product = candidate;
            break;
        }
    }
    if (!product) return;
    wxArrayString names;
    product->GetRegistryNames(names);
    for (const wxString& name : names) {
        RegKey key(wxString::Format(wxT("HKEY_CURRENT_USER\\SOFTWARE\\Quillfold\\%s"), name));
        if (key.Exists()) key.DeleteSelf();
    }
}

wxFileName GetProgramPath() { return ::GetProgramPath(); }

wxFileName GetProgramFolder() { return ::GetProgramFolder(); }

void ApplyStartupLanguage() { ::ApplyStartupLanguage(); }

bool AskYesNoBox(const wxString& message, const wxString& caption) {
    return winhost::MessageBox(message, caption, wxYES_NO | wxCENTRE) == wxYES;
}

bool HasDisplay() { return winhost::HasDisplay(); }

}  // namespace setuphost
