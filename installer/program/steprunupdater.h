// The updater step: runs the previous version's uninstaller before an update. It is never added
// to the step list and never recorded; it exists as a step so that the progress display can show
// its text like any other step's.
#pragma once

#include <functional>

#include "installer/program/programbase.h"

class siRunUpdaterStep : public siStep {
public:
    siStep* CreateNew() override { return new siRunUpdaterStep(); }
    // Runs the previous uninstaller when a previous installation is recorded; always true.
    bool DoInstall() override;
    bool Uninstall() override { return true; }
    bool IsRecorded() override { return false; }
    wxString GetTypeName() override { return wxT("RunUpdater"); }
    int GetTypeId() override { return kStepRunUpdater; }
    wxString GetDescription(const enginehost::PathFit& fit) override;
};

// Runs one updater step now; its DoInstall result: false when the previous version could not
// be undone (reported), so that nothing may be installed over it. `show` (none in a silent run)
// is handed the step's text before the step runs: the copy-progress page shows it.
bool RunUpdaterStepNow(const std::function<void(const wxString&)>& show = nullptr);
