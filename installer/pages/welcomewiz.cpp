// The welcome page's window.
#include "installer/pages/welcomewiz.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "framework/language.h"
#include "framework/translation.h"
#include "installer/pages/page.h"
#include "installer/pages/welcome.h"
#include "installer/pages/wizardhost.h"
#include "installer/program/programbase.h"
#include "installer/wizard.h"

namespace {
const int kSettleTimerId = wxID_HIGHEST + 1;
}  // namespace

namespace {
wxArrayInt g_languagePositions;
}  // namespace

const wxArrayInt& GetLanguagePositions() { return g_languagePositions; }

siWizPage* siWelcomePage::CreateWizPage() {
    siWizPage* page = new siWelcomeWizPage(this);
    SetWizardRestart(false);
    return page;
}

wxBEGIN_EVENT_TABLE(siWelcomeWizPage, siWizPage)
    EVT_CHAR_HOOK(siWelcomeWizPage::OnCharHook)
    EVT_TIMER(kSettleTimerId, siWelcomeWizPage::OnSettled)
    EVT_WIZARD_CANCEL(wxID_ANY, siWelcomeWizPage::OnCancel)
wxEND_EVENT_TABLE()

siWelcomeWizPage::siWelcomeWizPage(siPage* descriptor)
    : siWizPage(descriptor), settleTimer(this, kSettleTimerId) {}

void siWelcomeWizPage::CreateControls() {
    InstallerProgramBase* program = GetInstallerProgram();
    const wxString title = program->GetProductTitle();
    const bool updating = IsUpdating();
    const int width = 80 * GetCharWidth();

    auto* box = new wxBoxSizer(wxVERTICAL);

    const wxString heading =
        wxString::Format(Translate(updating ? wxT("Welcome to the %s Update Program")
                                            : wxT("Welcome to the %s Setup Program")),
                         title);
    auto* headingText = new wxStaticText(this, wxID_ANY, heading, wxDefaultPosition,
                                         wxSize(width, -1), 0, wxT("staticText"));
    wxFont font = GetFont();
    font.SetPointSize(font.GetPointSize() + 3);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    headingText->SetFont(font);
    wizardhost::FitTextHeight(headingText);
    box->Add(headingText, wxSizerFlags(0).Expand().Border(wxBOTTOM, 6));

    wxString body = wxT("\n");
    if (updating) {
        body += wxString::Format(
            Translate(wxT("This program will update the %s installation to version %s.")), title,
            program->GetDisplayVersion());
    } else {
        body += wxString::Format(Translate(wxT("This program will install %s on your computer.")),
                                 title);
    }
    body += wxT("\n\n");
    body += Translate(
        wxT("It is strongly recommended that you exit all programs before installing this "
            "application."));
    body += wxT("\n\n");
    body += Translate(
        wxT("Click Cancel to quit Setup and then close any programs you have running. Click Next "
            "to continue with the Setup program."));
    body += wxT("\n\n\n");
    body += Translate(kCopyrightNoticeText);
    body += wxT("\n\n");
    body += Translate(kReproductionNoticeText);
    auto* bodyText = new wxStaticText(this, wxID_ANY, body, wxDefaultPosition, wxSize(width, -1), 0,
                                      wxT("staticText"));
    wizardhost::FitTextHeight(bodyText);
    box->Add(bodyText, wxSizerFlags(1));

    auto* label =
        new wxStaticText(this, wxID_ANY, Translate(wxT("Select your preferred language:")),
                         wxDefaultPosition, wxDefaultSize, 0, wxT("staticText"));

    // The current language, as wxWidgets knows it.
    wxString current = GetLanguageCode();
    if (!wxLocale::FindLanguageInfo(current)) current.clear();
    current.MakeLower();

    g_languagePositions.Clear();
    wxArrayString names;
    int selection = 0;
    for (int index = 0; index < GetLanguageCount(); ++index) {
        const wxString code = GetLanguageCode(index);
        if (!IsLanguageAllowed(code)) continue;
        if (!current.empty() && code.Lower() == current)
            selection = static_cast<int>(g_languagePositions.size());
        g_languagePositions.Add(index);
        names.Add(GetLanguageName(index));
    }
    languageChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, names, 0,
                                  wxDefaultValidator, wxT("choice"));
    if (!names.empty()) languageChoice->SetSelection(selection);
    languageChoice->Bind(wxEVT_CHOICE, &siWelcomeWizPage::OnLanguageChosen, this);
    languageChoice->Bind(wxEVT_MOUSEWHEEL, &siWelcomeWizPage::OnWheel, this);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(label, wxSizerFlags(0).CenterVertical().Border(wxRIGHT));
    row->Add(languageChoice, wxSizerFlags(0));
    // Apart from the text as its paragraphs are from each other: an empty line of the text
    // above, also where the text fills the page.
    box->Add(row, wxSizerFlags(0).Border(wxTOP, bodyText->GetCharHeight()));

    GetPageSizer()->Add(box, wxSizerFlags(1).Expand());
}

void siWelcomeWizPage::OnPageShown() {
    wxButton* next = nullptr;
    GetWizardButtons(nullptr, &next, nullptr);
    if (next) next->Enable();
}

bool siWelcomeWizPage::OnNextPressed() {
    if (pendingSelection < 0) return true;
    TakeLanguage(pendingSelection);
    return false;
}

void siWelcomeWizPage::OnCharHook(wxKeyEvent& event) {
    // The language choice has the focus, and GTK opens its list on Enter: Enter is meant for
    // the default button. When the user has just moved to another language, Enter settles it.
    if (IsEnterKey(event)) {
        if (pendingSelection >= 0) {
            TakeLanguage(pendingSelection);
        } else {
            PressNext();
        }
        return;
    }
    // The choice changes while the key is handled, and tells its change before this is undone.
    keyPressed = true;
    CallAfter([this] { keyPressed = false; });
    event.Skip();
}

void siWelcomeWizPage::OnWheel(wxMouseEvent& event) {
    // GTK moves the closed choice one entry per notch, as the arrow keys do.
    keyPressed = true;
    CallAfter([this] { keyPressed = false; });
    event.Skip();
}

void siWelcomeWizPage::OnLanguageChosen(wxCommandEvent& event) {
    event.Skip();
    const int selection = event.GetSelection();
    if (selection < 0 || selection >= static_cast<int>(g_languagePositions.size())) return;
    if (!keyPressed) {
        TakeLanguage(selection);
        return;
    }
    // Moving through the closed list with the arrow keys or the wheel: a rebuild at every press
    // would leave the user nowhere. The language is taken once the choice has rested a moment.
    pendingSelection = selection;
    settleTimer.StartOnce(kSettleMs);
}

void siWelcomeWizPage::OnSettled(wxTimerEvent&) {
    if (pendingSelection < 0) return;
    auto* wizard = dynamic_cast<siWizard*>(GetParent());
    // Only while this page is what the user sees; a question of the wizard stops the wait.
    if (!wizard || !wizard->IsModal() || wizard->GetCurrentPage() != this || IsAbortConfirmed()) {
        pendingSelection = -1;
        return;
    }
    TakeLanguage(pendingSelection);
}

void siWelcomeWizPage::OnCancel(wxWizardEvent& event) {
    // No rebuild while the wizard asks whether to abort; when the user stays, the wait goes on.
    if (pendingSelection >= 0) {
        settleTimer.Stop();
        CallAfter([this] {
            if (pendingSelection >= 0) settleTimer.StartOnce(kSettleMs);
        });
    }
    event.Skip();
}

void siWelcomeWizPage::TakeLanguage(int selection) {
    settleTimer.Stop();
    pendingSelection = -1;
    if (selection < 0 || selection >= static_cast<int>(g_languagePositions.size())) return;
    // Moved away and back again: nothing to rebuild.
    if (g_languagePositions[selection] == GetCurrentLanguage()) return;

    const int chosen = SelectUiLanguage(GetLanguageCode(g_languagePositions[selection]));
    wizardhost::SaveLanguageSetting(GetLanguageCode(chosen), wizardhost::IsInstalledForAllUsers());

    // The wizard is rebuilt in the new language: its modal run ends here, and the start-up
    // destroys it once the run has returned, never while it is still running.
    SetWizardRestart(true);
    if (auto* wizard = dynamic_cast<siWizard*>(GetParent())) wizard->EndForRestart();
}
