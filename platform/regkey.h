// A key of the emulated Windows registry, shaped after wxWidgets' registry key class: the same
// operations, names, results and log messages, over the store of platform/registry_store.h.
//
// A RegKey is a name (root, path, view) plus an "opened" state; it holds no image of the key.
// Every operation reads the hive afresh, and every change is one atomic rewrite of its hive, so
// keys held by several objects or processes never see stale data or lose each other's values.
#pragma once

#include <wx/buffer.h>
#include <wx/string.h>

#include <functional>

class wxArrayString;

class RegKey {
public:
    enum StdKey { HKCR, HKCU, HKLM, HKUSR, HKPD, HKCC, HKDD, HKMAX };
    enum AccessMode { Read, Write };
    // The 64-bit view sees HKLM\Software itself; the default and the 32-bit views of a 32-bit
    // program on a 64-bit host see HKLM\Software\WOW6432Node in its place.
    enum WOW64ViewMode { WOW64ViewMode_Default, WOW64ViewMode_32, WOW64ViewMode_64 };
    enum ValueType {
        Type_None,
        Type_String,
        Type_Expand_String,
        Type_Binary,
        Type_Dword,
        Type_Dword_little_endian = Type_Dword,
        Type_Dword_big_endian,
        Type_Link,
        Type_Multi_String,
        Type_Resource_list,
        Type_Full_resource_descriptor,
        Type_Resource_requirements_list,
        Type_Qword,
        Type_Qword_little_endian = Type_Qword
    };

    // Takes the root name off the front of a full name ("HKCU\Software\X" leaves
    // "Software\X"), in either form and any letter case. A name without a known root gives HKMAX
    // and stays unchanged; a key with such a name exists nowhere and every operation on it fails.
    static StdKey ExtractKeyName(wxString& name);

    explicit RegKey(WOW64ViewMode view = WOW64ViewMode_Default);
    // A full name with its root, such as "HKEY_LOCAL_MACHINE\SOFTWARE\Vendor".
    explicit RegKey(const wxString& fullName, WOW64ViewMode view = WOW64ViewMode_Default);
    RegKey(StdKey root, const wxString& path, WOW64ViewMode view = WOW64ViewMode_Default);
    // A sub-key of `parent`, in the parent's view.
    RegKey(const RegKey& parent, const wxString& subkey);
    RegKey(const RegKey& other) = default;
    RegKey& operator=(const RegKey& other) = default;
    ~RegKey() = default;

    // Renaming closes the key; the view stays.
    void SetName(const wxString& fullName);
    void SetName(StdKey root, const wxString& path);
    void SetName(const RegKey& parent, const wxString& subkey);
    void SetView(WOW64ViewMode view);

    // The full name with the short ("HKCU") or long ("HKEY_CURRENT_USER") root name.
    wxString GetName(bool shortPrefix = true) const;
    StdKey GetStdKey() const { return m_root; }
    const wxString& GetPath() const { return m_path; }
    // The system error code of the last operation (0 on success).
    long GetLastError() const { return m_lastError; }

    bool Exists() const;
    bool IsOpened() const { return m_opened; }
    bool IsEmpty() const { return !HasSubKeys() && !HasValues(); }
    bool GetKeyInfo(size_t* subKeys, size_t* maxKeyLen, size_t* values, size_t* maxValueLen) const;

    // Open fails, with a log message, when the key is missing or when writing is asked for
    // where the process may not write (HKLM unless elevated).
    bool Open(AccessMode mode = Write);
    bool Close();
    // Creates the key and every missing parent, and opens it for writing.
    bool Create(bool okIfExists = true);

    // A new name without "\" renames the key in place; a name with "\" is a full name with
    // its root. Fails when the target exists.
    bool Rename(const wxString& newName);
    bool RenameValue(const wxString& oldName, const wxString& newName);
    // Copies the whole key (values and sub-keys) to a new key with a full name; fails when it
    // exists.
    bool Copy(const wxString& newFullName);
    // Copies the whole key into an existing key; fails, changing nothing, when a sub-key of the
    // same name exists there.
    bool Copy(RegKey& dst);
    // Copies the values of the key, at every level below it too, for which `keep` answers true
    // (given the value's name), into the key `dst`, each with its type and bytes as they are: a
    // value of the same name there is replaced, a sub-key there is merged into, and a key gets
    // made there (`dst` too) only when a value is copied into it or below it. The tree is walked
    // as it is, whatever its names, and `dst`'s hive is written once, or not at all when there
    // is nothing to copy. False, changing nothing, when the key can't be read or `dst` can't be
    // written.
    bool MergeValuesInto(const RegKey& dst, const std::function<bool(const wxString&)>& keep);
    // Whether the key, or a key below it, holds a value for which `counts` answers true.
    bool HoldsValues(const std::function<bool(const wxString&)>& counts) const;
    // Deletes the key with everything below it; a missing key counts as deleted.
    bool DeleteSelf();
    bool DeleteKey(const wxString& subkey);
    // A missing value counts as deleted.
    bool DeleteValue(const wxString& name);

    bool HasValue(const wxString& name) const;
    bool HasValues() const;
    bool HasSubKeys() const;
    bool HasSubkey(const wxString& subkey) const;
    ValueType GetValueType(const wxString& name) const;
    bool IsNumericValue(const wxString& name) const;

    bool SetValue(const wxString& name, long value);
    bool QueryValue(const wxString& name, long* value) const;
    bool SetValue64(const wxString& name, wxLongLong_t value);
    bool QueryValue64(const wxString& name, wxLongLong_t* value) const;
    bool SetValue(const wxString& name, const wxString& value);
    // A REG_EXPAND_SZ value: %NAME% references are expanded when it is read without `raw`.
    bool SetExpandValue(const wxString& name, const wxString& value);
    // Text values (REG_SZ, REG_EXPAND_SZ); expanded unless raw.
    bool QueryValue(const wxString& name, wxString& value, bool raw = false) const;
    bool SetValue(const wxString& name, const wxMemoryBuffer& data);
    bool QueryValue(const wxString& name, wxMemoryBuffer& data) const;
    bool SetMultiValue(const wxString& name, const wxArrayString& items);
    bool QueryMultiValue(const wxString& name, wxArrayString& items) const;
    // The stored bytes of a value of any type, with its type: texts in UTF-8 followed by a NUL,
    // numbers little-endian.
    bool QueryData(const wxString& name, ValueType* type, wxMemoryBuffer& data) const;
    // The unnamed value; "" when it is absent.
    wxString QueryDefaultValue() const;

    // Enumeration by index: sub-keys in name order ignoring case, values in the order they were
    // created. The index is -1 after the last one.
    bool GetFirstValue(wxString& name, long& index);
    bool GetNextValue(wxString& name, long& index) const;
    bool GetFirstKey(wxString& name, long& index);
    bool GetNextKey(wxString& name, long& index) const;

private:
    // kRegOk when the key is there, kRegNotFound when it isn't, else why the hive can't tell.
    long Lookup() const;
    // The next sub-key (keys) or value name, as GetNextKey and GetNextValue.
    bool GetNextName(wxString& name, long& index, bool keys) const;
    // Whether the key has sub-keys (keys) or values.
    bool HasAny(bool keys) const;
    bool OpenQuiet(AccessMode mode) const;
    bool IsProtected() const;
    bool SetData(const wxString& name, int type, const std::string& data);
    bool ReadValue(const wxString& name, int* type, std::string* data) const;
    // ReadValue of an open key, with the message of a failed read.
    bool ReadForQuery(const wxString& name, int* type, std::string* data) const;
    // Logs that the value is of another type (`format`: value name, type name); false.
    bool WrongType(const wxString& format, const wxString& name, int type) const;
    bool CopyTo(const RegKey& dst, bool createDst);
    void LogSysError(const wxString& message) const;

    StdKey m_root = HKCR;
    wxString m_path;  // without a trailing separator
    WOW64ViewMode m_view = WOW64ViewMode_Default;
    mutable bool m_opened = false;
    mutable AccessMode m_mode = Read;
    mutable long m_lastError = 0;
};
