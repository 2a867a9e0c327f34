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
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
        kAbsent,    // nothing of the kind asked for stands there (what does stays)
        kRefused,   // a symbolic link stands on the way, or the root itself is one
        kNotEmpty,  // a folder that still holds something
        kFailed,    // in use, or the system refused
    };
    // Removes the file at the relative path, or the symbolic link standing there (as a link,
    // never what it leads to). A folder there is not removed (kAbsent, errno EISDIR). A file open
    // through hostfile::Open (in use) is not removed.
    Removal RemoveFile(const std::string& relative);
    // Removes the folder at the relative path when it is empty, or the symbolic link standing at
    // its place; a folder that holds something is kNotEmpty whatever else the system answers.
    // The root itself ("") is removed by its path, without following a link there.
    Removal RemoveFolder(const std::string& relative);

    // Resolves folders with the O_NOFOLLOW walk instead of openat2 (tests of the walk).
    static void SetWalkOnly(bool walk);

private:
    int RootFd();
    // The entries of the kept parent folder (cachedFd), listed once for the removals in it, and
    // the files someone holds locked there; false when they can't be told.
    bool ListCachedFolder();
    void ForgetListing();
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
    // What the listing of cachedFolder found: a name's type (a DT_ value) and file number.
    struct Listed {
        unsigned char type;
        unsigned long long number;
    };
    bool listed = false;
    std::unordered_map<std::string, Listed> listing;
    // The file numbers that the system lists as locked (flock or any other lock) when the folder
    // was listed; `locksKnown` false when that list can't be read.
    std::unordered_set<unsigned long long> lockedNumbers;
    bool locksKnown = false;
};

// Whether this process may do what an undo does: remove the entries at `files` (absolute paths;
// a symbolic link at such a place goes as the link), then each folder of `folders` that holds
// nothing else once those are gone, the deepest first. Only what stands counts, and only what the
// undo removes: a folder that no entry of these lies in, or that keeps something, needs no
// rights at all (an empty folder of someone else's in the installation stays, as the undo leaves
// it). Below `root` (the installation folder, which must not be a link itself) every folder is
// reached from it without following a symbolic link, and nothing below a link is looked at: the
// undo leaves it alone. Each folder is listed once. False with the first place that refuses in
// *place and the system's reason in *error: a folder that holds what is to be removed and that
// this process may not open, search or write (a read-only file system: EROFS), or in a folder
// with the sticky bit an entry of another user's (EPERM), which is named itself; a folder marked
// append-only (EPERM), or an entry to remove marked immutable or append-only, which is named
// itself (EPERM): no one may remove those, root included.
bool MayRemoveAll(const std::string& root, const std::vector<std::string>& files,
                  const std::vector<std::string>& folders, std::string* place, int* error);

}  // namespace hostfile
