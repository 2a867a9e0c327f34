#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgout.h>

#include <cstring>
#include <string>
#include <vector>

#include "testapp.h"
#include "tests/common/testhost.h"

namespace {

// A program built on qvApp whose start operation does the work and returns false, as the setup
// program's does; the process then ends through wxWidgets' failed-initialisation path.
class ChildApp : public qvApp {
public:
    bool OnStart() override {
        wxLogError("child: an error for the log (%s)", IsHeadless() ? "no display" : "display");
        wxMessageOutput::Get()->Printf("child: message output");
        SetVendorName("Corvanel");
        SetAppName("Tessaline Amber 8");
        wxMessageOutput::Get()->Printf("child: start operation ran for %s", GetAppName());
        return false;
    }
    int GetProductId() const override { return 14; }
};

}  // namespace

FrameworkTestApp& TestApp() { return *static_cast<FrameworkTestApp*>(wxTheApp); }

ChildResult RunSelf(const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, const char*>>& env) {
    ChildResult result;
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[1], 2);
        close(pipeFd[0]);
        close(pipeFd[1]);
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value, 1);
            else
                unsetenv(name.c_str());
        }
        std::vector<char*> argv;
        std::string self = "/proc/self/exe";
        argv.push_back(self.data());
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(self.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFd[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFd[0], buffer, sizeof buffer)) > 0) result.stdErr.append(buffer, n);
    close(pipeFd[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--qvapp-child") == 0) {
        wxApp::SetInstance(new ChildApp);
        return wxEntry(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Configuration objects create their user key when made: never in the real user's registry.
    const testhost::BinaryHost host;
    wxApp::SetInstance(new FrameworkTestApp);
    if (!wxEntryStart(argc, argv)) return 1;
    // Under a display too, nothing the tests log may open a message box.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxTheApp->SetVendorName("Corvanel");
    wxTheApp->SetAppName("Tessaline Amber 8");
    int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    return rc;
}
