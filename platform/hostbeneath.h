// Files and folders below one folder, reached from that folder once it is opened: never through a
// symbolic link and never above it, whatever stands in the folder (a link planted at a file's or
// a folder's place, a folder swapped for a link while the program runs). An installation writes
// and an uninstall removes only what lies in the folders it owns; a link in there leads
// somewhere it doesn't own.
//
// Names are resolved with openat2 (RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS), or, where the system
// lacks it, by opening one folder after another with O_NOFOLLOW. Files are opened with the
// sharing rule of hostfile::Open.
#pragma once

#include <string>

namespace hostfile {

class Beneath {
public:
    // `root` is an absolute folder path; the folders above it are taken as they are (links
    // followed: where the user put the folder is the user's choice; for root only links root
    // alone could have put there, winhost::OpenAlongWay). When `followRoot` is false the root
    // itself must not be a symbolic link, else nothing below it is reached.
    Beneath(const std::string& root, bool followRoot);
    ~Beneath();
    Beneath(const Beneath&) = delete;
    Beneath& operator=(const Beneath&) = delete;

    const std::string& Root() const { return root; }
    // The part of `path` below the root ("a/b" for root/a/b), with no "." or ".." among its
    // names and no empty ones; false for the root itself and for anything outside it.
    bool Relative(const std::string& path, std::string* relative) const;

    // As hostfile::Open, for a path relative to the root. A file is never opened through a
    // symbolic link: creating replaces a link that stands at the file's place (the link goes, not
    // what it leads to), opening an existing file fails on one. `existed` tells whether a regular
    // file stood there (or, made by the call, was opened by someone else before it was locked).
    int Open(const std::string& relative, bool write, int disposition, bool* existed = nullptr);
    // Makes every missing folder of the relative path (mode 0777 less the umask, or the shared
    // mode of hostfile.h); true when all
    // are folders afterwards. A link among them is never followed: the call fails.
    bool MakeFolders(const std::string& relative);
    // The same, the folders made 0755 whatever the umask when `shared` is true (the umask decides
    // otherwise), whether or not shared modes are on.
    bool MakeFolders(const std::string& relative, bool shared);
    // The folder at the relative path ("" for the root), opened (O_PATH) for the *at calls; the
    // caller closes it. -1 with errno when it can't be reached: ELOOP when a symbolic link
    // stands on the way.
    int OpenFolderFd(const std::string& relativeFolder);

    enum Removal {
        kRemoved,
        kAbsent,    // nothing stands there
        kRefused,   // a symbolic link stands on the way, or the root itself is one
        kNotEmpty,  // a folder that still holds something
        kFailed,    // in use, not of the kind asked for, or the system refused
    };
    // Removes the file at the relative path, or the symbolic link standing there (as a link,
    // never what it leads to). A folder is not removed. A file open through hostfile::Open (in
    // use) is not removed.
    Removal RemoveFile(const std::string& relative);
    // Removes the folder at the relative path when it is empty, or the symbolic link standing at
    // its place. The root itself ("") is removed by its path, without following a link there.
    Removal RemoveFolder(const std::string& relative);

    // Resolves folders with the O_NOFOLLOW walk instead of openat2 (tests of the walk).
    static void SetWalkOnly(bool walk);

private:
    int RootFd();
    // The folder that holds the last name of `relative`, opened; -1 with errno on failure.
    int ParentFd(const std::string& relative, std::string* name);
    int OpenFolder(const std::string& relativeFolder);
    void Forget();

    std::string root;
    bool followRoot;
    int rootFd = -1;
    // The last parent folder opened, kept for the next name in it.
    std::string cachedFolder;
    int cachedFd = -1;
};

}  // namespace hostfile
