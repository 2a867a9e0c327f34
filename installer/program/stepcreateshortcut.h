// The shortcut step: a shortcut file that starts a program, put into a folder (the desktop or
// the Start-menu program group) and deleted again when undone. The file's extension is the
// host's ("desktop" here; "lnk" on Windows).
#pragma once

#include "installer/program/programbase.h"

// Whether a name can name a shortcut file of its own: not empty, no folder separator in it, and
// not made of blanks and dots only ("." and ".." name folders, and the others a hidden file that
// no user would recognise). The options page, the command line and the record's reader ask the
// same question, so that no installation makes a shortcut its uninstall would refuse to remove.
bool IsShortcutName(const wxString& name);

// Whether the shortcut file of a name (the name and the host's shortcut extension) is longer than
// a file name may be: refused up front, as a folder name too long is, since the step could only
// fail on it.
bool IsTooLongShortcutName(const wxString& name);

class siCreateShortcutStep : public siStep {
public:
    // A step with empty program, folder and name, filled only by ReadRecord.
    siCreateShortcutStep() = default;
    // Adds the folder step for the shortcut's folder first.
    siCreateShortcutStep(const wxFileName& program, const wxFileName& folder, const wxString& name);

    siStep* CreateNew() override { return new siCreateShortcutStep(); }
    bool DoInstall() override;
    bool Uninstall() override;
    void ReadRecord() override;
    void WriteRecord() override;
    wxString GetTypeName() override { return wxT("CreateShortcut"); }
    int GetTypeId() override { return kStepCreateShortcut; }
    wxString GetDescription(const enginehost::PathFit& fit) override;

    // (folder)/(name).(the host's shortcut extension)
    wxFileName GetLinkPath() const;
    wxFileName GetFolder() const { return wxFileName(folder); }
    const wxString& GetName() const { return name; }

private:
    // Full paths. Not wxFileNames, for the reason the copy steps keep their targets as paths:
    // an uninstall holds a step for every shortcut in its record.
    wxString program;
    wxString folder;
    wxString name;
    // This run's DoInstall made no shortcut: its undo has nothing to remove and nothing to say.
    bool madeNone = false;
};
