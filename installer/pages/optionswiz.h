// The options page's window: the destination folder, the installation for all users or the
// current user, and the desktop shortcut with its name. It refuses to go on while the folder
// cannot be written, or the machine settings cannot be written for an all-users installation.
#pragma once

#include <wx/filename.h>
#include <wx/string.h>

#include "installer/pages/wizpage.h"

class wxButton;
class wxCheckBox;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;
class wxTextEntry;

class siOptionsWizPage : public siWizPage {
public:
    using siWizPage::siWizPage;

    void CreateControls() override;
    // Shows the installation folder and the shortcut name as they stand.
    void OnPageShown() override;
    // Checks and stores the choices; false keeps the page.
    bool OnNextPressed() override;

    // The folder the field holds, cleaned.
    wxFileName GetTypedFolder() const;
    // Shows the cleaned folder (without a trailing separator) in the folder field.
    void SetFolderField(const wxString& text);

    wxWindow* GetFolderWindow() const { return folderWindow; }
    wxTextEntry* GetFolderField() const { return folderField; }
    wxButton* GetBrowseButton() const { return browseButton; }
    wxRadioBox* GetScopeBox() const { return scopeBox; }
    wxCheckBox* GetDesktopBox() const { return desktopBox; }
    wxTextCtrl* GetNameField() const { return nameField; }
    // Whether the page's fields can be taken: a folder that isn't blank, and a name for the
    // desktop shortcut when one is to be made. Next is enabled exactly then.
    bool CanGoOn() const;

private:
    void OnBrowse(wxCommandEvent& event);
    void OnDesktopBox(wxCommandEvent& event);
    void OnFieldChanged(wxCommandEvent& event);
    void UpdateNextButton();

    wxTextEntry* folderField = nullptr;
    wxWindow* folderWindow = nullptr;  // the same control as a window
    wxButton* browseButton = nullptr;
    wxRadioBox* scopeBox = nullptr;
    wxCheckBox* desktopBox = nullptr;
    wxStaticText* nameLabel = nullptr;
    wxTextCtrl* nameField = nullptr;
};

// Typed text as an absolute folder: the characters that no file name may hold are dropped
// (separators stay; a backslash is a separator), so is leading white space and the trailing white
// space of every folder, and empty folders; ".", ".." and "~" are resolved against the current
// folder and the home folder.
wxFileName CleanFolderName(const wxString& text);
// A shortcut name without the characters that no file name may hold (* ? \ / : " < > |),
// without leading and trailing white space, and without leading dots: a name given as a path
// ("../../x", "..\x") is flattened to its visible name ("x"), never to a hidden file
// ("....x.desktop") that no desktop shows.
wxString CleanLinkName(const wxString& text);
