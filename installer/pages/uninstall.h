// The uninstall pages: the page that undoes the installation (kind 6) and the feedback page
// that follows it (kind 7).
#pragma once

#include "installer/pages/page.h"

class siUninstallPage : public siPage {
public:
    siWizPage* CreateWizPage() override;
    int GetPageKind() override { return kPageUninstall; }
};

class siUninstallFeedbackPage : public siPage {
public:
    siWizPage* CreateWizPage() override;
    int GetPageKind() override { return kPageUninstallFeedback; }
};
