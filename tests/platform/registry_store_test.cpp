/*
 * Tests the registry store: splitting key paths, the text form of a hive and its round trip
 * through FormatRegHive and ParseRegHive, the limits of 512 levels and 255-character names, and
 * how trees of great depth, width or many values fare. Trees are built as RegNode objects in
 * memory, written out and parsed back, and the two texts are compared, so equal text stands for an
 * equal tree. Tests on the fixture check where hive files live, how %name% references expand, the
 * hooks through which the host layer can change these facts, and that RegHiveChangeRefusal
 * foresees what RegModifyHive then meets for each state of the hive's folder and files.
 */
#include "platform/registry_store.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "registry_fixture.h"
#include "tests/timing.h"

namespace {

using winhost::RegNode;

// "name\name\..." with `depth` names.
std::string Chain(size_t depth, const std::string& name) {
    // A backslash goes before every name but the first: Chain(3, "k") gives "k\k\k".
    std::string path;
    for (size_t i = 0; i < depth; ++i) path += (i ? "\\" : "") + name;
    return path;
}

// Runs `work` on a thread with a small stack (64 KiB): a walk that recursed once per key of a
// deep tree would run out of it.
void OnSmallStack(const std::function<void()>& work) {
    // The stack is made too small for recursion that goes one call per level of a tree thousands
    // of levels deep.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    // The work is copied to the heap, and the thread deletes it when it is done with it; the
    // capture-less lambda converts to the function pointer that pthread_create takes.
    auto* job = new std::function<void()>(work);
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* arg) -> void* {
                      auto* f = static_cast<std::function<void()>*>(arg);
                      (*f)();
                      delete f;
                      return nullptr;
                  },
                  job),
              0);
    // Waiting for the thread makes the work's expectations complete before the test goes on.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(RegistryStore, PathsSplitAtBackslash) {
    struct Case {
        std::string path;
        bool ok;
        std::vector<std::string> names;
    };
    // A trailing backslash is accepted, "/" and spaces are ordinary characters, and a leading or
    // doubled backslash or a control character is refused, as are a name of 256 characters and 513
    // levels; a refused path leaves the names empty.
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
        {Chain(512, "k"), true, std::vector<std::string>(512, "k")},
        {Chain(513, "k"), false, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        EXPECT_EQ(winhost::SplitRegPath(c.path, names), c.ok) << c.path;
        EXPECT_EQ(names, c.names) << c.path;
    }
}

TEST(RegistryStore, HiveTextRoundTrip) {
    RegNode root;
    // The names and data are chosen to need escaping: brackets in a key name, a quote and a
    // backslash in a value name, control characters and embedded NULs in data, and a type number
    // outside the named ones.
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
    // Formatting what was parsed back gives the same text again, so nothing was lost or changed by
    // the round trip.
    EXPECT_EQ(winhost::FormatRegHive(back, winhost::RegHive::CurrentUser), text);
    // The lookups use another case than the names were added with, so FindSubkey matches names in
    // any case.
    const RegNode* k = back.FindSubkey("SOFTWARE")->FindSubkey("key ]WITH[ brackets");
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->values.size(), key->values.size());
    for (size_t i = 0; i < k->values.size(); ++i) {
        EXPECT_EQ(k->values[i].name, key->values[i].name);
        EXPECT_EQ(k->values[i].type, key->values[i].type);
        EXPECT_EQ(k->values[i].data, key->values[i].data);
    }
    EXPECT_NE(back.FindSubkey("Empty"), nullptr);
    // In the text a backslash is doubled, an expandable string carries an "expand:" prefix, and a
    // multi-string lists each part quoted, keeping the empty one between.
    EXPECT_NE(text.find("\"exp\"=expand:\"%SystemRoot%\\\\x\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"multi\"=multi:\"one\",\"\",\"three\""), std::string::npos) << text;

    for (const char* bad : {"[a\\\\b]", "\"x\"=dword:123", "\"x\"=\"open", "junk", "\"x\"=hex:1"}) {
        RegNode r;
        EXPECT_FALSE(winhost::ParseRegHive(std::string("; c\n") + bad + "\n", r, &line)) << bad;
        EXPECT_EQ(line, 2) << bad;
    }
}

// Key paths deeper than the system's 512 levels, or names longer than 255 characters, make the
// line damaged; nothing that walks a tree of keys recurses once per level.
TEST(RegistryStore, DeepHives) {
    struct Case {
        std::string key;
        bool ok;
    } cases[] = {
        {Chain(512, "k"), true},
        {Chain(513, "k"), false},
        {Chain(3, std::string(255, 'n')), true},
        {Chain(3, std::string(256, 'n')), false},
    };
    for (const Case& c : cases) {
        RegNode root;
        int line = 0;
        const std::string text = "; hive\n[a]\n\"v\"=\"1\"\n\n[" + c.key + "]\n\"v\"=\"2\"\n";
        EXPECT_EQ(winhost::ParseRegHive(text, root, &line), c.ok) << c.key.size();
        if (!c.ok) {
            EXPECT_EQ(line, 5) << c.key.size();
        }
    }

    // A tree far deeper than any hive may be: built, copied, written out and destroyed on a
    // stack of 64 KiB.
    OnSmallStack([] {
        std::unique_ptr<RegNode> root(new RegNode);
        RegNode* node = root.get();
        // 2000 levels is far beyond the 512 that a hive may hold; Clone and FormatRegHive must
        // still walk it, and FormatRegHive reports the depth it found.
        for (int i = 0; i < 2000; ++i) node = node->AddSubkey("k");
        node->SetValue("deepest", winhost::kRegDword, std::string(4, '\1'));
        std::unique_ptr<RegNode> copy = root->Clone();
        size_t depth = 0;
        const std::string text =
            winhost::FormatRegHive(*copy, winhost::RegHive::CurrentUser, &depth);
        EXPECT_EQ(depth, 2000u);
        EXPECT_NE(text.find("[" + Chain(2000, "k") + "]\n\"deepest\"=dword:01010101\n"),
                  std::string::npos);
        RegNode parsed;
        int line = 0;
        // The formatted text of so deep a tree is refused when parsed, at the header of the first
        // level past the limit.
        EXPECT_FALSE(winhost::ParseRegHive(text, parsed, &line));
        EXPECT_EQ(line, 2 + 2 * 513);  // the key of the 513th level
    });
    OnSmallStack([] {
        std::unique_ptr<RegNode> root(new RegNode);
        RegNode* node = root.get();
        // Destroying 200000 levels must not recurse once per level either.
        for (int i = 0; i < 200000; ++i) node = node->AddSubkey("k");
        root.reset();
    });
}

// Thousands of sibling keys, in any order in the file: found, listed in order, written back.
TEST(RegistryStore, WideHives) {
    std::vector<std::string> names;
    // Because 7919 is prime and doesn't divide 5000, i * 7919 % 5000 takes each of 0 to 4999 once,
    // so the 5000 names are distinct; the fixed seed makes the shuffled order the same on every
    // run.
    for (int i = 0; i < 5000; ++i) names.push_back("Vendor " + std::to_string(i * 7919 % 5000));
    std::shuffle(names.begin(), names.end(), std::mt19937(13));
    std::string text;
    for (const auto& n : names) text += "[Software\\" + n + "]\n\"Name\"=\"" + n + "\"\n";
    RegNode root;
    int line = 0;
    ASSERT_TRUE(winhost::ParseRegHive(text, root, &line)) << line;
    const RegNode* software = root.FindSubkey("software");
    ASSERT_NE(software, nullptr);
    ASSERT_EQ(software->subkeys.size(), 5000u);
    // Whatever order the file has, the subkeys are kept sorted by RegCompareNames, each strictly
    // before the next.
    for (size_t i = 1; i < software->subkeys.size(); ++i)
        EXPECT_LT(
            winhost::RegCompareNames(software->subkeys[i - 1]->name, software->subkeys[i]->name),
            0);
    for (const auto& n : names) {
        const RegNode* key = software->FindSubkey(n);
        ASSERT_NE(key, nullptr) << n;
        // "name" finds the value written as "Name".
        EXPECT_EQ(key->FindValue("name")->data, n);
    }
    const std::string formatted = winhost::FormatRegHive(root, winhost::RegHive::CurrentUser);
    RegNode back;
    ASSERT_TRUE(winhost::ParseRegHive(formatted, back, &line)) << line;
    EXPECT_EQ(winhost::FormatRegHive(back, winhost::RegHive::CurrentUser), formatted);
}

// A key of tens of thousands of values costs about its length to read, as the same values spread
// over many keys do: a value's name is found through an index, not by comparing it with every
// name before it. A name met again (in any case) keeps its first spelling and place and takes
// the later data, as with few values.
TEST(RegistryStore, KeyOfManyValuesReadsInLinearTime) {
    const int count = 20000;
    auto valueLine = [](int i) {
        return "\"Value " + std::to_string(i) + "\"=\"data " + std::to_string(i) + "\"\n";
    };
    // The spread text opens a new key every ten values, so it parses the same 20000 values over
    // 2000 keys as the baseline.
    std::string oneKey = "[Software\\Vendor]\n", spread;
    for (int i = 0; i < count; ++i) {
        oneKey += valueLine(i);
        if (i % 10 == 0) spread += "[Software\\Vendor " + std::to_string(i) + "]\n";
        spread += valueLine(i);
    }
    // The appended lines meet "Value 7" again in another case with a new type, and reopen the key
    // after another header to give "Value 19999" new data, so the checks below can see which
    // spelling, place and data win.
    oneKey +=
        "\"VALUE 7\"=dword:00000007\n[Software]\n[Software\\Vendor]\n\"value 19999\"=\"late\"\n";
    RegNode wide, baseline;
    int line = 0;
    double wideSeconds = 0, baselineSeconds = 0;
    // The best of three, so that a busy machine doesn't decide.
    for (int round = 0; round < 3; ++round) {
        RegNode w, b;
        const double ws = SecondsOf([&] { ASSERT_TRUE(winhost::ParseRegHive(oneKey, w, &line)); });
        const double bs = SecondsOf([&] { ASSERT_TRUE(winhost::ParseRegHive(spread, b, &line)); });
        wideSeconds = round ? std::min(wideSeconds, ws) : ws;
        baselineSeconds = round ? std::min(baselineSeconds, bs) : bs;
        // The first round's tree is kept for the checks below; later rounds only time.
        if (round == 0) std::swap(wide.subkeys, w.subkeys);
    }
    // Quadratic, it took 200 times as long on a quiet machine.
    EXPECT_LT(wideSeconds, (5 * baselineSeconds + 0.05) * kTimeLimitScale)
        << "one key " << wideSeconds << " s, spread " << baselineSeconds << " s";
    const RegNode* key = winhost::FindRegNode(wide, {"Software", "Vendor"});
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->values.size(), static_cast<size_t>(count));
    // Index 7 keeps the first spelling "Value 7" but the later type, and the last value takes the
    // later "late" as its data.
    EXPECT_EQ(key->values[7].name, "Value 7");
    EXPECT_EQ(key->values[7].type, static_cast<uint32_t>(winhost::kRegDword));
    EXPECT_EQ(key->values[count - 1].name, "Value 19999");
    EXPECT_EQ(key->values[count - 1].data, "late");
    EXPECT_EQ(key->FindValue("value 12345")->data, "data 12345");
}

using RegistryHostFacts = RegistryHostTest;

TEST_F(RegistryHostFacts, HivePlacesAndExpansion) {
    // With the test's root set, both hives sit in its Registry folder; ClassesRoot has no file of
    // its own and gives an empty path.
    EXPECT_EQ(winhost::RegHivePath(winhost::RegHive::CurrentUser), root + "/Registry/HKCU.reg");
    EXPECT_EQ(winhost::RegHivePath(winhost::RegHive::LocalMachine), root + "/Registry/HKLM.reg");
    EXPECT_EQ(winhost::RegHivePath(winhost::RegHive::ClassesRoot), "");

    // Without WINHOST_ROOT, the user's hive follows XDG_CONFIG_HOME and the machine's hive a fixed
    // system folder.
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
    // Root's programs go under /opt and a user's under ~/.local/opt.
    const std::string programFiles =
        geteuid() == 0 ? std::string("/opt") : std::string(getenv("HOME")) + "/.local/opt";
    EXPECT_EQ(winhost::ExpandRegText(v->data), programFiles);
    // The 32-bit view names the 32-bit programs' own folder.
    const winhost::RegValue* x86 =
        winhost::FindRegNode(*seed,
                             {"SOFTWARE", "WOW6432Node", "Microsoft", "Windows", "CurrentVersion"})
            ->FindValue("ProgramFilesDir");
    ASSERT_NE(x86, nullptr);
    EXPECT_EQ(winhost::ExpandRegText(x86->data), programFiles + "/x86");
    // The root is put back so the rest of the test and the fixture work on the temporary host
    // again.
    SetEnv("WINHOST_ROOT", root);

    // A lone "%" and "%%" are left as they stand, while a name between two "%" is replaced.
    EXPECT_EQ(winhost::ExpandRegText("100% %ProgramW6432% %%"),
              "100% " + root + "/Program Files %%");

    // The host layer can take over each fact.
    winhost::RegistryHostHooks hooks;
    // Saying the host is not elevated makes the machine's hive unwritable but leaves the user's
    // writable; hostVariable supplies each variable's value, so "%A%b" gives "<A>b".
    hooks.isElevated = [] { return false; };
    hooks.hostVariable = [](const std::string& name, std::string& value) {
        value = "<" + name + ">";
        return true;
    };
    winhost::SetRegistryHostHooks(hooks);
    EXPECT_FALSE(winhost::RegHiveWritable(winhost::RegHive::LocalMachine));
    EXPECT_TRUE(winhost::RegHiveWritable(winhost::RegHive::CurrentUser));
    EXPECT_EQ(winhost::ExpandRegText("%A%b"), "<A>b");
    // Default hooks give the facts back to the store, and the machine's hive is writable again.
    winhost::SetRegistryHostHooks(winhost::RegistryHostHooks());
    EXPECT_TRUE(winhost::RegHiveWritable(winhost::RegHive::LocalMachine));
}

// What the check before a change foresees is what the change then meets: each state of the
// hive's place either lets both through or has both fail, and the check names the file that
// refuses.
struct HivePlaceCase {
    const char* label;
    // Puts the place in the state; false where this system can't (the case is skipped).
    bool (*make)(const std::string& hive);
    // Whether the check and the change both fail for this state.
    bool refused;
    const char* named;  // what follows the hive's path in the place named ("" for the hive)
    // The error number the check reports for the place, or 0 where it gives none.
    int reason;
};

class HivePlace : public RegistryHostTest, public ::testing::WithParamInterface<HivePlaceCase> {};

TEST_P(HivePlace, CheckForeseesTheChange) {
    const HivePlaceCase& c = GetParam();
    const auto change = [] {
        return winhost::RegModifyHive(winhost::RegHive::CurrentUser,
                                      [](RegNode& top, bool& changed) {
                                          top.AddSubkey("Probe");
                                          changed = true;
                                          return static_cast<long>(winhost::kRegOk);
                                      });
    };
    // The first change makes sure the hive exists before a state is put on it, and adds a subkey
    // so each change has something to write.
    ASSERT_EQ(change(), winhost::kRegOk);
    const std::string hive = HivePath("HKCU.reg");
    if (!c.make(hive)) GTEST_SKIP() << "this system can't make the state";
    std::string place;
    int reason = -1;
    const long checked =
        winhost::RegHiveChangeRefusal(winhost::RegHive::CurrentUser, true, &place, &reason);
    const long changed = change();
    // The immutable and append-only marks are taken off before anything is checked, so the fixture
    // can remove the files whatever the outcome.
    for (const std::string& marked : {hive, hive + ".lock", root + "/Registry"}) {
        testfiles::MarkFile(marked, FS_IMMUTABLE_FL, false);
        testfiles::MarkFile(marked, FS_APPEND_FL, false);
    }
    EXPECT_EQ(checked != winhost::kRegOk, c.refused);
    EXPECT_EQ(changed != winhost::kRegOk, c.refused);
    if (c.refused) {
        EXPECT_EQ(place, hive + c.named);
        EXPECT_EQ(reason, c.reason);
    }
    // Drains the messages that refused changes logged.
    TakeLog();
}

INSTANTIATE_TEST_SUITE_P(
    States, HivePlace,
    ::testing::Values(
        HivePlaceCase{"Plain", [](const std::string&) { return true; }, false, "", 0},
        HivePlaceCase{"NoLockYet",
                      [](const std::string& hive) { return unlink((hive + ".lock").c_str()) == 0; },
                      false, "", 0},
        HivePlaceCase{"LinkAsLock",
                      [](const std::string& hive) {
                          unlink((hive + ".lock").c_str());
                          return symlink("elsewhere", (hive + ".lock").c_str()) == 0;
                      },
                      true, ".lock", ELOOP},
        HivePlaceCase{"FolderAsLock",
                      [](const std::string& hive) {
                          unlink((hive + ".lock").c_str());
                          return mkdir((hive + ".lock").c_str(), 0700) == 0;
                      },
                      true, ".lock", EISDIR},
        HivePlaceCase{"FolderAsHive",
                      [](const std::string& hive) {
                          return unlink(hive.c_str()) == 0 && mkdir(hive.c_str(), 0700) == 0;
                      },
                      true, "", 0},
        HivePlaceCase{"DamagedHive",
                      [](const std::string& hive) {
                          return testfiles::WriteWholeFile(
                              hive, testfiles::ReadWholeFile(hive) + "damage\n");
                      },
                      true, "", 0},
        HivePlaceCase{"ImmutableHive",
                      [](const std::string& hive) {
                          return testfiles::MarkFile(hive, FS_IMMUTABLE_FL, true);
                      },
                      true, "", EPERM},
        HivePlaceCase{"AppendOnlyLock",
                      [](const std::string& hive) {
                          return testfiles::MarkFile(hive + ".lock", FS_APPEND_FL, true);
                      },
                      true, ".lock", EPERM},
        HivePlaceCase{"AppendOnlyFolder",
                      [](const std::string& hive) {
                          // The hive's folder is marked, yet the check names the hive itself.
                          return testfiles::MarkFile(hive.substr(0, hive.rfind('/')), FS_APPEND_FL,
                                                     true);
                      },
                      true, "", EPERM}),
    [](const ::testing::TestParamInfo<HivePlaceCase>& info) { return info.param.label; });

}  // namespace
