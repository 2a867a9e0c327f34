// What an installation and an uninstall refuse: folder and shortcut names given empty, places
// reached through symbolic links, and record entries that name what the installation never made.
#include "e2e_fixture.h"

namespace e2e {
namespace {

struct EmptyOptionCase {
    const char* label;
    std::vector<std::string> args;
    const char* error;  // the line on standard error; "" when the run installs
};

class EmptyOption : public SetupE2E, public ::testing::WithParamInterface<EmptyOptionCase> {};

TEST_P(EmptyOption, IsAnErrorAndInstallsNothing) {
    const EmptyOptionCase& c = GetParam();
    std::vector<std::string> args{"--silent"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto before = Snapshot(scratch);
    const RunResult run = Run(kSetupProgram, args);
    EXPECT_EQ(run.exitCode, 255);
    if (!*c.error) {
        EXPECT_TRUE(hosttest::PathExists(InstallDir() + "/Uninstall.log")) << run.err;
        return;
    }
    EXPECT_EQ(Lines(run.err), std::vector<std::string>{c.error});
    // Nothing in the current folder (where an empty folder would have led), nothing anywhere.
    EXPECT_EQ(Snapshot(scratch), before);
    EXPECT_FALSE(hosttest::PathExists(InstallDir()));
    EXPECT_FALSE(hosttest::PathExists(Desktop() + "/.desktop"));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    EXPECT_FALSE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir",
                         nullptr, RegKey::WOW64ViewMode_Default));
}

const char kFolderError[] = "Option '--installdir' requires a value.";
const char kLinkError[] = "Option '--desktoplink' requires a value.";

INSTANTIATE_TEST_SUITE_P(
    CommandLine, EmptyOption,
    ::testing::Values(
        EmptyOptionCase{"FolderAfterEquals", {"--installdir="}, kFolderError},
        EmptyOptionCase{"FolderAsNextArgument", {"--installdir", ""}, kFolderError},
        EmptyOptionCase{"FolderBlank", {"--installdir=  \t "}, kFolderError},
        EmptyOptionCase{"FolderOfForbiddenCharacters", {"--installdir= ?* "}, kFolderError},
        EmptyOptionCase{"LinkAfterEquals", {"--desktoplink="}, kLinkError},
        EmptyOptionCase{"LinkBlank", {"--desktoplink", "  "}, kLinkError},
        EmptyOptionCase{"LinkOfForbiddenCharacters", {"--desktoplink=:?"}, kLinkError},
        EmptyOptionCase{"LinkNotMade", {"--desktoplink=", "--no-desktoplink"}, ""}),
    [](const ::testing::TestParamInfo<EmptyOptionCase>& info) { return info.param.label; });

}  // namespace
}  // namespace e2e
