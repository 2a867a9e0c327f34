// The configuration store: settings in the registry below Software\Corvanel, per user and, where
// the registry allows it, for the whole machine.
//
// Machine-wide values are written in the registry's 64-bit view; both kinds of configuration
// object read their machine-wide fall-back in that same view, so a value written for all users
// is found again.
#pragma once

#include <wx/confbase.h>
#include <wx/string.h>

#include "platform/regconfig.h"

// The maker's name, the vendor level of every settings key.
extern const wxChar kConfigVendor[];

// Configuration index: the framework's own three settings keys.
enum {
    kConfigCommon = 0,   // "Common", shared by all of the maker's programs
    kConfigProduct = 1,  // the running product's registry name (else the application's name)
    kConfigApp = 2,      // the running application's name
    kConfigCount = 3
};

// The per-user kind: reads HKCU\Software\vendor\app first and the machine's key second; writes
// and deletes the user's key.
class scUserConfig : public RegConfig {
public:
    scUserConfig(const wxString& appName, const wxString& vendorName);
    // The registry steps write through it.
    using RegConfig::DoWriteString;
};

// The machine-wide kind: writes go to HKLM\SOFTWARE\vendor\app in the 64-bit view, and to
// HKCU\SOFTWARE\vendor\app when that is refused; deleting an entry removes it from where a write
// would have put it.
class scGlobalConfig : public scUserConfig {
public:
    // Empty names stand for the running application's. The names (GetAppName, GetVendorName)
    // name the machine-wide key; the reads keep the running application's key.
    scGlobalConfig(const wxString& appName, const wxString& vendorName);
    ~scGlobalConfig() override;

    bool DoWriteString(const wxString& key, const wxString& value) override;
    bool DeleteEntry(const wxString& key, bool deleteGroupIfEmpty = true) override;

    // The key a write of `key` addresses below the root: "SOFTWARE\vendor\app\path part".
    wxString GetKeyPath(const wxString& key) const;
};

// A new configuration object for the key Software\Corvanel\(name), owned by the caller, with
// environment-variable expansion off.
wxConfigBase* CreateConfig(const wxString& name, bool machineWide);
// The object of an index's slot, made on demand; its path is "/".
wxConfigBase* GetConfig(int index, bool machineWide);
// The key name of a configuration index.
wxString GetConfigName(int index);

// Reads through the per-user object (user's key, then the machine's). An empty default leaves the
// output untouched when the value is absent. True when the value was present.
bool ReadSetting(int index, const wxString& key, wxString& output, const wxString& defaultValue);
// Writes one value; a machine-wide write falls back to the user's key and logs nothing.
void WriteSetting(int index, const wxString& key, const wxString& value, bool machineWide);

bool ReadAppSetting(const wxString& key, wxString& output, const wxString& defaultValue);

// The stored "/Language" of the Common key, else of the application's key, else the default.
wxString ReadLanguageSetting(const wxString& defaultCode);
void SaveLanguageSetting(const wxString& code, bool machineWide);
// Writes the current time (seconds since 1970, UTC) as "LastAskedCheckForUpdate", per user.
void StoreLastAskedCheckForUpdate();
// The same for a given time (seconds since 1970, UTC).
void StoreLastAskedCheckForUpdateAt(long long seconds);
bool HasRegistryName();
// Whether HKLM\SOFTWARE can be opened for writing; without `quiet` a refusal is logged.
bool CanWriteMachineSettings(bool quiet);
