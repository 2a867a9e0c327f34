// The uninstall wizard's pages: the page that undoes the installation by itself as soon as it is
// shown, with a gauge and the current step's text, and the feedback page that follows it.
#pragma once

#include "installer/pages/wizpage.h"

class wxCheckBox;
class wxGauge;
class wxStaticText;

class siUninstallWizPage : public siWizPage {
public:
    using siWizPage::siWizPage;

    void CreateControls() override;
    // Hides Back and Cancel, disables Next, and presses Next itself (a queued click).
    void OnPageShown() override;
    // Uninstalls once per page object; always true, so the feedback page follows.
    bool OnNextPressed() override;
    bool ConfirmExit() override { return true; }

    // Undoes every step, refreshing the window after each one.
    void PerformUninstallation();

    wxGauge* GetGauge() const { return gauge; }
    wxStaticText* GetLabelText() const { return labelText; }
    wxStaticText* GetStatusText() const { return statusText; }
    bool IsDone() const { return done; }

private:
    bool done = false;
    wxGauge* gauge = nullptr;
    wxStaticText* labelText = nullptr;
    wxStaticText* statusText = nullptr;
};

class siUninstallFeedbackWizPage : public siWizPage {
public:
    using siWizPage::siWizPage;

    void CreateControls() override;
    // Next reads "Finish"; Back and Cancel go.
    void OnPageShown() override;
    // Opens the feedback page when the box is ticked; always true.
    bool OnNextPressed() override;
    bool ConfirmExit() override { return true; }

    wxCheckBox* GetFeedbackBox() const { return feedbackBox; }

private:
    wxCheckBox* feedbackBox = nullptr;
};
