// The wizard tests' fixture: a temporary emulated host with the display kept, the setup's start
// operation run in this process, and a driver that works the wizard by events from inside its
// modal run (as a user's clicks arrive).
#pragma once

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <functional>
#include <string>
#include <vector>

#include "installer/installercmn.h"
#include "installer/pages/eulawiz.h"
#include "installer/pages/finishedwiz.h"
#include "installer/pages/page.h"
#include "installer/pages/wizardhost.h"
#include "installer/pages/wizpage.h"
#include "installer/program/programbase.h"
#include "installer/program/programinit.h"
#include "installer/program/steprunupdater.h"
#include "installer/wizard.h"
#include "platform/msgbox.h"
#include "tests/common/testlog.h"
#include "tests/e2e/e2e_fixture.h"

namespace wizardtest {

extern std::string g_display;  // the display the tests were started with
extern std::string g_argv0;

inline siApp& App() { return *static_cast<siApp*>(wxTheApp); }
inline siWizard* Wizard() { return App().GetWizard(); }

inline siWizPage* CurrentPage(siWizard* wizard) {
    return wizard ? dynamic_cast<siWizPage*>(wizard->GetCurrentPage()) : nullptr;
}

inline int CurrentKind(siWizard* wizard) {
    siWizPage* page = CurrentPage(wizard);
    return page ? page->GetDescriptor()->GetPageKind() : -1;
}

template <class T>
T* Current(siWizard* wizard) {
    return dynamic_cast<T*>(wizard ? wizard->GetCurrentPage() : nullptr);
}

inline wxButton* Button(siWizard* wizard, int id) {
    return dynamic_cast<wxButton*>(wizard->FindWindow(id));
}

// The room between a button's far edge and the wizard's (left to right).
inline int TrailingGap(siWizard* wizard, wxButton* button) {
    return wizard->GetClientSize().GetWidth() - button->GetRect().GetRight();
}

// A button click as the user makes it: only an enabled, visible button can be clicked.
inline bool Click(wxButton* button) {
    EXPECT_TRUE(button != nullptr);
    if (!button) return false;
    EXPECT_TRUE(button->IsEnabled()) << button->GetLabel();
    EXPECT_TRUE(button->IsShown()) << button->GetLabel();
    if (!button->IsEnabled() || !button->IsShown()) return false;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    return true;
}

inline bool Click(siWizard* wizard, int id) { return Click(Button(wizard, id)); }

// Cancels the run, answering yes when asked whether to leave the setup.
inline void CancelConfirmed(siWizard* wizard) {
    winhost::PushScriptedAnswers({winhost::Answer::Yes});
    Click(wizard, wxID_CANCEL);
}

// A click queued for the event loop, so that the driver can look on while it is handled.
inline void PostClick(siWizard* wizard, int id) {
    wxButton* button = Button(wizard, id);
    ASSERT_TRUE(button && button->IsEnabled() && button->IsShown());
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->AddPendingEvent(click);
}

inline void Tick(wxCheckBox* box, bool checked) {
    ASSERT_TRUE(box != nullptr);
    box->SetValue(checked);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(checked ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

inline void Choose(wxChoice* choice, int selection) {
    ASSERT_TRUE(choice != nullptr);
    choice->SetSelection(selection);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(selection);
    event.SetString(choice->GetString(selection));
    choice->GetEventHandler()->ProcessEvent(event);
}

inline void Select(wxListBox* list, int selection) {
    ASSERT_TRUE(list != nullptr);
    list->SetSelection(selection);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(selection);
    list->GetEventHandler()->ProcessEvent(event);
}

// Works the running wizard step by step from a timer. A step returns false to be asked again
// later (waiting for the wizard to get somewhere), true when it is done. A step never runs
// inside another (the installation yields to the event loop), and never while no wizard runs.
class WizardDriver : public wxTimer {
public:
    using Step = std::function<bool(siWizard*)>;

    void Then(const std::string& name, Step step) { steps.push_back({name, std::move(step)}); }
    // A step that waits until the current page is of the kind and takes input (as a user
    // reads a page before acting on it), then does its work.
    void On(int kind, const std::string& name, std::function<void(siWizard*)> work) {
        Then(name, [kind, work](siWizard* wizard) {
            if (CurrentKind(wizard) != kind || !CurrentPage(wizard)->IsSettled()) return false;
            work(wizard);
            return true;
        });
    }

    void Arm(long timeoutMs = 60000) {
        timeout = timeoutMs;
        watch.Start();
        Start(15);
    }

    bool AllDone() const { return next == steps.size(); }
    std::string Pending() const { return AllDone() ? std::string() : steps[next].name; }

    void Notify() override {
        if (busy) return;
        siWizard* wizard = Wizard();
        if (watch.Time() > timeout) {
            Stop();
            ADD_FAILURE() << "wizard driver timed out at step: " << Pending();
            // Ends the run so the test can go on.
            SetAbortConfirmed(true);
            if (wizard && wizard->IsModal()) wizard->EndModal(wxID_CANCEL);
            return;
        }
        if (!wizard || !wizard->IsModal() || !wizard->GetCurrentPage() || AllDone()) return;
        busy = true;
        if (steps[next].step(wizard)) ++next;
        busy = false;
    }

private:
    struct Named {
        std::string name;
        Step step;
    };
    std::vector<Named> steps;
    size_t next = 0;
    bool busy = false;
    long timeout = 60000;
    wxStopWatch watch;
};

// Past the welcome page and, with the agreement ticked, the licence page.
inline void PassWelcomeAndLicence(WizardDriver& driver) {
    driver.On(kPageWelcome, "welcome", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    driver.On(kPageEula, "licence", [](siWizard* wizard) {
        Tick(Current<siEulaWizPage>(wizard)->GetAcceptBox(), true);
        Click(wizard, wxID_FORWARD);
    });
}

// Finish without starting the program or showing the help or the read-me.
inline void FinishWithoutActions(WizardDriver& driver) {
    driver.On(kPageInstallationFinished, "finish", [](siWizard* wizard) {
        auto* page = Current<siInstallationFinishedWizPage>(wizard);
        for (wxCheckBox* box : {page->GetStartBox(), page->GetHelpBox(), page->GetReadMeBox()})
            if (box) Tick(box, false);
        Click(wizard, wxID_FORWARD);
    });
}

using testlog::LogCapture;

class WizardTest : public e2e::SetupE2E {
protected:
    void SetUp() override {
        SetupE2E::SetUp();
        ResetProcessState();
    }

    void TearDown() override {
        ResetProcessState();
        SetupE2E::TearDown();
    }

    // What one run of the program leaves behind in this process.
    static void ResetProcessState() {
        winhost::ClearScriptedAnswers();
        winhost::ClearShownMessages();
        wizardhost::ClearScriptedFolders();
        wizardhost::ClearChooserOpenedAt();
        ResetSetupState();
    }

    // Documents and programs "opened" from now on are noted, one a line, in the file whose path
    // is returned, instead of being opened.
    std::string RecordOpened() {
        const std::string openLog = scratch + "/opened.txt";
        const std::string opener = scratch + "/opener.sh";
        testfiles::WriteWholeFile(opener, "#!/bin/sh\necho \"$1\" >> '" + openLog + "'\n");
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        env.Set("WINHOST_OPEN_COMMAND", opener);
        return openLog;
    }

    // Runs a copy of this test program as the uninstaller's temporary copy, on the display, with
    // the test filter; its exit code (0 when its tests passed).
    e2e::RunResult RunAsTemporaryCopy(const std::string& filter, const char* childSwitch) {
        std::filesystem::create_directories(TempDir());
        const std::string copy = TempDir() + "/UninstallTemp.exe";
        std::filesystem::copy_file(g_argv0, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        env.Set(childSwitch, "1");
        env.Set("DISPLAY", g_display);
        // The copy runs the tests named, whatever share of the tests this run has (CTest runs
        // the binary in shards).
        env.Unset("GTEST_TOTAL_SHARDS");
        env.Unset("GTEST_SHARD_INDEX");
        const e2e::RunResult result =
            Run(copy, {"--gtest_filter=" + filter, "--gtest_brief=1"}, TempDir());
        env.Unset("DISPLAY");
        env.Unset(childSwitch);
        return result;
    }

    // Runs the setup's start operation with the arguments (no program name) and the driver
    // working the wizard; afterwards every step of the driver must have run.
    void RunSetup(WizardDriver& driver, const std::vector<std::string>& args = {}) {
        ResetProcessState();
        wxArrayString list;
        for (const std::string& arg : args) list.Add(wxString::FromUTF8(arg));
        SetInstallerCommandLine(&list);
        driver.Arm();
        EXPECT_FALSE(App().OnStart());
        driver.Stop();
        EXPECT_TRUE(driver.AllDone()) << "left at step: " << driver.Pending();
        EXPECT_EQ(Wizard(), nullptr);
        SetInstallerCommandLine(nullptr);
    }
};

}  // namespace wizardtest
