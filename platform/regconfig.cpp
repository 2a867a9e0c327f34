/*
 * Maps wxConfigBase's paths, reads, writes and enumeration onto two registry keys: the user's key
 * under HKCU, which is created and written, and optionally the machine's key under HKLM, which is
 * only read. SetPath turns a config path into a backslash-separated subkey name and renames both
 * working keys below their fixed roots. Every other call reaches its key through
 * wxConfigPathChanger, which moves to the entry's group for the call and back afterwards. Reads
 * try the user's key before the machine's, except for immutable entries, and writes go through
 * LocalKey, which recreates the user's key when it has vanished. Enumeration packs both keys into
 * one index, with kLocalMask marking the user's phase.
 */
#include "platform/regconfig.h"

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "platform/hostpaths.h"

namespace {

// Joined in front of the root name, so vendor V and app A give the user's root HKCU\Software\V\A.
const wxChar kSoftwareKey[] = wxT("Software\\");

// Enumeration indexes of the user's key carry this bit; those without it walk the machine's key.
const long kLocalMask = 0x8000;

}  // namespace

RegConfig::RegConfig(const wxString& appName, const wxString& vendorName, const wxString& localName,
                     const wxString& globalName, long style)
    : wxConfigBase(appName, vendorName, localName, globalName, style) {
    m_useGlobal = (style & wxCONFIG_USE_GLOBAL_FILE) != 0;

    // The convention is Software\vendor\app, unless both places are named explicitly.
    wxString root;
    // A root name is only worked out when one of the keys falls back to it; with an empty vendor
    // and no application vendor it is the app name alone, with no leading backslash.
    if (localName.empty() || (globalName.empty() && m_useGlobal)) {
        root = vendorName;
        if (root.empty() && wxTheApp) root = wxTheApp->GetVendorName();
        if (!root.empty()) root << wxT('\\');
        if (!appName.empty())
            root << appName;
        else if (wxTheApp)
            root << wxTheApp->GetAppName();
    }

    // The roots stay fixed for the object's life; SetPath only renames m_keyLocal and m_keyGlobal
    // below them, starting here with the empty subpath.
    m_keyLocalRoot.SetName(RegKey::HKCU, kSoftwareKey + (localName.empty() ? root : localName));
    m_keyLocal.SetName(m_keyLocalRoot, wxString());
    if (m_useGlobal) {
        m_keyGlobalRoot.SetName(RegKey::HKLM,
                                kSoftwareKey + (globalName.empty() ? root : globalName));
        m_keyGlobal.SetName(m_keyGlobalRoot, wxString());
    }

    // The user's key exists from here on, whether or not anything is ever written to it; a run
    // that only looks makes none (reading needs none).
    if (winhost::IsLookOnly()) return;
    // Create acts on the root, then Open on the working key, which at this point names the same
    // key.
    m_keyLocalRoot.Create();
    m_keyLocal.Open();
}

RegKey& RegConfig::LocalKey() const {
    // The method is const so const code can reach the key, but it may recreate the key, hence the
    // cast.
    RegConfig* self = const_cast<RegConfig*>(this);
    // Made again when it has gone since it was opened (deleted by a group delete, or by another
    // process), so that a write never lands nowhere.
    if (!m_keyLocal.IsOpened() || !m_keyLocal.Exists()) {
        self->m_keyLocal.Close();
        self->m_keyLocal.Create();
    }
    return self->m_keyLocal;
}

// ---------------------------------------------------------------------------------------------
// Path

void RegConfig::SetPath(const wxString& path) {
    wxString full;
    if (path.empty())
        full = wxCONFIG_PATH_SEPARATOR;
    else if (path[0] == wxCONFIG_PATH_SEPARATOR)
        full = path;
    else
        full = m_strPath + wxCONFIG_PATH_SEPARATOR + path;

    // Splits on the separator, dropping empty parts so doubled or trailing separators vanish, and
    // resolves ".." against the parts gathered so far; for current path /A/B and argument ../C the
    // parts end as A, C.
    wxArrayString parts;
    size_t start = 0;
    while (start <= full.length()) {
        size_t end = full.find(wxCONFIG_PATH_SEPARATOR, start);
        if (end == wxString::npos) end = full.length();
        wxString part = full.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        if (part == wxT("..")) {
            if (parts.empty())
                wxLogWarning(_("'%s' has extra '..', ignored."), full);
            else
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }

    // newPath is the config form (/A/C, or "" at the root since no part is added) and regPath the
    // subkey form (A\C).
    wxString newPath, regPath;
    for (const wxString& part : parts) {
        newPath << wxCONFIG_PATH_SEPARATOR << part;
        if (!regPath.empty()) regPath << wxT('\\');
        regPath << part;
    }
    // Setting the path it already has changes nothing, not even the name of the local key.
    if (newPath == m_strPath) return;
    m_strPath = newPath;

    // The keys are renamed below their roots; a later write reaches the new user key through
    // LocalKey.
    m_keyLocal.SetName(m_keyLocalRoot, regPath);
    if (m_useGlobal) m_keyGlobal.SetName(m_keyGlobalRoot, regPath);
}

// ---------------------------------------------------------------------------------------------
// Enumeration

bool RegConfig::GetNextItem(wxString& name, long& index, bool groups) const {
    // -1 marks an exhausted walk, and every later call keeps returning false.
    if (index == -1) return false;

    // Indexes without kLocalMask are in the machine's phase; without a global key the walk starts
    // straight in the user's phase, since index 0 masked is local index 0.
    if (m_useGlobal && !(index & kLocalMask)) {
        if (m_keyGlobal.Exists()) {
            // With global A, B and user B, C, the walk yields A, skips B here, then gives B and C
            // from the user's key.
            while (groups ? m_keyGlobal.GetNextKey(name, index)
                          : m_keyGlobal.GetNextValue(name, index)) {
                // What the user's key also has is listed with the user's.
                if (!LocalExists() ||
                    !(groups ? m_keyLocal.HasSubkey(name) : m_keyLocal.HasValue(name)))
                    return true;
            }
        }
        // The machine's key is done or absent, so the walk restarts at local index 0 with the mask
        // set.
        index = kLocalMask;
    }

    if (!LocalExists()) {
        index = -1;
        return false;
    }
    long local = index & ~kLocalMask;
    bool ok = groups ? m_keyLocal.GetNextKey(name, local) : m_keyLocal.GetNextValue(name, local);
    // The mask stays on the returned index so the next call resumes in the user's phase.
    index = ok ? (local | kLocalMask) : -1;
    return ok;
}

bool RegConfig::GetFirstGroup(wxString& name, long& index) const {
    index = 0;
    return GetNextGroup(name, index);
}

bool RegConfig::GetNextGroup(wxString& name, long& index) const {
    return GetNextItem(name, index, true);
}

bool RegConfig::GetFirstEntry(wxString& name, long& index) const {
    index = 0;
    return GetNextEntry(name, index);
}

bool RegConfig::GetNextEntry(wxString& name, long& index) const {
    return GetNextItem(name, index, false);
}

// Walks a full enumeration from the start, so the cost grows with the size of both keys.
size_t RegConfig::CountItems(bool groups) const {
    size_t count = 0;
    wxString name;
    long index = 0;
    while (GetNextItem(name, index, groups)) ++count;
    return count;
}

size_t RegConfig::GetNumberOfEntries(bool) const { return CountItems(false); }

size_t RegConfig::GetNumberOfGroups(bool) const { return CountItems(true); }

// ---------------------------------------------------------------------------------------------
// Tests

bool RegConfig::HasGroup(const wxString& key) const {
    // The changer moves to the key's group for the call's duration and leaves the last component
    // in Name().
    wxConfigPathChanger path(this, key);
    const wxString& name = path.Name();
    // The group a path ends in is the current group itself; it is always there to stand in.
    if (name.empty()) return true;
    return (LocalExists() && m_keyLocal.HasSubkey(name)) ||
           (m_useGlobal && m_keyGlobal.HasSubkey(name));
}

bool RegConfig::HasEntry(const wxString& key) const {
    wxConfigPathChanger path(this, key);
    const wxString& name = path.Name();
    return (LocalExists() && m_keyLocal.HasValue(name)) ||
           (m_useGlobal && m_keyGlobal.HasValue(name));
}

wxConfigBase::EntryType RegConfig::GetEntryType(const wxString& key) const {
    wxConfigPathChanger path(this, key);
    const wxString& name = path.Name();
    const RegKey* where = nullptr;
    // The user's key decides the type when both hold the value, in the same order that reads use.
    if (LocalExists() && m_keyLocal.HasValue(name))
        where = &m_keyLocal;
    else if (m_useGlobal && m_keyGlobal.HasValue(name))
        where = &m_keyGlobal;
    else
        return Type_Unknown;
    return where->IsNumericValue(name) ? Type_Integer : Type_String;
}

// Each write goes straight to its key, so nothing is held here to flush.
bool RegConfig::Flush(bool) { return true; }

// ---------------------------------------------------------------------------------------------
// Reading

template <typename T, typename Query>
bool RegConfig::ReadValue(const wxString& key, T* value, Query query) const {
    wxConfigPathChanger path(this, key);
    const wxString& name = path.Name();
    bool queryGlobal = m_useGlobal;

    // An immutable entry of the machine's key can't be overridden by the user's.
    if (IsImmutable(name)) {
        if (queryGlobal && m_keyGlobal.HasValue(name) && query(m_keyGlobal, name, value)) {
            if (LocalExists() && m_keyLocal.HasValue(name))
                wxLogWarning(wxT("User value for immutable key '%s' ignored."), name);
            return true;
        }
        // An immutable entry that the machine's key lacks, or can't give as T, is read from the
        // user's key alone and never retried globally.
        queryGlobal = false;
    }

    // A user value whose query fails lets the machine's value answer instead.
    if (LocalExists() && m_keyLocal.HasValue(name) && query(m_keyLocal, name, value)) return true;
    return queryGlobal && m_keyGlobal.HasValue(name) && query(m_keyGlobal, name, value);
}

bool RegConfig::DoReadString(const wxString& key, wxString* value) const {
    return ReadValue(key, value, [](const RegKey& k, const wxString& n, wxString* v) {
        return k.QueryValue(n, *v);
    });
}

bool RegConfig::DoReadLong(const wxString& key, long* value) const {
    return ReadValue(
        key, value, [](const RegKey& k, const wxString& n, long* v) { return k.QueryValue(n, v); });
}

bool RegConfig::DoReadLongLong(const wxString& key, wxLongLong_t* value) const {
    return ReadValue(key, value, [](const RegKey& k, const wxString& n, wxLongLong_t* v) {
        return k.QueryValue64(n, v);
    });
}

bool RegConfig::DoReadBinary(const wxString& key, wxMemoryBuffer* value) const {
    return ReadValue(key, value, [](const RegKey& k, const wxString& n, wxMemoryBuffer* v) {
        return k.QueryValue(n, *v);
    });
}

// ---------------------------------------------------------------------------------------------
// Writing

template <typename Writer>
bool RegConfig::WriteValue(const wxString& key, Writer write) {
    wxConfigPathChanger path(this, key);
    if (IsImmutable(path.Name())) {
        wxLogError(wxT("Can't change immutable entry '%s'."), path.Name());
        return false;
    }
    // LocalKey recreates the user's key when it is missing, so a write after a group delete still
    // lands.
    return write(LocalKey(), path.Name());
}

bool RegConfig::DoWriteString(const wxString& key, const wxString& value) {
    return WriteValue(key, [&](RegKey& k, const wxString& n) { return k.SetValue(n, value); });
}

bool RegConfig::DoWriteLong(const wxString& key, long value) {
    return WriteValue(key, [&](RegKey& k, const wxString& n) { return k.SetValue(n, value); });
}

bool RegConfig::DoWriteLongLong(const wxString& key, wxLongLong_t value) {
    return WriteValue(key, [&](RegKey& k, const wxString& n) { return k.SetValue64(n, value); });
}

bool RegConfig::DoWriteBinary(const wxString& key, const wxMemoryBuffer& value) {
    return WriteValue(key, [&](RegKey& k, const wxString& n) { return k.SetValue(n, value); });
}

// ---------------------------------------------------------------------------------------------
// Renaming and deleting

bool RegConfig::RenameEntry(const wxString& oldName, const wxString& newName) {
    // Existence is tested in both keys, but the rename happens in the user's key only.
    if (!HasEntry(oldName) || HasEntry(newName)) return false;
    return m_keyLocal.RenameValue(oldName, newName);
}

bool RegConfig::RenameGroup(const wxString& oldName, const wxString& newName) {
    if (!HasGroup(oldName) || HasGroup(newName)) return false;
    return RegKey(m_keyLocal, oldName).Rename(newName);
}

bool RegConfig::DeleteEntry(const wxString& key, bool deleteGroupIfEmpty) {
    wxConfigPathChanger path(this, key);
    // With no user key there is no user value to delete, and that counts as success.
    if (!LocalExists()) return true;
    if (!m_keyLocal.DeleteValue(path.Name())) return false;
    // An empty m_strPath is the configuration's root key, which is never deleted this way.
    if (deleteGroupIfEmpty && !m_strPath.empty() && m_keyLocal.IsEmpty()) {
        wxString group = m_strPath.AfterLast(wxCONFIG_PATH_SEPARATOR);
        const wxString before = m_strPath;
        // Going up makes m_keyLocal the parent key; LocalKey creates it if needed before the child
        // is deleted.
        SetPath(wxT(".."));
        bool ok = LocalKey().DeleteKey(group);
        // The caller's path stays where it was, even though its group is gone now.
        SetPath(before);
        return ok;
    }
    return true;
}

bool RegConfig::DeleteGroup(const wxString& key) {
    // Without the trailing separator, "A/B/" names group B rather than an empty name in group A/B.
    wxConfigPathChanger path(this, RemoveTrailingSeparator(key));
    if (!LocalExists()) return true;
    if (!LocalKey().DeleteKey(path.Name())) return false;
    // Lets the changer move the restored path out of the deleted group when that path was inside
    // it.
    path.UpdateIfDeleted();
    return true;
}

bool RegConfig::DeleteAll() {
    // Only the user's root is deleted; the machine's key is closed but left as it is.
    m_keyLocal.Close();
    m_keyGlobal.Close();
    return m_keyLocalRoot.DeleteSelf();
}
