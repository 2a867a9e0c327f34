/*
 * Tests RegConfig, a wxConfigBase kept in the emulated host's registry, where an object made with
 * an application and a vendor name keeps its values under HKCU\Software\<vendor>\<application>. By
 * default reads look in the user's key first and then in the machine's key as the 32-bit view
 * shows it, while writes, deletes and renames reach only the user's key. Each object reads the
 * registry afresh, so one object sees what another wrote or deleted. The fixture runs elevated and
 * captures the log; one test turns elevation off through an environment variable so that a
 * machine-wide write is refused and logged.
 */
#include "platform/regconfig.h"

#include <memory>
#include <vector>

#include "platform/regkey.h"
#include "registry_fixture.h"

namespace {

using RegConfigTest = RegistryHostTest;

// Passes one index cookie from GetFirstEntry through each GetNextEntry, so the names come back in
// enumeration order, which the tests compare as whole vectors.
std::vector<wxString> Entries(const wxConfigBase& config) {
    std::vector<wxString> names;
    wxString name;
    long index;
    for (bool more = config.GetFirstEntry(name, index); more;
         more = config.GetNextEntry(name, index))
        names.push_back(name);
    return names;
}

// Walks groups the same way as Entries, with GetFirstGroup and GetNextGroup sharing one cookie.
std::vector<wxString> Groups(const wxConfigBase& config) {
    std::vector<wxString> names;
    wxString name;
    long index;
    for (bool more = config.GetFirstGroup(name, index); more;
         more = config.GetNextGroup(name, index))
        names.push_back(name);
    return names;
}

TEST_F(RegConfigTest, RoundTripUnderSoftwareVendorApp) {
    {
        RegConfig config("Tessaline Amber 8", "Corvanel");
        EXPECT_TRUE(RegKey("HKCU\\Software\\Corvanel\\Tessaline Amber 8").Exists());
        EXPECT_TRUE(config.Write("/Settings/InstallationDir", "/opt/Tessaline Amber 8"));
        EXPECT_TRUE(config.Write("Count", 42L));
        EXPECT_TRUE(config.Write("/Settings/Flag", true));
        EXPECT_TRUE(config.Write("/Settings/Ratio", 2.5));
        EXPECT_TRUE(config.Write("Big", static_cast<wxLongLong_t>(1) << 40));
        wxMemoryBuffer blob;
        blob.AppendData("\0\1\2", 3);
        EXPECT_TRUE(config.Write("Blob", blob));
        // Writes given absolute names leave the current path alone, and the root is reported as an
        // empty string, not "/".
        EXPECT_EQ(config.GetPath(), "");
    }
    // Reading through RegKey shows that "/Settings/InstallationDir" became the value
    // InstallationDir of a subkey Settings.
    RegKey settings("HKCU\\Software\\Corvanel\\Tessaline Amber 8\\Settings");
    wxString dir;
    ASSERT_TRUE(settings.QueryValue("InstallationDir", dir));
    EXPECT_EQ(dir, "/opt/Tessaline Amber 8");

    RegConfig config("Tessaline Amber 8", "Corvanel");
    EXPECT_EQ(config.Read("/Settings/InstallationDir", ""), "/opt/Tessaline Amber 8");
    EXPECT_EQ(config.Read("Count", 0L), 42);
    EXPECT_TRUE(config.ReadBool("/Settings/Flag", false));
    EXPECT_EQ(config.ReadDouble("/Settings/Ratio", 0), 2.5);
    wxLongLong_t big = 0;
    EXPECT_TRUE(config.Read("Big", &big));
    EXPECT_EQ(big, static_cast<wxLongLong_t>(1) << 40);
    wxMemoryBuffer blob;
    EXPECT_TRUE(config.Read("Blob", &blob));
    EXPECT_EQ(blob.GetDataLen(), 3u);

    EXPECT_EQ(config.GetEntryType("Count"), wxConfigBase::Type_Integer);
    EXPECT_EQ(config.GetEntryType("/Settings/InstallationDir"), wxConfigBase::Type_String);
    EXPECT_EQ(config.GetEntryType("Nothing"), wxConfigBase::Type_Unknown);
    EXPECT_TRUE(config.HasGroup("Settings"));
    // Names match in any case, as registry names do, while "InstallationDir" taken relative to the
    // root names a value of the application's own key, which has none.
    EXPECT_TRUE(config.HasGroup("/settings"));
    EXPECT_TRUE(config.HasEntry("/Settings/installationdir"));
    EXPECT_FALSE(config.HasEntry("InstallationDir"));

    config.SetPath("Settings");
    EXPECT_EQ(config.GetPath(), "/Settings");
    // The expected names follow the order in which the three values were written.
    EXPECT_EQ(Entries(config), (std::vector<wxString>{"InstallationDir", "Flag", "Ratio"}));
    config.SetPath("..");
    EXPECT_EQ(config.GetPath(), "");
    EXPECT_EQ(Groups(config), std::vector<wxString>{"Settings"});
    // At the root the three entries are Count, Big and Blob, and Settings is the only group.
    EXPECT_EQ(config.GetNumberOfEntries(), 3u);
    EXPECT_EQ(config.GetNumberOfGroups(), 1u);

    // A value that is absent leaves the caller's text alone.
    wxString untouched = "as before";
    EXPECT_FALSE(config.Read("/Settings/Missing", &untouched));
    EXPECT_EQ(untouched, "as before");
}

TEST_F(RegConfigTest, ReadsUserThenMachineAndWritesUser) {
    // The machine's key as a 32-bit program sees it by default.
    RegKey machine("HKLM\\Software\\Corvanel\\Common");
    ASSERT_TRUE(machine.Create());
    ASSERT_TRUE(machine.SetValue("Language", "de_DE"));
    ASSERT_TRUE(machine.SetValue("MachineOnly", "m"));
    ASSERT_TRUE(RegKey(machine, "Group").Create());
    // The 64-bit view's value is not seen.
    RegKey wide(RegKey::HKLM, "SOFTWARE\\Corvanel\\Common", RegKey::WOW64ViewMode_64);
    ASSERT_TRUE(wide.Create());
    ASSERT_TRUE(wide.SetValue("WideOnly", "w"));

    // WideOnly was set only in the 64-bit view, so the default reading of the machine's key never
    // finds it.
    RegConfig config("Common", "Corvanel");
    EXPECT_EQ(config.Read("/Language", ""), "de_DE");
    EXPECT_TRUE(config.Write("/Language", "fr_FR"));
    EXPECT_EQ(config.Read("/Language", ""), "fr_FR");
    EXPECT_EQ(config.Read("MachineOnly", ""), "m");
    EXPECT_FALSE(config.HasEntry("WideOnly"));

    // Writing touched only the user's key.
    wxString text;
    ASSERT_TRUE(machine.QueryValue("Language", text));
    EXPECT_EQ(text, "de_DE");
    ASSERT_TRUE(RegKey("HKCU\\Software\\Corvanel\\Common").QueryValue("Language", text));
    EXPECT_EQ(text, "fr_FR");

    // Machine entries missing from the user's key come first, then the user's.
    ASSERT_TRUE(config.Write("UserOnly", "u"));
    // Language appears once, in the user's place, although both keys hold it.
    EXPECT_EQ(Entries(config), (std::vector<wxString>{"MachineOnly", "Language", "UserOnly"}));
    EXPECT_EQ(Groups(config), std::vector<wxString>{"Group"});
    EXPECT_TRUE(config.HasGroup("Group"));

    // Deleting reaches the user's value only; the machine's shows through again.
    EXPECT_TRUE(config.DeleteEntry("/Language"));
    EXPECT_EQ(config.Read("/Language", ""), "de_DE");
    // Deleting a name only the machine holds still reports success, and the machine's value stays
    // readable.
    EXPECT_TRUE(config.DeleteEntry("MachineOnly"));
    EXPECT_EQ(config.Read("MachineOnly", ""), "m");

    // Without the machine's key as a second place, only the user's is read.
    RegConfig local("Common", "Corvanel", "", "", wxCONFIG_USE_LOCAL_FILE);
    // With the user's Language deleted above, the default "none" comes back because the machine's
    // key is no longer consulted.
    EXPECT_EQ(local.Read("/Language", "none"), "none");
    EXPECT_EQ(local.Read("UserOnly", ""), "u");
}

// Two objects on one key: neither keeps a view that the other's changes can outdate.
TEST_F(RegConfigTest, ReadsFreshWhatOthersWrote) {
    RegConfig first("App", "Corvanel");
    RegConfig second("App", "Corvanel");
    ASSERT_TRUE(first.Write("/G/a", "1"));
    EXPECT_EQ(second.Read("/G/a", ""), "1");
    ASSERT_TRUE(second.DeleteGroup("/G"));
    // The first object's key has gone under it; a write makes it again.
    ASSERT_TRUE(first.Write("/G/b", "2"));
    EXPECT_EQ(second.Read("/G/b", ""), "2");
}

TEST_F(RegConfigTest, DeleteEntryAndGroup) {
    RegConfig config("App", "Corvanel");
    ASSERT_TRUE(config.Write("/Keep/InstallationDir", "/x"));
    ASSERT_TRUE(config.Write("/Drop/InstallationDir", "/y"));
    ASSERT_TRUE(config.Write("/Full/A", "a"));
    ASSERT_TRUE(config.Write("/Full/B", "b"));
    ASSERT_TRUE(config.Write("Root", "r"));

    // The second argument deletes the group once it is left empty: Keep survives with false, Drop
    // goes with true, and Full stays because B remains in it.
    EXPECT_TRUE(config.DeleteEntry("/Keep/InstallationDir", false));
    EXPECT_TRUE(config.HasGroup("Keep"));
    EXPECT_TRUE(config.DeleteEntry("/Drop/InstallationDir", true));
    EXPECT_FALSE(config.HasGroup("Drop"));
    EXPECT_TRUE(config.DeleteEntry("/Full/A", true));
    EXPECT_TRUE(config.HasEntry("/Full/B"));
    // The object's own key stays, even when its last value goes.
    EXPECT_TRUE(config.DeleteEntry("Root", true));
    EXPECT_TRUE(RegKey("HKCU\\Software\\Corvanel\\App").Exists());
    // Deleting a name that was never there still reports success.
    EXPECT_TRUE(config.DeleteEntry("/Never/There"));

    // Relative names delete from the current group, and the path stays put.
    config.SetPath("/Full");
    // B was the last value of Full, so its key goes, yet the current path keeps naming it.
    EXPECT_TRUE(config.DeleteEntry("B", true));
    EXPECT_EQ(config.GetPath(), "/Full");
    EXPECT_FALSE(RegKey("HKCU\\Software\\Corvanel\\App\\Full").Exists());

    ASSERT_TRUE(config.Write("/Tree/Sub/Deep/V", 1L));
    config.SetPath("/Tree/Sub");
    // Deleting the group that holds the current path moves the path back to the root, and a
    // trailing slash on the group's name is accepted.
    EXPECT_TRUE(config.DeleteGroup("/Tree/"));
    EXPECT_FALSE(config.HasGroup("/Tree"));
    EXPECT_EQ(config.GetPath(), "");

    // Deleting the whole key returns; the next write makes it again.
    config.SetPath("/Keep");
    // "/" deletes the application's key itself.
    EXPECT_TRUE(config.DeleteGroup("/"));
    EXPECT_FALSE(RegKey("HKCU\\Software\\Corvanel\\App").Exists());
    EXPECT_TRUE(config.Write("/Again", "yes"));
    EXPECT_EQ(config.Read("/Again", ""), "yes");
    // DeleteAll removes the application's key just as deleting "/" does.
    EXPECT_TRUE(config.DeleteAll());
    EXPECT_FALSE(RegKey("HKCU\\Software\\Corvanel\\App").Exists());
}

TEST_F(RegConfigTest, RenameEntryAndGroup) {
    RegConfig config("App", "Corvanel");
    ASSERT_TRUE(config.Write("/G/old", "v"));
    ASSERT_TRUE(config.Write("/Other/x", "w"));
    config.SetPath("/G");
    EXPECT_TRUE(config.RenameEntry("old", "new"));
    EXPECT_EQ(config.Read("new", ""), "v");
    EXPECT_FALSE(config.RenameEntry("missing", "x"));
    config.SetPath("/");
    // Renaming onto an existing sibling is refused and leaves G in place, so the next rename still
    // finds it.
    EXPECT_FALSE(config.RenameGroup("G", "Other"));
    EXPECT_TRUE(config.RenameGroup("G", "H"));
    EXPECT_EQ(config.Read("/H/new", ""), "v");
}

// The shape of a configuration that writes machine-wide: it points its local key elsewhere.
class MachineWriter : public RegConfig {
public:
    MachineWriter() : RegConfig("App", "Corvanel") {}
    // LocalKey gives the key that writes go to; once its view and name are changed, DoWriteString
    // writes to the 64-bit view of the machine's key instead of the user's.
    bool WriteMachine(const wxString& keyPath, const wxString& name, const wxString& value) {
        RegKey& key = LocalKey();
        key.SetView(RegKey::WOW64ViewMode_64);
        key.SetName(RegKey::HKLM, keyPath);
        return RegConfig::DoWriteString(name, value);
    }
};

TEST_F(RegConfigTest, SubclassCanPointTheLocalKeyElsewhere) {
    MachineWriter config;
    ASSERT_TRUE(config.WriteMachine("SOFTWARE\\Corvanel\\Common\\", "Language", "ja_JP"));
    wxString text;
    ASSERT_TRUE(RegKey(RegKey::HKLM, "SOFTWARE\\Corvanel\\Common", RegKey::WOW64ViewMode_64)
                    .QueryValue("Language", text));
    EXPECT_EQ(text, "ja_JP");
    // No value was written through the default 32-bit view of the same path.
    EXPECT_FALSE(RegKey("HKLM\\SOFTWARE\\Corvanel\\Common").Exists());

    // Without elevation the machine's key can't be created, so the write fails and the key is
    // logged by name with its trailing backslash dropped.
    SetEnv("WINHOST_ELEVATED", "0");
    EXPECT_FALSE(config.WriteMachine("SOFTWARE\\Corvanel\\Common\\", "Language", "de_DE"));
    EXPECT_TRUE(TakeLog().Contains("Can't create registry key 'HKLM\\SOFTWARE\\Corvanel\\Common'"));
}

}  // namespace
