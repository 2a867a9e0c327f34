/*
 * Exercises RegKey against hive files on disk, one behaviour per test: names that ignore case but
 * keep their first spelling, full names with long or short root forms, the 32- and 64-bit views of
 * HKLM\Software, refused machine writes when not elevated, typed values, enumeration order,
 * whole-key copy, rename and delete, and the hive file's text, locking and ownership. The three
 * helpers below turn RegKey's first/next enumeration and QueryValue into vectors and strings, so
 * each check is one comparison. Failures that RegKey logs are checked by searching the text
 * TakeLog returns right after the failing call.
 */
#include "platform/regkey.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/arrstr.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/registry_store.h"
#include "registry_fixture.h"
#include "tests/common/testproc.h"
#include "tests/timing.h"

namespace {

using RegKeyTest = RegistryHostTest;

// Collects sub-key names in enumeration order: GetFirstKey starts the walk and sets index,
// GetNextKey advances it, and the loop stops at the first false, so a first call that fails gives
// an empty vector.
std::vector<wxString> SubKeys(RegKey& key) {
    std::vector<wxString> names;
    wxString name;
    // Needs no start value: GetFirstKey sets it before GetNextKey reads it.
    long index;
    for (bool more = key.GetFirstKey(name, index); more; more = key.GetNextKey(name, index))
        names.push_back(name);
    return names;
}

// Same walk as SubKeys, over value names with GetFirstValue and GetNextValue.
std::vector<wxString> Values(RegKey& key) {
    std::vector<wxString> names;
    wxString name;
    long index;
    for (bool more = key.GetFirstValue(name, index); more; more = key.GetNextValue(name, index))
        names.push_back(name);
    return names;
}

// A failed QueryValue records a test failure tagged with the value name and returns an empty
// string. raw is passed through, and with it true an expandable value comes back with its %NAME%
// references as stored.
wxString Text(const RegKey& key, const wxString& name, bool raw = false) {
    wxString value;
    EXPECT_TRUE(key.QueryValue(name, value, raw)) << name;
    return value;
}

// ---------------------------------------------------------------------------------------------
// Names

TEST_F(RegKeyTest, NamesIgnoreCaseAndKeepIt) {
    // Creates the key with one spelling so that the reads below can use others.
    RegKey key(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8");
    ASSERT_TRUE(key.Create());
    ASSERT_TRUE(key.SetValue("InstallationDir", "/opt/Tessaline"));

    // Lower-case long root, other casing of every path part and a trailing backslash still name
    // the key created above.
    RegKey other("hkey_current_user\\SOFTWARE\\corvanel\\TESSALINE AMBER 8\\");
    EXPECT_TRUE(other.Exists());
    EXPECT_TRUE(other.HasValue("installationdir"));
    EXPECT_EQ(Text(other, "INSTALLATIONDIR"), "/opt/Tessaline");

    // Writing through another spelling keeps the first one.
    ASSERT_TRUE(other.SetValue("INSTALLATIONDIR", "/opt/Other"));
    // Only the new leaf is added under this spelling, so the existing parents keep theirs, as the
    // listing below shows.
    ASSERT_TRUE(RegKey(RegKey::HKCU, "SOFTWARE\\CORVANEL\\NEW").Create());
    RegKey vendor(RegKey::HKCU, "Software\\Corvanel");
    // Sub-keys list sorted without regard to case, so NEW comes before Tessaline Amber 8.
    EXPECT_EQ(SubKeys(vendor), (std::vector<wxString>{"NEW", "Tessaline Amber 8"}));
    // The write through INSTALLATIONDIR replaced the data but not the stored name.
    EXPECT_EQ(Values(key), std::vector<wxString>{"InstallationDir"});
    EXPECT_EQ(Text(key, "InstallationDir"), "/opt/Other");

    // Beyond ASCII too.
    ASSERT_TRUE(RegKey(RegKey::HKCU, wxString::FromUTF8("Software\\\xC3\x84rger")).Create());
    EXPECT_TRUE(RegKey(RegKey::HKCU, wxString::FromUTF8("software\\\xC3\xA4RGER")).Exists());
}

TEST_F(RegKeyTest, FullNamesParseEitherRootForm) {
    struct Case {
        const char* full;
        RegKey::StdKey root;
        const char* path;
        const char* shortName;
    };
    // Each case gives a full name, the root it parses to, the path with any trailing backslash
    // dropped, and the short name GetName returns; for example HKEY_USERS\x parses to HKUSR with
    // path x and short name HKU\x.
    const Case cases[] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\", RegKey::HKLM, "SOFTWARE", "HKLM\\SOFTWARE"},
        {"hklm\\Software\\X", RegKey::HKLM, "Software\\X", "HKLM\\Software\\X"},
        {"HKCU", RegKey::HKCU, "", "HKCU"},
        {"Hkey_Classes_Root\\.txt", RegKey::HKCR, ".txt", "HKCR\\.txt"},
        {"HKEY_USERS\\x", RegKey::HKUSR, "x", "HKU\\x"},
        {"HKCC\\System", RegKey::HKCC, "System", "HKCC\\System"},
    };
    for (const auto& c : cases) {
        RegKey key(c.full);
        EXPECT_EQ(key.GetStdKey(), c.root) << c.full;
        EXPECT_EQ(key.GetPath(), c.path) << c.full;
        EXPECT_EQ(key.GetName(), c.shortName) << c.full;
    }
    // With false, GetName spells the root out in its long form.
    EXPECT_EQ(RegKey("HKCU\\Software").GetName(false), "HKEY_CURRENT_USER\\Software");

    // An unknown root names no key at all.
    RegKey bad("HKXX\\Software");
    // HKMAX marks a root the parser doesn't know, and every call below then fails.
    EXPECT_EQ(bad.GetStdKey(), RegKey::HKMAX);
    EXPECT_FALSE(bad.Exists());
    EXPECT_FALSE(bad.Create());
    wxString name;
    long index = 0;
    EXPECT_FALSE(bad.GetNextKey(name, index));
    EXPECT_FALSE(bad.GetNextValue(name, index));
    EXPECT_FALSE(bad.HasValues());
    EXPECT_FALSE(bad.Rename("Other"));
    EXPECT_TRUE(TakeLog().Contains("Can't create registry key 'HKXX\\Software'"));
}

TEST_F(RegKeyTest, EmptyHivesReadEmptyAndRefuseWrites) {
    // These roots exist but hold nothing, and no key can be created below them.
    for (RegKey::StdKey root : {RegKey::HKCR, RegKey::HKUSR, RegKey::HKCC, RegKey::HKPD}) {
        RegKey key(root, "");
        EXPECT_TRUE(key.Exists());
        EXPECT_FALSE(key.HasSubKeys());
        EXPECT_FALSE(RegKey(root, "Anything").Exists());
        EXPECT_FALSE(RegKey(root, "Anything").Create());
    }
}

// ---------------------------------------------------------------------------------------------
// Views

TEST_F(RegKeyTest, SeededProgramFilesInBothViews) {
    const wxString cv = "Software\\Microsoft\\Windows\\CurrentVersion";
    // The 64-bit view is asked for explicitly; key32 uses the default view, which reads the (x86)
    // folder.
    RegKey key64(RegKey::HKLM, cv, RegKey::WOW64ViewMode_64);
    RegKey key32(RegKey::HKLM, cv);
    EXPECT_EQ(Text(key64, "ProgramFilesDir"),
              wxString::FromUTF8((root + "/Program Files").c_str()));
    EXPECT_EQ(Text(key32, "ProgramFilesDir"),
              wxString::FromUTF8((root + "/Program Files (x86)").c_str()));
    EXPECT_TRUE(RegKey(RegKey::HKLM, cv + "\\Uninstall", RegKey::WOW64ViewMode_64).Exists());
    EXPECT_TRUE(RegKey("HKLM\\SYSTEM\\CurrentControlSet\\Enum").Exists());
    // Reading a new host writes nothing.
    EXPECT_FALSE(std::filesystem::exists(HivePath("HKLM.reg")));

    // A 32-bit host has one Program Files folder and no redirection.
    std::filesystem::remove_all(root + "/Registry");
    // Registry folder removed and host marked 32-bit: the default view now reads the plain Program
    // Files folder.
    SetEnv("WINHOST_OS_64BIT", "0");
    EXPECT_EQ(Text(RegKey(RegKey::HKLM, cv), "ProgramFilesDir"),
              wxString::FromUTF8((root + "/Program Files").c_str()));
    // On a 32-bit host there is no WOW6432Node, not even through the 64-bit view.
    EXPECT_FALSE(RegKey(RegKey::HKLM, "SOFTWARE\\WOW6432Node", RegKey::WOW64ViewMode_64).Exists());
}

TEST_F(RegKeyTest, DefaultViewOfMachineSoftwareIsWow6432Node) {
    RegKey wide(RegKey::HKLM, "SOFTWARE\\Corvanel\\App", RegKey::WOW64ViewMode_64);
    ASSERT_TRUE(wide.Create());
    ASSERT_TRUE(wide.SetValue("InstallationDir", "/64"));
    RegKey narrow(RegKey::HKLM, "Software\\Corvanel\\App");
    // The default view of HKLM\Software is redirected under WOW6432Node, so it doesn't see the key
    // just written through the 64-bit view.
    EXPECT_FALSE(narrow.Exists());
    ASSERT_TRUE(narrow.Create());
    ASSERT_TRUE(narrow.SetValue("InstallationDir", "/32"));

    EXPECT_EQ(Text(wide, "InstallationDir"), "/64");
    EXPECT_EQ(Text(narrow, "InstallationDir"), "/32");
    // Asking for the 32-bit view explicitly reads the same redirected key as the default.
    EXPECT_EQ(Text(RegKey(RegKey::HKLM, "Software\\Corvanel\\App", RegKey::WOW64ViewMode_32),
                   "InstallationDir"),
              "/32");
    // The redirected key is an ordinary key of the 64-bit view, and is not redirected twice.
    RegKey node(RegKey::HKLM, "SOFTWARE\\WOW6432Node\\Corvanel\\App", RegKey::WOW64ViewMode_64);
    EXPECT_EQ(Text(node, "InstallationDir"), "/32");
    // A path that already names WOW6432Node is read as written under the default view as well.
    EXPECT_EQ(Text(RegKey(RegKey::HKLM, "SOFTWARE\\WOW6432Node\\Corvanel\\App"), "InstallationDir"),
              "/32");
    // Only HKLM\Software is redirected.
    ASSERT_TRUE(RegKey(RegKey::HKCU, "Software\\Corvanel").Create());
    // HKCU is the same key in both views.
    EXPECT_TRUE(RegKey(RegKey::HKCU, "Software\\Corvanel", RegKey::WOW64ViewMode_64).Exists());
    EXPECT_FALSE(RegKey(RegKey::HKCU, "Software\\WOW6432Node\\Corvanel").Exists());
    // The name stays as given.
    EXPECT_EQ(narrow.GetName(), "HKLM\\Software\\Corvanel\\App");
}

// ---------------------------------------------------------------------------------------------
// Rights

TEST_F(RegKeyTest, MachineHiveRefusedWhenNotElevated) {
    ASSERT_TRUE(RegKey(RegKey::HKLM, "SOFTWARE\\Corvanel\\Old").Create());
    // From here on the host counts as not elevated.
    SetEnv("WINHOST_ELEVATED", "0");

    RegKey software("HKEY_LOCAL_MACHINE\\SOFTWARE\\");
    // Read access to HKLM is still given; only Write is refused.
    EXPECT_TRUE(software.Open(RegKey::Read));
    EXPECT_FALSE(software.Open(RegKey::Write));
    // The failed Open leaves its error code for GetLastError.
    EXPECT_EQ(software.GetLastError(), 5);
    EXPECT_TRUE(TakeLog().Contains("Can't open registry key 'HKLM\\SOFTWARE'"));

    RegKey key(RegKey::HKLM, "SOFTWARE\\Corvanel\\New", RegKey::WOW64ViewMode_64);
    // Create is refused in either view, and the message uses the name as given, without
    // WOW6432Node.
    EXPECT_FALSE(key.Create());
    EXPECT_FALSE(key.Exists());
    EXPECT_TRUE(TakeLog().Contains("Can't create registry key 'HKLM\\SOFTWARE\\Corvanel\\New'"));

    RegKey old(RegKey::HKLM, "SOFTWARE\\Corvanel\\Old");
    // The message names the key and the value joined by a backslash.
    EXPECT_FALSE(old.SetValue("x", "y"));
    EXPECT_TRUE(TakeLog().Contains("Can't set value of 'HKLM\\SOFTWARE\\Corvanel\\Old\\x'"));
    // An existing key that can't be deleted is not reported as deleted.
    EXPECT_FALSE(old.DeleteSelf());
    // The failed delete left the key in place.
    EXPECT_TRUE(old.Exists());
    EXPECT_TRUE(TakeLog().Contains("Access is denied"));

    // Reading the machine and writing the user's hive go on.
    EXPECT_TRUE(RegKey(RegKey::HKLM, "Software\\Microsoft\\Windows\\CurrentVersion")
                    .HasValue("ProgramFilesDir"));
    // Writing HKCU needs no elevation.
    EXPECT_TRUE(RegKey(RegKey::HKCU, "Software\\Corvanel").Create());

    // Root counts as elevated by default; the variable overrides that.
    SetEnv("WINHOST_ELEVATED", "1");
    // The same object now opens for Write, so rights are checked at each Open and not fixed when
    // the RegKey is made.
    EXPECT_TRUE(software.Open(RegKey::Write));
}

// ---------------------------------------------------------------------------------------------
// Values

TEST_F(RegKeyTest, TextValuesWithAndWithoutExpansion) {
    RegKey key(RegKey::HKCU, "Software\\Test");
    ASSERT_TRUE(key.Create());
    // Gives one of the references below a value to expand to.
    SetEnv("REGTEST_FOLDER", "/srv/data");
    ASSERT_TRUE(
        key.SetExpandValue("Path", "%ProgramFiles%\\x;%REGTEST_FOLDER%;%NOT_SET_ANYWHERE%"));
    ASSERT_TRUE(key.SetValue("Plain", "%REGTEST_FOLDER%"));
    // The empty name stands for the key's default value, read back by QueryDefaultValue.
    ASSERT_TRUE(key.SetValue("", "default text"));

    // %ProgramFiles% expands to the (x86) folder because the default view here is the 32-bit one.
    const wxString x86 = wxString::FromUTF8((root + "/Program Files (x86)").c_str());
    // Set variables are expanded; a reference to a variable that isn't set stays as written.
    EXPECT_EQ(Text(key, "Path"), x86 + "\\x;/srv/data;%NOT_SET_ANYWHERE%");
    EXPECT_EQ(Text(key, "Path", true), "%ProgramFiles%\\x;%REGTEST_FOLDER%;%NOT_SET_ANYWHERE%");
    // SetValue stores plain text, so its %...% is never expanded.
    EXPECT_EQ(Text(key, "Plain"), "%REGTEST_FOLDER%");
    EXPECT_EQ(key.GetValueType("Path"), RegKey::Type_Expand_String);
    EXPECT_EQ(key.QueryDefaultValue(), "default text");

    // Text that holds line breaks, quotes and non-ASCII survives the hive file.
    const wxString odd = wxString::FromUTF8("line 1\nline \"2\"\t\\ \xE6\x97\xA5\xE6\x9C\xAC");
    // Quote and backslash in the name and line break, tab and quote in the data must all be
    // escaped in the hive file and unescaped on reading.
    ASSERT_TRUE(key.SetValue("Odd \"name\"\\", odd));
    EXPECT_EQ(Text(key, "odd \"NAME\"\\"), odd);

    long number = 0;
    // A string value can't be read as a number, and the log names its stored type.
    EXPECT_FALSE(key.QueryValue("Plain", &number));
    EXPECT_TRUE(TakeLog().Contains("is not numeric (but of type REG_SZ)"));
    wxString missing = "unchanged";
    // A failed read leaves the output string as it was.
    EXPECT_FALSE(key.QueryValue("Missing", missing));
    EXPECT_EQ(missing, "unchanged");
    EXPECT_TRUE(TakeLog().Contains("Can't read value of 'HKCU\\Software\\Test\\Missing'"));
}

TEST_F(RegKeyTest, NumberBinaryAndListValues) {
    RegKey key(RegKey::HKCU, "Software\\Test");
    ASSERT_TRUE(key.Create());
    // Zero, small, -1 and both ends of the signed 32-bit range; back starts at 12345, so a read
    // that wrote nothing fails for every n.
    const long numbers[] = {0, 1, 4883, -1, 2147483647L, -2147483647L - 1};
    for (long n : numbers) {
        ASSERT_TRUE(key.SetValue("n", n));
        long back = 12345;
        ASSERT_TRUE(key.QueryValue("n", &back));
        EXPECT_EQ(back, n);
        EXPECT_TRUE(key.IsNumericValue("n"));
    }
    // Beyond what a DWORD holds.
    EXPECT_FALSE(key.SetValue("big", 0x100000000L));
    // 0x100000000 is 4294967296, one past what 32 bits hold, so SetValue refused it and SetValue64
    // takes the wider value.
    ASSERT_TRUE(key.SetValue64("big", 0x123456789AbcLL));
    wxLongLong_t big = 0;
    ASSERT_TRUE(key.QueryValue64("big", &big));
    EXPECT_EQ(big, 0x123456789AbcLL);

    wxMemoryBuffer blob;
    // Zero, 0xff, a quote and a line break are bytes a text hive must carry unchanged.
    const char bytes[] = {0, 1, 2, '\xff', '"', '\n'};
    blob.AppendData(bytes, sizeof bytes);
    ASSERT_TRUE(key.SetValue("blob", blob));
    wxMemoryBuffer back;
    ASSERT_TRUE(key.QueryValue("blob", back));
    ASSERT_EQ(back.GetDataLen(), sizeof bytes);
    EXPECT_EQ(memcmp(back.GetData(), bytes, sizeof bytes), 0);

    wxArrayString items;
    // The empty entry in the middle checks that the list keeps its length, and the leading
    // backslashes and question marks that an entry is stored as is.
    items.push_back("\\??\\/tmp/a file");
    items.push_back("");
    items.push_back(wxString::FromUTF8("\xC3\xA9"));
    ASSERT_TRUE(key.SetMultiValue("list", items));
    wxArrayString list;
    ASSERT_TRUE(key.QueryMultiValue("list", list));
    EXPECT_EQ(list, items);

    // Values list in the order they were written, not sorted.
    EXPECT_EQ(Values(key), (std::vector<wxString>{"n", "big", "blob", "list"}));
    // Value names ignore case on delete too.
    EXPECT_TRUE(key.DeleteValue("BLOB"));
    // Deleting a value that is not there counts as success.
    EXPECT_TRUE(key.DeleteValue("never there"));
    EXPECT_FALSE(key.HasValue("blob"));
    ASSERT_TRUE(key.RenameValue("n", "number"));
    // BIG matches the existing big ignoring case, so the rename is refused.
    EXPECT_FALSE(key.RenameValue("number", "BIG"));
    EXPECT_TRUE(TakeLog().Contains("Registry value 'BIG' already exists."));
    // A renamed value keeps its place.
    EXPECT_EQ(Values(key), (std::vector<wxString>{"number", "big", "list"}));
}

TEST_F(RegKeyTest, EnumerationOrderIsFixed) {
    RegKey key(RegKey::HKCU, "Software\\Order");
    // Software\Order is never created itself: creating a child brings the missing parent into
    // being, as the SetValue calls on key show.
    for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2", "Delta"})
        ASSERT_TRUE(RegKey(key, name).Create());
    for (const char* name : {"z", "a", "M"}) ASSERT_TRUE(key.SetValue(name, 1L));
    // Sorted ignoring case: Alpha before ALPHA2 because it is a prefix of it, beta before Delta.
    EXPECT_EQ(SubKeys(key), (std::vector<wxString>{"Alpha", "ALPHA2", "beta", "Delta", "gamma"}));
    EXPECT_EQ(Values(key), (std::vector<wxString>{"z", "a", "M"}));

    size_t subKeys = 0, maxKey = 0, values = 0, maxValue = 0;
    ASSERT_TRUE(key.GetKeyInfo(&subKeys, &maxKey, &values, &maxValue));
    EXPECT_EQ(subKeys, 5u);
    // maxKey is the longest sub-key name, ALPHA2 with 6 characters; maxValue is 1 because every
    // value name is one letter.
    EXPECT_EQ(maxKey, 6u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxValue, 1u);

    wxString name;
    long index;
    ASSERT_TRUE(key.GetFirstKey(name, index));
    // Runs the enumeration to its end.
    while (key.GetNextKey(name, index)) {
    }
    // Once exhausted the index is -1, and further calls keep returning false.
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(key.GetNextKey(name, index));
}

// ---------------------------------------------------------------------------------------------
// Whole keys

void BuildTree(const wxString& base) {
    // Three levels under HKCU holding a string, a number and an expandable string, so copies and
    // renames are checked for depth and for each value type.
    RegKey top(RegKey::HKCU, base);
    ASSERT_TRUE(top.Create());
    ASSERT_TRUE(top.SetValue("Top", "t"));
    RegKey child(top, "Child");
    ASSERT_TRUE(child.Create());
    ASSERT_TRUE(child.SetValue("Number", 7L));
    ASSERT_TRUE(RegKey(child, "Grandchild").Create());
    // A RegKey built on a parent with an empty name stands for the parent itself.
    ASSERT_TRUE(RegKey(RegKey(child, "Grandchild"), "").SetExpandValue("E", "%x%"));
}

// Checks the tree BuildTree makes, reading E raw so %x% must survive unexpanded with its type
// kept.
void ExpectTree(const wxString& base) {
    RegKey top(RegKey::HKCU, base);
    EXPECT_EQ(Text(top, "Top"), "t");
    long number = 0;
    EXPECT_TRUE(RegKey(top, "Child").QueryValue("Number", &number));
    EXPECT_EQ(number, 7);
    RegKey grand(top, "Child\\Grandchild");
    EXPECT_EQ(Text(grand, "E", true), "%x%");
    EXPECT_EQ(grand.GetValueType("E"), RegKey::Type_Expand_String);
}

TEST_F(RegKeyTest, CopyWholeKey) {
    BuildTree("Software\\Quillfold\\Common");
    RegKey old(RegKey::HKCU, "Software\\Quillfold\\Common");
    // A full name string as target; the source is left as it was.
    ASSERT_TRUE(old.Copy("HKCU\\Software\\Corvanel\\Common"));
    ExpectTree("Software\\Corvanel\\Common");
    ExpectTree("Software\\Quillfold\\Common");

    // A new name that exists fails, without a message of its own.
    EXPECT_FALSE(old.Copy("HKCU\\Software\\Corvanel\\COMMON"));

    // Into an existing key: values merge; a sub-key that is there stops it before any change.
    RegKey target(RegKey::HKCU, "Software\\Target");
    ASSERT_TRUE(target.Create());
    ASSERT_TRUE(target.SetValue("Own", "o"));
    // Into an existing key the values merge: Own stays beside the copied ones.
    ASSERT_TRUE(old.Copy(target));
    ExpectTree("Software\\Target");
    EXPECT_EQ(Text(target, "Own"), "o");
    ASSERT_TRUE(old.SetValue("Late", "l"));
    // The target already has Child, so this copy fails, and Late shows that nothing was written
    // before the failure.
    EXPECT_FALSE(old.Copy(target));
    EXPECT_FALSE(target.HasValue("Late"));
    EXPECT_TRUE(TakeLog().Contains("Failed to copy the registry subkey"));

    // Below itself: the copy is of the key as it was.
    ASSERT_TRUE(old.Copy("HKCU\\Software\\Quillfold\\Common\\Child\\Again"));
    // The copy holds only what the source held before, so it doesn't contain itself again.
    ExpectTree("Software\\Quillfold\\Common\\Child\\Again");
    EXPECT_FALSE(
        RegKey(RegKey::HKCU, "Software\\Quillfold\\Common\\Child\\Again\\Child\\Again").Exists());

    // Across hives and into the 64-bit view.
    ASSERT_TRUE(RegKey(RegKey::HKCU, "Software\\Corvanel\\Common")
                    .Copy("HKLM\\SOFTWARE\\Corvanel\\Common"));
    // The default view applies to the target: HKLM\SOFTWARE lands under WOW6432Node.
    EXPECT_TRUE(RegKey(RegKey::HKLM, "SOFTWARE\\WOW6432Node\\Corvanel\\Common\\Child",
                       RegKey::WOW64ViewMode_64)
                    .Exists());
}

// Copying a key of tens of thousands of values costs about what reading and rewriting the hive
// costs: the values merge through an index of their names.
TEST_F(RegKeyTest, CopyOfAKeyOfManyValuesTakesLinearTime) {
    // The hive text format: a bracketed path per key, then one "name"="data" line per value; 20000
    // values go in one key.
    std::string hive = "[Software]\n[Software\\Wide]\n";
    for (int i = 0; i < 20000; ++i)
        hive += "\"Value " + std::to_string(i) + "\"=\"data " + std::to_string(i) + "\"\n";
    ASSERT_TRUE(testfiles::WriteWholeFile(HivePath("HKCU.reg"), hive));
    RegKey wide(RegKey::HKCU, "Software\\Wide");
    // Reading the last value proves the hand-written hive was parsed.
    EXPECT_TRUE(wide.HasValue("Value 19999"));
    // Rewriting the hive (a key of its own added) sets the scale.
    const double rewrite =
        SecondsOf([&] { EXPECT_TRUE(RegKey(RegKey::HKCU, "Software\\Other").Create()); });
    // The limit is five rewrites plus 0.2 s, times kTimeLimitScale, with the 0.2 s covering a
    // rewrite too short to measure.
    const double copy = SecondsOf([&] { EXPECT_TRUE(wide.Copy("HKCU\\Software\\Copy")); });
    // Quadratic, the copy took 100 times as long as the rewrite on a quiet machine.
    EXPECT_LT(copy, (5 * rewrite + 0.2) * kTimeLimitScale)
        << "rewrite " << rewrite << " s, copy " << copy << " s";
    wxString text;
    // Value 12345 checks that data arrived beside names.
    EXPECT_TRUE(RegKey(RegKey::HKCU, "Software\\Copy").QueryValue("Value 12345", text));
    EXPECT_EQ(text, "data 12345");
}

TEST_F(RegKeyTest, RenameFailsWhenTargetExists) {
    BuildTree("Software\\Corvanel\\Inkwharf\\Quillfold");
    RegKey key(RegKey::HKCU, "Software\\Corvanel\\Inkwharf\\Quillfold");
    // A bare name renames within the same parent, and the object then names the new key.
    ASSERT_TRUE(key.Rename("Corvanel"));
    EXPECT_EQ(key.GetName(), "HKCU\\Software\\Corvanel\\Inkwharf\\Corvanel");
    EXPECT_FALSE(RegKey(RegKey::HKCU, "Software\\Corvanel\\Inkwharf\\Quillfold").Exists());
    ExpectTree("Software\\Corvanel\\Inkwharf\\Corvanel");

    BuildTree("Software\\Corvanel\\Inkwharf\\Quillfold");
    RegKey again(RegKey::HKCU, "Software\\Corvanel\\Inkwharf\\Quillfold");
    // Corvanel already exists there, ignoring case, so this fails with both messages below and the
    // source stays.
    EXPECT_FALSE(again.Rename("CORVANEL"));
    wxString messages = TakeLog();
    EXPECT_TRUE(messages.Contains(
        "Registry key 'HKCU\\Software\\Corvanel\\Inkwharf\\CORVANEL' already exists."));
    EXPECT_TRUE(
        messages.Contains("Failed to rename the registry key "
                          "'HKCU\\Software\\Corvanel\\Inkwharf\\Quillfold' to "
                          "'HKCU\\Software\\Corvanel\\Inkwharf\\CORVANEL'."));
    EXPECT_TRUE(again.Exists());

    // Renaming a key that is not there fails with its own message.
    EXPECT_FALSE(RegKey(RegKey::HKCU, "Software\\Missing\\Key").Rename("Other"));
    EXPECT_TRUE(TakeLog().Contains("does not exist, cannot rename it."));
    // Into its own sub-tree is refused; to a full name elsewhere works.
    EXPECT_FALSE(again.Rename("HKCU\\Software\\Corvanel\\Inkwharf\\Quillfold\\Child\\Deeper"));
    // A full name moves the key elsewhere, creating the missing Software\Elsewhere on the way.
    ASSERT_TRUE(again.Rename("HKCU\\Software\\Elsewhere\\Moved"));
    ExpectTree("Software\\Elsewhere\\Moved");
}

TEST_F(RegKeyTest, RecursiveDelete) {
    BuildTree("Software\\Quillfold\\Product");
    RegKey key(RegKey::HKCU, "Software\\Quillfold\\Product");
    // Deletes the whole tree but leaves the parent.
    ASSERT_TRUE(key.DeleteSelf());
    EXPECT_FALSE(key.Exists());
    EXPECT_FALSE(RegKey(RegKey::HKCU, "Software\\Quillfold\\Product\\Child\\Grandchild").Exists());
    EXPECT_TRUE(RegKey(RegKey::HKCU, "Software\\Quillfold").Exists());
    // Deleting what is not there is no error.
    EXPECT_TRUE(key.DeleteSelf());

    BuildTree("Software\\Corvanel\\Uninstall\\Product");
    RegKey parent(RegKey::HKCU, "Software\\Corvanel\\Uninstall");
    // Child names ignore case on delete as well.
    EXPECT_TRUE(parent.DeleteKey("product"));
    EXPECT_FALSE(parent.HasSubkey("Product"));
    // Deleting a child already gone counts as success.
    EXPECT_TRUE(parent.DeleteKey("Product"));
    // Deleting below a parent that is missing reports it.
    EXPECT_FALSE(RegKey(RegKey::HKCU, "Software\\Nope").DeleteKey("X"));
    // A missing parent can't be opened, unlike a missing child.
    EXPECT_TRUE(TakeLog().Contains("Can't open registry key 'HKCU\\Software\\Nope'"));

    // Roots and the keys right below them stay.
    EXPECT_FALSE(RegKey(RegKey::HKCU, "Software").DeleteSelf());
    // A root and a key right below one are refused, with the same message.
    EXPECT_FALSE(RegKey(RegKey::HKCU, "").DeleteSelf());
    EXPECT_TRUE(TakeLog().Contains("is needed for normal system operation"));
    EXPECT_TRUE(RegKey(RegKey::HKCU, "Software").Exists());
}

TEST_F(RegKeyTest, OpenedKeySeesOtherWriters) {
    // Two RegKey objects on one key see each other's writes without reopening.
    RegKey first(RegKey::HKCU, "Software\\Shared");
    ASSERT_TRUE(first.Create());
    RegKey second(RegKey::HKCU, "Software\\Shared");
    ASSERT_TRUE(second.Open(RegKey::Write));
    ASSERT_TRUE(first.SetValue("a", "1"));
    ASSERT_TRUE(second.SetValue("b", "2"));
    EXPECT_EQ(Text(first, "b"), "2");
    EXPECT_EQ(Text(second, "a"), "1");
    ASSERT_TRUE(RegKey(RegKey::HKCU, "Software\\Shared").DeleteSelf());
    EXPECT_FALSE(first.Exists());
    // After another object deleted the key, a write through first fails instead of recreating it.
    EXPECT_FALSE(first.SetValue("c", "3"));
}

// A key may be 512 levels deep, not more, whichever way it would come about.
TEST_F(RegKeyTest, KeysDeeperThanTheSystemAllowsAreRefused) {
    // Builds a path of depth copies of name joined by backslashes, such as k\k\k for 3.
    auto chain = [](size_t depth, const char* name) {
        wxString path;
        for (size_t i = 0; i < depth; ++i) path << (i ? wxT("\\") : wxT("")) << name;
        return path;
    };
    EXPECT_TRUE(RegKey(RegKey::HKCU, chain(512, "k")).Create());
    EXPECT_TRUE(RegKey(RegKey::HKCU, chain(512, "k")).Exists());
    // 513 levels is one more than allowed.
    EXPECT_FALSE(RegKey(RegKey::HKCU, chain(513, "k")).Create());
    ASSERT_TRUE(RegKey(RegKey::HKCU, chain(20, "t")).Create());
    TakeLog();
    // Snapshot of the hive, so that the failed copy and rename below can be shown to leave it byte
    // for byte.
    const std::string before = ReadFile(HivePath("HKCU.reg"));
    // 511 levels below "k" copied 20 levels deep: the hive could not be read back.
    RegKey source(RegKey::HKCU, wxT("k"));
    RegKey target(RegKey::HKCU, chain(20, "t"));
    // Sub-tree k holds 512 levels; under 20 levels of t that would be 532, so both copy and rename
    // are refused.
    EXPECT_FALSE(source.Copy(target));
    EXPECT_FALSE(RegKey(RegKey::HKCU, wxT("k")).Rename(chain(20, "t") + wxT("\\k")));
    EXPECT_EQ(ReadFile(HivePath("HKCU.reg")), before);
    // Deleting the deepest chain still works.
    EXPECT_TRUE(RegKey(RegKey::HKCU, chain(512, "k")).DeleteSelf());
}

// ---------------------------------------------------------------------------------------------
// Hive files

// The hive file is read afresh by every operation, however it was changed in between.
TEST_F(RegKeyTest, HiveChangedBehindTheProgramIsReadAsItStands) {
    std::string text = "[Software\\X]\n\"v\"=\"1\"\n";
    // 5000 sibling keys make the hive large enough that reads must not rely on a cached copy.
    for (int i = 0; i < 5000; ++i) text += "[Software\\Vendor " + std::to_string(i) + "]\n";
    ASSERT_TRUE(testfiles::WriteWholeFile(HivePath("HKCU.reg"), text));
    RegKey key(RegKey::HKCU, wxT("Software\\X"));
    EXPECT_EQ(Text(key, wxT("v")), wxT("1"));
    // Changes 1 to 2 without changing the file's length.
    text[text.find("\"1\"") + 1] = '2';  // same length, same file times at coarse clocks
    ASSERT_TRUE(testfiles::WriteWholeFile(HivePath("HKCU.reg"), text));
    EXPECT_EQ(Text(key, wxT("v")), wxT("2"));

    // Thousands of siblings: counted, found, and all kept by a write.
    RegKey software(RegKey::HKCU, wxT("Software"));
    size_t subKeys = 0;
    ASSERT_TRUE(software.GetKeyInfo(&subKeys, nullptr, nullptr, nullptr));
    // 5000 Vendor keys plus X.
    EXPECT_EQ(subKeys, 5001u);
    EXPECT_TRUE(RegKey(RegKey::HKCU, wxT("Software\\vendor 4999")).Exists());
    // A write in the middle of the siblings; the count after it shows none was lost or doubled.
    ASSERT_TRUE(RegKey(RegKey::HKCU, wxT("Software\\Vendor 2500")).SetValue(wxT("w"), 7L));
    ASSERT_TRUE(software.GetKeyInfo(&subKeys, nullptr, nullptr, nullptr));
    EXPECT_EQ(subKeys, 5001u);
    long w = 0;
    EXPECT_TRUE(RegKey(RegKey::HKCU, wxT("Software\\Vendor 2500")).QueryValue(wxT("w"), &w));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(Text(key, wxT("v")), wxT("2"));
}

TEST_F(RegKeyTest, TwoProcessesWritingOneHiveLoseNothing) {
    ASSERT_TRUE(RegKey(RegKey::HKCU, "Software\\Race").Create());
    // 4 processes of 40 writes each, so 160 values are expected.
    const int kChildren = 4, kWrites = 40;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        // Each child writes with a new RegKey per value and exits 0 only if every write succeeded.
        const pid_t pid = testproc::StartInChild([c] {
            bool ok = true;
            for (int i = 0; i < kWrites; ++i) {
                RegKey key(RegKey::HKCU, "Software\\Race");
                ok = key.SetValue(wxString::Format("p%d-%d", c, i), static_cast<long>(i)) && ok;
            }
            return ok ? 0 : 1;
        });
        ASSERT_GE(pid, 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) EXPECT_EQ(testproc::Wait(pid).exitCode, 0);
    RegKey key(RegKey::HKCU, "Software\\Race");
    // All 160 values are there, so no process's write overwrote another's.
    EXPECT_EQ(Values(key).size(), static_cast<size_t>(kChildren * kWrites));
    for (int c = 0; c < kChildren; ++c) {
        long v = -1;
        EXPECT_TRUE(key.QueryValue(wxString::Format("p%d-%d", c, kWrites - 1), &v));
        EXPECT_EQ(v, kWrites - 1);
    }
    // Nothing but the hive and its lock is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(root + "/Registry")) {
        // Only the hive and its lock may stay in the folder after the writes.
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "HKCU.reg" || name == "HKCU.reg.lock") << name;
    }
}

TEST_F(RegKeyTest, HiveIsReadableTextAndDamageIsNotOverwritten) {
    RegKey key(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8");
    ASSERT_TRUE(key.Create());
    ASSERT_TRUE(key.SetValue("InstallationDir", "/opt/Tessaline Amber 8"));
    ASSERT_TRUE(key.SetValue("EstimatedSize", 4883L));
    std::string text = ReadFile(HivePath("HKCU.reg"));
    // 4883 is 0x1313, written as eight hex digits after dword:.
    EXPECT_NE(text.find("[Software\\Corvanel\\Tessaline Amber 8]\n"
                        "\"InstallationDir\"=\"/opt/Tessaline Amber 8\"\n"
                        "\"EstimatedSize\"=dword:00001313\n"),
              std::string::npos)
        << text;
    // Others get no read permission on the hive.
    EXPECT_EQ(std::filesystem::status(HivePath("HKCU.reg")).permissions() &
                  std::filesystem::perms::others_read,
              std::filesystem::perms::none);

    // An unterminated quoted name damages the hive's last line.
    std::ofstream(HivePath("HKCU.reg"), std::ios::app) << "\"broken\n";
    const std::string damaged = ReadFile(HivePath("HKCU.reg"));
    // A damaged hive refuses writes, and its keys read as absent.
    EXPECT_FALSE(key.SetValue("Other", "x"));
    EXPECT_FALSE(key.Exists());
    EXPECT_TRUE(TakeLog().Contains("is damaged at line"));
    // A key in a hive that can't be read is not deleted, and does not pass for deleted.
    EXPECT_FALSE(key.DeleteSelf());
    EXPECT_TRUE(
        TakeLog().Contains("Can't delete key 'HKCU\\Software\\Corvanel\\Tessaline Amber 8'"));
    // The damaged file is left byte for byte.
    EXPECT_EQ(ReadFile(HivePath("HKCU.reg")), damaged);
}

// A hive path that is no regular file is refused at once: nothing waits on a named pipe or reads
// a device without end.
TEST_F(RegKeyTest, HiveThatIsNoRegularFileIsRefusedAtOnce) {
    std::filesystem::create_directories(root + "/Registry");
    const std::string hive = HivePath("HKCU.reg");
    for (const char* kind : {"named pipe", "device"}) {
        SCOPED_TRACE(kind);
        std::filesystem::remove(hive);
        // /dev/zero gives bytes without end; a FIFO with no writer would block an open.
        if (std::string(kind) == "device")
            std::filesystem::create_symlink("/dev/zero", hive);
        else
            ASSERT_EQ(mkfifo(hive.c_str(), 0600), 0);
        // In a child, so that a hang is ended here instead of holding the tests.
        EXPECT_TRUE(testproc::EndsInChild(
            [&] {
                // Runs in a child with a ten-second limit, so a hang fails the test instead of
                // stopping the run.
                RegKey key(RegKey::HKCU, wxT("Software\\X"));
                // All three calls must fail, and the log must say why.
                const bool refused = !key.Exists() && !key.Create() && !key.SetValue(wxT("v"), 1L);
                return refused && TakeLog().Contains(wxT("is not a regular file"));
            },
            std::chrono::seconds(10)))
            << "the registry operations did not end, or did not refuse the hive";
        std::filesystem::remove(hive);
    }
}

// Rewriting a hive keeps its owner, group and mode, and root leaves the lock file to the hive's
// owner too: root writing a user's hive must not lock the user out of it.
TEST_F(RegKeyTest, RewrittenHiveKeepsOwnerAndMode) {
    RegKey key(RegKey::HKCU, wxT("Software\\X"));
    ASSERT_TRUE(key.Create());
    const std::string hive = HivePath("HKCU.reg");
    const bool root = geteuid() == 0;
    // When root, the hive goes to ids other than root's so that keeping the owner can be seen.
    const uid_t owner = root ? 4242 : geteuid();
    const gid_t group = root ? 4343 : getegid();
    if (root) {
        ASSERT_EQ(chown(hive.c_str(), owner, group), 0);
        // Removed so the next write must create the lock file anew.
        std::filesystem::remove(hive + ".lock");
    }
    ASSERT_EQ(chmod(hive.c_str(), 0640), 0);
    ASSERT_TRUE(key.SetValue(wxT("v"), wxT("1")));
    struct stat st;
    ASSERT_EQ(stat(hive.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    // 07777 keeps the permission bits, including setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        ASSERT_EQ(stat((hive + ".lock").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, group);
    } else {
        // The owner and mode checks above still ran; only the lock file check needs root.
        GTEST_SKIP() << "giving the hive to another user needs root";
    }
}

// Root gives the lock file to the hive's owner, in a folder that owner controls: a link or a
// second name planted there as the lock never hands root's files over.
TEST_F(RegKeyTest, PlantedLockFileNeverGivesAnotherFileAway) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
    RegKey key(RegKey::HKCU, wxT("Software\\X"));
    ASSERT_TRUE(key.Create());
    const std::string hive = HivePath("HKCU.reg");
    // The hive belongs to another user, so the lock file will be given to that user.
    ASSERT_EQ(chown(hive.c_str(), 4242, 4343), 0);
    for (const char* kind : {"symbolic link", "hard link"}) {
        SCOPED_TRACE(kind);
        const std::string victim = root + "/victim";
        // A file of root's with mode 0600, planted below as the lock file by either kind of link.
        std::ofstream(victim) << "root's";
        ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
        std::filesystem::remove(hive + ".lock");
        if (std::string(kind) == "hard link")
            ASSERT_EQ(link(victim.c_str(), (hive + ".lock").c_str()), 0);
        else
            std::filesystem::create_symlink(victim, hive + ".lock");
        {
            // The write's result is not checked: it may fail on the planted lock, and its messages
            // are silenced.
            wxLogNull quiet;
            key.SetValue(wxT("v"), wxT("1"));
        }
        struct stat st;
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        // Owner, group, mode and content of victim are as before.
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, 0u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(ReadFile(victim), "root's");
        std::filesystem::remove(victim);
    }
}

}  // namespace
