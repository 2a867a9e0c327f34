// The finish page (kind 5): offers to start the product and to show its read-me or its help.
#pragma once

#include <wx/filename.h>

#include "installer/pages/page.h"

class siInstallationFinishedPage : public siPage {
public:
    siWizPage* CreateWizPage() override;
    int GetPageKind() override { return kPageInstallationFinished; }
};

// Looks for the product's read-me in the installation folder: the translated "Read me" with
// ".txt", else "Read Me.txt". `path` receives the last path tested (the one found, or the
// "Read Me.txt" path when neither exists).
// The names are compared ignoring case, as the system compares file names.
bool FindReadMe(wxFileName* path = nullptr);

// The read-me that the installation folder holds once the installation is done (the names of
// FindReadMe, the one the product's files bring first); `path` receives it.
bool WillHaveReadMe(wxFileName* path = nullptr);
