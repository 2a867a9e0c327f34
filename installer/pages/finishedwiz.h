// The finish page's window: setup has finished; check boxes to start the product and to view its
// read-me and its help, run as program-run steps when Finish is pressed.
#pragma once

#include "installer/pages/wizpage.h"

class wxCheckBox;

class siInstallationFinishedWizPage : public siWizPage {
public:
    using siWizPage::siWizPage;

    void CreateControls() override;
    // Back and Cancel go, Next reads "Finish"; a read-me that the installation did not leave is
    // not offered; notes the time as the last time the user was asked about updates.
    void OnPageShown() override;
    // Runs the chosen actions (logging off, stopping at the first failure); always true.
    bool OnNextPressed() override;
    bool ConfirmExit() override { return false; }

    wxCheckBox* GetStartBox() const { return startBox; }
    wxCheckBox* GetHelpBox() const { return helpBox; }
    wxCheckBox* GetReadMeBox() const { return readMeBox; }
    // Whether the read-me box is there and shown.
    bool IsReadMeOffered() const;

private:
    wxCheckBox* startBox = nullptr;
    wxCheckBox* helpBox = nullptr;
    wxCheckBox* readMeBox = nullptr;
};
