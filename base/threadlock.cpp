/*
 * Locks made while the switch is off carry no section and are appended to an unguarded doubly
 * linked list from waitingHead to waitingTail. Enter, Leave and OruThreadLocker each skip a null
 * section, and CreateSection adds one later without unlinking. Destruction unlinks a waiting lock
 * and deletes any section. Locks made after the switch, or with ActiveNow, get a section at once
 * and stay off the list.
 */
#include "base/threadlock.h"

#include <wx/thread.h>

namespace {
// Plain pointers and a bool are constant-initialised, so they are valid before any global lock
// (listProtection included) is constructed.
bool threadingEnabled = false;
OruThreadLock* waitingHead = nullptr;
OruThreadLock* waitingTail = nullptr;
}  // namespace

// Made by the default constructor, so it joins the waiting list when the switch is still off at
// static initialisation.
OruThreadLock OruThreadLock::listProtection;

OruThreadLock::OruThreadLock() {
    if (threadingEnabled) {
        section = new wxCriticalSection(wxCRITSEC_DEFAULT);
        return;
    }
    // Appending is unguarded: the switch is decided before other threads exist.
    prev = waitingTail;
    if (waitingTail)
        waitingTail->next = this;
    else
        waitingHead = this;
    waitingTail = this;
    waiting = true;
}

OruThreadLock::OruThreadLock(ActiveNow) : section(new wxCriticalSection(wxCRITSEC_DEFAULT)) {}

OruThreadLock::~OruThreadLock() {
    // Head and tail are moved off this lock before the neighbours are relinked, so the list stays
    // whole wherever the lock sits in it.
    if (waiting) {
        if (waitingTail == this) waitingTail = prev;
        if (waitingHead == this) waitingHead = next;
        if (prev) prev->next = next;
        if (next) next->prev = prev;
        next = prev = nullptr;
        waiting = false;
    }
    DeleteSection();
}

bool OruThreadLock::Enter() {
    if (section) section->Enter();
    return true;
}

void OruThreadLock::Leave() {
    if (section) section->Leave();
}

void OruThreadLock::CreateSection() {
    if (!section) section = new wxCriticalSection(wxCRITSEC_DEFAULT);
}

void OruThreadLock::DeleteSection() {
    delete section;
    section = nullptr;
}

void OruThreadLock::SetThreadingEnabled(bool on) { threadingEnabled = on; }
OruThreadLock* OruThreadLock::GetFirstWaiting() { return waitingHead; }
OruThreadLock* OruThreadLock::GetLastWaiting() { return waitingTail; }

OruThreadLocker::OruThreadLocker(OruThreadLock* l) : lock(l) {
    if (lock && lock->GetSection()) lock->GetSection()->Enter();
}

OruThreadLocker::~OruThreadLocker() {
    if (lock && lock->GetSection()) lock->GetSection()->Leave();
}
