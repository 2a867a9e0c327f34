#include "platform/registry_store.h"

#include <string>
#include <vector>

#include "registry_fixture.h"

namespace {

using winhost::RegNode;

TEST(RegistryStore, PathsSplitAtBackslash) {
    struct Case {
        std::string path;
        bool ok;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", true, {}},
        {"Software", true, {"Software"}},
        {"Software\\Corvanel\\", true, {"Software", "Corvanel"}},
        {"a/b\\c d", true, {"a/b", "c d"}},
        {"\\Software", false, {}},
        {"a\\\\b", false, {}},
        {"a\\b\nc", false, {}},
        {std::string(256, 'x'), false, {}},
        {std::string(255, 'x'), true, {std::string(255, 'x')}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        EXPECT_EQ(winhost::SplitRegPath(c.path, names), c.ok) << c.path;
        EXPECT_EQ(names, c.names) << c.path;
    }
}

TEST(RegistryStore, HiveTextRoundTrip) {
    RegNode root;
    RegNode* key = root.AddSubkey("Software")->AddSubkey("Key ]with[ brackets");
    key->SetValue("", winhost::kRegSz, "default");
    key->SetValue("quote\"back\\slash", winhost::kRegSz, "a\nb\r\tc\x01");
    key->SetValue("exp", winhost::kRegExpandSz, "%SystemRoot%\\x");
    key->SetValue("multi", winhost::kRegMultiSz, std::string("one\0\0three\0", 11));
    key->SetValue("dw", winhost::kRegDword, std::string("\x13\x13\0\0", 4));
    key->SetValue("qw", winhost::kRegQword, std::string("\1\2\3\4\5\6\7\x80", 8));
    key->SetValue("bin", winhost::kRegBinary, std::string("\0\xff", 2));
    key->SetValue("sz with nul", winhost::kRegSz, std::string("ab\0c", 4));
    key->SetValue("odd type", 0x20, "xyz");
    root.AddSubkey("Empty");

    const std::string text = winhost::FormatRegHive(root, winhost::RegHive::CurrentUser);
    RegNode back;
    int line = 0;
    ASSERT_TRUE(winhost::ParseRegHive(text, back, &line)) << line << "\n" << text;
    EXPECT_EQ(winhost::FormatRegHive(back, winhost::RegHive::CurrentUser), text);
    const RegNode* k = back.FindSubkey("SOFTWARE")->FindSubkey("key ]WITH[ brackets");
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->values.size(), key->values.size());
    for (size_t i = 0; i < k->values.size(); ++i) {
        EXPECT_EQ(k->values[i].name, key->values[i].name);
        EXPECT_EQ(k->values[i].type, key->values[i].type);
        EXPECT_EQ(k->values[i].data, key->values[i].data);
    }
    EXPECT_NE(back.FindSubkey("Empty"), nullptr);
    EXPECT_NE(text.find("\"exp\"=expand:\"%SystemRoot%\\\\x\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"multi\"=multi:\"one\",\"\",\"three\""), std::string::npos) << text;

    for (const char* bad : {"[a\\\\b]", "\"x\"=dword:123", "\"x\"=\"open", "junk", "\"x\"=hex:1"}) {
        RegNode r;
        EXPECT_FALSE(winhost::ParseRegHive(std::string("; c\n") + bad + "\n", r, &line)) << bad;
        EXPECT_EQ(line, 2) << bad;
    }
}

using RegistryHostFacts = RegistryHostTest;

TEST_F(RegistryHostFacts, HivePlacesAndExpansion) {
    EXPECT_EQ(winhost::RegHivePath(winhost::RegHive::CurrentUser), root + "/Registry/HKCU.reg");
    EXPECT_EQ(winhost::RegHivePath(winhost::RegHive::LocalMachine), root + "/Registry/HKLM.reg");
    EXPECT_EQ(winhost::RegHivePath(winhost::RegHive::ClassesRoot), "");

    env.Unset("WINHOST_ROOT");
    SetEnv("XDG_CONFIG_HOME", "/home/u/.cfg");
    EXPECT_EQ(winhost::RegHivePath(winhost::RegHive::CurrentUser), "/home/u/.cfg/winhost/HKCU.reg");
    EXPECT_EQ(winhost::RegHivePath(winhost::RegHive::LocalMachine), "/var/lib/winhost/HKLM.reg");
    // The native mapping stores the Program Files folder as a reference to the host variable.
    auto seed = winhost::SeedRegHive(winhost::RegHive::LocalMachine);
    const winhost::RegValue* v =
        winhost::FindRegNode(*seed, {"SOFTWARE", "Microsoft", "Windows", "CurrentVersion"})
            ->FindValue("ProgramFilesDir");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, winhost::kRegExpandSz);
    EXPECT_EQ(winhost::ExpandRegText(v->data),
              geteuid() == 0 ? std::string("/opt") : std::string(getenv("HOME")) + "/.local/opt");
    SetEnv("WINHOST_ROOT", root);

    EXPECT_EQ(winhost::ExpandRegText("100% %ProgramW6432% %%"),
              "100% " + root + "/Program Files %%");

    // The host layer can take over each fact.
    winhost::RegistryHostHooks hooks;
    hooks.isElevated = [] { return false; };
    hooks.hostVariable = [](const std::string& name, std::string& value) {
        value = "<" + name + ">";
        return true;
    };
    winhost::SetRegistryHostHooks(hooks);
    EXPECT_FALSE(winhost::RegHiveWritable(winhost::RegHive::LocalMachine));
    EXPECT_TRUE(winhost::RegHiveWritable(winhost::RegHive::CurrentUser));
    EXPECT_EQ(winhost::ExpandRegText("%A%b"), "<A>b");
    winhost::SetRegistryHostHooks(winhost::RegistryHostHooks());
    EXPECT_TRUE(winhost::RegHiveWritable(winhost::RegHive::LocalMachine));
}

}  // namespace
