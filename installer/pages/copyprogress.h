// The copy-progress page (kind 4): it drives the installation in the wizard.
#pragma once

#include "installer/pages/page.h"

class siCopyProgressPage : public siPage {
public:
    siWizPage* CreateWizPage() override;
    int GetPageKind() override { return kPageCopyProgress; }
};
