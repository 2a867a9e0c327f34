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
};
