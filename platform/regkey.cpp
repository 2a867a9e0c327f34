/*
 * Gives the registry key object its behaviour on top of the hive store. A key is a root index, a
 * path and a view. Each operation turns them into stored names with ResolveNames, then makes one
 * RegReadHive or RegModifyHive call whose lambda finds the node again in a fresh image of the
 * hive. Nothing is held open between calls. m_opened and m_mode only record that an earlier check
 * found the key, and any change of name or view clears them. m_lastError holds the code of the
 * latest operation, and LogSysError reports it together with the system's reason.
 */
#include "platform/regkey.h"

#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hostenv.h"
#include "platform/registry_store.h"
#include "platform/sysreason.h"

using winhost::RegHive;
using winhost::RegNode;
using winhost::RegValue;
using winhost::RegValueSetter;

namespace {

// One predefined root: its long and short prefix as accepted by ExtractKeyName and shown by
// GetName, and the hive that holds it.
struct StdKeyInfo {
    const wxChar* name;
    const wxChar* shortName;
    RegHive hive;
};

// Indexed by RegKey::StdKey, so the entry order must follow that enum. Every lookup with m_root
// first checks it against HKMAX.
const StdKeyInfo kStdKeys[RegKey::HKMAX] = {
    {wxT("HKEY_CLASSES_ROOT"), wxT("HKCR"), RegHive::ClassesRoot},
    {wxT("HKEY_CURRENT_USER"), wxT("HKCU"), RegHive::CurrentUser},
    {wxT("HKEY_LOCAL_MACHINE"), wxT("HKLM"), RegHive::LocalMachine},
    {wxT("HKEY_USERS"), wxT("HKU"), RegHive::Users},
    {wxT("HKEY_PERFORMANCE_DATA"), wxT("HKPD"), RegHive::PerformanceData},
    {wxT("HKEY_CURRENT_CONFIG"), wxT("HKCC"), RegHive::CurrentConfig},
    {wxT("HKEY_DYN_DATA"), wxT("HKDD"), RegHive::DynData},
};

// Encodes as UTF-8 with the buffer's own length, so a NUL inside the text is kept rather than
// cutting the string short.
std::string Utf8(const wxString& text) {
    wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

// wxString::FromUTF8 answers an empty string for input that is not valid UTF-8. An empty result
// from non-empty bytes therefore marks such input, which then falls back to the file-name
// decoding.
wxString FromUtf8(const std::string& text) {
    wxString result = wxString::FromUTF8(text.data(), text.size());
    // Bytes that are no UTF-8 (a hive edited by hand) are kept as the bytes they are, as names on
    // the disk are: a path in such a value still leads to its own file, never to a twin.
    if (result.empty() && !text.empty()) result = winhost::FromFs(text.c_str());
    return result;
}

// Any mode other than the two explicit ones, including the default, uses the store's default view.
winhost::RegView ToView(RegKey::WOW64ViewMode view) {
    switch (view) {
        case RegKey::WOW64ViewMode_32:
            return winhost::RegView::View32;
        case RegKey::WOW64ViewMode_64:
            return winhost::RegView::View64;
        default:
            return winhost::RegView::Default;
    }
}

// English text for each code, shown after the number in LogSysError lines. Any code not listed
// here reads "Unknown error.".
const wxChar* ErrorText(long code) {
    switch (code) {
        case winhost::kRegOk:
            return wxT("The operation completed successfully.");
        case winhost::kRegNotFound:
            return wxT("The system cannot find the file specified.");
        case winhost::kRegAccessDenied:
            return wxT("Access is denied.");
        case winhost::kRegInvalidParameter:
            return wxT("The parameter is incorrect.");
        case winhost::kRegAlreadyExists:
            return wxT("Cannot create a file when that file already exists.");
        case winhost::kRegNoMoreItems:
            return wxT("No more data is available.");
        case winhost::kRegBadKey:
            return wxT("The configuration registry key is invalid.");
        case winhost::kRegCorrupt:
            return wxT("The registry is corrupted.");
        case winhost::kRegIoFailed:
            return wxT("An I/O operation initiated by the registry failed unrecoverably.");
        case winhost::kRegWrongType:
            return wxT("Data of this type is not supported.");
        default:
            return wxT("Unknown error.");
    }
}

// Names a stored type for the wrong-type messages. A number outside the known types reads
// "unknown".
const wxChar* TypeName(int type) {
    switch (type) {
        case winhost::kRegNone:
            return wxT("REG_NONE");
        case winhost::kRegSz:
            return wxT("REG_SZ");
        case winhost::kRegExpandSz:
            return wxT("REG_EXPAND_SZ");
        case winhost::kRegBinary:
            return wxT("REG_BINARY");
        case winhost::kRegDword:
            return wxT("REG_DWORD");
        case winhost::kRegDwordBigEndian:
            return wxT("REG_DWORD_BIG_ENDIAN");
        case winhost::kRegLink:
            return wxT("REG_LINK");
        case winhost::kRegMultiSz:
            return wxT("REG_MULTI_SZ");
        case winhost::kRegQword:
            return wxT("REG_QWORD");
        default:
            return wxT("unknown");
    }
}

// Writes the low n bytes of v, least significant first: 0x01020304 with n = 4 gives the bytes 04
// 03 02 01.
std::string LittleEndianBytes(uint64_t v, size_t n) {
    std::string data(n, '\0');
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return data;
}

// Reads the whole string as one number. With bytes 01 02 03 04, big-endian gives 0x01020304 and
// little-endian, read from the last byte back, gives 0x04030201. A string longer than 8 bytes
// keeps only its last-shifted 64 bits.
uint64_t ReadNumber(const std::string& data, bool bigEndian) {
    uint64_t v = 0;
    if (bigEndian) {
        for (unsigned char c : data) v = (v << 8) | c;
    } else {
        for (size_t i = data.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(data[i]);
    }
    return v;
}

// A DWORD value in either byte order, and its number as a signed 32-bit value.
bool IsDword(int type, const std::string& data) {
    // A DWORD-typed value whose data is not exactly 4 bytes counts as no DWORD, so the query
    // methods refuse it as the wrong type.
    return (type == winhost::kRegDword || type == winhost::kRegDwordBigEndian) && data.size() == 4;
}

// Casting to uint32_t and then to int32_t makes FF FF FF FF read as -1, not 4294967295.
long DwordOf(int type, const std::string& data) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(ReadNumber(data, type == winhost::kRegDwordBigEndian)));
}

// The names of a key as stored, through its view; false for a name that can't be a key.
bool ResolveNames(RegKey::StdKey root, const wxString& path, RegKey::WOW64ViewMode view,
                  std::vector<std::string>& names) {
    // An unparsed root (HKMAX, from a full name with an unknown prefix) makes every operation
    // answer kRegBadKey through this check.
    if (root >= RegKey::HKMAX) return false;
    if (!winhost::SplitRegPath(Utf8(path), names)) return false;
    // Per the store, the 32-bit or default view on a 64-bit host turns HKLM Software into Software
    // then WOW6432Node, so every later lookup works on these mapped names and not on m_path.
    names = winhost::MapRegView(kStdKeys[root].hive, names, ToView(view));
    return true;
}

// An empty value name is the key's default value, so only the key's name is shown.
wxString FullValueName(const RegKey& key, const wxString& value) {
    wxString name = key.GetName();
    if (!value.empty()) name << wxT("\\") << value;
    return name;
}

// True when outer is a prefix of inner, names compared without case; an equal path counts too, so
// [A,B] is inside [a,b].
bool IsInside(const std::vector<std::string>& inner, const std::vector<std::string>& outer) {
    if (inner.size() < outer.size()) return false;
    for (size_t i = 0; i < outer.size(); ++i)
        if (!winhost::RegNamesEqual(inner[i], outer[i])) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Names

RegKey::StdKey RegKey::ExtractKeyName(wxString& name) {
    // Matches the first component against both prefixes without case: "hklm\Software\" returns
    // HKLM and leaves "Software". "HKCU" alone leaves an empty path. An unknown prefix returns
    // HKMAX and leaves name untouched.
    wxString root = name.BeforeFirst(wxT('\\'));
    for (size_t i = 0; i < HKMAX; ++i) {
        if (root.CmpNoCase(kStdKeys[i].name) == 0 || root.CmpNoCase(kStdKeys[i].shortName) == 0) {
            name = name.Find(wxT('\\')) == wxNOT_FOUND ? wxString() : name.AfterFirst(wxT('\\'));
            while (!name.empty() && name.Last() == wxT('\\')) name.RemoveLast();
            return static_cast<StdKey>(i);
        }
    }
    return HKMAX;
}

RegKey::RegKey(WOW64ViewMode view) : m_view(view) {}

RegKey::RegKey(const wxString& fullName, WOW64ViewMode view) : m_view(view) { SetName(fullName); }

RegKey::RegKey(StdKey root, const wxString& path, WOW64ViewMode view) : m_view(view) {
    SetName(root, path);
}

// The child shares the parent's view, so its names map the same way as the parent's.
RegKey::RegKey(const RegKey& parent, const wxString& subkey) : m_view(parent.m_view) {
    SetName(parent, subkey);
}

void RegKey::SetName(const wxString& fullName) {
    wxString path = fullName;
    StdKey root = ExtractKeyName(path);
    // The whole text stays as the path with root HKMAX: GetName still shows it, but every
    // operation refuses it.
    if (root == HKMAX) {
        m_root = HKMAX;
        m_path = fullName;
        m_opened = false;
        return;
    }
    SetName(root, path);
}

void RegKey::SetName(StdKey root, const wxString& path) {
    m_root = root;
    m_path = path;
    while (!m_path.empty() && m_path.Last() == wxT('\\')) m_path.RemoveLast();
    // The earlier open check was for another name, so the next operation must check again.
    m_opened = false;
}

// An empty subkey names the parent itself; an empty parent path avoids a leading separator.
void RegKey::SetName(const RegKey& parent, const wxString& subkey) {
    wxString path = parent.m_path;
    if (!subkey.empty()) {
        if (!path.empty()) path << wxT('\\');
        path << subkey;
    }
    SetName(parent.m_root, path);
}

// A new view can map to other stored names, so the open check no longer holds.
void RegKey::SetView(WOW64ViewMode view) {
    m_view = view;
    m_opened = false;
}

// With an unknown root, m_path holds the full text as given.
wxString RegKey::GetName(bool shortPrefix) const {
    if (m_root >= HKMAX) return m_path;
    wxString name = shortPrefix ? kStdKeys[m_root].shortName : kStdKeys[m_root].name;
    if (!m_path.empty()) name << wxT('\\') << m_path;
    return name;
}

void RegKey::LogSysError(const wxString& message) const {
    // The code is the one callers compare; the system's reason says what to mend. The line is
    // the library's English: marked so, a translated interface shows it beside its box. (The
    // logger is made by hand for the mark; wxLogError would ask first whether errors are logged.)
    if (!wxLog::IsLevelEnabled(wxLOG_Error, wxLOG_COMPONENT)) return;
    // Builds a line such as "Can't open registry key 'HKCU\X' (error 2: The system cannot find the
    // file specified.)".
    wxString line =
        wxString::Format(wxT("%s (error %ld: %s"), message, m_lastError, ErrorText(m_lastError));
    // A reason is added only when the store says this thread's last hive operation failed on a
    // system refusal with this very code, such as a full disk.
    if (const int reason = winhost::RegSystemReason(m_lastError))
        line << wxT(' ') << wxSysErrorMsgStr(static_cast<unsigned long>(reason));
    line << wxT(')');
    wxLogger(wxLOG_Error, __FILE__, __LINE__, __WXFUNCTION__, wxLOG_COMPONENT)
        .MaybeStore(winhost::kLibraryLineKey, 1)
        .Log(wxT("%s"), line);
}

// ---------------------------------------------------------------------------------------------
// Opening

long RegKey::Lookup() const {
    // Read-only existence check that sets no state and logs nothing. It answers kRegBadKey for an
    // unresolvable name, the hive's load error, kRegNotFound or kRegOk.
    std::vector<std::string> names;
    if (!ResolveNames(m_root, m_path, m_view, names)) return winhost::kRegBadKey;
    return winhost::RegReadHive(kStdKeys[m_root].hive, [&](const RegNode& root) {
        return winhost::FindRegNode(root, names) ? winhost::kRegOk : winhost::kRegNotFound;
    });
}

// Any error, including a hive that can't be read, counts as not existing.
bool RegKey::Exists() const { return Lookup() == winhost::kRegOk; }

// Checks that the key exists and, for Write, that the hive is writable, without logging. Callers
// log, or stay quiet as HasValue does.
bool RegKey::OpenQuiet(AccessMode mode) const {
    // Skips the read when an earlier check holds for a mode at least as high. The key is not
    // looked up again, and later operations meet a vanished key as kRegNotFound from their own
    // read.
    if (m_opened && mode <= m_mode) return true;
    std::vector<std::string> names;
    if (!ResolveNames(m_root, m_path, m_view, names)) {
        m_lastError = winhost::kRegBadKey;
        return false;
    }
    const RegHive hive = kStdKeys[m_root].hive;
    m_lastError = winhost::RegReadHive(hive, [&](const RegNode& root) {
        return winhost::FindRegNode(root, names) ? winhost::kRegOk : winhost::kRegNotFound;
    });
    // Writability is a property of the whole hive, judged only after the key is found, so a
    // missing key reports kRegNotFound first.
    if (m_lastError == winhost::kRegOk && mode == Write && !winhost::RegHiveWritable(hive))
        m_lastError = winhost::kRegAccessDenied;
    if (m_lastError != winhost::kRegOk) return false;
    m_opened = true;
    m_mode = mode;
    return true;
}

bool RegKey::Open(AccessMode mode) {
    if (OpenQuiet(mode)) return true;
    LogSysError(wxString::Format(_("Can't open registry key '%s'"), GetName()));
    return false;
}

// Only forgets the open check; there is no handle to release.
bool RegKey::Close() {
    m_opened = false;
    return true;
}

bool RegKey::Create(bool okIfExists) {
    // An existing key with okIfExists false fails with kRegAlreadyExists and no log line.
    if (!okIfExists && Exists()) {
        m_lastError = winhost::kRegAlreadyExists;
        return false;
    }
    // An earlier Write open means the key was already found in a writable hive.
    if (m_opened && m_mode == Write) return true;
    std::vector<std::string> names;
    if (!ResolveNames(m_root, m_path, m_view, names)) {
        m_lastError = winhost::kRegBadKey;
    } else {
        m_lastError =
            winhost::RegModifyHive(kStdKeys[m_root].hive, [&](RegNode& root, bool& changed) {
                RegNode* node = &root;
                for (const auto& n : names) {
                    // changed is set only when a name was missing, so creating a key that already
                    // exists leaves the hive file unwritten.
                    if (!node->FindSubkey(n)) changed = true;
                    node = node->AddSubkey(n);
                }
                return winhost::kRegOk;
            });
    }
    if (m_lastError != winhost::kRegOk) {
        LogSysError(wxString::Format(_("Can't create registry key '%s'"), GetName()));
        return false;
    }
    m_opened = true;
    m_mode = Write;
    return true;
}

// Open logs its own failure. The key is then read again, so a key removed in between answers
// kRegNotFound here.
bool RegKey::GetKeyInfo(size_t* subKeys, size_t* maxKeyLen, size_t* values,
                        size_t* maxValueLen) const {
    if (!const_cast<RegKey*>(this)->Open(Read)) return false;
    std::vector<std::string> names;
    ResolveNames(m_root, m_path, m_view, names);
    m_lastError = winhost::RegReadHive(kStdKeys[m_root].hive, [&](const RegNode& root) {
        const RegNode* node = winhost::FindRegNode(root, names);
        if (!node) return winhost::kRegNotFound;
        size_t keyLen = 0, valueLen = 0;
        for (const auto& sub : node->subkeys)
            keyLen = std::max(keyLen, FromUtf8(sub->name).length());
        for (const auto& v : node->values) valueLen = std::max(valueLen, FromUtf8(v.name).length());
        if (subKeys) *subKeys = node->subkeys.size();
        if (maxKeyLen) *maxKeyLen = keyLen;
        if (values) *values = node->values.size();
        if (maxValueLen) *maxValueLen = valueLen;
        return winhost::kRegOk;
    });
    if (m_lastError != winhost::kRegOk) {
        LogSysError(wxString::Format(_("Can't get info about registry key '%s'"), GetName()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Tests

bool RegKey::HasValue(const wxString& name) const {
    // Any failure, including a missing key, answers false.
    if (!OpenQuiet(Read)) return false;
    int type = 0;
    std::string data;
    // Keeps the read from logging, so a missing value is a plain false.
    wxLogNull quiet;
    return ReadValue(name, &type, &data);
}

bool RegKey::HasValues() const { return HasAny(false); }

bool RegKey::HasSubKeys() const { return HasAny(true); }

// kRegNotFound is used inside the lambda to mean "none", so a missing key and a key with nothing
// of that kind both answer false.
bool RegKey::HasAny(bool keys) const {
    if (!OpenQuiet(Read)) return false;
    std::vector<std::string> names;
    ResolveNames(m_root, m_path, m_view, names);
    return winhost::RegReadHive(kStdKeys[m_root].hive, [&](const RegNode& root) {
               const RegNode* node = winhost::FindRegNode(root, names);
               const bool any = node && !(keys ? node->subkeys.empty() : node->values.empty());
               return any ? winhost::kRegOk : winhost::kRegNotFound;
           }) == winhost::kRegOk;
}

// Checks through a child key of the same view, so the subkey path is mapped like any other.
bool RegKey::HasSubkey(const wxString& subkey) const {
    if (!OpenQuiet(Read)) return false;
    return RegKey(*this, subkey).Exists();
}

// Logs a missing value and answers Type_None. Otherwise the stored number is cast as it is, even
// when it is none of the known types.
RegKey::ValueType RegKey::GetValueType(const wxString& name) const {
    int type = 0;
    std::string data;
    if (!const_cast<RegKey*>(this)->Open(Read)) return Type_None;
    if (!ReadValue(name, &type, &data)) {
        LogSysError(wxString::Format(_("Can't read value of key '%s'"), GetName()));
        return Type_None;
    }
    return static_cast<ValueType>(type);
}

// A missing value is logged by GetValueType and then answers false.
bool RegKey::IsNumericValue(const wxString& name) const {
    switch (GetValueType(name)) {
        case Type_Dword:
        case Type_Dword_big_endian:
        case Type_Qword:
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Values

bool RegKey::ReadValue(const wxString& name, int* type, std::string* data) const {
    // The shared read with no open check and no logging. It fills type and data only on kRegOk and
    // leaves them untouched otherwise.
    std::vector<std::string> names;
    if (!ResolveNames(m_root, m_path, m_view, names)) {
        m_lastError = winhost::kRegBadKey;
        return false;
    }
    const std::string valueName = Utf8(name);
    m_lastError = winhost::RegReadHive(kStdKeys[m_root].hive, [&](const RegNode& root) {
        const RegNode* node = winhost::FindRegNode(root, names);
        if (!node) return winhost::kRegNotFound;
        const RegValue* v = node->FindValue(valueName);
        if (!v) return winhost::kRegNotFound;
        *type = static_cast<int>(v->type);
        *data = v->data;
        return winhost::kRegOk;
    });
    return m_lastError == winhost::kRegOk;
}

// Open failures and read failures both end in the same "Can't read value" line.
bool RegKey::ReadForQuery(const wxString& name, int* type, std::string* data) const {
    if (const_cast<RegKey*>(this)->Open(Read) && ReadValue(name, type, data)) return true;
    LogSysError(wxString::Format(_("Can't read value of '%s'"), FullValueName(*this, name)));
    return false;
}

// Sets the code after logging, so the line shows the value and its stored type rather than an
// error number.
bool RegKey::WrongType(const wxString& format, const wxString& name, int type) const {
    wxLogError(format, FullValueName(*this, name), TypeName(type));
    m_lastError = winhost::kRegWrongType;
    return false;
}

// Open(Write) checks that the key exists and its hive is writable. The key is still looked up
// again inside the change, and a key gone by then answers kRegNotFound.
bool RegKey::SetData(const wxString& name, int type, const std::string& data) {
    if (Open(Write)) {
        std::vector<std::string> names;
        ResolveNames(m_root, m_path, m_view, names);
        const std::string valueName = Utf8(name);
        m_lastError =
            winhost::RegModifyHive(kStdKeys[m_root].hive, [&](RegNode& root, bool& changed) {
                RegNode* node = winhost::FindRegNode(root, names);
                if (!node) return winhost::kRegNotFound;
                node->SetValue(valueName, static_cast<uint32_t>(type), data);
                // Marked changed even when the same data is written again, so every successful set
                // rewrites the hive.
                changed = true;
                return winhost::kRegOk;
            });
        if (m_lastError == winhost::kRegOk) return true;
    }
    LogSysError(wxString::Format(_("Can't set value of '%s'"), FullValueName(*this, name)));
    return false;
}

bool RegKey::SetValue(const wxString& name, long value) {
    // A DWORD holds what a 32-bit long holds, read back signed; the unsigned range is accepted
    // as well so that any DWORD can be written.
    if (value < INT32_MIN || value > static_cast<long>(UINT32_MAX)) {
        m_lastError = winhost::kRegInvalidParameter;
        LogSysError(wxString::Format(_("Can't set value of '%s'"), FullValueName(*this, name)));
        return false;
    }
    // A negative value passes through int64_t so its two's-complement low 32 bits are stored: -1
    // becomes FF FF FF FF, which QueryValue reads back as -1.
    return SetData(name, winhost::kRegDword,
                   LittleEndianBytes(static_cast<uint32_t>(static_cast<int64_t>(value)), 4));
}

// Accepts both DWORD byte orders, read as signed. A QWORD is refused here even when its number
// would fit.
bool RegKey::QueryValue(const wxString& name, long* value) const {
    int type = 0;
    std::string data;
    if (!ReadForQuery(name, &type, &data)) return false;
    if (!IsDword(type, data))
        return WrongType(_("Registry value \"%s\" is not numeric (but of type %s)"), name, type);
    *value = DwordOf(type, data);
    return true;
}

// Stored as eight little-endian bytes; -1 becomes eight FF bytes.
bool RegKey::SetValue64(const wxString& name, wxLongLong_t value) {
    return SetData(name, winhost::kRegQword, LittleEndianBytes(static_cast<uint64_t>(value), 8));
}

// A QWORD of exactly 8 bytes is read little-endian; otherwise a 4-byte DWORD of either order is
// widened with its sign.
bool RegKey::QueryValue64(const wxString& name, wxLongLong_t* value) const {
    int type = 0;
    std::string data;
    if (!ReadForQuery(name, &type, &data)) return false;
    if (type == winhost::kRegQword && data.size() == 8) {
        *value = static_cast<wxLongLong_t>(ReadNumber(data, false));
        return true;
    }
    if (!IsDword(type, data))
        return WrongType(_("Registry value \"%s\" is not numeric (but of type %s)"), name, type);
    *value = DwordOf(type, data);
    return true;
}

bool RegKey::SetValue(const wxString& name, const wxString& value) {
    return SetData(name, winhost::kRegSz, Utf8(value));
}

bool RegKey::SetExpandValue(const wxString& name, const wxString& value) {
    return SetData(name, winhost::kRegExpandSz, Utf8(value));
}

bool RegKey::QueryValue(const wxString& name, wxString& value, bool raw) const {
    int type = 0;
    std::string data;
    if (!ReadForQuery(name, &type, &data)) return false;
    if (type != winhost::kRegSz && type != winhost::kRegExpandSz)
        return WrongType(_("Registry value \"%s\" is not text (but of type %s)"), name, type);
    // A text stored with NULs in it ends at the first, as the system's readers see it.
    std::string text = data.substr(0, data.find('\0'));
    // raw keeps the %NAME% references as stored; otherwise host variables and then the environment
    // fill them in.
    if (type == winhost::kRegExpandSz && !raw) text = winhost::ExpandRegText(text);
    value = FromUtf8(text);
    return true;
}

bool RegKey::SetValue(const wxString& name, const wxMemoryBuffer& data) {
    return SetData(name, winhost::kRegBinary,
                   std::string(static_cast<const char*>(data.GetData()), data.GetDataLen()));
}

// Text and numeric types are refused; REG_NONE, REG_BINARY, REG_LINK and unknown type numbers hand
// back their raw bytes.
bool RegKey::QueryValue(const wxString& name, wxMemoryBuffer& data) const {
    int type = 0;
    std::string bytes;
    if (!ReadForQuery(name, &type, &bytes)) return false;
    switch (type) {
        case winhost::kRegSz:
        case winhost::kRegExpandSz:
        case winhost::kRegMultiSz:
        case winhost::kRegDword:
        case winhost::kRegDwordBigEndian:
        case winhost::kRegQword:
            return WrongType(_("Registry value \"%s\" is not binary (but of type %s)"), name, type);
        default:
            data.SetDataLen(0);
            data.AppendData(bytes.data(), bytes.size());
            return true;
    }
}

bool RegKey::SetMultiValue(const wxString& name, const wxArrayString& items) {
    std::string data;
    for (const wxString& item : items) {
        std::string text = Utf8(item);
        // A NUL inside an item would read back as two items, so the whole set is refused before
        // anything is written.
        if (text.find('\0') != std::string::npos) {
            m_lastError = winhost::kRegInvalidParameter;
            LogSysError(wxString::Format(_("Can't set value of '%s'"), FullValueName(*this, name)));
            return false;
        }
        data += text;
        data += '\0';
    }
    return SetData(name, winhost::kRegMultiSz, data);
}

// Each NUL ends one item: "a\0b\0" gives ["a","b"], "a\0\0" gives ["a",""], and a last item
// without its NUL is still kept.
bool RegKey::QueryMultiValue(const wxString& name, wxArrayString& items) const {
    int type = 0;
    std::string data;
    if (!ReadForQuery(name, &type, &data)) return false;
    if (type != winhost::kRegMultiSz)
        return WrongType(_("Registry value \"%s\" is not text (but of type %s)"), name, type);
    items.clear();
    size_t start = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] != '\0') continue;
        items.push_back(FromUtf8(data.substr(start, i - start)));
        start = i + 1;
    }
    if (start < data.size()) items.push_back(FromUtf8(data.substr(start)));
    return true;
}

bool RegKey::QueryData(const wxString& name, ValueType* type, wxMemoryBuffer& data) const {
    int stored = 0;
    std::string bytes;
    if (!ReadForQuery(name, &stored, &bytes)) return false;
    // Text types are stored without a terminator, so one NUL is added. A REG_MULTI_SZ then ends in
    // two, as the system lays such data out.
    if (stored == winhost::kRegSz || stored == winhost::kRegExpandSz ||
        stored == winhost::kRegMultiSz)
        bytes += '\0';
    if (type) *type = static_cast<ValueType>(stored);
    data.SetDataLen(0);
    data.AppendData(bytes.data(), bytes.size());
    return true;
}

// Reads the default (unnamed) value with expansion. A failure is logged and the answer is an empty
// string.
wxString RegKey::QueryDefaultValue() const {
    wxString value;
    QueryValue(wxString(), value, false);
    return value;
}

bool RegKey::DeleteValue(const wxString& name) {
    if (!Open(Write)) return false;
    std::vector<std::string> names;
    ResolveNames(m_root, m_path, m_view, names);
    const std::string valueName = Utf8(name);
    m_lastError = winhost::RegModifyHive(kStdKeys[m_root].hive, [&](RegNode& root, bool& changed) {
        RegNode* node = winhost::FindRegNode(root, names);
        if (!node) return winhost::kRegNotFound;
        // Removing a missing value still succeeds, just with nothing written.
        changed = node->RemoveValue(valueName);
        return winhost::kRegOk;
    });
    if (m_lastError != winhost::kRegOk) {
        LogSysError(wxString::Format(_("Can't delete value '%s' from key '%s'"), name, GetName()));
        return false;
    }
    return true;
}

bool RegKey::RenameValue(const wxString& oldName, const wxString& newName) {
    // Names compare without case, so renaming "Foo" to "FOO" counts as a clash and is refused.
    if (HasValue(newName)) {
        wxLogError(_("Registry value '%s' already exists."), newName);
    } else if (Open(Write)) {
        std::vector<std::string> names;
        ResolveNames(m_root, m_path, m_view, names);
        const std::string from = Utf8(oldName), to = Utf8(newName);
        m_lastError =
            winhost::RegModifyHive(kStdKeys[m_root].hive, [&](RegNode& root, bool& changed) {
                RegNode* node = winhost::FindRegNode(root, names);
                if (!node) return winhost::kRegNotFound;
                // Checked again under the lock because the hive is read afresh by each call and
                // may have changed since HasValue. The value keeps its type, data and place; only
                // its name changes.
                if (node->FindValue(to)) return winhost::kRegAlreadyExists;
                RegValue* v = node->FindValue(from);
                if (!v) return winhost::kRegNotFound;
                v->name = to;
                changed = true;
                return winhost::kRegOk;
            });
        if (m_lastError == winhost::kRegOk) return true;
        LogSysError(wxString::Format(_("Can't read value of '%s'"), FullValueName(*this, oldName)));
    }
    wxLogError(_("Failed to rename registry value '%s' to '%s'."), oldName, newName);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Enumeration

bool RegKey::GetFirstValue(wxString& name, long& index) {
    // Open logs a missing key; the index then starts at 0 for GetNextName.
    if (!Open(Read)) return false;
    index = 0;
    return GetNextValue(name, index);
}

bool RegKey::GetNextValue(wxString& name, long& index) const {
    return GetNextName(name, index, false);
}

bool RegKey::GetFirstKey(wxString& name, long& index) {
    if (!Open(Read)) return false;
    index = 0;
    return GetNextKey(name, index);
}

bool RegKey::GetNextKey(wxString& name, long& index) const {
    return GetNextName(name, index, true);
}

// index is the next position to read and becomes -1 at the end. With two values, calls answer name
// 0 and then name 1 (index 2), then false with index -1, and any later call stops at once.
bool RegKey::GetNextName(wxString& name, long& index, bool keys) const {
    if (index < 0) return false;
    std::vector<std::string> names;
    if (!ResolveNames(m_root, m_path, m_view, names)) {
        m_lastError = winhost::kRegBadKey;
        return false;
    }
    std::string found;
    m_lastError = winhost::RegReadHive(kStdKeys[m_root].hive, [&](const RegNode& root) {
        const RegNode* node = winhost::FindRegNode(root, names);
        if (!node) return winhost::kRegNotFound;
        const size_t at = static_cast<size_t>(index);
        if (at >= (keys ? node->subkeys.size() : node->values.size()))
            return winhost::kRegNoMoreItems;
        found = keys ? node->subkeys[at]->name : node->values[at].name;
        return winhost::kRegOk;
    });
    // Running out of items is the normal end of enumeration, so it is cleared to kRegOk and not
    // logged.
    if (m_lastError == winhost::kRegNoMoreItems) {
        m_lastError = winhost::kRegOk;
        index = -1;
        return false;
    }
    if (m_lastError != winhost::kRegOk) {
        LogSysError(wxString::Format(keys ? _("Can't enumerate subkeys of key '%s'")
                                          : _("Can't enumerate values of key '%s'"),
                                     GetName()));
        return false;
    }
    ++index;
    // The name is read again from a fresh image by each call, so a key changed between calls can
    // skip or repeat entries.
    name = FromUtf8(found);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Whole keys

bool RegKey::IsProtected() const {
    // A root, or a key right below one (other than below HKCR), is part of the system.
    return m_path.empty() || (m_root != HKCR && m_path.Find(wxT('\\')) == wxNOT_FOUND);
}

bool RegKey::DeleteSelf() {
    // A missing key is already deleted. (A key that exists but can't be written is not: that
    // is reported below, instead of passing for deleted; nor is one whose hive can't be read.)
    const long found = Lookup();
    // kRegBadKey counts as already deleted too, since a name that can't be resolved can't exist in
    // the hive.
    if (found == winhost::kRegNotFound || found == winhost::kRegBadKey) {
        m_opened = false;
        m_lastError = winhost::kRegOk;
        return true;
    }
    if (found != winhost::kRegOk) {
        m_lastError = found;
        LogSysError(wxString::Format(_("Can't delete key '%s'"), GetName()));
        return false;
    }
    // Must come before names.back(): an empty path is protected, so the root, whose name list
    // would be empty, never reaches the removal. HKLM\Software is refused; HKCR\.txt and
    // HKLM\Software\X are not.
    if (IsProtected()) {
        wxLogError(_("Registry key '%s' is needed for normal system operation,\ndeleting it will "
                     "leave your system in unusable state:\noperation aborted."),
                   GetName());
        return false;
    }
    std::vector<std::string> names;
    ResolveNames(m_root, m_path, m_view, names);
    const std::string last = names.back();
    names.pop_back();
    // Cleared before the change, since the key is gone, or in doubt, whatever the result.
    m_opened = false;
    m_lastError = winhost::RegModifyHive(kStdKeys[m_root].hive, [&](RegNode& root, bool& changed) {
        RegNode* parent = winhost::FindRegNode(root, names);
        // A parent or child that vanished after the Lookup is a success with nothing written.
        changed = parent && parent->RemoveSubkey(last);
        return winhost::kRegOk;
    });
    if (m_lastError != winhost::kRegOk) {
        LogSysError(wxString::Format(_("Can't delete key '%s'"), GetName()));
        return false;
    }
    return true;
}

// The child is built with this key's view and deleted through DeleteSelf, so the protection check
// applies to it.
bool RegKey::DeleteKey(const wxString& subkey) {
    if (!Open(Write)) return false;
    RegKey key(*this, subkey);
    return key.DeleteSelf();
}

// Grafts a clone of this key's sub-keys and values into dst, creating dst's path first when
// createDst is set. The source read and the destination change are two separate hive operations.
bool RegKey::CopyTo(const RegKey& dst, bool createDst) {
    std::vector<std::string> from, to;
    std::unique_ptr<RegNode> snapshot;
    if (!ResolveNames(m_root, m_path, m_view, from) ||
        !ResolveNames(dst.m_root, dst.m_path, dst.m_view, to)) {
        m_lastError = winhost::kRegBadKey;
    } else {
        // The source is read whole first, so copying a key below itself ends.
        m_lastError = winhost::RegReadHive(kStdKeys[m_root].hive, [&](const RegNode& root) {
            const RegNode* node = winhost::FindRegNode(root, from);
            if (!node) return winhost::kRegNotFound;
            snapshot = node->Clone();
            return winhost::kRegOk;
        });
    }
    if (m_lastError != winhost::kRegOk) {
        LogSysError(wxString::Format(_("Can't open registry key '%s'"), GetName()));
        wxLogError(_("Failed to copy the contents of registry key '%s' to '%s'."), GetName(),
                   dst.GetName());
        return false;
    }
    wxString conflict;
    m_lastError =
        winhost::RegModifyHive(kStdKeys[dst.m_root].hive, [&](RegNode& root, bool& changed) {
            RegNode* target = winhost::FindRegNode(root, to);
            // createDst means dst must be new, as with Copy to a full name. Otherwise dst must
            // already exist.
            if (createDst) {
                if (target) return winhost::kRegAlreadyExists;
                target = &root;
                for (const auto& n : to) target = target->AddSubkey(n);
            } else if (!target) {
                return winhost::kRegNotFound;
            }
            // All or nothing: a sub-key that is there already stops the copy before any change.
            for (const auto& sub : snapshot->subkeys) {
                if (target->FindSubkey(sub->name)) {
                    conflict = FromUtf8(sub->name);
                    return winhost::kRegAlreadyExists;
                }
            }
            // The clone's sub-keys are moved in whole rather than copied again; the check above
            // guarantees each name is free.
            for (auto& sub : snapshot->subkeys) target->AttachSubkey(std::move(sub));
            // Values that dst already has are replaced in place, and new ones are appended, each
            // at the cost of one hash.
            RegValueSetter values(*target);
            for (auto& v : snapshot->values) values.Set(v.name, v.type, std::move(v.data));
            changed = true;
            return winhost::kRegOk;
        });
    if (m_lastError == winhost::kRegOk) return true;
    // Like the creation of a new key that exists, a copy to one fails without a message.
    if (createDst && m_lastError == winhost::kRegAlreadyExists && conflict.empty()) return false;
    // A clash of sub-key names gets two messages naming both sides; other errors get the code and
    // reason.
    if (!conflict.empty()) {
        wxLogError(_("Failed to copy the registry subkey '%s' to '%s'."),
                   FullValueName(*this, conflict), FullValueName(dst, conflict));
        wxLogError(_("Failed to copy the contents of registry key '%s' to '%s'."), GetName(),
                   dst.GetName());
    } else {
        LogSysError(wxString::Format(_("Failed to copy the contents of registry key '%s' to '%s'."),
                                     GetName(), dst.GetName()));
    }
    return false;
}

// The new name is parsed with its own root prefix, and an unknown prefix fails with kRegBadKey.
// The view is this key's.
bool RegKey::Copy(const wxString& newFullName) {
    RegKey dst(m_view);
    dst.SetName(newFullName);
    return CopyTo(dst, true);
}

// Merges into a dst that must already exist, failing on any sub-key it holds of the same name.
bool RegKey::Copy(RegKey& dst) { return CopyTo(dst, false); }

// Answers whether counts accepts the name of any value in this key or anywhere below it. A missing
// key or unreadable hive answers false, and the walk stops at the first match.
bool RegKey::HoldsValues(const std::function<bool(const wxString&)>& counts) const {
    std::vector<std::string> names;
    if (m_root >= HKMAX || !ResolveNames(m_root, m_path, m_view, names)) return false;
    bool holds = false;
    winhost::RegReadHive(kStdKeys[m_root].hive, [&](const RegNode& root) {
        const RegNode* node = winhost::FindRegNode(root, names);
        if (!node) return winhost::kRegNotFound;
        // Walked with a list, not the stack: a hive may be as deep as the registry allows.
        std::vector<const RegNode*> pending{node};
        while (!pending.empty() && !holds) {
            const RegNode* each = pending.back();
            pending.pop_back();
            for (const auto& value : each->values) {
                if (counts(FromUtf8(value.name))) {
                    holds = true;
                    break;
                }
            }
            for (const auto& sub : each->subkeys) pending.push_back(sub.get());
        }
        return winhost::kRegOk;
    });
    return holds;
}

bool RegKey::MergeValuesInto(const RegKey& dst, const std::function<bool(const wxString&)>& keep) {
    std::vector<std::string> from, to;
    if (m_root >= HKMAX || dst.m_root >= HKMAX || !ResolveNames(m_root, m_path, m_view, from) ||
        !ResolveNames(dst.m_root, dst.m_path, dst.m_view, to)) {
        m_lastError = winhost::kRegBadKey;
        return false;
    }
    std::unique_ptr<RegNode> snapshot;
    m_lastError = winhost::RegReadHive(kStdKeys[m_root].hive, [&](const RegNode& root) {
        const RegNode* node = winhost::FindRegNode(root, from);
        if (!node) return winhost::kRegNotFound;
        snapshot = node->Clone();
        return winhost::kRegOk;
    });
    if (m_lastError != winhost::kRegOk) return false;

    // What is copied: the kept values, and the keys that hold some below them. The keys are
    // trimmed from the deepest up (the reverse of a walk from the top), so an emptied key is
    // gone before its parent is looked at.
    std::vector<RegNode*> order{snapshot.get()};
    // The loop appends while it walks, so order ends as a breadth-first list with every parent
    // before its children.
    for (size_t i = 0; i < order.size(); ++i)
        for (auto& sub : order[i]->subkeys) order.push_back(sub.get());
    for (auto node = order.rbegin(); node != order.rend(); ++node) {
        auto& values = (*node)->values;
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [&](const RegValue& v) { return !keep(FromUtf8(v.name)); }),
                     values.end());
        auto& subs = (*node)->subkeys;
        subs.erase(std::remove_if(subs.begin(), subs.end(),
                                  [](const std::unique_ptr<RegNode>& sub) {
                                      return sub->values.empty() && sub->subkeys.empty();
                                  }),
                   subs.end());
    }
    // Nothing is kept, so nothing is written and dst is not even created.
    if (snapshot->values.empty() && snapshot->subkeys.empty()) return true;

    m_lastError = winhost::RegModifyHive(kStdKeys[dst.m_root].hive, [&](RegNode& root,
                                                                        bool& changed) {
        RegNode* target = &root;
        // dst's path is created as needed, so the merge never fails for a missing destination.
        for (const auto& name : to) target = target->AddSubkey(name);
        changed = true;
        // Pairs of a source key and its target, with the target's depth below the root.
        struct Pending {
            RegNode* source;
            RegNode* target;
            size_t depth;
        };
        // Depths count from the hive root: with dst 510 names deep, the source top maps to depth
        // 510, its children to 511 and grandchildren to 512. The latter get their values but none
        // of their sub-keys.
        std::vector<Pending> pending{{snapshot.get(), target, to.size()}};
        while (!pending.empty()) {
            const Pending each = pending.back();
            pending.pop_back();
            if (!each.source->values.empty()) {
                RegValueSetter values(*each.target);
                for (auto& v : each.source->values) values.Set(v.name, v.type, std::move(v.data));
            }
            // No deeper than the registry allows (the target may lie deeper than the source).
            if (each.depth >= winhost::kRegMaxDepth) continue;
            for (auto& sub : each.source->subkeys)
                pending.push_back({sub.get(), each.target->AddSubkey(sub->name), each.depth + 1});
        }
        return winhost::kRegOk;
    });
    if (m_lastError == winhost::kRegOk) return true;
    LogSysError(wxString::Format(_("Failed to copy the contents of registry key '%s' to '%s'."),
                                 GetName(), dst.GetName()));
    return false;
}

// Renames by moving the node within one hive, or by copy and delete across hives. On success this
// key takes the new name.
bool RegKey::Rename(const wxString& newName) {
    if (m_path.empty() || m_root >= HKMAX) {
        m_lastError = winhost::kRegInvalidParameter;
        wxLogError(_("Registry hives can't be renamed."));
        return false;
    }
    if (!Exists()) {
        wxLogError(_("Registry key '%s' does not exist, cannot rename it."), GetName());
        return false;
    }
    RegKey dst(m_view);
    // A name without "\" is a sibling: "Software\Old" renamed to "New" becomes "Software\New". A
    // name with "\" is a full name with its own root prefix.
    if (newName.Find(wxT('\\')) == wxNOT_FOUND) {
        wxString path =
            m_path.Find(wxT('\\')) == wxNOT_FOUND ? wxString() : m_path.BeforeLast(wxT('\\'));
        if (!path.empty()) path << wxT('\\');
        dst.SetName(m_root, path + newName);
    } else {
        dst.SetName(newName);
    }

    std::vector<std::string> from, to;
    // An empty target list would be a root, which a key can't become.
    bool ok = ResolveNames(m_root, m_path, m_view, from) &&
              ResolveNames(dst.m_root, dst.m_path, dst.m_view, to) && !to.empty();
    bool exists = false;
    if (!ok) {
        m_lastError = winhost::kRegBadKey;
    } else if (kStdKeys[m_root].hive == kStdKeys[dst.m_root].hive) {
        // Checked on the mapped names, so moving "A" to "a\B" is refused as well.
        if (IsInside(to, from)) {
            // A key can't become its own descendant.
            m_lastError = winhost::kRegInvalidParameter;
        } else {
            m_lastError =
                winhost::RegModifyHive(kStdKeys[m_root].hive, [&](RegNode& root, bool& changed) {
                    // The node is detached and re-attached under its new parent in one locked
                    // change, so its whole subtree moves without a copy.
                    if (winhost::FindRegNode(root, to)) return winhost::kRegAlreadyExists;
                    std::vector<std::string> parentNames(from.begin(), from.end() - 1);
                    RegNode* parent = winhost::FindRegNode(root, parentNames);
                    std::unique_ptr<RegNode> node =
                        parent ? parent->DetachSubkey(from.back()) : nullptr;
                    if (!node) return winhost::kRegNotFound;
                    RegNode* target = &root;
                    // Creates any missing parents of the target before attaching.
                    for (size_t i = 0; i + 1 < to.size(); ++i) target = target->AddSubkey(to[i]);
                    node->name = to.back();
                    target->AttachSubkey(std::move(node));
                    changed = true;
                    return winhost::kRegOk;
                });
        }
        exists = m_lastError == winhost::kRegAlreadyExists;
        ok = m_lastError == winhost::kRegOk;
    } else {
        // Across hives: copy, then delete the original.
        exists = dst.Exists();
        // CopyTo with createDst refuses an existing target on its own; the check beforehand only
        // chooses the message.
        ok = !exists && CopyTo(dst, true) && DeleteSelf();
    }
    if (!ok) {
        wxString message = wxString::Format(_("Failed to rename the registry key '%s' to '%s'."),
                                            GetName(), dst.GetName());
        if (exists) {
            wxLogError(_("Registry key '%s' already exists."), dst.GetName());
            wxLogError(wxT("%s"), message);
        } else {
            LogSysError(message);
        }
        return false;
    }
    // The key now names its new place and has to be opened again before use.
    m_root = dst.m_root;
    m_path = dst.m_path;
    m_opened = false;
    return true;
}
