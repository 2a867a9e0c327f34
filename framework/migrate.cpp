#include "framework/migrate.h"

#include <wx/log.h>

#include "framework/config.h"
#include "framework/product.h"

namespace {

const wxChar kInstallationDir[] = wxT("InstallationDir");

wxArrayString skipList;

// The level names of the layout migration in progress, and the installation folder carried from
// an old key that is not copied to the one that is.
wxString oldLevelName;
wxString newLevelName;
wxString rememberedInstallationDir;

void FillSkipList() {
    skipList.Clear();
    skipList.Add(kInstallationDir);
    skipList.Add("LastAskedCheckForUpdate");
    skipList.Add("LastCheckForUpdate");
}

bool IsSkipped(const wxString& name) { return skipList.Index(name, false) != wxNOT_FOUND; }

wxString PrimaryNameOf(int number) {
    scProduct* product = FindProduct(number);
    return product ? GetPrimaryRegistryName(product) : wxString();
}

// A name a configuration object takes as one level of its group: one with "/" in it, or "." or
// "..", would name another group (".." the parent: a walk into it never ends).
bool IsOneLevel(const wxString& name) {
    return !name.empty() && name != wxT(".") && name != wxT("..") &&
           name.Find(wxT('/')) == wxNOT_FOUND;
}

}  // namespace

const wxArrayString& GetMigrationSkipList() { return skipList; }

wxString GetNameStem(const wxString& name) {
    size_t n = name.length();
    if (n >= 2 && iswdigit(static_cast<wint_t>(name[n - 1].GetValue())) &&
        iswspace(static_cast<wint_t>(name[n - 2].GetValue())))
        return name.Left(n - 2);
    return name;
}

void CopyConfigTree(wxConfigBase& source, wxConfigBase& target) {
    // Names are collected first: the walk below moves both objects between groups.
    wxArrayString entries, groups;
    wxString name;
    long index = 0;
    for (bool more = source.GetFirstEntry(name, index); more;
         more = source.GetNextEntry(name, index))
        if (IsOneLevel(name)) entries.Add(name);
    for (bool more = source.GetFirstGroup(name, index); more;
         more = source.GetNextGroup(name, index))
        if (IsOneLevel(name)) groups.Add(name);

    for (const wxString& entry : entries) {
        if (IsSkipped(entry)) continue;
        switch (source.GetEntryType(entry)) {
            case wxConfigBase::Type_String: {
                wxString text;
                if (source.Read(entry, &text)) target.Write(entry, text);
                break;
            }
            case wxConfigBase::Type_Boolean: {
                bool flag;
                if (source.Read(entry, &flag)) target.Write(entry, flag);
                break;
            }
            case wxConfigBase::Type_Integer: {
                long number;
                if (source.Read(entry, &number)) target.Write(entry, number);
                break;
            }
            case wxConfigBase::Type_Float: {
                double number;
                if (source.Read(entry, &number)) target.Write(entry, number);
                break;
            }
            default:
                break;
        }
    }
    for (const wxString& group : groups) {
        wxString path = source.GetPath();
        wxString targetPath = target.GetPath();
        source.SetPath(group);
        target.SetPath(group);
        CopyConfigTree(source, target);
        source.SetPath(path.empty() ? wxString("/") : path);
        target.SetPath(targetPath.empty() ? wxString("/") : targetPath);
    }
}

void MigrateOldSettings(int n) {
    if (n == kNoProduct) return;
    const wxString currentName = PrimaryNameOf(n);
    if (currentName.empty()) return;
    wxLogNull quiet;
    FillSkipList();
    const auto counts = [](const wxString& name) { return !IsSkipped(name); };

    // The keys are walked as the registry holds them, not through configuration paths: a key
    // named ".." or "x/.." is a key like any other, not a way up. The copy keeps each value's
    // type and bytes (a QWORD, a multi-string, binary data, an expandable string unexpanded) and
    // writes the hive once.
    const wxString makerPath = wxString("Software\\") + kConfigVendor;
    const RegKey current(RegKey::HKCU, makerPath + "\\" + currentName);
    // Settings of its own anywhere in its key, in a sub-key too (a window's place, a list of
    // recent files): a copy over them would undo what the user set since.
    if (!current.HoldsValues(counts)) {
        const wxString stem = GetNameStem(GetProductName(n));
        RegKey maker(RegKey::HKCU, makerPath);
        for (int i = n - 1; i >= 0; --i) {
            if (GetNameStem(GetProductName(i)) != stem) break;
            const wxString olderName = PrimaryNameOf(i);
            if (olderName.empty() || !maker.HasSubkey(olderName)) continue;
            RegKey older(maker, olderName);
            if (older.IsEmpty()) continue;
            older.MergeValuesInto(current, counts);
            break;
        }
    }
    skipList.Clear();
}

void MigrateRegistryLayout() {
    BuildProductRegistry();
    MigrateLayoutUnderRoot("Quillfold", kConfigVendor, RegKey::HKCU);
    MigrateLayoutUnderRoot("Quillfold", kConfigVendor, RegKey::HKLM);
}

void MigrateLayoutUnderRoot(const wxString& oldLevel, const wxString& newLevel,
                            RegKey::StdKey root) {
    oldLevelName = oldLevel;
    newLevelName = newLevel;
    if (root == RegKey::HKLM && !CanWriteMachineSettings(true)) return;
    RegKey makerKey(root, "Software\\" + newLevel);
    if (!makerKey.Exists() && !makerKey.Create()) return;

    for (scProduct* product : GetProductRegistry()) MigrateProductSettings(*product);
    MigrateSettingsKey("Common", "Common", false);

    RegKey nested(root, "Software\\" + newLevel + "\\Inkwharf\\" + oldLevel);
    if (nested.Exists()) {
        // Once the new name exists the old sub-key stays where it is; trying again at every
        // start would only log the same failure each time.
        RegKey renamed(root, "Software\\" + newLevel + "\\Inkwharf\\" + newLevel);
        if (!renamed.Exists()) nested.Rename(newLevel);
    }
}

void MigrateProductSettings(const scProduct& product) {
    rememberedInstallationDir.clear();
    wxArrayString names;
    product.GetRegistryNames(names);
    for (const wxString& name : names)
        if (MigrateSettingsKey(name, product.GetName(), names.size() > 1)) break;
}

bool MigrateSettingsKey(const wxString& oldName, const wxString& newName, bool severalNames) {
    RegKey newLevelKey(RegKey::HKCU, "Software\\" + newLevelName);
    if (newLevelKey.HasSubkey(newName)) return false;

    RegKey oldKey(RegKey::HKCU, "Software\\" + oldLevelName + "\\" + oldName);
    if (!oldKey.Exists() || oldKey.IsEmpty()) return false;

    if (severalNames && oldKey.HasValue(kInstallationDir)) {
        size_t values = 0;
        if (oldKey.GetKeyInfo(nullptr, nullptr, &values, nullptr) && values == 1) {
            wxString folder;
            if (oldKey.QueryValue(kInstallationDir, folder)) rememberedInstallationDir = folder;
            return false;
        }
    }

    RegKey newKey(RegKey::HKCU, "Software\\" + newLevelName + "\\" + newName);
    if (!newKey.Create(true)) return false;
    if (!oldKey.Copy(newKey)) {
        // A half-made key would count as migrated at every later start: take it away so that
        // the next start (or the product's next name) tries again.
        newKey.DeleteSelf();
        return false;
    }
    if (!rememberedInstallationDir.empty() && !newKey.HasValue(kInstallationDir))
        newKey.SetValue(kInstallationDir, rememberedInstallationDir);
    return true;
}
