// What the end-to-end tests take from the shared test library on trust: the runner reads until
// the last process holding the output has closed it, tells an exit from a signal and kills at its
// limit; a guard puts the environment back; a temporary folder goes with what is in it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/testenv.h"
#include "tests/common/testfiles.h"
#include "tests/common/testproc.h"

namespace {

struct Case {
    const char* label;
    std::vector<std::string> argv;
    int exitCode;
    int signal;
    bool killed;
    const char* err;
    bool closed;  // every holder closed the output by the limit
};

class Runner : public ::testing::TestWithParam<Case> {};

TEST_P(Runner, KeepsWhatEveryHolderWroteAndTellsHowItEnded) {
    const Case& c = GetParam();
    testproc::Options options;
    // Short for the case that meets it, ample for the others on a loaded machine.
    options.limit = std::chrono::milliseconds(c.killed ? 300 : 10000);
    const testproc::Result r = testproc::Run(c.argv, options);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_EQ(r.killed, c.killed);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.closed, c.closed);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, Runner,
    ::testing::Values(
        // The program ends at once; what it left running writes later into the same output, as
        // the uninstaller's temporary copy does.
        Case{"OutputOfWhatItLeftRunning",
             {"/bin/sh", "-c", "(sleep 0.3; echo late >&2) & echo early >&2; exit 3"},
             3,
             0,
             false,
             "early\nlate\n",
             true},
        Case{"EndedBySignal",
             {"/bin/sh", "-c", "echo going >&2; kill -TERM $$"},
             -1,
             SIGTERM,
             false,
             "going\n",
             true},
        // Ended with the signal's number as its exit code: an exit, not a signal.
        Case{"ExitCodeOfASignalsNumber", {"/bin/sh", "-c", "exit 15"}, 15, 0, false, "", true},
        Case{"StillRunningAtTheLimit", {"/bin/sleep", "30"}, -1, SIGKILL, true, "", false},
        Case{"NoSuchProgram", {"/no/such/program"}, 127, 0, false, "", true}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.label; });

// A child that dies by the signal of a crash. The sanitizers catch that signal in the process
// they instrument and end it with an exit code of their own (and a report), so the child gives
// the signal its default action first: what is tested is how the runner tells the ending.
void Crash() {
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
}

TEST(RunInChild, ACrashIsNoExit) {
    const testproc::Ending crashed = testproc::RunInChild([] {
        Crash();
        return 0;
    });
    EXPECT_EQ(crashed.exitCode, -1);
    EXPECT_EQ(crashed.signal, SIGSEGV);
    EXPECT_FALSE(testproc::EndsInChild(
        [] {
            Crash();
            return true;
        },
        std::chrono::seconds(10)));
    EXPECT_TRUE(testproc::EndsInChild([] { return true; }, std::chrono::seconds(10)));
}

TEST(EnvGuard, PutsBackWhatItChanged) {
    const testenv::ScopedEnv present("SETUPTEST_PRESENT", "before");
    const testenv::ScopedEnv absent("SETUPTEST_ABSENT", nullptr);
    {
        testenv::EnvGuard env;
        env.Set("SETUPTEST_PRESENT", "during");
        env.Set("SETUPTEST_PRESENT", "again");
        env.Unset("SETUPTEST_PRESENT");
        env.Set("SETUPTEST_ABSENT", "during");
    }
    ASSERT_NE(getenv("SETUPTEST_PRESENT"), nullptr);
    EXPECT_EQ(std::string(getenv("SETUPTEST_PRESENT")), "before");
    EXPECT_EQ(getenv("SETUPTEST_ABSENT"), nullptr);
}

TEST(TempDir, GoesWithEverythingInIt) {
    std::string path;
    {
        const testfiles::TempDir dir;
        path = dir.path().string();
        ASSERT_EQ(path.rfind("/tmp/setuptest-", 0), 0u) << path;
        // No letters that could spell a word a test looks for in what is said about the path.
        EXPECT_EQ(path.find_first_not_of("0123456789", 15), std::string::npos) << path;
        ASSERT_TRUE(testfiles::WriteWholeFile(dir / "locked/inner/file", "x"));
        ASSERT_EQ(chmod((dir / "locked/inner").c_str(), 0), 0);
        ASSERT_EQ(chmod((dir / "locked").c_str(), 0), 0);
    }
    EXPECT_FALSE(testfiles::PathExists(path));
}

}  // namespace
