// The licence-agreement page's window.
#include "installer/pages/eulawiz.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "framework/translation.h"
#include "installer/pages/eula.h"
#include "installer/program/programbase.h"

siWizPage* siEulaPage::CreateWizPage() { return new siEulaWizPage(this); }

wxBEGIN_EVENT_TABLE(siEulaWizPage, siWizPage)
    EVT_CHAR_HOOK(siEulaWizPage::OnCharHook)
wxEND_EVENT_TABLE()

void siEulaWizPage::CreateControls() {
    auto* box = new wxBoxSizer(wxVERTICAL);
    textControl =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH, wxDefaultValidator, wxT("text"));
    textControl->SetMinSize(wxSize(50, 50));
    box->Add(textControl, wxSizerFlags(1).Expand().Border(wxBOTTOM, 5));
    acceptBox =
        new wxCheckBox(this, wxID_ANY, Translate(wxT("I accept the agreement")), wxDefaultPosition,
                       wxDefaultSize, 0, wxDefaultValidator, wxT("check"));
    acceptBox->Bind(wxEVT_CHECKBOX, &siEulaWizPage::OnAcceptBox, this);
    box->Add(acceptBox, wxSizerFlags(0).Expand().Border(wxTOP | wxBOTTOM, 4));
    GetPageSizer()->Add(box, wxSizerFlags(1).Expand());
}

void siEulaWizPage::OnPageShown() {
    if (!loaded) {
        agreement = GetInstallerProgram()->GetEulaText();
        textControl->SetValue(agreement);
        loaded = true;
    }
    UpdateNextButton();
}

void siEulaWizPage::OnAcceptBox(wxCommandEvent& event) {
    event.Skip();
    UpdateNextButton();
}

void siEulaWizPage::OnCharHook(wxKeyEvent& event) {
    // GTK lets Enter tick a focused check box while the default button is disabled, and the next
    // Enter then goes on: the agreement would be accepted without the user's saying so. Enter
    // means the default button here, and does nothing while Next is held.
    if (!IsEnterKey(event)) {
        event.Skip();
        return;
    }
    PressNext();
}

void siEulaWizPage::UpdateNextButton() {
    wxButton* next = nullptr;
    GetWizardButtons(nullptr, &next, nullptr);
    if (!next) return;
    next->Enable(acceptBox->IsChecked());
    UpdateDefaultButton(next);
}
