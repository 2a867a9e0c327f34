// Runs a built tool of build/bin as its own process, with an argument vector, and keeps what it
// writes on standard error.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/common/testfiles.h"

extern char** environ;

struct ToolResult {
    int status = -1;  // the exit status; -1 when it could not start or did not exit
    std::string errors;
};

inline ToolResult RunTool(const std::string& name, const std::vector<std::string>& args) {
    testfiles::TempDir logDir;
    const std::string log = logDir / "stderr";
    std::string tool = std::string(SETUP_BINARY_DIR) + "/bin/" + name;
    std::vector<std::string> copy = args;
    std::vector<char*> argv{tool.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ToolResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.errors = testfiles::ReadWholeFile(log);
    return result;
}
