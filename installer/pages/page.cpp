// Page descriptors: the part of every page that exists without a window.
#include "installer/pages/page.h"

#include "installer/pages/wizpage.h"
#include "installer/program/programbase.h"

namespace {
// One flag per page kind 0 to 7, all false until set; IsPageKindHidden checks the range first, so
// any other kind reads as not hidden.
bool g_hidden[kPageKindCount] = {};
int g_updating = -1;  // unknown
}  // namespace

void CreatePageWindow(siPage* descriptor, siWizard* wizard) {
    // Options are applied before the silent check, so a silent run still takes its switches and
    // defaults.
    descriptor->ApplyOptions();
    if (InstallerProgramBase::IsSilent()) return;
    descriptor->wizard = wizard;
    descriptor->page = descriptor->CreateWizPage();
    if (descriptor->page) descriptor->page->CreateOn(wizard);
}

bool IsPageKindHidden(int kind) { return kind >= 0 && kind < kPageKindCount && g_hidden[kind]; }

void ClearHiddenPages() {
    for (bool& flag : g_hidden) flag = false;
}

bool IsUpdating() {
    // Asked once: any mode but kRunModeInstall keeps 1, until ResetIsUpdating restores -1.
    if (g_updating < 0) g_updating = InstallerProgramBase::GetRunMode() != kRunModeInstall ? 1 : 0;
    return g_updating == 1;
}

void ResetIsUpdating() { g_updating = -1; }
