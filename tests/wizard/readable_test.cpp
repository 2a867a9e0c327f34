// Every word readable: the welcome page's texts fit their windows in every language, the language
// choice settles under the mouse wheel, and the program's message boxes speak the interface
// language and fit the screen.
#include <dlfcn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/utils.h>

#include "framework/dialogutil.h"
#include "framework/fileutil.h"
#include "framework/language.h"
#include "framework/translation.h"
#include "installer/pages/optionswiz.h"
#include "installer/pages/programgroupwiz.h"
#include "installer/pages/welcomewiz.h"
#include "installer/program/stepcreateshortcut.h"
#include "platform/msgbox.h"
#include "platform/regkey.h"
#include "tests/common/testenv.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

// The height GTK needs to show a label whole at the given width (its height for that width).
int NeededHeight(wxWindow* window, int width) {
    using HeightForWidth = void (*)(void*, int, int*, int*);
    static const auto heightForWidth = reinterpret_cast<HeightForWidth>(
        dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height_for_width"));
    int minimum = 0, natural = 0;
    if (heightForWidth) heightForWidth(window->GetHandle(), width, &minimum, &natural);
    return minimum;
}

TEST_F(WizardTest, WelcomeTextsFitInEveryLanguage) {
    WizardDriver driver;
    for (int language = 0; language < GetLanguageCount(); ++language) {
        driver.Then("language " + std::to_string(language), [language](siWizard* wizard) {
            if (CurrentKind(wizard) != kPageWelcome) return false;
            auto* page = Current<siWelcomeWizPage>(wizard);
            const wxArrayInt& positions = GetLanguagePositions();
            if (GetCurrentLanguage() != language) {
                for (size_t i = 0; i < positions.size(); ++i)
                    if (positions[i] == language) Choose(page->GetLanguageChoice(), int(i));
                return false;  // the rebuilt wizard is looked at next time
            }
            const wxString code = GetLanguageCode();
            int texts = 0;
            for (wxWindow* child : page->GetChildren()) {
                auto* text = dynamic_cast<wxStaticText*>(child);
                if (!text || text->GetLabel().length() < 60) continue;
                ++texts;
                const wxSize shown = text->GetSize();
                EXPECT_LE(NeededHeight(text, shown.GetWidth()), shown.GetHeight())
                    << code << ": " << text->GetLabel().Right(40);
            }
            EXPECT_GE(texts, 1) << code;  // the body, and a long heading
            return true;
        });
    }
    driver.On(kPageWelcome, "leave", CancelConfirmed);
    RunSetup(driver);
    SetUiLanguage(0);
}

// Turns the mouse wheel a notch down, three times, over the choice, through the X server's test
// extension (the library's simulator has no wheel). Each notch is waited for until the choice has
// moved (at most a second), not for a fixed time: a loaded machine may take longer to deliver it.
void WheelDownThrice(wxChoice* choice) {
    using OpenDisplay = void* (*)(const char*);
    using FakeButton = int (*)(void*, unsigned, int, unsigned long);
    using FakeMotion = int (*)(void*, int, int, int, unsigned long);
    using Display = int (*)(void*);
    using Sync = int (*)(void*, int);
    static const auto open = reinterpret_cast<OpenDisplay>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
    static const auto button =
        reinterpret_cast<FakeButton>(dlsym(RTLD_DEFAULT, "XTestFakeButtonEvent"));
    static const auto motion =
        reinterpret_cast<FakeMotion>(dlsym(RTLD_DEFAULT, "XTestFakeMotionEvent"));
    static const auto sync = reinterpret_cast<Sync>(dlsym(RTLD_DEFAULT, "XSync"));
    static const auto close = reinterpret_cast<Display>(dlsym(RTLD_DEFAULT, "XCloseDisplay"));
    ASSERT_TRUE(open && button && motion && sync && close);
    void* display = open(g_display.c_str());
    ASSERT_TRUE(display);
    const wxPoint at = choice->GetScreenRect().GetPosition() + wxPoint(10, 10);
    motion(display, -1, at.x, at.y, 0);
    sync(display, 0);  // the server has moved the pointer: the wheel goes to the choice
    for (int i = 0; i < 5; ++i) {
        wxYield();
        wxMilliSleep(20);
    }
    for (int notch = 0; notch < 3; ++notch) {
        const int before = choice->GetSelection();
        button(display, 5, 1, 0);  // button 5: the wheel turned down
        button(display, 5, 0, 0);
        sync(display, 0);
        const wxLongLong deadline = wxGetLocalTimeMillis() + 1000;
        while (choice->GetSelection() == before && wxGetLocalTimeMillis() < deadline) {
            wxYield();
            wxMilliSleep(5);
        }
    }
    close(display);
}

TEST_F(WizardTest, WheelOverTheLanguageChoiceRebuildsOnceSettled) {
    WizardDriver driver;
    siWizard* first = nullptr;
    int rebuilds = 0;
    auto ticks = std::make_shared<int>(0);
    driver.Then("wheel", [&, ticks](siWizard* wizard) {
        if (CurrentKind(wizard) != kPageWelcome || ++*ticks < 10) return false;
        first = wizard;
        auto* page = Current<siWelcomeWizPage>(wizard);
        WheelDownThrice(page->GetLanguageChoice());
        // Three notches, and still the same wizard in English, waiting on the third entry.
        EXPECT_EQ(Wizard(), first);
        EXPECT_EQ(GetLanguageCode(), "en_GB");
        EXPECT_EQ(page->GetLanguageChoice()->GetSelection(), 3);
        EXPECT_EQ(page->GetPendingSelection(), 3);
        return true;
    });
    driver.Then("settled", [&](siWizard* wizard) {
        if (wizard != first) ++rebuilds, first = wizard;
        if (GetLanguageCode() != GetLanguageCode(GetLanguagePositions()[3])) return false;
        if (CurrentKind(wizard) != kPageWelcome) return false;
        EXPECT_EQ(Current<siWelcomeWizPage>(wizard)->GetLanguageChoice()->GetSelection(), 3);
        return true;
    });
    driver.On(kPageWelcome, "leave", CancelConfirmed);
    RunSetup(driver);
    EXPECT_EQ(rebuilds, 1);
    SetUiLanguage(0);
}

// The language chosen on the welcome page goes where the installation's settings are: to the
// machine for a 32-bit installation for all users on a 64-bit host, read under the name with
// the architecture suffix, as the setup itself reads the scope.
TEST_F(WizardTest, LanguageOfAnAllUsers32BitInstallationGoesToTheMachine) {
    env.Set("WINHOST_ELEVATED", "1");
    const e2e::RunResult install = SilentInstall({"--allusers", "--arch=x86"});
    ASSERT_NE(install.err.find("Finished"), std::string::npos) << install.err;
    ASSERT_TRUE(RegKey(RegKey::HKLM, "SOFTWARE\\Corvanel\\Tessaline Amber 8 (32-bit)",
                       RegKey::WOW64ViewMode_64)
                    .HasValue("InstallationDir"));

    WizardDriver driver;
    driver.On(kPageWelcome, "arabic", [](siWizard* wizard) {
        const wxArrayInt& positions = GetLanguagePositions();
        for (size_t i = 0; i < positions.size(); ++i)
            if (GetLanguageCode(positions[i]) == "ar")
                Choose(Current<siWelcomeWizPage>(wizard)->GetLanguageChoice(), int(i));
    });
    driver.Then("rebuilt", [](siWizard* wizard) {
        if (GetLanguageCode() != "ar" || CurrentKind(wizard) != kPageWelcome) return false;
        CancelConfirmed(wizard);
        return true;
    });
    RunSetup(driver, {"--arch=x86"});
    SetUiLanguage(0);

    wxString machine, user;
    RegKey(RegKey::HKLM, "SOFTWARE\\Corvanel\\Common", RegKey::WOW64ViewMode_64)
        .QueryValue("Language", machine);
    RegKey(RegKey::HKCU, "Software\\Corvanel\\Common").QueryValue("Language", user);
    EXPECT_EQ(machine, "ar");
    EXPECT_EQ(user, "");
}

// Where the lines of a label stand, as GTK lays them out: for each line with text, its left and
// right edge in pixels from the left of the label's text, and the width of the whole text.
struct LineEdges {
    std::vector<std::pair<int, int>> lines;
    int width = 0;
};

LineEdges EdgesOfLines(wxWindow* label) {
    struct Rect {
        int x, y, width, height;
    };
    // The start of Pango's PangoLayoutLine.
    struct Line {
        void* layout;
        int start;
        int length;
    };
    using GetLayout = void* (*)(void*);
    using GetIter = void* (*)(void*);
    using Extents = void (*)(void*, Rect*, Rect*);
    using NextLine = int (*)(void*);
    using GetLine = Line* (*)(void*);
    using FreeIter = void (*)(void*);
    static const auto getLayout =
        reinterpret_cast<GetLayout>(dlsym(RTLD_DEFAULT, "gtk_label_get_layout"));
    static const auto getIter =
        reinterpret_cast<GetIter>(dlsym(RTLD_DEFAULT, "pango_layout_get_iter"));
    static const auto layoutExtents =
        reinterpret_cast<Extents>(dlsym(RTLD_DEFAULT, "pango_layout_get_pixel_extents"));
    static const auto lineExtents =
        reinterpret_cast<Extents>(dlsym(RTLD_DEFAULT, "pango_layout_iter_get_line_extents"));
    static const auto nextLine =
        reinterpret_cast<NextLine>(dlsym(RTLD_DEFAULT, "pango_layout_iter_next_line"));
    static const auto getLine =
        reinterpret_cast<GetLine>(dlsym(RTLD_DEFAULT, "pango_layout_iter_get_line_readonly"));
    static const auto freeIter =
        reinterpret_cast<FreeIter>(dlsym(RTLD_DEFAULT, "pango_layout_iter_free"));
    LineEdges edges;
    if (!getLayout || !getIter || !layoutExtents || !lineExtents || !nextLine || !getLine ||
        !freeIter)
        return edges;
    void* layout = getLayout(label->GetHandle());
    if (!layout) return edges;
    Rect ink{}, logical{};
    layoutExtents(layout, &ink, &logical);
    edges.width = logical.width;
    void* iter = getIter(layout);
    do {
        lineExtents(iter, &ink, &logical);
        if (getLine(iter)->length > 0 && logical.width > 0)
            edges.lines.push_back({logical.x / 1024, (logical.x + logical.width) / 1024});
    } while (nextLine(iter));
    freeIter(iter);
    return edges;
}

// What a box showed: every text of its windows, its buttons' labels, its size and direction, and
// whether every line of its texts stands at the left edge, or at the right.
struct BoxLook {
    wxString caption;
    wxString texts;
    std::vector<wxString> buttons;
    wxSize size;
    bool rightToLeft = false;
    bool linesFlushLeft = true;
    bool linesFlushRight = true;
    // The texts that don't scroll, and the place on the screen that they and the buttons take.
    wxString fixedTexts;
    wxRect fixedPlace;
    bool scrolls = false;
    // Whether every text has the height its lines need (in a list that scrolls, the list's).
    bool textsWhole = true;
};

void Collect(wxWindow* window, BoxLook& look, bool inScroller = false) {
    for (wxWindow* child : window->GetChildren()) {
        if (!inScroller && (dynamic_cast<wxButton*>(child) || dynamic_cast<wxStaticText*>(child)))
            look.fixedPlace = look.fixedPlace.IsEmpty()
                                  ? child->GetScreenRect()
                                  : look.fixedPlace.Union(child->GetScreenRect());
        if (dynamic_cast<wxScrolledWindow*>(child)) look.scrolls = true;
        if (auto* button = dynamic_cast<wxButton*>(child)) {
            look.buttons.push_back(button->GetLabelText());
        } else if (!child->GetLabel().empty()) {
            look.texts += child->GetLabel() + "\n";
            if (!inScroller) look.fixedTexts += child->GetLabel() + "\n";
            if (child->GetSize().GetHeight() < NeededHeight(child, child->GetSize().GetWidth()))
                look.textsWhole = false;
            if (dynamic_cast<wxStaticText*>(child)) {
                const LineEdges edges = EdgesOfLines(child);
                EXPECT_FALSE(edges.lines.empty()) << child->GetLabel();
                for (const auto& [left, right] : edges.lines) {
                    if (left > 1) look.linesFlushLeft = false;
                    if (right < edges.width - 1) look.linesFlushRight = false;
                }
            }
        }
        Collect(child, look, inScroller || dynamic_cast<wxScrolledWindow*>(child));
    }
}

// A text as the box shows it without what the wrapping adds or takes (line breaks, blanks at the
// ends of lines, direction marks), for finding a sentence in it.
wxString Unwrapped(const wxString& text) {
    wxString out;
    for (wxUniChar c : text)
        if (c != '\n' && c != ' ' && c != 0x200F && c != 0x2066 && c != 0x2069) out += c;
    return out;
}

// While it lives, the host's boxes open real windows on the display; each is looked at, pictured
// when SETUP_BOX_SHOTS names a folder (for people to look at), and answered.
class RealBoxes {
public:
    explicit RealBoxes(std::string shotName)
        : display_("DISPLAY", g_display), name(std::move(shotName)) {
        winhost::SetBoxWatcher([this](wxDialog& dialog) {
            for (int i = 0; i < 10; ++i) {
                wxYield();
                wxMilliSleep(10);
            }
            BoxLook look;
            look.caption = dialog.GetTitle();
            look.size = dialog.GetSize();
            look.rightToLeft = dialog.GetLayoutDirection() == wxLayout_RightToLeft;
            Collect(&dialog, look);
            looks.push_back(look);
            if (const char* folder = getenv("SETUP_BOX_SHOTS")) {
                const wxString file = wxString::Format("%s/%s-%zu.png", folder, name, looks.size());
                testproc::Run({"import", "-window", "root", file.utf8_string()});
            }
            // Its first button: Retry, Yes or OK.
            if (!winhost::AnswerBox(dialog, winhost::Answer::Retry) &&
                !winhost::AnswerBox(dialog, winhost::Answer::No))
                winhost::AnswerBox(dialog, winhost::Answer::Ok);
        });
    }
    ~RealBoxes() { winhost::SetBoxWatcher(nullptr); }
    std::vector<BoxLook> looks;

private:
    testenv::ScopedEnv display_;
    std::string name;
};

// A folder name the system can't take is refused as what it is, not as missing rights.
TEST_F(WizardTest, TooLongFolderNameIsRefusedAsSuch) {
    const wxString folder = wxString::FromUTF8(scratch) + "/" + wxString(wxT('n'), 300);
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "long name", [&](siWizard* wizard) {
        Current<siOptionsWizPage>(wizard)->GetFolderField()->SetValue(folder);
        Click(wizard, wxID_FORWARD);
    });
    driver.Then("refused", [&](siWizard* wizard) {
        const auto shown = winhost::ShownMessages();
        if (shown.empty()) return false;
        EXPECT_EQ(CurrentKind(wizard), kPageOptions);
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message,
                  wxString::Format(Translate("The folder name '%s' is too long."), folder));
        CancelConfirmed(wizard);
        return true;
    });
    RunSetup(driver);
}

// So is a program group whose name is longer than a folder name can be, before anything is
// installed.
TEST_F(WizardTest, TooLongProgramGroupIsRefusedBeforeInstalling) {
    const wxString group = "Tools\\" + wxString(wxT('g'), 256);
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "options", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageProgramGroup, "long group", [&](siWizard* wizard) {
        Current<siProgramGroupWizPage>(wizard)->GetFolderField()->SetValue(group);
        Click(wizard, wxID_FORWARD);
    });
    driver.Then("refused", [&](siWizard* wizard) {
        const auto shown = winhost::ShownMessages();
        if (shown.empty()) return false;
        EXPECT_EQ(CurrentKind(wizard), kPageProgramGroup);
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message,
                  wxString::Format(Translate("The folder name '%s' is too long."), group));
        CancelConfirmed(wizard);
        return true;
    });
    RunSetup(driver);
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
}

// In German and in Arabic, every kind of box the program shows speaks the interface language, and
// fits a screen 1024 pixels wide although it names a folder of 300 characters.
TEST_F(WizardTest, BoxesSpeakTheInterfaceLanguageAndFitTheScreen) {
    const wxString longName(wxT('n'), 300);
    const wxString longPath = wxString::FromUTF8(scratch) + "/" + longName;
    const char* const libraryWords[] = {"couldn't", "Directory", "error 36", "File name too long",
                                        "Retry",    "Cancel",    "Yes",      "No"};
    for (const char* code : {"de_DE", "ar"}) {
        SetUiLanguage(FindLanguageIndex(code, false));
        ASSERT_EQ(GetLanguageCode(), code);
        // As while the wizard is open: the toolkit's own parts take the interface's direction.
        winhost::SetToolkitDirection(IsUiRightToLeft());
        RealBoxes boxes(code);
        // The failed copy's Retry/Cancel box.
        EXPECT_TRUE(winhost::RetryCancelBox(
            wxString::Format(Translate("An error occured while creating '%s'"),
                             IsolateLeftToRight(longPath)) +
                "\n" + Translate("Perhaps the disk is full?"),
            "Tessaline Amber 8"));
        // A question.
        EXPECT_FALSE(AskYesNo(Translate("Are you sure you want to abort?"), nullptr));
        {
            // The log's box: a folder that can't be made while installing, and the uninstaller's
            // refusal and a record warning shown before or without a wizard.
            InterfaceLog log;
            EXPECT_FALSE(MakeDirPath(wxFileName::DirName(longPath + "/x")));
        }
        {
            InterfaceLog log;
            wxLogError("%s", wxString::Format(Translate("The installation folder '%s' is a "
                                                        "symbolic link; nothing is uninstalled."),
                                              IsolateLeftToRight(longPath)));
            wxLogWarning("%s",
                         wxString::Format(Translate("The uninstall record names '%s', which is no "
                                                    "part of this installation; it is left in "
                                                    "place."),
                                          IsolateLeftToRight(longPath)));
        }
        ASSERT_EQ(boxes.looks.size(), 4u) << code;
        const std::vector<std::vector<const char*>> buttons = {
            {"Retry", "Cancel"}, {"Yes", "No"}, {"OK"}, {"OK"}};
        for (size_t i = 0; i < boxes.looks.size(); ++i) {
            const BoxLook& look = boxes.looks[i];
            ASSERT_EQ(look.buttons.size(), buttons[i].size()) << code << " box " << i;
            for (size_t b = 0; b < look.buttons.size(); ++b) {
                EXPECT_EQ(look.buttons[b], Translate(buttons[i][b])) << code << " box " << i;
                if (std::string(code) == "ar") {
                    EXPECT_EQ(look.buttons[b].find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                              wxString::npos)
                        << look.buttons[b];
                }
            }
            for (const char* word : libraryWords) {
                EXPECT_EQ(look.texts.Find(word), wxNOT_FOUND)
                    << code << " box " << i << ": " << word << " in " << look.texts;
                if (Translate(word) == word) continue;
                for (const wxString& label : look.buttons) {
                    EXPECT_EQ(label.Find(word), wxNOT_FOUND) << label;
                }
            }
            EXPECT_LE(look.size.GetWidth(), 1024) << code << " box " << i;
            EXPECT_LE(look.size.GetHeight(), 768) << code << " box " << i;
            EXPECT_EQ(look.rightToLeft, std::string(code) == "ar") << code << " box " << i;
            // Every line starts at the edge the language is read from, also a line that starts
            // with a path.
            if (std::string(code) == "ar")
                EXPECT_TRUE(look.linesFlushRight) << code << " box " << i << ": " << look.texts;
            else
                EXPECT_TRUE(look.linesFlushLeft) << code << " box " << i << ": " << look.texts;
        }
        EXPECT_EQ(boxes.looks[2].caption,
                  wxString::Format(Translate("%s Error"), wxTheApp->GetAppDisplayName()));
        EXPECT_NE(boxes.looks[2].texts.Find(
                      Translate("An error occured while creating '%s'").BeforeFirst('%')),
                  wxNOT_FOUND)
            << boxes.looks[2].texts;
    }
    winhost::SetToolkitDirection(false);
    SetUiLanguage(0);
}

// The installation's own errors (a shortcut that can't be made, here in a folder that isn't
// there) show the program's sentence with the path in the interface language; the system's
// English reason stays out of the box.
TEST_F(WizardTest, InstallationErrorsSpeakTheInterfaceLanguage) {
    const wxString folder = wxString::FromUTF8(scratch) + "/" + wxString(wxT('n'), 200) + "/none";
    const char* const englishWords[] = {"No such file", "Unable", "shortcut", "error 2"};
    for (const char* code : {"de_DE", "ar", "ja_JP", "zh_CN"}) {
        SetUiLanguage(FindLanguageIndex(code, false));
        ASSERT_EQ(GetLanguageCode(), code);
        RealBoxes boxes(std::string("shortcut-") + code);
        {
            InterfaceLog log;
            siCreateShortcutStep step(wxFileName(wxString::FromUTF8(scratch) + "/p.exe"),
                                      wxFileName::DirName(folder), "Viewer");
            EXPECT_FALSE(step.DoInstall());
            // The undo of the shortcut it never made says nothing.
            EXPECT_TRUE(step.Uninstall());
        }
        ASSERT_EQ(boxes.looks.size(), 1u) << code;
        const BoxLook& look = boxes.looks[0];
        EXPECT_NE(look.texts.Find(Translate("Unable to create shortcut '%s'.").BeforeFirst('%')),
                  wxNOT_FOUND)
            << code << ": " << look.texts;
        for (const char* word : englishWords)
            EXPECT_EQ(look.texts.Find(word), wxNOT_FOUND) << code << ": " << look.texts;
        EXPECT_LE(look.size.GetWidth(), 1024) << code;
        EXPECT_EQ(look.rightToLeft, std::string(code) == "ar") << code;
    }
    SetUiLanguage(0);
}

// An uninstall that can't remove many folders says so in one box, as the log gathers its lines:
// the box fits a 1024 x 768 screen, the list scrolls, and the closing sentence and the button are
// in sight, in German and in Arabic while the wizard's direction is set.
TEST_F(WizardTest, LongListInABoxScrollsAndKeepsItsLastSentenceInSight) {
    const wxRect screen = wxDisplay(0u).GetGeometry();
    for (const char* code : {"de_DE", "ar"}) {
        SetUiLanguage(FindLanguageIndex(code, false));
        winhost::SetToolkitDirection(IsUiRightToLeft());
        RealBoxes boxes(std::string("list-") + code);
        const wxString closing = wxString::Format(
            Translate("%s could not be removed completely. What is left is listed in '%s'; the "
                      "uninstaller and the uninstall entry stay, so that the uninstall can be run "
                      "again once the causes above are mended."),
            "Corvanel Tessaline Amber 8", IsolateLeftToRight(InstallDir() + "/Uninstall.log"));
        std::vector<wxString> folders;
        {
            InterfaceLog log;
            for (int i = 0; i < 40; ++i) {
                folders.push_back(wxString::Format("%s/Images/Folder %02d", InstallDir(), i));
                wxLogError("%s", wxString::Format(Translate("Couldn't remove folder '%s'"),
                                                  IsolateLeftToRight(folders.back())));
            }
            wxLogError("%s", closing);
        }
        ASSERT_EQ(boxes.looks.size(), 1u) << code;
        const BoxLook& look = boxes.looks[0];
        EXPECT_LE(look.size.GetHeight(), screen.GetHeight()) << code;
        EXPECT_TRUE(look.textsWhole) << code;
        // Nothing of the list is lost, and the closing sentence and the button don't scroll.
        for (const wxString& folder : folders)
            EXPECT_NE(Unwrapped(look.texts).Find(Unwrapped(folder)), wxNOT_FOUND) << folder;
        EXPECT_NE(Unwrapped(look.fixedTexts).Find(Unwrapped(closing)), wxNOT_FOUND)
            << code << ": " << look.fixedTexts;
        EXPECT_EQ(look.buttons.size(), 1u);
        // (Up and down: wxWidgets tells the places of a right-to-left window's children
        // mirrored.)
        EXPECT_GE(look.fixedPlace.GetTop(), screen.GetTop()) << code;
        EXPECT_LE(look.fixedPlace.GetBottom(), screen.GetBottom()) << code;
        if (std::string(code) == "ar")
            EXPECT_TRUE(look.linesFlushRight) << look.texts;
        else
            EXPECT_TRUE(look.linesFlushLeft) << look.texts;
    }
    winhost::SetToolkitDirection(false);
    SetUiLanguage(0);
}

// The system's reason in a translated box is in the interface language: a shortcut of the
// program group that can't be removed because a folder stands in its place.
TEST_F(WizardTest, SystemsReasonInABoxSpeaksTheInterfaceLanguage) {
    const std::string folder = Programs() + "/Viewers";
    std::filesystem::create_directories(folder + "/Viewer.desktop/kept");
    // A key of the machine's hive, which this run (not elevated) can't write.
    RegKey machineKey(RegKey::HKLM, "SOFTWARE\\Corvanel\\Old");
    {
        const testenv::ScopedEnv elevated("WINHOST_ELEVATED", "1");
        ASSERT_TRUE(machineKey.Create());
    }
    for (const char* code : {"de_DE", "ar"}) {
        SetUiLanguage(FindLanguageIndex(code, false));
        RealBoxes boxes(std::string("reason-") + code);
        {
            InterfaceLog log;
            siCreateShortcutStep step(wxFileName(wxString::FromUTF8(scratch) + "/p.exe"),
                                      wxFileName::DirName(wxString::FromUTF8(folder)), "Viewer");
            EXPECT_FALSE(step.Uninstall());
        }
        ASSERT_EQ(boxes.looks.size(), 1u) << code;
        const wxString expected =
            wxString::Format(Translate("Unable to remove shortcut '%s' (%s)."),
                             IsolateLeftToRight(wxString::FromUTF8(folder) + "/Viewer.desktop"),
                             Translate("Is a directory"));
        EXPECT_NE(Unwrapped(boxes.looks[0].texts).Find(Unwrapped(expected)), wxNOT_FOUND)
            << code << ": " << boxes.looks[0].texts;
        for (const char* word : {"Is a directory", "error"})
            EXPECT_EQ(boxes.looks[0].texts.Find(word), wxNOT_FOUND) << boxes.looks[0].texts;
        {
            // The library's own lines with the system's reason, English through and through (a
            // registry error with its code), go beside the box.
            InterfaceLog log;
            wxLogSysError(ENOTDIR, "Failed to remove '%s'", wxString::FromUTF8(folder));
            EXPECT_FALSE(machineKey.SetValue("x", "y"));
        }
        EXPECT_EQ(boxes.looks.size(), 1u) << code;
    }
    // In English they are the box's own language.
    SetUiLanguage(0);
    RealBoxes boxes("reason-en");
    {
        InterfaceLog log;
        EXPECT_FALSE(machineKey.SetValue("x", "y"));
    }
    ASSERT_EQ(boxes.looks.size(), 1u);
    EXPECT_NE(boxes.looks[0].texts.Find("Can't set value of"), wxNOT_FOUND);
}

}  // namespace
}  // namespace wizardtest
