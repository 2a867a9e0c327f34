// The options page says why a folder can't take the installation, in every interface language:
// what stands in the way, a name too long, a folder of the system, a lack of rights; never a lack
// of rights for what is none, and nothing is made on the way. Its box can be read to the end on
// a screen of 1024 x 768, over the wizard, in the wizard's direction.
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

}  // namespace
}  // namespace wizardtest
