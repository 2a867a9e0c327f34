// Stand-in for the framework's application class until it lands: the part the setup program
// needs (a run without a display starts only the console half of wxWidgets; OnInit hands over
// to the start operation).
#pragma once

#include <wx/app.h>
#include <wx/filename.h>

class qvApp : public wxApp {
public:
    bool Initialize(int& argc, wxChar** argv) override;
    void CleanUp() override;
    wxAppTraits* CreateTraits() override;
    bool OnInit() override { return OnStart(); }
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override;

    virtual bool OnStart() = 0;
    virtual wxString GetDisplayName() const { return GetAppDisplayName(); }
    virtual wxFileName GetUninstallerPath() const { return wxFileName(); }
    virtual int GetProductId() const = 0;
    virtual wxString GetVersionString() const { return wxString(); }

    static bool IsHeadless() { return headless; }

private:
    static bool headless;
};
