// What the two ways of opening a file by name (hostfile::Open and Beneath::Open) share; not for
// use outside platform/.
#pragma once

namespace hostfile {

// The descriptor of a file just opened by name, non-blocking so that a FIFO could not stall the
// open: refused unless it is a regular file that fstat answers for (EISDIR), made blocking, locked
// without waiting (readers share the file, a writer has it alone) and, with `empty`, emptied once
// it is ours, so that a file in use is never cut. Returns the descriptor, or -1 with it closed and
// errno kept when any of it fails.
int FinishOpen(int fd, bool write, bool empty);

}  // namespace hostfile
