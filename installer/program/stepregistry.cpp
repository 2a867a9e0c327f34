// The registry steps.
#include "installer/program/stepregistry.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/log.h>

#include "installer/enginehost.h"

namespace {

// A configuration path that stays within its configuration's key: names only, no "." or ".."
// (wxWidgets climbs with "..") and no backslash (the registry's own separator).
bool IsOwnConfigPath(const wxString& path) {
    if (path.find(wxT('\\')) != wxString::npos) return false;
    for (const wxString& name : wxSplit(path, wxT('/'), wxT('\0'))) {
        if (name == wxT(".") || name == wxT("..")) return false;
    }
    return true;
}

bool SameName(const wxString& a, const wxString& b) { return !b.empty() && a.CmpNoCase(b) == 0; }

// Whether an application and vendor name name this product's own settings key: the maker, and
// the product's display, full or uninstall key name (an older record names the application).
bool IsOwnSettingsKey(const wxString& app, const wxString& vendor) {
    const InstallerProgramBase* program = GetInstallerProgram();
    const wxString maker = program ? program->GetProductString(kProductMaker) : wxString();
    const wxString appVendor = wxTheApp ? wxTheApp->GetVendorName() : wxString();
    if (!vendor.empty() && !SameName(vendor, maker) && !SameName(vendor, appVendor)) return false;
    if (wxTheApp && SameName(app, wxTheApp->GetAppName())) return true;
    if (!program) return false;
    for (ProductStringIndex index : {kProductDisplayName, kProductFullName, kProductUninstallKey}) {
        if (SameName(app, program->GetProductString(index))) return true;
    }
    return false;
}

void WarnForeignSetting(const wxString& where) {
    wxLogWarning(wxT("%s"), wxString::Format(enginehost::Translate(
                                                 wxT("The uninstall record names the registry ")
                                                     wxT("setting '%s', which is no setting of ")
                                                         wxT("this product; it is left in place.")),
                                             enginehost::IsolateLeftToRight(where)));
}

}  // namespace

bool siRegistryMakeKeyStep::DoInstall() {
    if (config) config->SetPath(path);
    return true;
}

bool siRegistryMakeKeyStep::Uninstall() {
    // A path without a group name stands for the configuration's root: deleting "its group"
    // would delete every setting of the product. Only a damaged record holds such a step.
    const bool namesAGroup = path.find_first_not_of(wxT("/")) != wxString::npos;
    // A hive that can't be written keeps the group: the store has said why.
    undoFailed = config && namesAGroup && !config->DeleteGroup(path);
    return !undoFailed;
}

void siRegistryMakeKeyStep::WriteRecord() { WriteRecordString(wxT("strPath"), path); }

void siRegistryMakeKeyStep::ReadRecord() {
    path.clear();
    ReadRecordString(wxT("strPath"), path);
    if (!IsOwnConfigPath(path)) {
        WarnForeignSetting(path);
        path.clear();
    }
}

wxString siRegistryMakeKeyStep::GetDescription(const enginehost::PathFit& fit) {
    return enginehost::FitPath(fit, wxFileName(path),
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
    // A value that can't be written (a full disk, a read-only hive) is reported by the store.
    return c->Write(key, value);
}

bool siRegistrySetValueStep::Uninstall() {
    // An entry without a key names no value (or named another product's: see ReadRecord).
    undoFailed = false;
    if (key.empty()) return true;
    // A hive that can't be written keeps the value: the store has said why. A value that isn't
    // there (its write failed, or someone removed it) leaves nothing to undo.
    if (wxConfigBase* c = GetStepConfig())
        undoFailed = !c->DeleteEntry(key, !keepEmptyGroup) && c->HasEntry(key);
    return !undoFailed;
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
    wxString app, vendor;
    ReadRecordString(wxT("App"), app);
    if (!app.empty()) ReadRecordString(wxT("Vendor"), vendor);
    keepEmptyGroup = false;
    ReadRecordBool(wxT("KeepEmptyGroup"), keepEmptyGroup);
    ReadRecordString(wxT("Key"), key);
    ReadRecordString(wxT("Value"), value);
    // The undo deletes only in this product's own settings key: a record naming another
    // product's, or the system's, leaves that value alone.
    if (!IsOwnConfigPath(key) || (!app.empty() && !IsOwnSettingsKey(app, vendor))) {
        WarnForeignSetting(
            app.empty() ? key : (vendor.empty() ? wxString() : vendor + wxT("\\")) + app + key);
        key.clear();
        return;
    }
    if (!app.empty()) {
        ownConfig = machineWide ? enginehost::CreateMachineConfig(app, vendor)
                                : enginehost::CreateUserConfig(app, vendor);
    }
}

wxString siRegistrySetValueStep::GetDescription(const enginehost::PathFit& fit) {
    return enginehost::FitPath(fit, wxFileName(key),
                               enginehost::Translate(wxT("Setting registry value '%s'")));
}
