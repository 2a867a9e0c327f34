// The copy-progress page's window: it tells the user that setup is ready, turns Next into
// "Install", and runs the whole installation when Install is pressed, with a gauge and the
// current step's text refreshed at most every 100 ms.
#pragma once

#include "installer/pages/wizpage.h"

class wxGauge;
class wxStaticText;

class siCopyProgressWizPage : public siWizPage {
public:
    using siWizPage::siWizPage;

    void CreateControls() override;
    // Next reads "Install" while this page is current.
    void OnPageShown() override;
    // Installs once per page object, and the wizard moves on to the finish page; false (the
    // page stays) when the installation was refused before it began.
    bool OnNextPressed() override;

    // The installation driver: the previous version's uninstaller, the product's steps, the
    // pages' steps, the step loop, the uninstall entry and the closing of the record. False,
    // with nothing changed, when an update can't take the uninstall lock.
    bool PerformInstallation();
    // Runs every step; the window is refreshed after the first step and then at most once per
    // 100 ms.
    void RunStepsWithProgress();

    wxStaticText* GetIntroText() const { return introText; }
    wxStaticText* GetStatusText() const { return statusText; }
    wxGauge* GetGauge() const { return gauge; }
    bool IsDone() const { return done; }

    // The least time between two refreshes of the window during the step loop, in ms.
    static const long kRefreshInterval = 100;

private:
    bool done = false;
    wxStaticText* introText = nullptr;
    wxStaticText* statusText = nullptr;
    wxGauge* gauge = nullptr;
};
