// What the files of the host file layer share (the two ways of opening a file by name,
// hostfile::Open and Beneath::Open, and the temporary files beside a path); not for use outside
// platform/.
#pragma once

#include <string>

namespace hostfile {

// The folder and the last component of a path; the folder keeps its trailing slash, so that
// folder + name is a path again, and is "" for a bare name.
void SplitPath(const std::string& path, std::string* folder, std::string* last);
// The folder that holds `path` (the current one for a bare name), opened with `flags` and
// O_DIRECTORY | O_CLOEXEC; `last` receives the path's last component. -1 with errno when the
// folder can't be opened.
int OpenFolderOf(const std::string& path, int flags, std::string* last);

// The descriptor of a file just opened by name, non-blocking so that a FIFO could not stall the
// open: refused unless it is a regular file that fstat answers for (EISDIR), made blocking, locked
// without waiting (readers share the file, a writer has it alone) and, with `empty`, emptied once
// it is ours, so that a file in use is never cut. Returns the descriptor, or -1 with it closed and
// errno kept when any of it fails.
int FinishOpen(int fd, bool write, bool empty);

}  // namespace hostfile
