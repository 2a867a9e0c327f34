// The program-group page (kind 3): the folder in the Start menu's programs folder that receives
// the product's shortcuts (product string 5), or none.
#pragma once

#include <wx/filename.h>

#include "installer/pages/page.h"

class siProgramGroupPage : public siPage {
public:
    siWizPage* CreateWizPage() override;
    // "no-programgroup", "programgroup".
    void ApplyOptions() override;
    // The Start-menu shortcuts, when the create-program-group flag is set.
    void AddSteps() override;
    int GetPageKind() override { return kPageProgramGroup; }

private:
    // Read once, as the options page's: a rebuilt wizard keeps the stored choices.
    bool applied = false;
};

// A program-group name as typed or given, each level (between backslashes or slashes) without
// its leading and trailing blanks, with a blank for each control character but the tab.
wxString CleanProgramGroupName(const wxString& text);

// The most bytes (UTF-8) the system takes in one folder name.
constexpr size_t kLongestFolderName = 255;
// Whether a folder name of the program group ("\\" or "/" between its levels) is longer than the
// system takes.
bool HasTooLongFolderName(const wxString& group);

// The program-group folder: the programs folder of the installation's scope with each folder
// level of product string 5 below it.
wxFileName GetProgramGroupFolder();

// Whether the program group is made.
bool GetCreateProgramGroupFlag();
void SetCreateProgramGroupFlag(bool create);
