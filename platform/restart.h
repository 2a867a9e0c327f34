// Requests for the next restart: files to delete (or move) when the machine starts again.
//
// They are kept where the system keeps them: the pending list of the machine hive (the value
// "PendingFileRenameOperations" of HKLM\SYSTEM\CurrentControlSet\Control\Session Manager, pairs
// of source and target, an empty target meaning delete), written like the system does only with
// elevated rights; and, on the 9x family, the "[rename]" section of "WININIT.INI" in the Windows
// folder, which the program writes itself. PerformRestartRequests carries out both as a restart
// would.
#pragma once

#include <wx/string.h>

#include <vector>

namespace winhost {

// Adds a request to the pending list: delete `path` at the next restart, or, with `newPath`, move
// it there. A request already in the list is not added again (the answer is then true). False
// when the list can't be written (the host isn't elevated, ...).
bool MoveFileDelayUntilReboot(const wxString& path, const wxString& newPath = wxString());

// Linux lets a running program remove its own file, which the system it stands in for doesn't:
// deletes `path` when it is the running program's own file (the same file, not merely the same
// name), and answers whether it did. A request for the next restart then finds nothing to do.
bool DeleteOwnProgramFile(const wxString& path);

struct RestartRequest {
    wxString source;
    wxString target;  // "" to delete the source
};

// The pending list, in the order the requests were made.
std::vector<RestartRequest> PendingRestartRequests();

// Performs what a restart performs, in order: the pending list of the machine hive, then the
// "[rename]" section of the Windows folder's "WININIT.INI" ("NUL=<path>" deletes,
// "<target>=<source>" moves), which is then renamed "WININIT.BAK". Requests that can't be carried
// out are dropped, as at a restart. Answers how many were carried out.
int PerformRestartRequests();

}  // namespace winhost
