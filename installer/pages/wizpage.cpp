// The window of a wizard page.
#include "installer/pages/wizpage.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "framework/translation.h"
#include "installer/pages/page.h"
#include "installer/pages/wizardhost.h"
#include "installer/program/programbase.h"
#include "installer/wizard.h"

wxBEGIN_EVENT_TABLE(siWizPage, wxWizardPageSimple)
    EVT_WIZARD_PAGE_CHANGED(wxID_ANY, siWizPage::OnWizardPageChanged)
    EVT_WIZARD_PAGE_CHANGING(wxID_ANY, siWizPage::OnWizardPageChanging)
wxEND_EVENT_TABLE()

siWizPage::siWizPage(siPage* d) : descriptor(d) {}

void siWizPage::CreateOn(siWizard* wizard) {
    SetPrev(nullptr);
    SetNext(nullptr);
    wxWizardPageSimple::Create(wizard);
    SetSizer(new wxBoxSizer(wxVERTICAL));
    CreateControls();
}

bool siWizPage::ConfirmExit() {
    InstallerProgramBase* program = GetInstallerProgram();
    return program && program->ConfirmExitSetup();
}

void siWizPage::SetBackLabel() {
    wxButton* back = nullptr;
    GetWizardButtons(&back, nullptr, nullptr);
    if (back) back->SetLabel(Translate(wxT("< Back")));
}

void siWizPage::SetNextLabel() {
    wxButton* next = nullptr;
    GetWizardButtons(nullptr, &next, nullptr);
    if (next) next->SetLabel(Translate(wxT("Next >")));
}

void siWizPage::SetCancelLabel() {
    wxButton* cancel = nullptr;
    GetWizardButtons(nullptr, nullptr, &cancel);
    if (!cancel) return;
    const wxString label = Translate(wxT("Cancel"));
    cancel->SetLabel(label);
    // A label that reads as the stock one makes GTK show its own wording of it, in GTK's
    // language rather than the interface's: the text is put in place as it is.
    wxString markup = label;
    markup.Replace(wxT("&"), wxT("&amp;"));
    markup.Replace(wxT("<"), wxT("&lt;"));
    markup.Replace(wxT(">"), wxT("&gt;"));
    cancel->SetLabelMarkup(markup);
}

void siWizPage::GetWizardButtons(wxButton** back, wxButton** next, wxButton** cancel) const {
    // Only this page's own wizard: another (dying) wizard's buttons are never touched.
    wxWindow* wizard = GetParent();
    auto find = [wizard](int id) -> wxButton* {
        return wizard ? dynamic_cast<wxButton*>(wizard->FindWindow(id)) : nullptr;
    };
    if (back) *back = find(wxID_BACKWARD);
    if (next) *next = find(wxID_FORWARD);
    if (cancel) *cancel = find(wxID_CANCEL);
}

void siWizPage::UpdateDefaultButton(wxButton* button) const {
    if (!button) return;
    if (button->IsEnabled()) {
        button->SetDefault();
        return;
    }
    // A disabled button is nobody's default.
    auto* wizard = dynamic_cast<wxTopLevelWindow*>(GetParent());
    if (wizard && wizard->GetDefaultItem() == button) wizard->SetDefaultItem(nullptr);
}

bool siWizPage::IsEnterKey(const wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    return (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.GetModifiers() == wxMOD_NONE;
}

void siWizPage::PressNext() {
    wxButton* next = nullptr;
    GetWizardButtons(nullptr, &next, nullptr);
    if (!next || !next->IsEnabled() || !next->IsShown()) return;
    // The wizard tells Next from Back by the event's object.
    wxCommandEvent click(wxEVT_BUTTON, wxID_FORWARD);
    click.SetEventObject(next);
    next->GetEventHandler()->AddPendingEvent(click);
}

wxBoxSizer* siWizPage::GetPageSizer() const { return static_cast<wxBoxSizer*>(GetSizer()); }

void siWizPage::OnWizardPageChanged(wxWizardEvent& event) {
    wxButton* next = nullptr;
    wxButton* cancel = nullptr;
    GetWizardButtons(nullptr, &next, &cancel);
    // The standard labels first, so that a page's own labels and enabled states win.
    SetBackLabel();
    SetNextLabel();
    SetCancelLabel();
    OnPageShown();
    // The wizard made Next the default before the page had its say.
    UpdateDefaultButton(next);

    // Mnemonics anew on every page change: first the wizard's own buttons, then the page's
    // controls with the letters that are left.
    wxWindowList excluded;
    if (cancel) excluded.Append(cancel);
    excluded.Append(this);
    const wxString used = wizardhost::AssignMnemonics(GetParent(), excluded, wxString(), false);
    wizardhost::AssignMoreMnemonics(this, used);

    // The wizard sets its title next.
    event.Skip();
}

void siWizPage::OnWizardPageChanging(wxWizardEvent& event) {
    const bool leave = event.GetDirection() ? OnNextPressed() : OnBackPressed();
    if (!leave) event.Veto();
}

void siWizPage::YieldToInterface() {
    if (auto* wizard = dynamic_cast<siWizard*>(GetParent())) {
        wizard->YieldWhileWorking();
    } else {
        wxSafeYield(nullptr, false);
    }
}

WorkingScope::WorkingScope(siWizard* w) : wizard(w) {
    if (wizard) wizard->SetWorking(true);
}

WorkingScope::~WorkingScope() {
    if (wizard) wizard->SetWorking(false);
}

void HideWizardButton(wxButton* button) {
    if (!button) return;
    button->Disable();
    button->Hide();
    // The row is laid out again: the buttons left stand at its trailing edge, without a gap
    // where the hidden one was.
    if (wxWindow* wizard = button->GetParent()) LayOutButtonRow(wizard);
}

void LayOutButtonRow(wxWindow* wizard) {
    // Cancel sits directly in the wizard's button row (Back and Next in a pair inside it). Only
    // the row moves: laying out the whole wizard in the middle of a run would size its page area
    // anew, from pages it no longer measures.
    auto* cancel = dynamic_cast<wxButton*>(wizard->FindWindow(wxID_CANCEL));
    wxSizer* row = cancel ? cancel->GetContainingSizer() : nullptr;
    if (!row) return;
    const wxRect old(row->GetPosition(), row->GetSize());
    const int width = row->GetMinSize().GetWidth();
    // Right-aligned as the wizard aligns it (wxWidgets mirrors the row for right to left).
    row->SetDimension(wxPoint(old.GetRight() + 1 - width, old.GetTop()),
                      wxSize(width, old.GetHeight()));
}
