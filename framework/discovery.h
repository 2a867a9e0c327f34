// Where the maker's products are installed: the "InstallationDir" value that each installation
// writes into its settings key Software\Corvanel\(name), per user or machine-wide, directly or
// one level deeper below Mirthlow's key. The running product's folder is looked up once per run.
#pragma once

#include <wx/string.h>

#include "platform/regkey.h"

// Whether Software\Corvanel\(name) exists under the root and, when a value name is given, has
// that value. Logs nothing. The machine's key is looked for in the view the configuration store
// writes machine-wide settings to.
bool ProductKeyExists(RegKey::StdKey root, const wxString& name, const wxString& valueName);
// The user's key first, then the machine's.
bool FindProductKey(const wxString& name, const wxString& valueName);
// Reads a value of a product's settings key (user's, then machine's); true when it was present.
// The output is untouched when the key does not exist and emptied when the value is missing.
bool ReadProductSetting(const wxString& name, const wxString& valueName, wxString& output);
// Tries each registry name of the product of a row, below the prefix when one is given.
bool ReadProductSettingByNames(int row, const wxString& valueName, const wxString& prefix,
                               wxString& output);

wxString LookUpInstallationDir(int number);
wxString GetInstallationDirCached(int number);
// The product's installation folder ("" when none is recorded); 36 is the running product.
wxString GetInstallationDir(int number);
// Whether the product is installed; the running product always counts as present.
bool IsProductPresent(int number);
// Whether the running product was found below Mirthlow's key.
bool IsInstalledInNestedKey();

// Per product row: 0 not looked up yet, 1 found below Mirthlow's key, 2 not found there.
void EnsureNestedKeyFlags();
int GetNestedKeyFlag(int row);
int SetNestedKeyFlag(int row, bool nested);

// Forgets the flags and the running product's folder (for tests).
void ResetInstalledProductDiscovery();
