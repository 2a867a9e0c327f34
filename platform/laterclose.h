// The last close of a removed file frees its blocks, and on a file system mounted to discard
// them it waits for the device, for each file: most of an uninstall's time, spent one file after
// another. A removal that holds the file open across its unlink returns at once, and hands the
// descriptor here: a few threads of their own close them side by side, while the removals go on.
#pragma once

namespace hostfile {

// Closes `fd` on one of the closing threads (at once on the caller's thread when none can be
// started). Waits while many are pending, so that a run never holds more than a few dozen.
void CloseLater(int fd);
// Returns once every descriptor handed to CloseLater is closed: the removed files' room is
// free again.
void WaitForLaterCloses();

}  // namespace hostfile
