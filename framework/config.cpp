#include "framework/config.h"

#include <wx/app.h>
#include <wx/log.h>

#include <ctime>
#include <memory>

#include "framework/product.h"
#include "platform/regkey.h"

const wxChar kConfigVendor[] = wxT("Corvanel");

namespace {

// A separator of a configuration key: wxWidgets takes both on Windows.
bool IsKeySeparator(wxUniChar c) { return c == '/' || c == '\\'; }

// The text before the key's last separator; a key directly below the root gives "".
wxString KeyPathPart(const wxString& key) {
    for (size_t i = key.length(); i > 0; --i) {
        if (!IsKeySeparator(key[i - 1])) continue;
        wxString part = i - 1 > 0 ? key.Left(i - 1) : key.Left(1);
        if (part == "/" || part == "\\") return wxString();
        return part;
    }
    return wxString();
}

// The text after the key's last separator.
wxString KeyValueName(const wxString& key) {
    for (size_t i = key.length(); i > 0; --i)
        if (IsKeySeparator(key[i - 1])) return key.Mid(i);
    return key;
}

// Where a machine-wide value goes, or its fall-back to the user's key.
bool WriteValueAt(RegKey& key, const wxString& name, const wxString& value) {
    return key.Create(true) && key.SetValue(name, value);
}

void LogConfigError(const char* file, int line, const wxString& message) {
    if (!wxLog::IsLevelEnabled(wxLOG_Error, wxLOG_COMPONENT)) return;
    wxLogger(wxLOG_Error, file, line, "scGlobalConfig::DoWriteString", wxLOG_COMPONENT)
        .Log("%s", message);
}

// The framework's object tables: a slot holds an object only for one read or write.
wxConfigBase* configTables[2][kConfigCount];
bool configTablesReady = false;

}  // namespace

scUserConfig::scUserConfig(const wxString& appName, const wxString& vendorName)
    : RegConfig(appName, vendorName, wxString(), wxString(), wxCONFIG_USE_GLOBAL_FILE) {
    // Machine-wide values are written in the 64-bit view; the fall-back read looks there too.
    m_keyGlobalRoot.SetView(RegKey::WOW64ViewMode_64);
    m_keyGlobal.SetView(RegKey::WOW64ViewMode_64);
}

scGlobalConfig::scGlobalConfig(const wxString& app, const wxString& vendor)
    : scUserConfig(wxString(), wxString()) {
    SetAppName(app.empty() && wxTheApp ? wxTheApp->GetAppName() : app);
    SetVendorName(vendor.empty() && wxTheApp ? wxTheApp->GetVendorName() : vendor);
}

scGlobalConfig::~scGlobalConfig() = default;

wxString scGlobalConfig::GetKeyPath(const wxString& key) const {
    wxString path =
        wxString::Format("SOFTWARE\\%s\\%s\\%s", GetVendorName(), GetAppName(), KeyPathPart(key));
    path.Replace("/", "\\");
    // A key given from the root ("/Group/Name") must not leave an empty level in the path.
    while (path.Replace("\\\\", "\\")) {
    }
    return path;
}

bool scGlobalConfig::DoWriteString(const wxString& key, const wxString& value) {
    // The object's current path plays no part: the key is taken from the configuration root.
    const wxString keyPath = GetKeyPath(key);
    const wxString name = KeyValueName(key);
    RegKey machine(RegKey::HKLM, keyPath, RegKey::WOW64ViewMode_64);
    if (WriteValueAt(machine, name, value)) return true;
    LogConfigError(__FILE__, __LINE__,
                   wxString::Format("Couldn't write to global config %s - %s", keyPath, value));
    RegKey user(RegKey::HKCU, keyPath, RegKey::WOW64ViewMode_64);
    if (WriteValueAt(user, name, value)) return true;
    LogConfigError(__FILE__, __LINE__,
                   wxString::Format("Couldn't write to local config %s - %s", keyPath, value));
    return false;
}

bool scGlobalConfig::DeleteEntry(const wxString& key, bool deleteGroupIfEmpty) {
    // Deletes where DoWriteString writes: the machine's key when the machine-wide registry may be
    // written, else the user's key that the write fell back to.
    const wxString keyPath = GetKeyPath(key);
    RegKey target(CanWriteMachineSettings(true) ? RegKey::HKLM : RegKey::HKCU, keyPath,
                  RegKey::WOW64ViewMode_64);
    if (!target.Exists()) return true;
    const wxString name = KeyValueName(key);
    if (!target.HasValue(name)) return true;
    if (!target.DeleteValue(name)) return false;
    // The configuration's own root key stays, as for the per-user kind.
    const bool isRoot = KeyPathPart(key).empty();
    if (deleteGroupIfEmpty && !isRoot && target.IsEmpty()) return target.DeleteSelf();
    return true;
}

wxConfigBase* CreateConfig(const wxString& name, bool machineWide) {
    wxConfigBase* config = machineWide
                               ? static_cast<wxConfigBase*>(new scGlobalConfig(name, kConfigVendor))
                               : new scUserConfig(name, kConfigVendor);
    config->SetExpandEnvVars(false);
    return config;
}

wxString GetConfigName(int index) {
    switch (index) {
        case kConfigCommon:
            return "Common";
        case kConfigProduct: {
            // Empty in the setup program: the key is then named after the application.
            return GetRunningRegistryName();
        }
        case kConfigApp:
            return wxTheApp ? wxTheApp->GetAppName() : wxString();
        default:
            return wxString();
    }
}

wxConfigBase* GetConfig(int index, bool machineWide) {
    if (!configTablesReady) {
        for (auto& table : configTables)
            for (wxConfigBase*& slot : table) slot = nullptr;
        BuildProductRegistry();
        configTablesReady = true;
    }
    if (index < 0 || index >= kConfigCount) return nullptr;
    wxConfigBase*& slot = configTables[machineWide ? 1 : 0][index];
    if (!slot) slot = CreateConfig(GetConfigName(index), machineWide);
    slot->SetPath("/");
    return slot;
}

namespace {

void ReleaseConfig(int index, bool machineWide) {
    wxConfigBase*& slot = configTables[machineWide ? 1 : 0][index];
    delete slot;
    slot = nullptr;
}

}  // namespace

bool ReadSetting(int index, const wxString& key, wxString& output, const wxString& defaultValue) {
    wxConfigBase* config = GetConfig(index, false);
    if (!config) return false;
    const bool present = defaultValue.empty() ? config->Read(key, &output)
                                              : config->Read(key, &output, defaultValue);
    ReleaseConfig(index, false);
    return present;
}

void WriteSetting(int index, const wxString& key, const wxString& value, bool machineWide) {
    wxConfigBase* config = GetConfig(index, machineWide);
    if (!config) return;
    // A machine-wide write says nothing, neither its own messages nor the registry's.
    const bool wasLogging = wxLog::EnableLogging(!machineWide);
    static_cast<scUserConfig*>(config)->DoWriteString(key, value);
    wxLog::EnableLogging(wasLogging);
    ReleaseConfig(index, machineWide);
}

bool ReadAppSetting(const wxString& key, wxString& output, const wxString& defaultValue) {
    return ReadSetting(kConfigApp, key, output, defaultValue);
}

wxString ReadLanguageSetting(const wxString& defaultCode) {
    wxString code;
    if (ReadSetting(kConfigCommon, "/Language", code, wxString())) return code;
    code.clear();
    ReadSetting(kConfigApp, "/Language", code, defaultCode);
    return code;
}

void SaveLanguageSetting(const wxString& code, bool machineWide) {
    WriteSetting(kConfigCommon, "/Language", code, machineWide);
    if (!machineWide) return;
    // The user's key is read before the machine's: an earlier choice of this user's would hide
    // the one just stored for all users. (When the write fell back to the user's key, that key
    // holds the new choice and stays.)
    wxConfigBase* user = GetConfig(kConfigCommon, false);
    if (!user) return;
    wxLogNull quiet;
    wxString stored;
    if (user->Read("/Language", &stored) && stored != code) user->DeleteEntry("/Language", false);
    ReleaseConfig(kConfigCommon, false);
}

void StoreLastAskedCheckForUpdate() {
    StoreLastAskedCheckForUpdateAt(static_cast<long long>(std::time(nullptr)));
}

void StoreLastAskedCheckForUpdateAt(long long seconds) {
    // 64 bits, so the time reads right after 2038.
    WriteSetting(HasRegistryName() ? kConfigProduct : kConfigApp, "LastAskedCheckForUpdate",
                 wxString::Format("%lld", seconds), false);
}

bool HasRegistryName() { return !GetRunningRegistryName().empty(); }

bool CanWriteMachineSettings(bool quiet) {
    std::unique_ptr<wxLogNull> silence(quiet ? new wxLogNull : nullptr);
    RegKey key("HKEY_LOCAL_MACHINE\\SOFTWARE\\");
    const bool opened = key.Open(RegKey::Write);
    silence.reset();
    key.Close();
    return opened;
}
