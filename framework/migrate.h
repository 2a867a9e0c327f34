// Settings migrations run at every start, before the application's start operation: the move of
// per-user settings from the maker's old registry level (Software\Quillfold) to the present one
// (Software\Corvanel), and the copy of an older version's settings into a new version's empty key.
// Both write only keys that do not exist yet, so a second run changes nothing.
#pragma once

#include <wx/arrstr.h>
#include <wx/confbase.h>
#include <wx/string.h>

#include "platform/regkey.h"

class scProduct;

// --- From an older version of the same product ---

// Copies the settings of the nearest older version of the product (same name stem, lower number)
// into the product's per-user key, when that key holds no settings of its own. Logs nothing.
void MigrateOldSettings(int product);
// The name without a trailing blank and single digit: "Tessaline Amber 8" gives "Tessaline Amber".
wxString GetNameStem(const wxString& name);
// Copies every entry and group of the source's current group into the target's, except the
// names of the skip list (at every level); values there already are overwritten.
void CopyConfigTree(wxConfigBase& source, wxConfigBase& target);
// The value names never carried over to a new version.
const wxArrayString& GetMigrationSkipList();

// --- From the old registry level ---

// Runs the layout migration for the current user and then, when it may be written, the machine.
void MigrateRegistryLayout();
void MigrateLayoutUnderRoot(const wxString& oldLevel, const wxString& newLevel,
                            RegKey::StdKey root);
void MigrateProductSettings(const scProduct& product);
// Copies HKCU\Software\(old level)\(old name) to HKCU\Software\(new level)\(new name) when the
// new key does not exist yet. True when the key was copied.
bool MigrateSettingsKey(const wxString& oldName, const wxString& newName, bool severalNames);
