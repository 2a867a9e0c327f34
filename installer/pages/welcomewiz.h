// The welcome page's window: the greeting, the advice to close other programs, the legal notice,
// and the choice of the interface language, which rebuilds the wizard in the chosen language.
#pragma once

#include <wx/dynarray.h>

#include "installer/pages/wizpage.h"

class wxChoice;

class siWelcomeWizPage : public siWizPage {
public:
    using siWizPage::siWizPage;

    void CreateControls() override;
    void OnPageShown() override;

    wxChoice* GetLanguageChoice() const { return languageChoice; }

private:
    void OnLanguageChosen(wxCommandEvent& event);

    wxChoice* languageChoice = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// For each entry of the language choice, in order, the interface language it stands for; refilled
// each time a welcome page builds its controls.
const wxArrayInt& GetLanguagePositions();
