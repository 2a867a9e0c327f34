/*
 * Finds where the maker's products are installed by reading "InstallationDir" from each registry
 * name of a product row, first below the key named by GetProductName(kMirthlow) and then directly
 * under the vendor key. A per-row flag records whether the nested lookup succeeded, and
 * IsInstalledInNestedKey reads it. The running product's folder is looked up once and cached,
 * while other products are looked up on every call. ResetInstalledProductDiscovery clears both the
 * flags and the cache.
 */
#include "framework/discovery.h"

#include <wx/log.h>

#include <memory>

#include "framework/config.h"
#include "framework/product.h"
#include "platform/hostpaths.h"

namespace {

constexpr int kFlagRows = 33;
constexpr int kMirthlow = 35;
const wxChar kInstallationDir[] = wxT("InstallationDir");

// The rows are zeroed lazily by EnsureNestedKeyFlags, so clearing nestedFlagsReady is enough to
// reset them.
int nestedFlags[kFlagRows];
bool nestedFlagsReady = false;

wxString runningFolder;
// This flag separates "looked up and found nothing" (an empty folder) from "not looked up yet".
bool runningFolderKnown = false;

int RunningProductId() { return ResolveProductNumber(kRunningProduct); }

bool ValidRow(int row) { return row >= 0 && row < kFlagRows; }

}  // namespace

bool ProductKeyExists(RegKey::StdKey root, const wxString& name, const wxString& valueName) {
    wxLogNull quiet;
    // The maker's fixed name rather than the application's vendor name: this runs before the
    // start operation has set the names, too.
    RegKey key(root, wxString::Format("Software\\%s\\%s", kConfigVendor, name),
               root == RegKey::HKLM ? RegKey::WOW64ViewMode_64 : RegKey::WOW64ViewMode_Default);
    // An empty value name makes the key's existence alone decide the result.
    return key.Exists() && (valueName.empty() || key.HasValue(valueName));
}

bool FindProductKey(const wxString& name, const wxString& valueName) {
    return ProductKeyExists(RegKey::HKCU, name, valueName) ||
           ProductKeyExists(RegKey::HKLM, name, valueName);
}

bool ReadProductSetting(const wxString& name, const wxString& valueName, wxString& output) {
    if (!FindProductKey(name, wxString())) return false;
    std::unique_ptr<wxConfigBase> config(CreateConfig(name, false));
    if (!config) return false;
    wxLogNull quiet;
    // wxLogNull keeps a failed read silent; a missing value empties the output.
    if (config->Read(valueName, &output)) return true;
    output.clear();
    return false;
}

bool ReadProductSettingByNames(int row, const wxString& valueName, const wxString& prefix,
                               wxString& output) {
    scProduct* product = FindProduct(GetProductRowNumber(row));
    if (!product) return false;
    wxArrayString names;
    product->GetRegistryNames(names);
    // For example, prefix "P" and names {"A", "B"} try "P\A" and then "P\B", stopping at the first
    // key that holds the value.
    wxString lead = prefix.empty() ? wxString() : prefix + "\\";
    for (const wxString& name : names)
        if (ReadProductSetting(lead + name, valueName, output)) return true;
    return false;
}

void EnsureNestedKeyFlags() {
    if (nestedFlagsReady) return;
    for (int& flag : nestedFlags) flag = 0;
    nestedFlagsReady = true;
}

int GetNestedKeyFlag(int row) {
    EnsureNestedKeyFlags();
    return ValidRow(row) ? nestedFlags[row] : 0;
}

int SetNestedKeyFlag(int row, bool nested) {
    EnsureNestedKeyFlags();
    if (!ValidRow(row)) return 0;
    // The stored value is returned. An invalid row stores nothing and returns 0.
    return nestedFlags[row] = nested ? 1 : 2;
}

wxString LookUpInstallationDir(int number) {
    int row = GetProductRow(number);
    EnsureNestedKeyFlags();
    if (!ValidRow(row)) return wxString();
    const bool running = number == RunningProductId();
    bool record = false;
    // For other products the flag is rewritten on every lookup. For the running product it is
    // written only while still 0, so a value set earlier through SetNestedKeyFlag is kept.
    if (!running || nestedFlags[row] == 0) {
        nestedFlags[row] = 2;
        record = true;
    }
    // A relative or empty folder names no installation: never one in the current folder.
    const auto read = [row](const wxString& prefix) {
        wxString text;
        if (!ReadProductSettingByNames(row, kInstallationDir, prefix, text)) return wxString();
        return winhost::StoredFolder(text, "InstallationDir");
    };
    wxString result;
    // The nested key is skipped for the running product when it has no registry name. When the
    // nested key gives nothing, the direct key is read and the flag stays as set above.
    if (!running || HasRegistryName()) {
        result = read(GetProductName(kMirthlow));
        if (!result.empty()) {
            if (record) nestedFlags[row] = 1;
            return result;
        }
    }
    return read(wxString());
}

wxString GetInstallationDirCached(int number) {
    // Other products are looked up each time. The running product is looked up on its first call
    // only.
    if (number != RunningProductId()) return LookUpInstallationDir(number);
    if (!runningFolderKnown) {
        runningFolder = LookUpInstallationDir(number);
        runningFolderKnown = true;
    }
    return runningFolder;
}

wxString GetInstallationDir(int number) {
    return GetInstallationDirCached(ResolveProductNumber(number));
}

bool IsProductPresent(int number) {
    int resolved = ResolveProductNumber(number);
    if (GetProductRow(resolved) < 0) return false;
    wxString folder = GetInstallationDirCached(resolved);
    // The running product counts as present even with an empty folder.
    return resolved == RunningProductId() || !folder.empty();
}

bool IsInstalledInNestedKey() {
    int number = RunningProductId();
    int row = GetProductRow(number);
    // Outside Mirthlow the row is marked as not nested.
    if (!RunningIsMirthlow()) {
        SetNestedKeyFlag(row, false);
        return false;
    }
    int flag = GetNestedKeyFlag(row);
    if (flag != 0) return flag == 1;
    // IsProductPresent runs the lookup, which sets the flag that is read next.
    if (!IsProductPresent(number)) return false;
    return GetNestedKeyFlag(row) == 1;
}

void ResetInstalledProductDiscovery() {
    // The next EnsureNestedKeyFlags call zeroes every row.
    nestedFlagsReady = false;
    runningFolder.clear();
    runningFolderKnown = false;
}
