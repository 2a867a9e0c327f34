// Ending the process at once.
#pragma once

namespace winhost {

// Ends the process with `code`, now: no destructors, no exit handlers, no application clean-up.
// Only the C streams are flushed, so that text already written to them is not lost.
[[noreturn]] void ExitProcessNow(int code);

}  // namespace winhost
