// The welcome page's window: the greeting, the advice to close other programs, the legal notice,
// and the choice of the interface language, which rebuilds the wizard in the chosen language.
#pragma once

#include <wx/dynarray.h>
#include <wx/timer.h>

#include "installer/pages/wizpage.h"

class wxChoice;

class siWelcomeWizPage : public siWizPage {
public:
    explicit siWelcomeWizPage(siPage* descriptor);

    void CreateControls() override;
    void OnPageShown() override;
    // A language the user has moved to but not settled on yet is taken now, instead of leaving.
    bool OnNextPressed() override;

    wxChoice* GetLanguageChoice() const { return languageChoice; }
    // The entry of the language choice waiting to be taken (-1: none).
    int GetPendingSelection() const { return pendingSelection; }

    // How long the language choice must rest after a key or the wheel moved it before the wizard
    // is rebuilt.
    static const int kSettleMs = 700;

private:
    void OnLanguageChosen(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnSettled(wxTimerEvent& event);
    void OnCancel(wxWizardEvent& event);
    // Stores the language of the entry and rebuilds the wizard in it.
    void TakeLanguage(int selection);

    wxChoice* languageChoice = nullptr;
    // Arrow keys move a closed choice one entry per press; each move waits here.
    wxTimer settleTimer;
    int pendingSelection = -1;
    // Set while a key press or a turn of the wheel is being handled: a change of the choice then
    // moves through the closed list.
    bool keyPressed = false;

    wxDECLARE_EVENT_TABLE();
};

// For each entry of the language choice, in order, the interface language it stands for; refilled
// each time a welcome page builds its controls.
const wxArrayInt& GetLanguagePositions();
