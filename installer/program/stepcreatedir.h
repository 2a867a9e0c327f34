// The folder step: creates a folder for the files or shortcuts that go into it; its undo notes
// the folder, and DeleteCreatedDirs removes the noted folders that are empty at the end.
#pragma once

#include <wx/arrstr.h>
#include <wx/filename.h>

#include "installer/program/programbase.h"

class siCreateDirStep : public siStep {
public:
    // A step with an empty folder, filled only by ReadRecord.
    siCreateDirStep() = default;
    explicit siCreateDirStep(const wxFileName& folder);

    siStep* CreateNew() override { return new siCreateDirStep(); }
    bool DoInstall() override;
    bool Uninstall() override;
    bool IsRecorded() override { return recorded; }
    void ReadRecord() override;
    void WriteRecord() override;
    wxString GetTypeName() override { return wxT("CreateDirectory"); }
    int GetTypeId() override { return kStepCreateDir; }
    wxString GetDescription(const enginehost::PathFit& fit) override;

    wxFileName GetFolder() const { return wxFileName(folder); }
    // Notes, before the run's first step, whether something stands at the folder's place
    // already: such a folder is not this run's to remove when the run is undone (a folder the
    // user made, a mount point).
    void NoteWhetherItStands();

private:
    // The folder's full path. Not a wxFileName, for the reason the copy steps keep their
    // targets as paths: an uninstall holds a step for every folder in its record.
    wxString folder;
    bool recorded = false;
    bool stood = false;
};

// Folders whose steps were undone, in the order they were noted.
wxArrayString& GetCreatedFolders();
// Removes the noted folders that are empty, the deepest first, and empties the list. The
// host's own shell folders (desktops, Start-menu programs, Program Files, home...) are never
// removed, even when empty.
// Folders that the system refused to remove (a read-only or busy place) are reported with its
// reason and, when `failed` is given, added to it; folders that still hold something stay
// silently.
void DeleteCreatedDirs(wxArrayString* failed = nullptr);
// Of `folders` (paths), those that DeleteCreatedDirs would try to remove once empty: the host's
// own folders (desktops, Start-menu programs, Program Files, the profile, ...) left out.
wxArrayString FoldersAnUndoMayRemove(const wxArrayString& folders);
