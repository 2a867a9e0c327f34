// The emulated Windows registry: hives kept as text files, read fresh by every operation and
// rewritten atomically under an advisory lock. RegKey (platform/regkey.h) is the interface the
// rest of the program uses; this header is the store beneath it and the few host facts it needs
// (where the hive files live, whether the host is elevated, whether it is 64-bit).
//
// The file format and every environment variable are described in docs/registry.md.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace winhost {

// The predefined root keys. Only CurrentUser and LocalMachine have hive files; the others parse,
// read as empty and refuse writes.
enum class RegHive {
    ClassesRoot,
    CurrentUser,
    LocalMachine,
    Users,
    PerformanceData,
    CurrentConfig,
    DynData
};

enum class RegView { Default, View32, View64 };

// Error codes, numbered as the system's own so that callers may compare them.
enum RegError : long {
    kRegOk = 0,
    kRegNotFound = 2,
    kRegAccessDenied = 5,
    kRegInvalidParameter = 87,
    kRegAlreadyExists = 183,
    kRegMoreData = 234,
    kRegNoMoreItems = 259,
    kRegBadKey = 1010,
    kRegCorrupt = 1015,
    kRegIoFailed = 1016,
    kRegWrongType = 1630,  // a value of another type than the caller asked for
};

// Value types with the system's numbers.
enum RegType : uint32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegDwordBigEndian = 5,
    kRegLink = 6,
    kRegMultiSz = 7,
    kRegQword = 11,
};

// One value. Text types hold UTF-8 without a terminating NUL; REG_MULTI_SZ holds each string
// followed by one NUL; REG_DWORD and REG_QWORD hold their little-endian bytes; other types hold
// raw bytes.
struct RegValue {
    std::string name;
    uint32_t type = kRegNone;
    std::string data;
};

// The deepest key path the system's registry allows, in names below the root.
constexpr size_t kRegMaxDepth = 512;

// One key of a hive: its name as first written, its values in the order they were created and
// its sub-keys sorted by name without regard to case (the order enumeration answers with).
// Nothing that walks a tree of keys (destroying, copying, formatting it) uses the stack once per
// level: a hive of any depth is handled without running out of it.
struct RegNode {
    std::string name;
    std::vector<RegValue> values;
    std::vector<std::unique_ptr<RegNode>> subkeys;

    RegNode() = default;
    ~RegNode();
    RegNode(const RegNode&) = delete;
    RegNode& operator=(const RegNode&) = delete;

    RegNode* FindSubkey(const std::string& subName) const;
    // Finds or inserts the sub-key in its sorted place.
    RegNode* AddSubkey(const std::string& subName);
    bool RemoveSubkey(const std::string& subName);
    // Inserts an existing node (its name must be free).
    RegNode* AttachSubkey(std::unique_ptr<RegNode> node);
    std::unique_ptr<RegNode> DetachSubkey(const std::string& subName);

    const RegValue* FindValue(const std::string& valueName) const;
    RegValue* FindValue(const std::string& valueName);
    // Replaces the data of an existing value (its name keeps its case and place) or appends it.
    void SetValue(const std::string& valueName, uint32_t type, const std::string& data);
    bool RemoveValue(const std::string& valueName);

    std::unique_ptr<RegNode> Clone() const;
};

// Sets many values of one key at the cost of a hash each, where RegNode::SetValue searches the
// key's values one by one (setting n values that way costs n * n / 2 name comparisons: a key of
// 100,000 values took a minute to read). It indexes the key's values when made; it must be the
// only way values are added to or removed from the key while it lives.
class RegValueSetter {
public:
    explicit RegValueSetter(RegNode& node);
    // As RegNode::SetValue.
    void Set(const std::string& valueName, uint32_t type, std::string data);

private:
    RegNode& node_;
    std::unordered_map<std::u32string, size_t> index_;  // folded name -> place in values
};

// Names compare without regard to case, as the system's registry does (Unicode simple upper-case
// mapping, not only ASCII).
bool RegNamesEqual(const std::string& a, const std::string& b);
int RegCompareNames(const std::string& a, const std::string& b);

// Splits a key path at "\" into its names. A trailing "\" is accepted; an empty name inside the
// path, a name longer than 255 characters or one holding a control character, and a path of more
// than kRegMaxDepth names are refused.
bool SplitRegPath(const std::string& path, std::vector<std::string>& names);

// The names of a key as stored: through the default and the 32-bit view of a 64-bit host,
// HKLM\Software is HKLM\Software\WOW6432Node.
std::vector<std::string> MapRegView(RegHive hive, const std::vector<std::string>& names,
                                    RegView view);

// Walks from a root down the names; null when a key is missing.
const RegNode* FindRegNode(const RegNode& root, const std::vector<std::string>& names);
RegNode* FindRegNode(RegNode& root, const std::vector<std::string>& names);

// Runs `read` on an image of the hive as its file holds it now: the file is read afresh by every
// call (its parsed keys are reused while its text is the same). Hives without a file read as
// empty. A missing file reads as the seed of a new host. Returns the error of loading, else what
// `read` returns.
long RegReadHive(RegHive hive, const std::function<long(const RegNode& root)>& read);

// Loads the hive under its exclusive lock, runs `change`, and, when it returns kRegOk and set
// `changed`, writes the hive back atomically, keeping the file's owner, group and mode. Refused
// with kRegAccessDenied for hives that can't be written by this process (HKLM when not elevated;
// the hives without a file), and with kRegBadKey, unwritten, when the change would leave a key
// deeper than kRegMaxDepth (a hive that could not be read back).
long RegModifyHive(RegHive hive, const std::function<long(RegNode& root, bool& changed)>& change);

// Whether the process may write the hive.
bool RegHiveWritable(RegHive hive);

// Whether a change of the hive (RegModifyHive) would go through now, judged as the change meets
// it but without making or writing anything: the hive reads (a regular file that is not damaged,
// or none yet), and, with `rewrite`, the process may write it, its lock file opens (a regular
// file, or none yet; never a link) and a new hive can be renamed over it (its folder could be
// made or written, and neither the folder, the hive nor the lock file is marked immutable or
// append-only). kRegOk, or the error the change would meet, with the file that refuses in
// `*place` (the hive, or its lock file) and the system's reason (an errno value) in `*reason`;
// the reason is 0 for a hive that is damaged or no regular file, as the store has logged.
long RegHiveChangeRefusal(RegHive hive, bool rewrite, std::string* place, int* reason);

// The system's reason (an errno value) for `code` when it is the error that this thread's last
// hive operation answered with because the system refused it (a full disk, a read-only file
// system); 0 otherwise.
int RegSystemReason(long code);

// Host facts. Each is a hook the host layer may replace; the defaults read the environment on
// every call (see docs/registry.md): the hive file of each hive ("" for hives without a file),
// whether the host is elevated (WINHOST_ELEVATED, else being root), whether it is 64-bit
// (WINHOST_OS_64BIT, else yes), and the value of a host variable such as ProgramFiles for the
// expansion of REG_EXPAND_SZ values (false when the host does not define it).
struct RegistryHostHooks {
    std::function<std::string(RegHive)> hivePath;
    std::function<bool()> isElevated;
    std::function<bool()> is64Bit;
    std::function<bool(const std::string& name, std::string& value)> hostVariable;
};
// Replaces the hooks that are set in `hooks`; an empty function restores the default.
void SetRegistryHostHooks(const RegistryHostHooks& hooks);

std::string RegHivePath(RegHive hive);
bool RegHostIsElevated();
bool RegHostIs64Bit();

// Expands %NAME% references of a REG_EXPAND_SZ text: host variables first, then the process
// environment; an undefined name stays as it is, as the system leaves it.
std::string ExpandRegText(const std::string& text);

// The hive file format (docs/registry.md). Parsing answers false with the line of the first
// fault; formatting never fails. `depth`, when given, receives the depth of the deepest key.
bool ParseRegHive(const std::string& text, RegNode& root, int* faultLine);
std::string FormatRegHive(const RegNode& root, RegHive hive, size_t* depth = nullptr);

// The content of a new host's hive.
std::unique_ptr<RegNode> SeedRegHive(RegHive hive);

}  // namespace winhost
