/*
 * Keeps the run's outcome in two file-level values: each SetExitStatus overwrites it, and
 * ResetExitStatus returns it to unset.
 */
#include "installer/program/exitstatus.h"

namespace {
bool g_set = false;
// Reads kExitDone while unset, so only HasExitStatus tells an unset outcome from a set kExitDone.
SetupExitCode g_code = kExitDone;
}  // namespace

void SetExitStatus(SetupExitCode code) {
    g_set = true;
    g_code = code;
}

bool HasExitStatus() { return g_set; }

SetupExitCode GetExitStatus() { return g_code; }

void ResetExitStatus() {
    g_set = false;
    g_code = kExitDone;
}
