// The options page says why a folder can't take the installation, in every interface language:
// what stands in the way, a name too long, a folder of the system, a lack of rights; never a lack
// of rights for what is none, and nothing is made on the way. Its box can be read to the end on
// a screen of 1024 x 768, over the wizard, in the wizard's direction.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <wx/combobox.h>

#include <filesystem>

#include "box_look.h"
#include "framework/language.h"
#include "framework/languagedata.h"
#include "framework/translation.h"
#include "installer/pages/optionswiz.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

namespace fs = std::filesystem;

struct FolderReason {
    const char* label;
    // Prepares the place below the scratch folder and the emulated machine; the folder typed.
    std::string (*prepare)(const std::string& scratch, const std::string& root);
    // The page's sentences, in English, each with the path that stands for its "%s" ("{scratch}"
    // and "{root}" stand for those folders, "{typed}" for the folder typed).
    std::vector<std::pair<const char*, const char*>> sentences;
    bool needsUnprivileged;  // root may write anywhere: no rights are missing for it
};

const std::vector<FolderReason>& Reasons() {
    static const std::vector<FolderReason> reasons{
        {"file named like a parent folder",
         [](const std::string& s, const std::string&) {
             testfiles::WriteWholeFile(s + "/Apps", "x");
             return s + "/Apps/Product";
         },
         {{"'%s' stands in the way: it is not a folder.", "{scratch}/Apps"}},
         false},
        {"file at the folder's place",
         [](const std::string& s, const std::string&) {
             fs::create_directories(s + "/Plain");
             testfiles::WriteWholeFile(s + "/Plain/Product", "x");
             return s + "/Plain/Product";
         },
         {{"'%s' stands in the way: it is not a folder.", "{scratch}/Plain/Product"}},
         false},
        {"link that leads nowhere on the way",
         [](const std::string& s, const std::string&) {
             fs::create_symlink(s + "/nowhere", s + "/gone");
             return s + "/gone/Product";
         },
         {{"'%s' stands in the way: it is not a folder.", "{scratch}/gone"}},
         false},
        {"name too long",
         [](const std::string& s, const std::string&) {
             return s + "/Long/" + std::string(256, 'n') + "/Product";
         },
         {{"The folder name '%s' is too long.", "{typed}"}},
         false},
        {"the Program Files folder itself",
         [](const std::string&, const std::string& r) {
             fs::create_directories(r + "/Program Files");
             return r + "/Program Files";
         },
         {{"'%s' is a folder of the system itself. Please choose a folder of its own for the "
           "installation.",
           "{root}/Program Files"}},
         false},
        {"folder without rights",
         [](const std::string& s, const std::string&) {
             fs::create_directories(s + "/Locked");
             fs::permissions(s + "/Locked", fs::perms::owner_read | fs::perms::owner_exec);
             return s + "/Locked/Product";
         },
         {{"Can't write to folder '%s'", "{scratch}/Locked/Product"},
          {"You don't have the required user rights, please contact your administrator.", ""}},
         true},
    };
    return reasons;
}

// The parameter: the index of the interface language.
class FolderReasons : public WizardTest, public ::testing::WithParamInterface<int> {};

TEST_P(FolderReasons, NameTheRealCauseInTheInterfaceLanguage) {
    const wxString code = GetLanguageCode(GetParam());
    env.Set("WINHOST_LANGUAGE", code.utf8_string());
    RealBoxes boxes(("options-" + code).utf8_string());
    std::vector<const FolderReason*> cases;
    std::vector<std::string> typed;
    for (const FolderReason& reason : Reasons()) {
        if (reason.needsUnprivileged && geteuid() == 0) continue;
        cases.push_back(&reason);
        typed.push_back(reason.prepare(scratch, root));
    }
    const auto before = testfiles::SnapshotTree(scratch);
    auto place = [&](const char* text, size_t i) {
        std::string path = std::string(text) == "{typed}" ? typed[i] : text;
        for (const auto& [name, folder] : {std::make_pair(std::string("{scratch}"), scratch),
                                           std::make_pair(std::string("{root}"), root)}) {
            if (path.rfind(name, 0) == 0) path = folder + path.substr(name.size());
        }
        return wxString::FromUTF8(path);
    };

    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    for (size_t i = 0; i < cases.size(); ++i) {
        const FolderReason& reason = *cases[i];
        driver.On(kPageOptions, reason.label, [&, i](siWizard* wizard) {
            winhost::ClearShownMessages();
            Current<siOptionsWizPage>(wizard)->GetFolderField()->SetValue(
                wxString::FromUTF8(typed[i]));
            Click(wizard, wxID_FORWARD);
        });
        driver.Then(std::string(reason.label) + ": box", [&, i](siWizard* wizard) {
            const auto shown = winhost::ShownMessages();
            if (shown.empty()) return false;
            EXPECT_EQ(GetLanguageCode(), code);
            EXPECT_EQ(CurrentKind(wizard), kPageOptions);
            std::vector<wxString> lines;
            for (const auto& [format, path] : cases[i]->sentences) {
                const wxString translated = Translate(wxString::FromUTF8(format));
                if (GetParam() != 0) {
                    EXPECT_NE(translated, wxString::FromUTF8(format)) << format;
                }
                lines.push_back(
                    *path ? wxString::Format(translated, IsolateLeftToRight(place(path, i)))
                          : translated);
            }
            EXPECT_EQ(shown.size(), 1u);
            wxString message;
            for (const wxString& line : lines) message += (message.empty() ? "" : "\n") + line;
            EXPECT_EQ(shown[0].message, message) << cases[i]->label;
            // Shown over the page, whole.
            EXPECT_EQ(boxes.looks.size(), i + 1);
            if (!boxes.looks.empty())
                ExpectReadable(boxes.looks.back(), lines,
                               (code + ": " + cases[i]->label).utf8_string());
            winhost::ClearShownMessages();
            return true;
        });
    }
    driver.On(kPageOptions, "cancel", [](siWizard* wizard) { CancelConfirmed(wizard); });
    RunSetup(driver);

    // Nothing was made on the way (the locked folder is left as it was).
    EXPECT_EQ(testfiles::SnapshotTree(scratch), before);
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
}

INSTANTIATE_TEST_SUITE_P(Languages, FolderReasons, ::testing::Range(0, kLanguageCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return GetLanguageCode(info.param).utf8_string();
                         });

// A drive that can't take a small file (a tiny file system filled up, which still makes empty
// files and folders) is said to be full before anything is copied, in German and in Arabic, on a
// screen of 1024 x 768; the folder made for the test goes again.
class FullDrive : public WizardTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FullDrive, IsSaidFullOnTheOptionsPage) {
    // The file system is mounted in a mount namespace of this thread's own (the wizard runs on
    // it), never in the machine's; only root can make one in a program with threads.
    static const bool privateMounts =
        geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!privateMounts) GTEST_SKIP() << "a private mount namespace needs root here";
    const std::string drive = scratch + "/Drive";
    fs::create_directories(drive);
    // Root's own (a tmpfs is open to all by default), as root installs only where no one else
    // can change anything.
    ASSERT_EQ(mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=64k,nr_inodes=64,mode=0755"), 0);
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{drive};
    {
        const int fd = open((drive + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    const std::string typed = drive + "/Apps/Product";

    env.Set("WINHOST_LANGUAGE", GetParam());
    RealBoxes boxes(std::string("full-") + GetParam());
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "full drive", [&](siWizard* wizard) {
        winhost::ClearShownMessages();
        Current<siOptionsWizPage>(wizard)->GetFolderField()->SetValue(wxString::FromUTF8(typed));
        Click(wizard, wxID_FORWARD);
    });
    driver.Then("box", [&](siWizard* wizard) {
        const auto shown = winhost::ShownMessages();
        EXPECT_EQ(CurrentKind(wizard), kPageOptions);
        if (shown.empty()) {
            if (CurrentKind(wizard) == kPageOptions) return false;
            CancelConfirmed(wizard);  // passed on: the failure is told above
            return true;
        }
        const wxString sentence =
            wxString::Format(Translate("There is no space left on the drive of the folder '%s'."),
                             IsolateLeftToRight(wxString::FromUTF8(typed)));
        EXPECT_NE(sentence.Find("'"), wxNOT_FOUND);
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message, sentence);
        EXPECT_EQ(boxes.looks.size(), 1u);
        if (!boxes.looks.empty()) ExpectReadable(boxes.looks.back(), {sentence}, GetParam());
        CancelConfirmed(wizard);
        return true;
    });
    RunSetup(driver);
    EXPECT_FALSE(testfiles::PathExists(drive + "/Apps"));
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    SetUiLanguage(0);
}

INSTANTIATE_TEST_SUITE_P(Languages, FullDrive, ::testing::Values("de_DE", "ar"));

}  // namespace
}  // namespace wizardtest
