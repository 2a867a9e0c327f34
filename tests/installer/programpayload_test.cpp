// The product's copy steps over the sample table, and the architecture rule.
#include <gtest/gtest.h>

#include "base/datafilesys.h"
#include "base/diskfilesys.h"
#include "enginefixture.h"
#include "installer/program/stepcreatedir.h"
#include "installer/program/stepdatafilecopy.h"

using namespace enginetest;

namespace {

const wxString kDisplayName = wxT("Tessaline Amber 8");

class PayloadTest : public TempHostTest {
protected:
    void SetUp() override {
        TempHostTest::SetUp();
        // SETUP_BINARY_DIR is joined to the literal at compile time. An empty read means the
        // sample table was not built, and the ASSERT stops the test before each case fails on an
        // empty table.
        sample = ReadWholeFile(SETUP_BINARY_DIR "/payload/payload.tbl");
        ASSERT_FALSE(sample.empty()) << "the sample table is built with the project";
    }
    void Use(const std::string& table) {
        program.SetPayloadFileSys(new DataFileSys(table.data(), table.size()));
        // Each call gives the program a new file system over the table's bytes. The display name
        // is set so that the rename of the product's 64-bit executable can be checked against
        // kDisplayName.
        program.SetProductString(kProductDisplayName, kDisplayName);
    }
    // The steps as "D <folder>" and "C <source> -> <target>" lines.
    std::vector<std::string> Steps() {
        // Only create-directory and data-file-copy steps become lines, so any other kind of step
        // is left out of the comparisons. Sources print in DOS form, keeping the table's
        // backslashes; targets print in native form.
        std::vector<std::string> lines;
        for (int i = 0; i < program.GetNumberOfSteps(); ++i) {
            siStep* step = program.GetStep(i);
            if (auto* dir = dynamic_cast<siCreateDirStep*>(step)) {
                lines.push_back("D " + dir->GetFolder().GetPath().ToStdString());
            } else if (auto* copy = dynamic_cast<siDataFileCopyStep*>(step)) {
                lines.push_back("C " + copy->GetSource().GetFullPath(wxPATH_DOS).ToStdString() +
                                " -> " + copy->GetTarget().GetFullPath().ToStdString());
            }
        }
        return lines;
    }
    // Every file entry of the table below a folder, in table order.
    std::vector<std::string> EntriesBelow(const std::string& folder) {
        std::vector<std::string> names;
        Utf8StringList list;
        // The table is listed with the pattern and flags as given, then filtered by prefix below.
        program.GetPayloadFileSys()->List(list, "*.*", 1 | 4);
        for (uint32_t i = 0; i < list.count; ++i) {
            std::string name = list.items[i].c_str();
            // This is a prefix test, and callers end the folder with a backslash. For
            // "Files\App\", a name such as "Files\App64\x" differs at its tenth character and
            // stays out.
            if (name.compare(0, folder.size(), folder) == 0) names.push_back(name);
        }
        return names;
    }

    std::string sample;
    TestProgram program;
};

// Turns table separators into native ones, for example "Help\de\a.html" into "Help/de/a.html", so
// expected target paths can be built from table names.
std::string Native(std::string name) {
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    return name;
}

TEST_F(PayloadTest, StripCountsAndOneFolderStepBeforeEachFolder) {
    Use(sample);
    const std::vector<std::string> entries = EntriesBelow("Files\\App\\");
    ASSERT_GT(entries.size(), 20u);
    // Strip 0 keeps the whole table path below the target, while strip 2 drops the first two
    // names. For example, "Files\App\Help\de\x" becomes "/T/Files/App/Help/de/x" with strip 0 and
    // "/T/Help/de/x" with strip 2.
    for (int strip : {0, 2}) {
        SCOPED_TRACE(strip);
        // The create-directory list is reset and a fresh program built for each strip count, so
        // the previous run's folder steps do not carry into this one.
        ResetCreateDirStepList();
        TestProgram fresh;
        fresh.SetPayloadFileSys(new DataFileSys(sample.data(), sample.size()));
        fresh.SetProductString(kProductDisplayName, kDisplayName);
        ASSERT_TRUE(fresh.AddPayloadCopySteps(wxFileName::DirName(wxT("Files\\App"), wxPATH_DOS),
                                              wxFileName::DirName(wxT("/T")), true, strip));
        std::set<std::string> folders, filesSeen;
        std::set<std::string> expectedTargets;
        for (const std::string& e : entries) {
            const std::string rel = strip == 2 ? e.substr(std::string("Files\\App\\").size()) : e;
            expectedTargets.insert("/T/" + Native(rel));
        }
        int copies = 0;
        for (int i = 0; i < fresh.GetNumberOfSteps(); ++i) {
            siStep* step = fresh.GetStep(i);
            // Record ids are 1, 2, 3 and so on in step order, whether the step makes a folder or
            // copies a file.
            EXPECT_EQ(step->GetRecordId(), i + 1);
            if (auto* dir = dynamic_cast<siCreateDirStep*>(step)) {
                // If insert reports no new element, a second step was made for a folder that
                // already had one.
                EXPECT_TRUE(folders.insert(dir->GetFolder().GetPath().ToStdString()).second);
                continue;
            }
            auto* copy = dynamic_cast<siDataFileCopyStep*>(step);
            ASSERT_NE(copy, nullptr);
            ++copies;
            // Its folder's step came before it.
            EXPECT_EQ(folders.count(copy->GetTarget().GetPath().ToStdString()), 1u);
            const std::string target = copy->GetTarget().GetFullPath().ToStdString();
            EXPECT_EQ(expectedTargets.count(target), 1u) << target;
            filesSeen.insert(target);
        }
        // An equal count together with an equal set of distinct targets means each entry is copied
        // exactly once.
        EXPECT_EQ(copies, static_cast<int>(entries.size()));
        EXPECT_EQ(filesSeen, expectedTargets);
        // Both the target root and a nested help folder get their own folder step.
        EXPECT_EQ(folders.count(strip == 2 ? "/T" : "/T/Files/App"), 1u);
        EXPECT_EQ(folders.count(strip == 2 ? "/T/Help/de" : "/T/Files/App/Help/de"), 1u);
    }
}

TEST_F(PayloadTest, ProgramIsRenamedAndFoldersGetOneStep) {
    // Three sources go into one target, with strip counts that match their depth: 2 for
    // "Files\App" and 3 for "de_DE\Files\App". Only the App64 executable named after the product
    // is renamed; tool.EXE keeps its name.
    Use(BuildTable({{"Files\\App\\a.txt", "a"},
                    {"Files\\App\\tool.EXE", "t"},
                    {"Files\\App64\\Tessaline Amber 8 x64.exe", "p"},
                    {"de_DE\\Files\\App\\x.exe", "x"},
                    {"de_DE\\Files\\App\\Lies mich.txt", "l"},
                    {"Files\\Deep\\Only\\z.txt", "z"}}));
    const wxFileName target = wxFileName::DirName(wxT("/T"));
    EXPECT_TRUE(program.AddPayloadCopySteps(wxFileName::DirName(wxT("Files\\App"), wxPATH_DOS),
                                            target, true, 2));
    EXPECT_TRUE(program.AddPayloadCopySteps(wxFileName::DirName(wxT("Files\\App64"), wxPATH_DOS),
                                            target, true, 2));
    EXPECT_TRUE(program.AddPayloadCopySteps(
        wxFileName::DirName(wxT("de_DE\\Files\\App"), wxPATH_DOS), target, true, 3));
    // A folder that holds only folders: nothing, and false, when not recursive.
    EXPECT_FALSE(program.AddPayloadCopySteps(wxFileName::DirName(wxT("Files\\Deep"), wxPATH_DOS),
                                             target, false, 0));
    // "D /T" appears once, although all three calls copy into /T.
    EXPECT_EQ(Steps(), (std::vector<std::string>{
                           "D /T",
                           "C Files\\App\\a.txt -> /T/a.txt",
                           "C Files\\App\\tool.EXE -> /T/tool.EXE",
                           "C Files\\App64\\Tessaline Amber 8 x64.exe -> /T/Tessaline Amber 8.exe",
                           "C de_DE\\Files\\App\\x.exe -> /T/x.exe",
                           "C de_DE\\Files\\App\\Lies mich.txt -> /T/Lies mich.txt",
                       }));
    // Not recursive, strip 0: the table's own path below the target.
    ResetCreateDirStepList();
    TestProgram other;
    // A file system without a table yields no steps, and AddPayloadCopySteps returns false.
    other.SetPayloadFileSys(new DataFileSys(nullptr));
    EXPECT_FALSE(other.AddPayloadCopySteps(wxFileName::DirName(wxT("Files\\App"), wxPATH_DOS),
                                           target, true, 0));
    EXPECT_EQ(other.GetNumberOfSteps(), 0);
}

// Table names that would lead out of the target folder are refused with an error; the others of
// the same folder are installed as usual. Run for real, nothing lands outside the target.
TEST_F(PayloadTest, NamesThatLeaveTheirFolderAreRefused) {
    // Parent links that climb out, a forward-slash path, the folder itself through "..", a "."
    // part, an empty part from a doubled backslash, and a name with a drive prefix.
    const std::string bad[] = {
        "Files\\App\\..\\..\\..\\outside.txt",
        "Files\\App\\Help\\..\\..\\..\\..\\outside2.txt",
        "Files\\App\\a/../../../../outside3.txt",
        "Files\\App\\..",
        "Files\\App\\.\\dot.txt",
        "Files\\App\\\\empty.txt",
        "Files\\App\\C:outside4.txt",
    };
    // Good entries stand before and after the bad ones, which shows that a refusal does not stop
    // the rest of the same folder.
    std::vector<std::pair<std::string, std::string>> entries = {{"Files\\App\\a.txt", "a"}};
    for (const std::string& name : bad) entries.push_back({name, "escaped"});
    entries.push_back({"Files\\App\\Help\\b.txt", "b"});
    const std::string table = BuildTable(entries);
    Use(table);
    // A real disk file system lets the steps run, so the snapshot can show where files land.
    program.SetDiskFileSys(CreateDiskFileSys());
    LogCapture log;
    // The target lies three folders below scratch. With strip 2, "..\..\..\outside.txt" would
    // resolve to scratch itself, so every escape in the list would still show in the snapshot.
    const std::string target = scratch + "/deep/down/T";
    EXPECT_TRUE(program.AddPayloadCopySteps(wxFileName::DirName(wxT("Files\\App"), wxPATH_DOS),
                                            wxFileName::DirName(target), true, 2));
    EXPECT_EQ(Steps(), (std::vector<std::string>{
                           "D " + target,
                           "C Files\\App\\a.txt -> " + target + "/a.txt",
                           "D " + target + "/Help",
                           "C Files\\App\\Help\\b.txt -> " + target + "/Help/b.txt",
                       }));
    // One error is logged for each refused name, and none for the good ones.
    EXPECT_EQ(log.errors.size(), std::size(bad));
    for (int i = 0; i < program.GetNumberOfSteps(); ++i) {
        // Each step is given its context and run in step order, so each folder exists before its
        // files are copied.
        program.GetStep(i)->SetContext(0, nullptr, nullptr, program.GetPayloadFileSys(),
                                       program.GetDiskFileSys());
        EXPECT_TRUE(program.GetStep(i)->DoInstall());
    }
    const auto tree = SnapshotTree(scratch);
    // Keys ending in "/" are folders. deep/ and deep/down/ exist only because the target's folder
    // step made every missing parent. No outside*.txt, dot.txt or empty.txt appears anywhere below
    // scratch.
    EXPECT_EQ(tree, (std::map<std::string, std::string>{{"deep/", ""},
                                                        {"deep/down/", ""},
                                                        {"deep/down/T/", ""},
                                                        {"deep/down/T/a.txt", "a"},
                                                        {"deep/down/T/Help/", ""},
                                                        {"deep/down/T/Help/b.txt", "b"}}));
}

TEST_F(PayloadTest, FoldersInTheOrderTheTableFirstNamesThem) {
    // Folder steps follow the order in which the table first names each folder, not sorted order.
    // Help comes first because a.html is the first entry. Each folder's files follow its step, so
    // b.html is copied before x.txt even though x.txt comes earlier in the table.
    Use(BuildTable({{"Files\\App\\Help\\a.html", "a"},
                    {"Files\\App\\x.txt", "x"},
                    {"Files\\App\\Help\\b.html", "b"}}));
    EXPECT_TRUE(program.AddPayloadCopySteps(wxFileName::DirName(wxT("Files\\App"), wxPATH_DOS),
                                            wxFileName::DirName(wxT("/T")), true, 2));
    EXPECT_EQ(Steps(), (std::vector<std::string>{
                           "D /T/Help",
                           "C Files\\App\\Help\\a.html -> /T/Help/a.html",
                           "C Files\\App\\Help\\b.html -> /T/Help/b.html",
                           "D /T",
                           "C Files\\App\\x.txt -> /T/x.txt",
                       }));
}

TEST_F(PayloadTest, ArchitectureRule) {
    // Twelve cases cover every combination of App64 present or not, forced 0, 32 or 64, and a 64-
    // or 32-bit host. The install is 64-bit only when App64 is present and either 64 is forced or
    // nothing is forced on a 64-bit host.
    const std::string with64 =
        BuildTable({{"Files\\App64\\p.exe", "6"}, {"Files\\App32\\p.exe", "3"}});
    const std::string without64 = BuildTable({{"Files\\App32\\p.exe", "3"}});
    struct Case {
        bool has64;
        int forced;
        bool host64;
        bool install64;
    } cases[] = {
        {true, 0, true, true},     {true, 0, false, false},  {true, 32, true, false},
        {true, 32, false, false},  {true, 64, true, true},   {true, 64, false, true},
        {false, 0, true, false},   {false, 0, false, false}, {false, 32, true, false},
        {false, 32, false, false}, {false, 64, true, false}, {false, 64, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "App64 " << c.has64 << ", forced " << c.forced
                                        << ", host " << (c.host64 ? 64 : 32));
        ScopedEnv bits("WINHOST_OS_64BIT", c.host64 ? "1" : "0");
        // The host's bitness is read from the environment variable, and the cached answer is
        // dropped so this case sees its own host.
        ResetArchitectureCache();
        // The forced architecture is set on the base class rather than on a program, so it is put
        // back to 0 after the loop.
        InstallerProgramBase::SetForcedArchitecture(c.forced);
        TestProgram p;
        const std::string& table = c.has64 ? with64 : without64;
        p.SetPayloadFileSys(new DataFileSys(table.data(), table.size()));
        p.SetProductString(kProductMaker, wxT("Corvanel"));
        p.SetProductString(kProductDisplayName, kDisplayName);
        EXPECT_EQ(p.PayloadHas64BitBuild(), c.has64);
        EXPECT_EQ(p.IsInstall64Bit(), c.install64);
        const bool differs = c.install64 != c.host64;
        EXPECT_EQ(p.ArchitectureDiffers(), differs);
        // The suffix names the architecture installed when it is not the host's. For example, a
        // 64-bit host installing the 32-bit build gets "Uninstall (32-bit).exe", and a 32-bit host
        // forced to 64 gets " (64-bit)".
        const wxString suffix = !differs ? wxT("") : c.host64 ? wxT(" (32-bit)") : wxT(" (64-bit)");
        EXPECT_EQ(p.GetExecutableName(wxT("Uninstall")), wxT("Uninstall") + suffix + wxT(".exe"));
        EXPECT_EQ(p.GetEntryTitle(), wxT("Corvanel ") + kDisplayName + suffix);
        // The 64-bit build goes to the 64-bit Program Files, the 32-bit one to the 32-bit
        // program's.
        const wxString folder = p.GetProgramFilesFolder().GetPath();
        const wxString expected =
            (c.install64 || !c.host64) ? wxT("/Program Files") : wxT("/Program Files (x86)");
        EXPECT_EQ(folder, wxString(root) + expected);
    }
    InstallerProgramBase::SetForcedArchitecture(0);
}

TEST_F(PayloadTest, TableQuestions) {
    Use(sample);
    EXPECT_TRUE(program.PayloadHasProgram());
    EXPECT_TRUE(program.PayloadHasHelp());
    TestProgram bare;
    // A readme and a tool in a subfolder count as neither the program nor help.
    const std::string table =
        BuildTable({{"Files\\App\\readme.txt", "r"}, {"Files\\App\\Sub\\tool.exe", "t"}});
    bare.SetPayloadFileSys(new DataFileSys(table.data(), table.size()));
    EXPECT_FALSE(bare.PayloadHasProgram());
    EXPECT_FALSE(bare.PayloadHasHelp());
}

// What the installation folder will hold, asked before anything is copied: the table's files
// first (under the table's spelling, the last folder copied winning), the folder's present
// files only when the table brings none of the names.
TEST_F(PayloadTest, InstalledFilesAreTheTablesBeforeTheFolders) {
    // The "..\evil.txt" entry climbs out of its folder, and viewer.PNG in App is followed by
    // App64's Viewer.png.
    const std::string table = BuildTable({{"Files\\App\\READ me.TXT", "en"},
                                          {"Files\\App\\Help\\De\\Index.html", "de"},
                                          {"Files\\App\\..\\evil.txt", "x"},
                                          {"Files\\App\\viewer.PNG", "replaced"},
                                          {"Files\\App64\\Viewer.png", "icon"},
                                          {"de_DE\\Files\\App\\Lies mich.txt", "lies"}});
    Use(table);
    const std::string folder = scratch + "/App";
    program.SetInstallFolder(wxFileName::DirName(folder));
    // The sources are copied in this order, so for a name that several sources bring, the last
    // one's spelling wins.
    program.installFolderSources = wxSplit(wxT("Files\\App Files\\App64 de_DE\\Files\\App"), ' ');
    fs::create_directories(folder);
    // These files stand in the folder before anything is copied: notes.TXT is not in the table,
    // while "Read me.txt" clashes with the table's "READ me.TXT".
    WriteWholeFile(folder + "/notes.TXT", "mine");
    WriteWholeFile(folder + "/Read me.txt", "old");

    const auto found = [this](const std::vector<const char*>& names) {
        wxArrayString list;
        for (const char* name : names) list.Add(name);
        wxFileName path;
        return program.FindInstalledFile(list, &path) ? path.GetFullPath().ToStdString()
                                                      : std::string("-");
    };
    // The first name in the list that matches answers, even though "Read Me.txt" would match too.
    EXPECT_EQ(found({"Lies mich.txt", "Read Me.txt"}), folder + "/Lies mich.txt");
    // The table's own spelling, though the folder holds another one now.
    EXPECT_EQ(found({"Liesmich.txt", "Read Me.txt"}), folder + "/READ me.TXT");
    EXPECT_EQ(found({"Help/de/index.html", "Help/index.html"}), folder + "/Help/De/Index.html");
    // The name matches case-insensitively, and the answer is App64's spelling, because that source
    // is copied after App.
    EXPECT_EQ(found({"Viewer.svg", "Viewer.png"}), folder + "/Viewer.png");
    EXPECT_EQ(found({"../evil.txt"}), "-");  // never installed
    // The table brings no such name, so the folder's own file answers, matched regardless of case.
    EXPECT_EQ(found({"Notes.txt"}), folder + "/notes.TXT");
    EXPECT_EQ(found({"Help/en/index.html"}), "-");

    // Only a program inside the install folder gets an icon file, named after its stem. The same
    // name outside the folder gives an empty path.
    EXPECT_EQ(program.GetProgramIconFile(wxFileName(folder + "/Viewer.exe")),
              folder + "/Viewer.png");
    EXPECT_EQ(program.GetProgramIconFile(wxFileName(scratch + "/Viewer.exe")), "");
    // Without a table, the folder alone answers.
    TestProgram bare;
    bare.SetInstallFolder(wxFileName::DirName(folder));
    wxFileName path;
    // Without a table, the folder's present file answers with its own spelling.
    ASSERT_TRUE(bare.FindInstalledFile(wxArrayString(1, wxT("Read Me.txt")), &path));
    EXPECT_EQ(path.GetFullPath(), folder + "/Read me.txt");
}

TEST_F(PayloadTest, ShellFoldersFollowTheScope) {
    // The current-user scope gives the user's desktop and the all-users scope gives the public
    // one.
    program.SetScope(kScopeCurrentUser);
    EXPECT_EQ(program.GetDesktopFolder().GetPath(), wxString(root + "/Users/ann/Desktop"));
    program.SetScope(kScopeAllUsers);
    EXPECT_EQ(program.GetDesktopFolder().GetPath(), wxString(root + "/Users/Public/Desktop"));
    EXPECT_TRUE(HasCommonFolders());
    {
        ScopedEnv family("WINHOST_OS_FAMILY", "9x");
        ScopedEnv version("WINHOST_OS_VERSION", "4.0");
        EXPECT_FALSE(HasCommonFolders());
        // On family 9x version 4.0 there are no common folders, so the Programs folder is the
        // user's own Start Menu folder. Version 4.10 has them.
        EXPECT_EQ(
            program.GetProgramsFolder().GetPath(),
            wxString(root + "/Users/ann/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"));
    }
    {
        ScopedEnv family("WINHOST_OS_FAMILY", "9x");
        ScopedEnv version("WINHOST_OS_VERSION", "4.10");
        EXPECT_TRUE(HasCommonFolders());
    }
}

}  // namespace
