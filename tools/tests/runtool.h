// Runs a built tool of build/bin as its own process, with an argument vector, and keeps what it
// writes.
#pragma once

#include <string>
#include <vector>

#include "tests/common/testproc.h"

// Its exit code (-1 when it could not start or did not exit by itself) and its standard error.
using ToolResult = testproc::Result;

inline ToolResult RunTool(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv{std::string(SETUP_BINARY_DIR) + "/bin/" + name};
    argv.insert(argv.end(), args.begin(), args.end());
    return testproc::Run(argv);
}
