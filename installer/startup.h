// What the process settles before the application starts (before any window, any setting or file
// is read): the emulated machine it was pointed at must be there, and root working in another
// user's home for that user takes the user's identity.
#pragma once

#include <wx/string.h>

// Called by main first. Never ends the process: a refusal it finds is shown by the application
// (StartupRefusal), which then ends with nothing done.
void PrepareProcess(int argc, char** argv);

// The refusal PrepareProcess found, in the interface language; empty when the run may go on.
wxString StartupRefusal();

// Whether root kept its identity in another user's home because the run is for all users
// (`--allusers`, or an installation for all users to update or undo): such a run must stay one.
bool ActsInAnotherUsersHome();

// The refusal of a run by root for another user's home that can't act as that user, nor for all
// users: it names both ways out.
wxString AnotherUsersHomeMessage();
