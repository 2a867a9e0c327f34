// An exclusive lock on a file that one run of a program holds, and may hand over to a program it
// starts. The uninstaller works in the temporary folder through names every uninstall uses (its
// copy, the copy of the record): while one uninstall holds the lock, a second one started meanwhile
// learns that one is running instead of replacing the first one's copies.
//
// The lock is an advisory lock (flock) on a file. A run that starts the program that goes on
// with its work hands the lock over: the started program inherits the locked file, so the lock is
// never free between the two, and takes it over when it starts (`AdoptOrAcquire`). The holder
// deletes the file when it lets the lock go; a waiting run that finds its file deleted under it
// tries again on the new one.
#pragma once

#include <wx/string.h>

#include <string>

namespace winhost {

class RunLock {
public:
    RunLock() = default;
    ~RunLock() { Release(); }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // What the holder is, written into the lock file when this run takes the lock (a word of
    // ASCII letters; empty: nothing is written), so that a run kept waiting can say what runs.
    void SetRole(const std::string& word) { role = word; }
    // Takes the lock on the file at `path` (made when missing) without waiting; false when
    // another run holds it, or the file can't be made. A link at the path (dangling or not) is
    // replaced by the lock file, never followed.
    bool TryAcquire(const wxString& path);
    // Whether the lock on `path` could be taken now, without making the file and without keeping
    // anything: false when another run holds it (HolderRole says which, when it wrote its role)
    // or the file there could not be locked (FailureReason). A missing file or a link in its
    // place is free: TryAcquire would make the file.
    bool IsFree(const wxString& path);
    // After a TryAcquire, AdoptOrAcquire or IsFree that found the lock held: the role its holder
    // wrote into the file; empty when it wrote none.
    const std::string& HolderRole() const { return holderRole; }
    // After a TryAcquire or AdoptOrAcquire that failed: why the lock file could not be made or
    // locked (a folder in its place, a full disk, ...); empty when another run holds the lock.
    wxString FailureReason() const;
    // Takes over the lock on `path` that the program that started this one handed over; else,
    // as TryAcquire, takes it when it is free.
    bool AdoptOrAcquire(const wxString& path);
    // The next program started inherits the lock (call it just before starting it).
    void HandOver();
    // After the start: when the program started, it holds the lock now and this run lets go of
    // its share without deleting the file; when it did not, this run keeps the lock.
    void HandedOver(bool started);
    // After a program this run lent the lock to (HandOver, then a run that waited for it) has
    // ended: this run keeps the lock. A program that took the lock for its own and deleted its
    // file at its end leaves this run holding a file no one else sees: the lock is then taken
    // again on a new file. False when another run took it meanwhile.
    bool TakeBack();
    // Lets the lock go and deletes its file (only while the file there is still the one locked).
    void Release();
    // Lets go of this run's share only: for a run that was lent the lock by the program that
    // started it and waits for it, which keeps the lock and its file.
    void LetGo();
    bool IsHeld() const { return fd >= 0; }
    // Whether the lock was handed over by the program that started this run.
    bool IsAdopted() const { return adopted; }

private:
    int fd = -1;
    int failure = 0;  // errno of the last failed attempt; 0 when the lock was held by another
    bool adopted = false;
    wxString lockPath;
    std::string role;
    std::string holderRole;
};

}  // namespace winhost
