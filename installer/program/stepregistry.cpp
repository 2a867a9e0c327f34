// The registry steps.
#include "installer/program/stepregistry.h"

#include <wx/config.h>

#include "installer/enginehost.h"

bool siRegistryMakeKeyStep::DoInstall() {
    if (config) config->SetPath(path);
    return true;
}

bool siRegistryMakeKeyStep::Uninstall() {
    // A path without a group name stands for the configuration's root: deleting "its group"
    // would delete every setting of the product. Only a damaged record holds such a step.
    const bool namesAGroup = path.find_first_not_of(wxT("/")) != wxString::npos;
    if (config && namesAGroup) config->DeleteGroup(path);
    return true;
}

void siRegistryMakeKeyStep::WriteRecord() { WriteRecordString(wxT("strPath"), path); }

void siRegistryMakeKeyStep::ReadRecord() {
    path.clear();
    ReadRecordString(wxT("strPath"), path);
}

wxString siRegistryMakeKeyStep::GetDescription(wxWindow* window) {
    return enginehost::ShortenPathToFit(wxFileName(path), window,
                                        enginehost::Translate(wxT("Creating registry key '%s'")));
}

siRegistrySetValueStep::siRegistrySetValueStep(const wxString& k, const wxString& v,
                                               const wxString& appName, bool machine)
    : key(k), value(v), machineWide(machine) {
    if (machineWide) {
        ownConfig = enginehost::CreateMachineConfig(appName, wxEmptyString);
    } else if (!appName.empty()) {
        ownConfig = enginehost::CreateUserConfig(appName, wxEmptyString);
    }
}

siRegistrySetValueStep::~siRegistrySetValueStep() { delete ownConfig; }

wxConfigBase* siRegistrySetValueStep::GetStepConfig() const {
    return ownConfig ? ownConfig : config;
}

bool siRegistrySetValueStep::DoInstall() {
    wxConfigBase* c = GetStepConfig();
    if (!c) return true;
    // A value that survives updates keeps whatever the user or an earlier version put there.
    if (updateFlag && (c->HasGroup(key) || c->HasEntry(key))) return true;
    c->Write(key, value);
    return true;
}

bool siRegistrySetValueStep::Uninstall() {
    if (wxConfigBase* c = GetStepConfig()) c->DeleteEntry(key, !keepEmptyGroup);
    return true;
}

void siRegistrySetValueStep::WriteRecord() {
    if (machineWide) WriteRecordString(wxT("KeyType"), wxT("HKLM"));
    WriteRecordString(wxT("Key"), key);
    WriteRecordString(wxT("Value"), value);
    if (ownConfig) {
        const wxString app = ownConfig->GetAppName();
        if (!app.empty()) WriteRecordString(wxT("App"), app);
        const wxString vendor = ownConfig->GetVendorName();
        if (!vendor.empty()) WriteRecordString(wxT("Vendor"), vendor);
    }
    if (keepEmptyGroup) WriteRecordBool(wxT("KeepEmptyGroup"), true);
}

void siRegistrySetValueStep::ReadRecord() {
    delete ownConfig;
    ownConfig = nullptr;
    machineWide = false;
    wxString keyType;
    ReadRecordString(wxT("KeyType"), keyType);
    machineWide = !keyType.empty();
    wxString app;
    ReadRecordString(wxT("App"), app);
    if (!app.empty()) {
        wxString vendor;
        ReadRecordString(wxT("Vendor"), vendor);
        ownConfig = machineWide ? enginehost::CreateMachineConfig(app, vendor)
                                : enginehost::CreateUserConfig(app, vendor);
    }
    keepEmptyGroup = false;
    ReadRecordBool(wxT("KeepEmptyGroup"), keepEmptyGroup);
    ReadRecordString(wxT("Key"), key);
    ReadRecordString(wxT("Value"), value);
}

wxString siRegistrySetValueStep::GetDescription(wxWindow* window) {
    return enginehost::ShortenPathToFit(wxFileName(key), window,
                                        enginehost::Translate(wxT("Setting registry value '%s'")));
}
