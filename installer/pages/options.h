// The options page (kind 2): destination folder, installation for all users or the current
// user, and the desktop shortcut. Its descriptor reads the switches and computes the defaults,
// and adds the desktop-shortcut step.
#pragma once

#include <wx/filename.h>
#include <wx/string.h>

#include "installer/pages/page.h"

class siOptionsPage : public siPage {
public:
    siWizPage* CreateWizPage() override;
    // "installdir", "allusers", "no-desktoplink", "desktoplink".
    void ApplyOptions() override;
    // The desktop shortcut to the installed program, when the desktop-icon flag is set.
    void AddSteps() override;
    int GetPageKind() override { return kPageOptions; }

    // Whether the command line's folder and shortcut name can be used: "installdir" given empty
    // or blank (which would resolve to the current folder), or "desktoplink" given empty or blank
    // while a desktop shortcut is to be made, is refused with the error on standard error.
    static bool CheckCommandLine();

private:
    // The switches and defaults are read once: a wizard rebuilt after a change of language shows
    // the choices as the user left them.
    bool applied = false;
};

// Whether typed folder text names no folder at all: nothing is left of it once the characters no
// file name may hold and white space are dropped (a separator alone still names the root).
bool IsBlankFolderText(const wxString& text);

// A folder the user gives (command line, folder field) as an absolute folder: a leading "~" is
// the user's home (HOME only when it is absolute), and a relative folder lies below the current
// folder. Made so once, where the text is taken, and shown so from then on.
wxFileName GivenFolder(const wxString& text);

// The default destination: the installation folder (on an update, with `reload`, the previous
// installation's), without its first "Quillfold" component.
wxFileName DefaultInstallFolder(bool reload);

// Program-wide values of the page.
wxString GetInstallFolderText();
bool GetDesktopIconFlag();
void SetDesktopIconFlag(bool create);
wxString GetDesktopShortcutName();
void SetDesktopShortcutName(const wxString& name);
