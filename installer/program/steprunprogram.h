// The run-program step: opens a file at the end of an installation (starts the product, shows
// its read-me or help). Nothing to undo; never recorded.
#pragma once

#include "installer/program/programbase.h"

class siRunProgramStep : public siStep {
public:
    siRunProgramStep() = default;
    explicit siRunProgramStep(const wxString& file) : path(file) {}

    siStep* CreateNew() override { return new siRunProgramStep(); }
    bool DoInstall() override;
    bool Uninstall() override { return true; }
    bool IsRecorded() override { return false; }
    wxString GetTypeName() override { return wxT("RunProgram"); }
    int GetTypeId() override { return kStepRunProgram; }
    wxString GetDescription(const enginehost::PathFit& fit) override;

    const wxString& GetPath() const { return path; }

private:
    wxString path;
};

// The argument vector that opens `file` with a command of the desktop's file types, in which
// `placeholder` stands for the file. The command is split into words as a shell would split it,
// but the file's path is put in afterwards as one whole word, so it is never split or
// interpreted. Empty when the command is empty.
wxArrayString OpenCommandArgv(const wxString& command, const wxString& placeholder,
                              const wxString& file);
