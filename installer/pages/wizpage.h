// The window of a wizard page: what every page shares (the Back, Next and Cancel labels, the
// default button, automatic keyboard mnemonics, the veto of a page change).
#pragma once

#include <wx/wizard.h>

class siPage;
class siWizard;
class wxBoxSizer;
class wxButton;

class siWizPage : public wxWizardPageSimple {
public:
    // Not yet a window: CreateOn makes it one.
    explicit siWizPage(siPage* descriptor);

    siPage* GetDescriptor() const { return descriptor; }

    // Makes the object a page window of the wizard (no links, no bitmap) with a vertical sizer of
    // its own, and builds the page's controls into it.
    void CreateOn(siWizard* wizard);

    // Each time the page becomes current, after the standard labels are set.
    virtual void OnPageShown() {}
    // Whether the page takes the user's clicks and keys yet: a page where one press of a button
    // does what can't be taken back ignores presses until it has been seen.
    virtual bool IsSettled() const { return true; }
    // Before the wizard leaves the page backwards or forwards; false keeps the page.
    virtual bool OnBackPressed() { return true; }
    virtual bool OnNextPressed() { return true; }
    // The installation program's exit question; true for Yes.
    virtual bool ConfirmExit();
    // "< Back", "Next >" and "Cancel", translated, without mnemonics.
    virtual void SetBackLabel();
    virtual void SetNextLabel();
    virtual void SetCancelLabel();
    // Builds the page's controls into the page's sizer.
    virtual void CreateControls() = 0;

    // The buttons of this page's own wizard (each out-argument may be null; an answer is null
    // when the button is missing).
    void GetWizardButtons(wxButton** back, wxButton** next, wxButton** cancel) const;

    // Whether the key event is a plain Enter (no modifier), which presses the default button.
    static bool IsEnterKey(const wxKeyEvent& event);

protected:
    wxBoxSizer* GetPageSizer() const;
    // Presses the wizard's Next button, as a click does, when it is enabled and shown; the click
    // is handled once the current event is done.
    void PressNext();
    // Lets the interface paint and process its events during long work on this page.
    void YieldToInterface();
    // Makes an enabled button the dialog's default; a disabled one stops being it.
    void UpdateDefaultButton(wxButton* button) const;

private:
    void OnWizardPageChanged(wxWizardEvent& event);
    void OnWizardPageChanging(wxWizardEvent& event);

    siPage* descriptor;

    wxDECLARE_EVENT_TABLE();
};

// Marks the wizard as working for the life of the scope.
class WorkingScope {
public:
    explicit WorkingScope(siWizard* wizard);
    ~WorkingScope();
    WorkingScope(const WorkingScope&) = delete;
    WorkingScope& operator=(const WorkingScope&) = delete;

private:
    siWizard* wizard;
};

// Disables and hides a wizard button and lays the wizard's button row out again (null:
// nothing).
void HideWizardButton(wxButton* button);
// Lays the wizard's button row out again at its trailing edge, with the buttons that are shown.
void LayOutButtonRow(wxWindow* wizard);
