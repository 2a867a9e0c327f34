// The local-file copy step: a file already on the disk copied to another path (the running
// setup program to the uninstaller's path).
#pragma once

#include "installer/program/programbase.h"

class siLocalFileCopyStep : public qviCopyStepBase {
public:
    // A step with empty paths, filled only by ReadRecord.
    siLocalFileCopyStep() = default;
    siLocalFileCopyStep(const wxFileName& source, const wxFileName& target);

    siStep* CreateNew() override { return new siLocalFileCopyStep(); }
    bool OnInstall() override;
    wxString GetTypeName() override { return wxT("LocalFileCopy"); }
    int GetTypeId() override { return kStepLocalFileCopy; }
    // Whether the last run left no copy of its own in place: the source could not be read, or
    // the copy could not be made (it is written beside the target and renamed over it, so
    // whatever stood there before stays as it was).
    bool LeftNoCopy() const { return leftNoCopy; }

private:
    bool leftNoCopy = false;
};
