// Files in use and folder writability: delete-at-restart requests, making folder paths, and the
// write test that leaves the disk as it found it.
#pragma once

#include <wx/filename.h>
#include <wx/string.h>

// Asks the system to delete the file at the next restart. A path without a name and an extension
// asks for nothing and answers true.
bool ScheduleDeleteAtReboot(const wxFileName& path);

// Creates every missing folder of a folder path (made absolute first). A path with a name or an
// extension creates nothing and answers true. Folders made before a failure stay.
// A failure is logged as the interface's sentence with the folder ("An error occured while creating
// '%s'", translated); the system's reason is logged beside the box (LogBesideTheBox). *error (may
// be null) receives the system's error number of a failure.
bool MakeDirPath(const wxFileName& folder, int* error = nullptr);

// Whether a file can be created in the folder, existing or not. Folders it had to make are removed
// again, and no file that was there before is touched.
// *error (may be null) receives the system's error number when the answer is no.
bool CanWriteToFolder(const wxFileName& folder, int* error = nullptr);

// The deepest existing folder of a folder path, with a trailing separator ("" when none); a path
// with a name or an extension is returned whole, untested.
wxString ExistingAncestorFolder(const wxFileName& path);

// Removes the empty folders from `deeper` upwards until `ancestor` (never the ancestor itself or
// anything above it). True when the walk reached the ancestor or ran out of folders; false when a
// folder holds something or can't be removed, or when `deeper` doesn't lie below `ancestor`.
bool RemoveCreatedFolders(const wxFileName& deeper, const wxFileName& ancestor);
