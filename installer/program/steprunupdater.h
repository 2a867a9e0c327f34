// The updater step: runs the previous version's uninstaller before an update. It is never added
// to the step list and never recorded; it exists as a step so that the progress display can show
// its text like any other step's.
#pragma once

#include "installer/program/programbase.h"

class wxStaticText;

class siRunUpdaterStep : public siStep {
public:
    siStep* CreateNew() override { return new siRunUpdaterStep(); }
    // Runs the previous uninstaller when a previous installation is recorded; always true.
    bool DoInstall() override;
    bool Uninstall() override { return true; }
    bool IsRecorded() override { return false; }
    wxString GetTypeName() override { return wxT("RunUpdater"); }
    int GetTypeId() override { return kStepRunUpdater; }
    wxString GetDescription(wxWindow* window) override;
};

// Runs one updater step now; its DoInstall result: false when the previous version could not
// be undone (reported), so that nothing may be installed over it.
bool RunUpdaterStepNow();

// The label in which the copy-progress page shows the current step; null in a silent run.
wxStaticText* GetProgressLabel();
void SetProgressLabel(wxStaticText* label);
