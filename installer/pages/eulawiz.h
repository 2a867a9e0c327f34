// The licence-agreement page's window: the agreement in the interface language, and Next held
// until "I accept the agreement" is ticked.
#pragma once

#include <wx/string.h>

#include "installer/pages/wizpage.h"

class wxCheckBox;
class wxTextCtrl;

class siEulaWizPage : public siWizPage {
public:
    using siWizPage::siWizPage;

    void CreateControls() override;
    // Fetches the agreement the first time, then updates the Next button.
    void OnPageShown() override;

    wxTextCtrl* GetTextControl() const { return textControl; }
    wxCheckBox* GetAcceptBox() const { return acceptBox; }

private:
    void OnAcceptBox(wxCommandEvent& event);
    // Enter presses Next (once the agreement is accepted), never the box.
    void OnCharHook(wxKeyEvent& event);
    // Next is enabled, and the default button, exactly while the box is ticked.
    void UpdateNextButton();

    bool loaded = false;
    wxString agreement;
    wxTextCtrl* textControl = nullptr;
    wxCheckBox* acceptBox = nullptr;

    wxDECLARE_EVENT_TABLE();
};
