// The data-file copy step: one file of the program's file table copied to the disk. A failed
// copy asks the user to retry or cancel; cancelling can end the program.
#pragma once

#include "installer/program/exitstatus.h"
#include "installer/program/programbase.h"

class OruFile;

class siDataFileCopyStep : public qviCopyStepBase {
public:
    // A step with empty paths, filled only by ReadRecord.
    siDataFileCopyStep() = default;
    // The source is a name in the file table ("Files\App\Read me.txt", DOS form); the target a
    // path on the disk. Adds the folder step for the target's folder first.
    siDataFileCopyStep(const wxFileName& source, const wxFileName& target);

    siStep* CreateNew() override { return new siDataFileCopyStep(); }
    bool OnInstall() override;
    wxString GetTypeName() override { return wxT("DataFileCopy"); }
    int GetTypeId() override { return kStepDataFileCopy; }
};

// The exit code of the process when the user aborts after a failed copy.
const int kAbortExitCode = kExitAborted;

// Copies are written in blocks of this size: small enough that a block read into the buffer is
// still in the processor's cache when it is written out (blocks of 8 MiB made a large copy several
// times slower).
const uint32_t kCopyBlockSize = 64u << 10;

// Copies an open file, from its current position to its end, to a new file of a file system;
// the source's position stays where it was. A mappable source (an entry of the program's table
// is served in place) is written straight from its bytes, with no copy in memory on the way.
// True when every byte was written. `existed`, when given, receives whether a file stood at the
// target before the attempt; `error`, when given, the system's reason of a failure (0 when
// there is none to tell).
bool CopyOpenFile(FileSys* targetFileSys, OruFile* source, const wxString& targetPath,
                  bool* existed = nullptr, int* error = nullptr);
// The undo of both copy kinds: deletes the target; false when it is missing or stays.
bool RemoveCopiedFile(const wxFileName& target);
