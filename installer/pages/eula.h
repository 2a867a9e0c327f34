// The licence-agreement page (kind 1).
#pragma once

#include "installer/pages/page.h"

class siEulaPage : public siPage {
public:
    // Each call builds a new siEulaWizPage window tied to this descriptor.
    siWizPage* CreateWizPage() override;
    int GetPageKind() override { return kPageEula; }
};
