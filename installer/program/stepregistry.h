// The registry steps: a value written (and deleted when undone) and a configuration path made
// current (its group deleted when undone), always through a wxConfigBase.
#pragma once

#include "installer/program/programbase.h"

class siRegistryMakeKeyStep : public siStep {
public:
    siRegistryMakeKeyStep() = default;

    siStep* CreateNew() override { return new siRegistryMakeKeyStep(); }
    bool DoInstall() override;
    bool Uninstall() override;
    void ReadRecord() override;
    void WriteRecord() override;
    wxString GetTypeName() override { return wxT("RegistryMakeKey"); }
    int GetTypeId() override { return kStepRegistryMakeKey; }
    wxString GetDescription(const enginehost::PathFit& fit) override;

    const wxString& GetPath() const { return path; }

private:
    wxString path;
};

class siRegistrySetValueStep : public siStep {
public:
    // A step with no content, filled only by ReadRecord.
    siRegistrySetValueStep() = default;
    // A machine-wide step gets a machine-wide configuration object of its own; a per-user step
    // with an application name a per-user one; otherwise the step writes through the
    // installation program's configuration.
    siRegistrySetValueStep(const wxString& key, const wxString& value, const wxString& appName,
                           bool machineWide);
    ~siRegistrySetValueStep() override;

    siStep* CreateNew() override { return new siRegistrySetValueStep(); }
    bool DoInstall() override;
    bool Uninstall() override;
    void ReadRecord() override;
    void WriteRecord() override;
    wxString GetTypeName() override { return wxT("SetPrefsValue"); }
    int GetTypeId() override { return kStepRegistrySetValue; }
    wxString GetDescription(const enginehost::PathFit& fit) override;

    void SetKeepEmptyGroup(bool keep) { keepEmptyGroup = keep; }
    const wxString& GetKey() const { return key; }
    const wxString& GetValue() const { return value; }
    bool IsMachineWide() const { return machineWide; }
    wxConfigBase* GetOwnConfig() const { return ownConfig; }
    // The object the step works through: its own, else the program's.
    wxConfigBase* GetStepConfig() const;

private:
    wxString key;
    wxString value;
    bool machineWide = false;
    wxConfigBase* ownConfig = nullptr;
    bool keepEmptyGroup = false;
};
