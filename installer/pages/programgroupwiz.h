// The program-group page's window: the folder of the Start menu's programs folder that receives
// the product's shortcuts, chosen by name or among the existing folders, or no program group.
#pragma once

#include <wx/arrstr.h>
#include <wx/dir.h>

#include "installer/pages/wizpage.h"

class wxCheckBox;
class wxListBox;
class wxTextCtrl;

class siProgramGroupWizPage : public siWizPage {
public:
    using siWizPage::siWizPage;

    void CreateControls() override;
    // Stores the flag and the folder name as they stand; always true.
    bool OnNextPressed() override;

    wxTextCtrl* GetFolderField() const { return folderField; }
    wxListBox* GetFolderList() const { return folderList; }
    wxCheckBox* GetNoGroupBox() const { return noGroupBox; }
    const wxArrayString& GetExistingFolders() const { return existingFolders; }

private:
    void OnListSelected(wxCommandEvent& event);
    void OnNoGroupBox(wxCommandEvent& event);

    wxArrayString existingFolders;
    wxTextCtrl* folderField = nullptr;
    wxListBox* folderList = nullptr;
    wxCheckBox* noGroupBox = nullptr;
};

// Collects the names of a folder's subfolders without descending into them.
class wxProgramGroupTraverser : public wxDirTraverser {
public:
    explicit wxProgramGroupTraverser(wxArrayString& names) : names(names) {}
    wxDirTraverseResult OnFile(const wxString& filename) override;
    wxDirTraverseResult OnDir(const wxString& dirname) override;

private:
    wxArrayString& names;
};
