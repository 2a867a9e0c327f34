// The options page (kind 2): destination folder, installation for all users or the current
// user, and the desktop shortcut. Its descriptor reads the switches and computes the defaults,
// and adds the desktop-shortcut step.
#pragma once

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/string.h>

#include "installer/pages/page.h"

struct SetupCommandLine;

// Why the command line's folder or names can't be used: what is wrong, and what it names.
struct OptionRefusal {
    enum class Kind {
        None,
        RequiresValue,       // value: the switch ("--installdir"), given empty or blank
        FolderTooLong,       // value: the folder
        SystemFolder,        // value: the folder
        OthersCanChange,     // value: the folder, which a run as root may not take
        FolderUnwritable,    // value: the folder; error: what making or writing it met
        DesktopNameTooLong,  // value: the name
        GroupNameTooLong,    // value: the name
    };
    Kind kind = Kind::None;
    wxString value;
    int error = 0;
};

// The refusal in the interface language, the value isolated left to right in a right-to-left
// one; empty for none.
wxString OptionRefusalText(const OptionRefusal& refusal);

class siOptionsPage : public siPage {
public:
    siWizPage* CreateWizPage() override;
    // "installdir", "allusers", "no-desktoplink", "desktoplink".
    void ApplyOptions() override;
    // The desktop shortcut to the installed program, when the desktop-icon flag is set.
    void AddSteps() override;
    int GetPageKind() override { return kPageOptions; }

    // Whether the command line's folder and names can be used: "installdir" given empty or
    // blank (which would resolve to the current folder) or naming a folder no installation may
    // take (InstallFolderRefusal), or, in a silent run, one that can't be made or written;
    // "desktoplink" given empty, blank or of dots only, or too long, while a desktop shortcut is
    // to be made; a program-group level too long. Looks only; the start decides with it.
    static OptionRefusal CommandLineRefusal(const SetupCommandLine& line);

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

// Why no installation may go to the absolute folder, in the interface language: a name part
// longer than its file system takes, one of the machine's own folders (the root, a system
// folder, a home, the Program Files folder itself...), or, for a run as root, a folder off root's
// own way (enginehost::MayInstallIn). Empty when the folder may be used. The
// one check of every place that takes an installation folder (the command line, the options
// page, the folder a silent run or an update ends up with).
wxString InstallFolderRefusal(const wxFileName& folder);

// The refusal of a desktop icon name whose shortcut file would be longer than a file name may be
// (IsTooLongShortcutName), in the interface language.
wxString DesktopNameTooLongMessage(const wxString& name);

// Why the folder can't be used, for the system's error number that making it or writing in it
// met, in the interface language: one or two sentences (the path isolated in a right-to-left
// interface).
wxArrayString FolderFailureMessages(const wxFileName& folder, int error);

// Why nothing could be made or written in `folder` (a read-only drive, no rights, a file in the
// way), in those words, one cause a line; "" when it could be.
wxString FolderWriteRefusal(const wxFileName& folder);

// The default destination: the installation folder (on an update, with `reload`, the previous
// installation's), without its first "Quillfold" component.
wxFileName DefaultInstallFolder(bool reload);

// Program-wide values of the page.
wxString GetInstallFolderText();
bool GetDesktopIconFlag();
void SetDesktopIconFlag(bool create);
wxString GetDesktopShortcutName();
void SetDesktopShortcutName(const wxString& name);
