// A wxConfigBase over the emulated registry, with the behaviour of wxWidgets' registry
// configuration: its root is Software\vendor\app; it reads the user's key (HKCU) first and the
// machine's key (HKLM, default view) second, writes and deletes only the user's key, and creates
// the user's root key when it is made.
#pragma once

#include <wx/confbase.h>

#include "platform/regkey.h"

class RegConfig : public wxConfigBase {
public:
    // An empty application or vendor name stands for the running application's own. Non-empty
    // local or global names replace "vendor\app" below Software in the user's or the machine's
    // key. wxCONFIG_USE_GLOBAL_FILE in the style makes the machine's key a second place to read.
    explicit RegConfig(const wxString& appName = wxString(),
                       const wxString& vendorName = wxString(),
                       const wxString& localName = wxString(),
                       const wxString& globalName = wxString(),
                       long style = wxCONFIG_USE_GLOBAL_FILE);
    ~RegConfig() override = default;

    void SetPath(const wxString& path) override;
    const wxString& GetPath() const override { return m_strPath; }

    // Enumeration lists the machine's groups or entries that the user's key lacks, then the
    // user's.
    bool GetFirstGroup(wxString& name, long& index) const override;
    bool GetNextGroup(wxString& name, long& index) const override;
    bool GetFirstEntry(wxString& name, long& index) const override;
    bool GetNextEntry(wxString& name, long& index) const override;
    // Not recursive whatever the argument.
    size_t GetNumberOfEntries(bool recursive = false) const override;
    size_t GetNumberOfGroups(bool recursive = false) const override;

    bool HasGroup(const wxString& name) const override;
    bool HasEntry(const wxString& name) const override;
    // Type_Integer for numbers, Type_String for everything else, Type_Unknown when absent.
    EntryType GetEntryType(const wxString& name) const override;

    bool Flush(bool currentOnly = false) override;

    bool RenameEntry(const wxString& oldName, const wxString& newName) override;
    bool RenameGroup(const wxString& oldName, const wxString& newName) override;

    // Deletes the value from the user's key and, when asked, the group that it leaves empty (not
    // the configuration's own root key).
    bool DeleteEntry(const wxString& key, bool deleteGroupIfEmpty = true) override;
    bool DeleteGroup(const wxString& key) override;
    bool DeleteAll() override;

protected:
    // The key that writes go to, created when it is not open. A subclass may rename it or set
    // its view to write elsewhere; it keeps that name until the next change of path.
    RegKey& LocalKey() const;

    bool DoReadString(const wxString& key, wxString* value) const override;
    bool DoReadLong(const wxString& key, long* value) const override;
    bool DoReadLongLong(const wxString& key, wxLongLong_t* value) const override;
    bool DoReadBinary(const wxString& key, wxMemoryBuffer* value) const override;

    bool DoWriteString(const wxString& key, const wxString& value) override;
    bool DoWriteLong(const wxString& key, long value) override;
    bool DoWriteLongLong(const wxString& key, wxLongLong_t value) override;
    bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& value) override;

    RegKey m_keyLocalRoot, m_keyLocal;
    RegKey m_keyGlobalRoot, m_keyGlobal;
    bool m_useGlobal = false;
    // The current path: "" at the root, else "/Group/Sub" without a trailing "/".
    wxString m_strPath;

private:
    template <typename T, typename Query>
    bool ReadValue(const wxString& key, T* value, Query query) const;
    // Writes through `write` (the local key, the value's name) unless the entry is immutable.
    template <typename Writer>
    bool WriteValue(const wxString& key, Writer write);
    bool GetNextItem(wxString& name, long& index, bool groups) const;
    size_t CountItems(bool groups) const;
    bool LocalExists() const { return m_keyLocal.Exists(); }
};
