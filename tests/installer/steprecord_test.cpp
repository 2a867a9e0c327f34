// The step base, the step record and the forward runner.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/fileconf.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "enginefixture.h"
#include "installer/program/programbase.h"
#include "installer/program/recordreader.h"
#include "installer/program/recordwriter.h"
#include "installer/program/stepcreatedir.h"
#include "installer/program/stepcreateshortcut.h"
#include "installer/program/stepdatafilecopy.h"
#include "installer/program/stepregistry.h"
#include "installer/program/steprunprogram.h"
#include "tests/common/testproc.h"
#include "tests/timing.h"

// A child's time limit catches a hang, with a wide margin for a machine shared with other tests
// and builds (each child takes a few seconds at most). Were every child below to hang, their
// limits together would still end within CTest's limit for the binary, in the build with the
// sanitizers too.
static std::chrono::milliseconds ChildLimit(int seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000 * kHangLimitScale));
}

using namespace enginetest;

namespace {

// A step whose outcome the test chooses; it counts its calls.
class FakeStep : public siStep {
public:
    FakeStep(bool ok = true, uint64_t bytes = 0, bool recorded = true)
        : ok_(ok), bytes_(bytes), recorded_(recorded) {}
    siStep* CreateNew() override { return new FakeStep(); }
    bool DoInstall() override {
        ++installs;
        if (ok_) byteCount = bytes_;
        return ok_;
    }
    bool Uninstall() override {
        ++uninstalls;
        return true;
    }
    bool IsRecorded() override { return recorded_; }
    wxString GetTypeName() override { return wxT("Fake"); }
    int GetTypeId() override { return 99; }
    wxString GetDescription(const enginehost::PathFit&) override { return wxT("fake"); }
    int installs = 0;
    int uninstalls = 0;

private:
    bool ok_;
    uint64_t bytes_;
    bool recorded_;
};

// A program with prototypes, an in-memory configuration and a fresh record.
class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallerProgramBase::SetRunMode(kRunModeInstall);
        program.SetProductString(kProductMaker, wxT("Corvanel"));
        program.SetProductString(kProductUninstallKey, wxT("Tessaline Amber 8"));
        program.CreatePrototypes();
        program.SetConfig(
            new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0));
        program.SetRecordFile(new StepRecordFile());
    }
    void TearDown() override { InstallerProgramBase::SetRunMode(kRunModeNothing); }

    // Closes the record into a file and returns its text.
    std::string CloseRecord(const std::string& name = "Uninstall.log") {
        const std::string target = dir / name;
        return CloseRecordInto(program, target);
    }

    // Opens a written record in a fresh holder of the program and rebuilds its steps.
    int Rebuild(const std::string& text) {
        const std::string path = dir / "replay.log";
        WriteWholeFile(path, text);
        return RebuildFromRecord(program, path);
    }

    TempDir dir;
    TestProgram program;
    LogCapture log;
};

TEST_F(RecordTest, RecordIdsCountOnlyRecordedSteps) {
    auto* a = new siCreateDirStep(wxFileName::DirName(dir / "a"));
    auto* run = new siRunProgramStep(wxString(dir / "missing.txt"));
    auto* b = new siRegistrySetValueStep(wxT("/Group/Name"), wxT("v"), wxEmptyString, false);
    auto* c = new siCreateDirStep(wxFileName::DirName(dir / "c"));
    program.AddStep(a);
    program.AddStep(run);
    EXPECT_EQ(program.GetRecordFile()->GetStepCount(), 1u);
    program.AddStep(b);
    program.AddStep(c);
    EXPECT_EQ(a->GetRecordId(), 1);
    EXPECT_EQ(run->GetRecordId(), 0);
    EXPECT_EQ(b->GetRecordId(), 2);
    EXPECT_EQ(c->GetRecordId(), 3);
    EXPECT_EQ(program.GetRecordFile()->GetStepCount(), 3u);

    program.SetReady(true);
    std::vector<int> results;
    for (int i = 0; i < 6; ++i) results.push_back(program.ExecuteNextStep());
    // The run-program step fails (no such file) and the run goes on.
    EXPECT_EQ(results, (std::vector<int>{0, 1, 0, 0, 2, 2}));

    const std::string text = CloseRecord();
    EXPECT_NE(text.find("[Globals]\nStepCount=3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Uninstall/Steps/1]\nStepType=CreateDirectory\n"), std::string::npos);
    EXPECT_NE(text.find("[Uninstall/Steps/2]\nStepType=SetPrefsValue\n"), std::string::npos);
    EXPECT_NE(text.find("[Uninstall/Steps/3]\nStepType=CreateDirectory\n"), std::string::npos);
    EXPECT_EQ(text.find("RunProgram"), std::string::npos);
    EXPECT_EQ(text.find("Steps/4"), std::string::npos);
    EXPECT_EQ(text.find("UpdateFlag"), std::string::npos);
}

TEST_F(RecordTest, RunnerResultsAndByteTotal) {
    TestProgram::SetRunMode(kRunModeInstall);
    EXPECT_EQ(program.ExecuteNextStep(), kStepsNotReady);
    TestProgram::SetRunMode(kRunModeInstallOver);
    EXPECT_EQ(program.ExecuteNextStep(), kStepsNotReady);
    TestProgram::SetRunMode(kRunModeNothing);
    EXPECT_EQ(program.ExecuteNextStep(), kStepFailed);
    EXPECT_EQ(program.GetCurrentStepDescription(nullptr), wxString());
    TestProgram::SetRunMode(kRunModeInstall);

    // 3 GiB and 2 GiB: a total that a 32-bit count could not hold.
    auto* big = new FakeStep(true, 3ull << 30);
    auto* failed = new FakeStep(false, 12345);
    auto* second = new FakeStep(true, 2ull << 30);
    program.AddStep(big);
    program.AddStep(failed);
    program.AddStep(second);
    program.SetReady(true);
    EXPECT_EQ(program.GetCurrentStepDescription(nullptr), wxT("fake"));
    EXPECT_EQ(program.ExecuteNextStep(), kStepDone);
    EXPECT_EQ(program.ExecuteNextStep(), kStepFailed);
    EXPECT_EQ(program.ExecuteNextStep(), kStepDone);
    EXPECT_EQ(program.ExecuteNextStep(), kStepsFinished);
    EXPECT_EQ(program.ExecuteNextStep(), kStepsFinished);
    EXPECT_EQ(second->installs, 1);
    EXPECT_EQ(program.GetByteTotal(), 5ull << 30);
    EXPECT_EQ(program.GetCurrentStepDescription(nullptr), wxString());
}

TEST_F(RecordTest, UninstallUnlessUpdateLeavesFlaggedSteps) {
    FakeStep plain, flagged;
    flagged.SetUpdateFlag(true);
    EXPECT_TRUE(plain.UninstallUnlessUpdate());
    EXPECT_TRUE(flagged.UninstallUnlessUpdate());
    EXPECT_EQ(plain.uninstalls, 1);
    EXPECT_EQ(flagged.uninstalls, 0);
}

TEST_F(RecordTest, ValuesReadBackExactly) {
    const wxString values[] = {
        wxT("C:\\Program Files\\Tessaline Amber 8"),  wxT(" leading blank"), wxT("\"quoted\" text"),
        wxT("$HOME and ${HOME} and %TEMP% and 100%"), wxT("tab\there"),      wxT("Ünïcödé 日本語"),
    };
    for (const wxString& v : values) {
        program.AddStep(new siRegistrySetValueStep(wxT("/Group/Name"), v, wxEmptyString, false));
    }
    program.SetReady(true);
    while (program.ExecuteNextStep() != kStepsFinished) {
    }
    const std::string text = CloseRecord();
    EXPECT_NE(text.find("Value=C:\\\\Program Files\\\\Tessaline Amber 8\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Value=\" leading blank\"\n"), std::string::npos) << text;

    TestProgram::SetRunMode(kRunModeUninstall);
    ASSERT_EQ(Rebuild(text), 6);
    for (int i = 0; i < 6; ++i) {
        auto* step = dynamic_cast<siRegistrySetValueStep*>(program.GetStep(6 + i));
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->GetValue(), values[i]);
        EXPECT_EQ(step->GetKey(), wxT("/Group/Name"));
        EXPECT_EQ(step->GetRecordId(), i + 1);
    }
}

TEST_F(RecordTest, DamagedOrPartialRecordsRebuildWhatIsThere) {
    const std::string groups =
        "[Uninstall/Steps/1]\nStepType=CreateDirectory\nstrPath=/x/one\n"
        "[Uninstall/Steps/3]\nStepType=NoSuchKind\n"
        "[Uninstall/Steps/4]\nStepType=RunUpdater\n"
        "[Uninstall/Steps/5]\nStepType=DataFileCopy\nUpdateFlag=1\n";
    // A count that falls short of the groups present, or is no count at all, still takes every
    // step the record lists (step 5 among them), so that none is left undone while the record goes.
    for (const char* count :
         {"5", "1", "0", "-5", "abc", "4294967297", "2147483647", "99999999999999999999"}) {
        SCOPED_TRACE(count);
        TestProgram fresh;
        fresh.CreatePrototypes();
        const std::string path = dir / "damaged.log";
        WriteWholeFile(path, std::string("[Globals]\nStepCount=") + count + "\n" + groups);
        ASSERT_EQ(RebuildFromRecord(fresh, path), 2);
        StepRecordFile* holder = fresh.GetRecordFile();
        EXPECT_EQ(holder->CreateStepFromRecord(0), nullptr);
        EXPECT_EQ(holder->CreateStepFromRecord(6), nullptr);
        EXPECT_EQ(fresh.GetStep(0)->GetTypeName(), wxT("CreateDirectory"));
        EXPECT_FALSE(fresh.GetStep(0)->GetUpdateFlag());
        EXPECT_EQ(fresh.GetStep(1)->GetRecordId(), 5);
        EXPECT_TRUE(fresh.GetStep(1)->GetUpdateFlag());
        // An entry without "strTarget" leaves the target empty.
        auto* copy = dynamic_cast<siDataFileCopyStep*>(fresh.GetStep(1));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetTarget().GetFullPath(), wxString());
    }
}

// A record that holds a group or a name twice (a second "[Globals]" appended by hand or by a
// damaged write) may say either count, and a count changed by hand says too few: the uninstall
// undoes every step the record lists, so that the record and the uninstall entry never go while a
// listed step is left. The damage is said once, with its first line.
TEST_F(RecordTest, ARecordWithAPartTwiceUndoesEveryStepItLists) {
    std::string steps;
    for (int i = 1; i <= 5; ++i)
        steps += "[Uninstall/Steps/" + std::to_string(i) +
                 "]\nStepType=CreateDirectory\nstrPath=/x/" + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::string text;
        int rebuilt;
        const char* said;  // the warning, or "" for none
    } cases[] = {
        {"a second [Globals] with a smaller count",
         "[Globals]\nStepCount=5\n" + steps + "[Globals]\nStepCount=2\n", 5,
         "is damaged at 2 places, the first at line 18 (a group that stands twice)"},
        {"a second [Globals] with no count at all",
         "[Globals]\nStepCount=5\n" + steps + "[Uninstall/Steps/2]\n[GLOBALS]\nStepCount=0\n", 5,
         "the first at line 18 (a group that stands twice)"},
        {"a count twice in its group", "[Globals]\nStepCount=5\nStepCount=1\n" + steps, 5,
         "is damaged at line 3 (an entry that stands twice in its group)"},
        {"a step's group twice, the count short",
         "[Globals]\nStepCount=3\n" + steps + "[Uninstall/Steps/1]\n", 5,
         "is damaged at line 18 (a group that stands twice)"},
        {"no part twice, the count short", "[Globals]\nStepCount=2\n" + steps, 5, ""},
        {"bytes that are no UTF-8 after other damage",
         "[Globals]\nStepCount=5\nx=\"a\"b\"\n" + steps + "strNote=\xff\n", 5,
         "is damaged at 2 places, the first at line 3 (a double quote inside a quoted value)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "twice.log";
        WriteWholeFile(path, c.text);
        log.Take();
        TestProgram fresh;
        fresh.CreatePrototypes();
        EXPECT_EQ(RebuildFromRecord(fresh, path), c.rebuilt);
        EXPECT_EQ(fresh.GetRecordFile()->GetStepCount(), static_cast<unsigned>(c.rebuilt));
        // (The steps' own warnings follow: their folders are no part of an installation.)
        const wxString said = wxT("The uninstall record '") + wxString(path) + wxT("' is damaged");
        size_t times = 0;
        for (const wxString& message : log.all) times += message.StartsWith(said);
        EXPECT_EQ(times, *c.said ? 1u : 0u) << log.Take();
        if (*c.said) {
            EXPECT_TRUE(log.Has(wxLOG_Warning, wxString(c.said))) << log.Take();
        }
    }
}

// Records that no installation writes, read as the uninstall reads them: a group line that
// stands twice (an extra "[Globals]" appended, the same group in another case or another spelling
// of its path), groups named by the root, escapes and damage. None reaches a toolkit assertion
// (the binary fails any test that does), and each is read as records always were: the lines of a
// group's later sections are its own.
TEST_F(RecordTest, HostileRecordsReachNoAssertion) {
    const std::string one =
        "[Globals]\nStepCount=2\n[Uninstall/Steps/1]\nStepType=CreateDirectory\nstrPath=/x/one\n"
        "[Uninstall/Steps/2]\nStepType=DataFileCopy\nstrTarget=/x/one/f\n";
    std::string deep = "[a";
    for (int i = 0; i < 20; ++i) deep += "/a";
    deep += "]\n";
    struct Case {
        const char* name;
        std::string text;
        int rebuilt;
    } cases[] = {
        {"extra empty [Globals] appended", one + "[Globals]\n", 2},
        {"extra [Globals] without a line end", one + "[Globals]", 2},
        {"[Globals] twice, the later count wins",
         "[Globals]\nStepCount=1\n" + one.substr(one.find("[Uninstall")) +
             "[Globals]\nStepCount=2\n",
         2},
        {"a step's group again, in another case", one + "[uninstall/STEPS/1]\nstrPath=/x/two\n", 2},
        {"a step's group again, another spelling",
         one + "[/Uninstall//Steps/1/]\n[Uninstall/Steps/x/../1]\nstrPath=/x/two\n", 2},
        {"a parent after its child, then the child again",
         one + "[Uninstall/Steps]\n[Uninstall/Steps/2]\n", 2},
        {"the root named again and again", "[]\n[/]\n[..]\n[.]\n" + one + "[]\n[/]\n", 2},
        {"an escaped bracket, twice", one + "[G\\]]\nk=1\n[G\\]]\nk=2\n", 2},
        {"text after a group line, twice", one + "[Globals] x\n[Globals] ; y\n", 2},
        {"every group twice", one + one, 2},
        {"a comment and blank lines around repeats", "; c\n\n" + one + "\n[Globals]\n\n", 2},
        {"carriage returns",
         "[Globals]\r\nStepCount=2\r\n" + one.substr(one.find("[Uninstall")) +
             "[Globals]\r[Globals]\r\n",
         2},
        {"an unclosed group line between repeats", one + "[Globals\n[Globals]\n", 2},
        {"a deep group twice", one + deep + "k=1\n" + deep + "k=2\n", 2},
        {"entries without a name", "=x\n" + one + "  = y\n\\ =z\n\\=w\n", 2},
        {"an entry without a name and no group twice", one + "[G]\n=x\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "hostile.log";
        WriteWholeFile(path, c.text);
        TestProgram fresh;
        fresh.CreatePrototypes();
        ASSERT_EQ(RebuildFromRecord(fresh, path), c.rebuilt);
        // The entries of a group's later sections are read into it, the later value winning.
        wxString folder;
        ASSERT_TRUE(fresh.GetRecordFile()->ReadText(wxT("/Uninstall/Steps/1/strPath"), folder));
        const bool moved = c.text.find("strPath=/x/two") != std::string::npos;
        EXPECT_EQ(folder, moved ? wxT("/x/two") : wxT("/x/one"));
        // Closing (flushed, as the uninstall closes it) writes nothing back into the file.
        fresh.GetRecordFile()->SetFlushOnClose();
        fresh.DeleteRecordFile();
        EXPECT_EQ(ReadWholeFile(path), c.text);
    }
}

// Records damaged at random, most of all in their group lines (lines repeated, moved, cut,
// changed in case or spelling), read and rebuilt as the uninstall reads them: none reaches a
// toolkit assertion (the binary fails any test that does) or a crash.
TEST_F(RecordTest, RecordsDamagedAtRandomReachNoAssertion) {
    const std::string base =
        "[Globals]\nProduct=Tessaline Amber 8\nStepCount=4\n[Uninstall]\n[Uninstall/Steps]\n"
        "[Uninstall/Steps/1]\nStepType=SetPrefsValue\nKey=/InstallationDir\nValue=/o/T\n"
        "KeepEmptyGroup=1\n[Uninstall/Steps/2]\nStepType=CreateDirectory\nstrPath=/o/T\n"
        "[Uninstall/Steps/3]\nStepType=DataFileCopy\nstrTarget=/o/T/Read me.txt\n"
        "[Uninstall/Steps/4]\nStepType=CreateShortcut\nstrShortcutPath=/d/\n"
        "strProgramPath=/o/T/p.exe\nstrShortcutName=T\n";
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < base.size(); start = end + 1) {
        end = base.find('\n', start);
        lines.push_back(base.substr(start, end - start));
    }
    const char* const pieces[] = {"[", "]", "/",  "\\", ".",  "..", "//",   " ",    "\t", ";",
                                  "#", "=", "\"", "\r", "\n", "!",  "\xC3", "\xA9", "G",  "g"};
    std::mt19937 random(2718);
    const std::string path = dir / "random.log";
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> damaged = lines;
        for (int edits = 1 + random() % 4; edits > 0; --edits) {
            const size_t at = random() % damaged.size();
            std::string& line = damaged[at];
            switch (random() % 6) {
                case 0:  // a line again, somewhere else
                    damaged.insert(damaged.begin() + random() % (damaged.size() + 1), line);
                    break;
                case 1:  // a group line in another case
                    for (char& c : line) c = (random() % 2) ? std::toupper(c) : std::tolower(c);
                    break;
                case 2:  // a piece put in
                    line.insert(random() % (line.size() + 1), pieces[random() % std::size(pieces)]);
                    break;
                case 3:  // a character taken out
                    if (!line.empty()) line.erase(random() % line.size(), 1);
                    break;
                case 4:  // a line taken out
                    if (damaged.size() > 1) damaged.erase(damaged.begin() + at);
                    break;
                default:  // an empty group line of one already there, at the end
                    damaged.push_back(lines[random() % lines.size()].substr(0, 1) == "["
                                          ? lines[random() % lines.size()]
                                          : "[Globals]");
            }
        }
        std::string text;
        for (const std::string& line : damaged) text += line + "\n";
        SCOPED_TRACE(text);
        WriteWholeFile(path, text);
        TestProgram fresh;
        fresh.CreatePrototypes();
        EXPECT_LE(RebuildFromRecord(fresh, path), 4);
        fresh.GetRecordFile()->SetFlushOnClose();
        fresh.DeleteRecordFile();
        if (HasFailure()) break;
    }
}

// A group line thousands of levels deep or a "StepCount" far above the steps present costs about
// what reading the file costs, in the record writer's layout and with lines it never writes (a
// comment), and the steps around them are rebuilt as ever.
TEST_F(RecordTest, DeepOrOvercountedRecordsReadInBoundedMemory) {
    std::string deep = "[";
    for (int i = 0; i < 20000; ++i) deep += "a/";
    deep += "a]\n";  // 40 KB
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"count", "[Globals]\nStepCount=1000000\n"},
        {"deep", "[Globals]\nStepCount=5\n" + deep + "StepType=NoSuchKind\n"},
        {"both", "[Globals]\nStepCount=999999\n" + deep + "StepType=CreateDirectory\n"},
    };
    const std::string steps =
        "[Uninstall/Steps/1]\nStepType=CreateDirectory\nstrPath=/x/one\n" + deep +
        "StepType=LocalFileCopy\n[Uninstall/Steps/5]\nStepType=DataFileCopy\n";
    for (const Case& c : cases) {
        for (const char* head : {"", "; a comment\n"}) {
            SCOPED_TRACE(std::string(c.name) + (*head ? ", with a comment" : ""));
            const std::string path = dir / "big.log";
            WriteWholeFile(path, head + c.text + steps);
            EXPECT_TRUE(testproc::EndsInChild(
                [&] {
                    TestProgram fresh;
                    fresh.CreatePrototypes();
                    return RebuildFromRecord(fresh, path) == 2 &&
                           fresh.GetStep(0)->GetTypeName() == wxT("CreateDirectory") &&
                           fresh.GetStep(1)->GetRecordId() == 5 &&
                           fresh.GetStep(1)->GetTypeName() == wxT("DataFileCopy");
                },
                ChildLimit(10), 64 << 20));
        }
    }
}

// A record of 120,000 copies or folders (8 MB, each step a group of its own), or of 60,000
// shortcuts (9 MB), is read in a bounded multiple of its size: the copies took 260 MB to read,
// 434 MB with their steps rebuilt (now 51 and 102 MB), the folders 188 MB rebuilt (now 81 MB),
// the shortcuts about 185 MB (now about 76 MB).
TEST_F(RecordTest, LargeRecordReadsInBoundedMemory) {
    // A shortcut in the user's desktop folder, to the program in the installation folder.
    const std::string desktop(GetShortcutFolders().desktops[0].utf8_str());
    const std::string shortcut = "strShortcutPath=" + desktop + "/\nstrProgramPath=/o/T/p.exe\n";
    struct Kind {
        const char* type;
        int count;
        std::string more;   // the step's other keys
        const char* key;    // its last key
        const char* place;  // its value, with the step's number appended
    } const kinds[] = {
        {"DataFileCopy", 120000, "", "strTarget", "/o/T/f"},
        {"CreateDirectory", 120000, "", "strPath", "/o/T/d"},
        {"CreateShortcut", 60000, shortcut, "strShortcutName", "s"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.type);
        const int count = kind.count;
        std::string text =
            "[Globals]\nProduct=Tessaline Amber 8\nStepCount=" + std::to_string(count) +
            "\n[Uninstall]\n[Uninstall/Steps]\n";
        for (int i = 1; i <= count; ++i)
            text += "[Uninstall/Steps/" + std::to_string(i) + "]\nStepType=" + kind.type + "\n" +
                    kind.more + kind.key + "=" + kind.place + std::to_string(i) + "\n";
        const std::string path = dir / "large.log";
        WriteWholeFile(path, text);
        text = std::string();
        const wxString last = wxString(kind.place) + wxString::Format(wxT("%d"), count);
        EXPECT_TRUE(testproc::EndsInChild(
            [&] {
                std::unique_ptr<RecordWriter> record =
                    RecordReader::ReadFile(wxString::FromUTF8(path.c_str()), nullptr);
                wxString place;
                return record && record->GroupNames(kStepsGroup).size() == size_t(count) &&
                       record->Read(wxString::Format(wxT("/Uninstall/Steps/%d/"), count) +
                                        wxString(kind.key),
                                    &place) &&
                       place == last;
            },
            ChildLimit(30), 100 << 20))
            << "the record alone";
        // Its steps rebuilt as the uninstall rebuilds them, each holding its places.
        EXPECT_TRUE(testproc::EndsInChild(
            [&] {
                TestProgram fresh;
                fresh.CreatePrototypes();
                fresh.SetInstallFolder(wxFileName::DirName(wxT("/o/T")));
                if (RebuildFromRecord(fresh, path) != count) return false;
                siStep* step = fresh.GetStep(count - 1);
                auto* copy = dynamic_cast<qviCopyStepBase*>(step);
                auto* folder = dynamic_cast<siCreateDirStep*>(step);
                auto* link = dynamic_cast<siCreateShortcutStep*>(step);
                return (copy && copy->GetTarget().GetFullPath() == last) ||
                       (folder && folder->GetFolder().GetPath() == last) ||
                       (link && link->GetName() == last);
            },
            ChildLimit(30), 150 << 20))
            << "the record and its steps";
    }
}

// A record whose lines end in carriage returns alone (120,000 steps, 6 MB) reads in about the time
// its file takes: each line's end was looked for as a line feed to the end of the file, which
// took minutes.
TEST_F(RecordTest, ARecordOfCarriageReturnsReadsInLinearTime) {
    std::string text = "[Globals]\rStepCount=120000\r";
    for (int i = 1; i <= 120000; ++i) {
        const std::string id = std::to_string(i);
        text += "[Uninstall/Steps/" + id + "]\rStepType=DataFileCopy\rstrTarget=/o/T/f" + id + "\r";
    }
    EXPECT_TRUE(testproc::EndsInChild(
        [&] {
            return RecordReader::ReadBytes(text, nullptr)
                       ->GroupNames(wxT("/Uninstall/Steps"))
                       .size() == 120000;
        },
        ChildLimit(10)));
}

// A file far longer than any record (a sparse one of 2 GB: no disk space, all the memory its
// length claims) is not read: the uninstall says it can't read the record and undoes nothing,
// soon and in little memory. It took 2 GB and 20 seconds to read as a record of NUL lines.
TEST_F(RecordTest, AFileFarLongerThanARecordIsNotRead) {
    const std::string path = dir / "sparse.log";
    WriteWholeFile(path, "[Globals]\nStepCount=1\n[Uninstall/Steps/1]\nStepType=CreateDirectory\n");
    ASSERT_EQ(truncate(path.c_str(), off_t(2) << 30), 0);
    EXPECT_TRUE(testproc::EndsInChild(
        [&] {
            TestProgram fresh;
            fresh.CreatePrototypes();
            std::string bytes = "x";
            return RebuildFromRecord(fresh, path) == 0 &&
                   log.Has(wxLOG_Warning, wxT("The uninstall record '") + wxString(path) +
                                              wxT("' can't be read.")) &&
                   !RecordReader::ReadFileBytes(wxString(path), &bytes) && bytes.empty();
        },
        ChildLimit(10), 64 << 20));
}

TEST_F(RecordTest, PrototypesHaveDistinctNames) {
    const DynList<siStep>& prototypes = program.GetPrototypes();
    ASSERT_EQ(prototypes.count, 7u);
    const wxString expected[] = {
        wxT("LocalFileCopy"), wxT("CreateDirectory"), wxT("DataFileCopy"), wxT("RegistryMakeKey"),
        wxT("SetPrefsValue"), wxT("CreateShortcut"),  wxT("RunProgram")};
    for (uint32_t i = 0; i < prototypes.count; ++i) {
        EXPECT_EQ(prototypes.At(i)->GetTypeName(), expected[i]);
        EXPECT_EQ(prototypes.At(i)->GetRecordId(), 0);
    }
}

TEST_F(RecordTest, ClosingWithoutTargetLeavesNothing) {
    StepRecordFile* holder = program.GetRecordFile();
    const wxString temp = holder->GetTempPath();
    ASSERT_FALSE(temp.empty());
    EXPECT_TRUE(wxFileExists(temp));
    EXPECT_TRUE(wxFileName(temp).GetFullName().StartsWith(wxT(".qvinstaller~winhost~")));
    program.AddStep(new siCreateDirStep(wxFileName::DirName(dir / "a")));
    program.DeleteRecordFile();
    EXPECT_FALSE(wxFileExists(temp));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A record that can't be put in place says why, with the system's reason, once however often
// the holder is closed; the installation is then undone, so nothing of the record is kept.
TEST_F(RecordTest, ARecordThatCannotBePutInPlaceSaysWhy) {
    StepRecordFile* holder = program.GetRecordFile();
    const wxString temp = holder->GetTempPath();
    program.AddStep(new siCreateDirStep(wxFileName::DirName(dir / "a")));
    program.GetStep(0)->WriteRecordHeader();
    holder->SetTarget(wxFileName(dir / "no such folder/Uninstall.log"));
    EXPECT_FALSE(holder->Close());
    EXPECT_TRUE(holder->Close());
    program.DeleteRecordFile();
    EXPECT_FALSE(wxFileExists(temp));
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // The system's reason beside the program's own sentence, which the box shows.
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_TRUE(log.errors[0].Contains(wxT("no such folder/Uninstall.log"))) << log.errors[0];
    EXPECT_TRUE(log.errors[0].Contains(wxT("No such file or directory"))) << log.errors[0];
    EXPECT_TRUE(log.errors[1].Contains(wxT("could not be written to"))) << log.errors[1];
    EXPECT_TRUE(log.errors[1].EndsWith(wxT("Uninstall.log'."))) << log.errors[1];
}

// While it lives, writing a file beyond `bytes` fails as a full disk does (the write comes back
// short), without any privilege: the process's own file-size limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : previousSignal(signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previousSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousSignal)(int);
};

// The record is what an uninstall needs. It goes straight to its place, whole or not at all: a
// temporary folder that can't take it doesn't matter, and a write that fails never leaves an
// empty or partial "Uninstall.log" where the previous one was.
struct RecordWriteCase {
    const char* label;
    bool tempBlocked;     // the temporary file can't be written
    bool writesFail;      // no file can be written (the disk is full)
    bool existingRecord;  // an "Uninstall.log" of an earlier installation is in place
    bool placed;          // the new record is in place
};

class RecordWrite : public RecordTest, public ::testing::WithParamInterface<RecordWriteCase> {};

TEST_P(RecordWrite, NeverLosesTheRecord) {
    const RecordWriteCase& c = GetParam();
    const std::string target = dir / "Uninstall.log";
    const std::string previous = "[Globals]\nStepCount=1\n[Uninstall/Steps/1]\nStepType=X\n";
    if (c.existingRecord) WriteWholeFile(target, previous);
    StepRecordFile* holder = program.GetRecordFile();
    const std::string temp = holder->GetTempPath().ToStdString();
    program.AddStep(new siCreateDirStep(wxFileName::DirName(dir / "a")));
    program.AddStep(new siCreateDirStep(wxFileName::DirName(dir / "a/b")));
    program.GetStep(0)->WriteRecordHeader();
    program.GetStep(1)->WriteRecordHeader();
    holder->SetTarget(wxFileName(target));
    if (c.tempBlocked) {
        // A folder where the temporary file was: nothing can be written under its name.
        fs::remove(temp);
        fs::create_directories(temp + "/in-the-way");
    }
    bool closed;
    {
        std::unique_ptr<FileSizeLimit> full(c.writesFail ? new FileSizeLimit(8) : nullptr);
        closed = program.CloseRecordFile();
    }
    EXPECT_EQ(closed, c.placed);
    const std::string text = ReadWholeFile(target);
    if (c.placed) {
        EXPECT_NE(text.find("StepCount=2\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[Uninstall/Steps/2]\nStepType=CreateDirectory\nstrPath="),
                  std::string::npos)
            << text;
        EXPECT_TRUE(log.errors.empty()) << log.errors[0];
    } else {
        EXPECT_EQ(text, c.existingRecord ? previous : std::string());
        EXPECT_EQ(fs::exists(target), c.existingRecord);
        ASSERT_FALSE(log.errors.empty());
        EXPECT_TRUE(log.errors.back().Contains(wxT("could not be written to")))
            << log.errors.back();
    }
    // Nothing half-written is left beside the record.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Uninstall.log") << name;
    }
    fs::remove_all(temp);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RecordWrite,
    ::testing::Values(RecordWriteCase{"TemporaryFolderBlocked", true, false, true, true},
                      RecordWriteCase{"DiskFullOverAnEarlierRecord", false, true, true, false},
                      RecordWriteCase{"DiskFullWithoutARecord", false, true, false, false},
                      RecordWriteCase{"AllBlocked", true, true, true, false}),
    [](const ::testing::TestParamInfo<RecordWriteCase>& info) { return info.param.label; });

TEST_F(RecordTest, OpenDropsTheConstructionTimeRecord) {
    StepRecordFile* holder = program.GetRecordFile();
    const wxString temp = holder->GetTempPath();
    const std::string copy = dir / "Uninstall.log";
    WriteWholeFile(copy, "[Globals]\nStepCount=1\n");
    holder->Open(wxFileName(copy));
    EXPECT_FALSE(wxFileExists(temp));
    EXPECT_EQ(holder->GetStepCount(), 1u);
    holder->SetFlushOnClose();
    program.DeleteRecordFile();
    // The opened copy stays where it was; nothing was copied anywhere.
    EXPECT_EQ(ReadWholeFile(copy), "[Globals]\nStepCount=1\n");
}

// The checks before an undo share one reading of the record while it stays the file they read;
// one that was replaced, rewritten or removed since is read again, even within the file system's
// clock tick (a write in place that keeps its size and its modification time).
TEST_F(RecordTest, ARecordIsReadAgainOnceItChanged) {
    const auto text = [](char product) {
        return std::string("[Globals]\nStepCount=1\nProduct=") + product +
               "\n[Uninstall/Steps/1]\nStepType=CreateDirectory\n";
    };
    const auto product = [](const std::shared_ptr<LookedAtRecord>& record) {
        wxString name;
        record->steps.ReadText(kProductKey, name);
        return name;
    };
    // Written in place (the same file) with the same size, its modification time put back.
    const auto writeInPlace = [](const std::string& path, const std::string& bytes) {
        struct stat before;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        FILE* file = fopen(path.c_str(), "r+");
        ASSERT_NE(file, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    enum Change { kNone, kReplaced, kWrittenInPlace, kRemoved };
    const std::vector<std::pair<Change, const char*>> cases = {
        {kNone, "A"}, {kReplaced, "B"}, {kWrittenInPlace, "B"}, {kRemoved, ""}};
    for (const auto& [change, after] : cases)
        WriteWholeFile(dir / std::to_string(change), text('A'));
    // Only a file that has stood still for a moment is kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    for (const auto& [change, after] : cases) {
        SCOPED_TRACE(change);
        const std::string path = dir / std::to_string(change);
        ForgetLookedAtRecords();
        const std::shared_ptr<LookedAtRecord> first = LookAtRecord(wxFileName(path));
        EXPECT_EQ(product(first), wxT("A"));
        if (change == kReplaced) {
            WriteWholeFile(path + ".new", text('B'));
            ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
        } else if (change == kWrittenInPlace) {
            writeInPlace(path, text('B'));
        } else if (change == kRemoved) {
            ASSERT_EQ(unlink(path.c_str()), 0);
        }
        const std::shared_ptr<LookedAtRecord> second = LookAtRecord(wxFileName(path));
        EXPECT_EQ(product(second), wxString(after));
        EXPECT_EQ(second == first, change == kNone);
        EXPECT_EQ(second->steps.GetStepIds().size(), change == kRemoved ? 0u : 1u);
    }
    // A file written moments ago is read at every look: on a file system whose clock ticks
    // coarsely, a second write in place within the tick would leave its stamp as it was.
    const std::string fresh = dir / "fresh";
    WriteWholeFile(fresh, text('A'));
    EXPECT_NE(LookAtRecord(wxFileName(fresh)), LookAtRecord(wxFileName(fresh)));
    ForgetLookedAtRecords();
}

// A record is a file in the installation folder that anyone who can write there can change. Its
// entries undo only what lies where the installation put it: copies inside the installation
// folder, shortcut files by their plain name, folders without "..". Entries naming other places
// are left alone with a warning; the installation's own files still go.
TEST_F(RecordTest, UndoingARecordTouchesNothingOutsideWhatItInstalled) {
    const std::string app = dir / "App";
    WriteWholeFile(app + "/in.txt", "ours");
    WriteWholeFile(app + "/Help/page.html", "ours too");
    WriteWholeFile(app + "/Help/dot.txt", "a \".\" names no other folder");
    WriteWholeFile(app + "/Tessaline.desktop", "our shortcut");
    WriteWholeFile(dir / "outside.txt", "the user's");
    WriteWholeFile(dir / "outside2.txt", "the user's");
    WriteWholeFile(dir / "outside.desktop", "the user's shortcut");
    WriteWholeFile(dir / "x2.desktop", "another shortcut");
    fs::create_directories(dir / "empty");
    const std::string entries[] = {
        "StepType=CreateDirectory\nstrPath=" + app + "/../empty",
        "StepType=CreateDirectory\nstrPath=relative",
        "StepType=CreateDirectory\nstrPath=" + app + "/Help",
        "StepType=DataFileCopy\nstrTarget=" + app + "/../outside.txt",
        "StepType=LocalFileCopy\nstrTarget=" + dir / "outside2.txt",
        "StepType=DataFileCopy\nstrTarget=relative.txt",
        "StepType=DataFileCopy\nstrTarget=" + app + "/in.txt",
        "StepType=DataFileCopy\nstrTarget=" + app + "/./Help/./dot.txt",
        "StepType=DataFileCopy\nstrTarget=" + app + "/Help/page.html",
        "StepType=CreateShortcut\nstrShortcutPath=" + app + "/\nstrShortcutName=../outside",
        "StepType=CreateShortcut\nstrShortcutPath=" + app + "/Help/../../\nstrShortcutName=x2",
        "StepType=CreateShortcut\nstrShortcutPath=" + app + "/\nstrShortcutName=Tessaline",
    };
    std::string text = "[Globals]\nStepCount=" + std::to_string(std::size(entries)) + "\n";
    for (size_t i = 0; i < std::size(entries); ++i)
        text += "[Uninstall/Steps/" + std::to_string(i + 1) + "]\n" + entries[i] + "\n";

    GetCreatedFolders().Clear();
    program.SetInstallFolder(wxFileName::DirName(app));
    ASSERT_EQ(Rebuild(text), static_cast<int>(std::size(entries)));
    for (int i = program.GetNumberOfSteps() - 1; i >= 0; --i) program.GetStep(i)->Uninstall();
    DeleteCreatedDirs();

    EXPECT_FALSE(fs::exists(app + "/in.txt"));
    EXPECT_FALSE(fs::exists(app + "/Help"));
    // A shortcut goes only from the host's desktops and Start-menu folders.
    EXPECT_TRUE(fs::exists(app + "/Tessaline.desktop"));
    EXPECT_EQ(ReadWholeFile(dir / "outside.txt"), "the user's");
    EXPECT_EQ(ReadWholeFile(dir / "outside2.txt"), "the user's");
    EXPECT_EQ(ReadWholeFile(dir / "outside.desktop"), "the user's shortcut");
    EXPECT_EQ(ReadWholeFile(dir / "x2.desktop"), "another shortcut");
    EXPECT_TRUE(fs::is_directory(dir / "empty"));
    EXPECT_EQ(log.all.size(), 8u);  // one warning for each entry left alone
    EXPECT_TRUE(log.errors.empty());
    program.SetInstallFolder(wxFileName());
}

}  // namespace

// What an undo may touch: a path that names its own place (absolute, no ".."), and with a
// folder given, one whose folder names begin with that folder's ("." and empty names left out).
TEST(UndoablePathTest, ANamedPlaceInsideTheFolder) {
    struct Case {
        const char* path;
        const char* inside;  // "" for none
        bool undoable;
    };
    const Case cases[] = {
        {"/P/App/a.txt", "/P/App/", true},
        {"/P/App/sub/a.txt", "/P/App/", true},
        {"/P/./App//sub/a.txt", "/P/App/", true},
        {"/P/App/a.txt", "/P/./App/", true},
        {"/P/App/a.txt", "", true},
        {"/P/Apps/a.txt", "/P/App/", false},
        {"/P/a.txt", "/P/App/", false},
        {"/Q/App/a.txt", "/P/App/", false},
        {"/P/App/../x.txt", "/P/App/", false},
        {"/P/App/../x.txt", "", false},
        {"/P/App/a.txt", "/P/../App/", false},
        {"P/App/a.txt", "/P/App/", false},
        {"/P/App/..", "/P/App/", false},
        {"/P/App/.", "", false},
        {"/P/App/", "/P/App/", true},
        {"/P/", "/P/App/", false},
    };
    for (const Case& c : cases) {
        const wxFileName inside = *c.inside ? wxFileName::DirName(c.inside) : wxFileName();
        EXPECT_EQ(IsUndoablePath(wxFileName(c.path), inside), c.undoable)
            << c.path << " in '" << c.inside << "'";
    }
}
