// Temporary files that a run owns while it uses them, and the removal of those that a killed run
// left behind.
//
// A run that writes a file under a temporary name (to rename it into place, or to keep data for
// a while) holds an advisory lock (flock) on it for as long as it uses it. The lock goes with the
// process: a run that was killed holds nothing, so a temporary file of its kind that no one holds
// is a leftover, and the next run that makes one of the same kind in the same place removes it.
// Every temporary name has one form that no user's file has: hidden (a leading dot), the
// beginning it was made from, the tag "~winhost~" and twelve random letters and digits
// (".Uninstall.log.~winhost~Ab12Cd34Ef56" for the beginning "Uninstall.log."). A file is taken
// for a leftover only when its name has exactly that form, it is a regular file (a link is never
// followed nor taken), it belongs to the user the run works as, and no one holds a lock on it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace hostfile {

class OwnedTemp {
public:
    OwnedTemp() = default;
    // Removes the file unless it was committed or kept.
    ~OwnedTemp() { Remove(); }
    OwnedTemp(const OwnedTemp&) = delete;
    OwnedTemp& operator=(const OwnedTemp&) = delete;

    // Makes a new file of the temporary form of `prefix` (a path: its folder, and the beginning
    // of the name), with `mode`, locked, after removing the leftovers of that prefix. False
    // (with errno) when none could be made.
    bool Create(const std::string& prefix, mode_t mode);
    // The same in the opened folder `dirFd`, with `start` the beginning of the file's name.
    bool CreateAt(int dirFd, const std::string& start, mode_t mode);
    bool IsOpen() const { return fd >= 0; }
    int Fd() const { return fd; }
    // The file's path as Create was given its prefix (for CreateAt: its name in the folder).
    const std::string& Path() const { return path; }
    // Renames the file over `target` (relative to the folder `targetDir`, by default the current
    // one) and lets it go: it is the target's file now. False (with errno) when the rename
    // failed; the file is still this object's then.
    bool CommitTo(const std::string& target, int targetDir = kCurrentFolder);
    // Deletes the file (while it is still the one made) and lets it go.
    void Remove();
    // Lets the file go and leaves it where it is (it is not a temporary file any more).
    void Keep();

    static const int kCurrentFolder;

private:
    int dir = -1;  // the folder holding the file
    int fd = -1;
    std::string name;  // in the folder
    std::string path;
};

// Removes the leftovers of the temporary form of `prefix` (a path).
void RemoveStaleTemps(const std::string& prefix);
// The same in the opened folder `dirFd`, for names beginning with `start`.
void RemoveStaleTempsAt(int dirFd, const std::string& start);
// The paths of the files that RemoveStaleTemps(prefix) would take now: those of the form, regular,
// of this user and held by no live run. The lock taken to ask is let go at once; a writer that
// meets it at that moment takes another name, as it does after a sweep.
std::vector<std::string> StaleTemps(const std::string& prefix);
// The same for many prefixes at once, each folder listed once.
std::vector<std::string> StaleTemps(const std::vector<std::string>& prefixes);
// Removes the file at `path` when it is a leftover of its kind: a regular file of this user that
// no one holds. For files with fixed names whose owners hold them, or a lock beside them, while
// they use them.
bool RemoveIfUnheld(const std::string& path);

}  // namespace hostfile
