// The welcome page (kind 0): the greeting and the choice of the interface language.
#pragma once

#include "installer/pages/page.h"

class siWelcomePage : public siPage {
public:
    siWizPage* CreateWizPage() override;
    int GetPageKind() override { return kPageWelcome; }
};
