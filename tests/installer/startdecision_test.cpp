// The start decision: command line and environment in; identity, role, whether the run may change
// anything, and the first refusal out. And the command line's reader on its own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "installer/startup.h"

namespace {

using Kind = StartRefusal::Kind;

// One row of the decision table: the first fields are what the fake environment answers, and the
// fields after them are what DecideStart must return and which callbacks it must or must not call.
// The defaults describe a setup run under its own identity, with a display and no refusal.
struct DecisionCase {
    const char* label;
    std::vector<std::string> args;
    // With this name the expected role stays Setup in every case that keeps it.
    const char* baseName = "Tessaline Amber 8 Setup";
    bool unusableRoot = false;
    bool foreignHome = false;
    bool machineInstallation = false;
    bool canBecomeOwner = true;
    bool display = true;
    // Returned by commandLineRefusal only for a line that has an install folder; other lines get a
    // refusal whose kind is left as it was built.
    OptionRefusal::Kind option = OptionRefusal::Kind::None;
    // Expected:
    StartIdentity identity = StartIdentity::Own;
    StartRole role = StartRole::Setup;
    bool changesNothing = false;
    Kind refusal = Kind::None;
    // The questions that must not be asked (the answer is decided before them).
    bool asksDisplay = true;
    // Compared exactly with whether becomeHomeOwner ran, so a call that should not happen fails
    // the case too.
    bool becomes = false;
};

// Builds a fresh row, so nothing set for the previous case carries over when the shared variable
// is reassigned.
DecisionCase Case(const char* label, std::vector<std::string> args) {
    DecisionCase c;
    c.label = label;
    c.args = std::move(args);
    return c;
}

std::vector<DecisionCase> Cases() {
    std::vector<DecisionCase> cases;
    // Pushes a copy, so later changes to c leave the rows already added as they were.
    auto add = [&](DecisionCase c) { cases.push_back(c); };
    DecisionCase c;

    c = Case("wizard with a display", {});
    add(c);
    c = Case("silent without a display", {"--silent"});
    c.display = false;
    add(c);
    c = Case("wizard without a display", {});
    c.display = false;
    c.changesNothing = true;
    c.refusal = Kind::NeedsDisplay;
    add(c);
    // Help is answered even though the line also holds an unknown switch, and it needs no display.
    c = Case("help changes nothing and asks no display", {"--help", "--no-such"});
    c.display = false;
    c.changesNothing = true;
    c.asksDisplay = false;
    add(c);
    c = Case("test run without a display", {"-t"});
    c.display = false;
    c.changesNothing = true;
    add(c);
    // A test run still reports the refused folder, but it changes nothing either way.
    c = Case("test run of a refused folder says the refusal", {"-t", "--installdir", "/usr"});
    c.option = OptionRefusal::Kind::SystemFolder;
    c.changesNothing = true;
    c.refusal = Kind::CommandLineValue;
    add(c);
    c = Case("extraction without a display", {"-x"});
    c.display = false;
    add(c);
    c = Case("unreadable line without a display", {"--silent", "--nope"});
    c.display = false;
    c.changesNothing = true;
    c.refusal = Kind::CommandLineUnreadable;
    add(c);
    // With a display, an unreadable line brings no refusal, and every other expectation keeps its
    // default.
    c = Case("unreadable line with a display goes to the wizard", {"--silent", "--nope"});
    add(c);
    // A 5000-character argument is refused before the --help in front of it is answered.
    c = Case("argument too long, before everything else of the line",
             {"--help", "-" + std::string(5000, 's')});
    c.changesNothing = true;
    c.refusal = Kind::ArgumentTooLong;
    c.asksDisplay = false;
    add(c);
    c = Case("refused folder comes before the display", {"--installdir", "/usr"});
    c.display = false;
    c.option = OptionRefusal::Kind::SystemFolder;
    c.changesNothing = true;
    c.refusal = Kind::CommandLineValue;
    add(c);
    // For an extraction the folder refusal is not reported, though commandLineRefusal would return
    // one.
    c = Case("an extraction takes no folder", {"-x", "--installdir", "/usr"});
    c.option = OptionRefusal::Kind::SystemFolder;
    add(c);
    // Same line as the too-long case: the unusable machine folder is reported in its place.
    c = Case("unusable machine folder comes first", {"--help", "-" + std::string(5000, 's')});
    c.unusableRoot = true;
    c.changesNothing = true;
    c.refusal = Kind::UnusableRoot;
    c.asksDisplay = false;
    add(c);
    // Neither of these two runs calls becomeHomeOwner: --allusers, or an all-users installation on
    // record, keeps root.
    c = Case("root in another's home with --allusers stays root", {"--silent", "--allusers"});
    c.foreignHome = true;
    c.identity = StartIdentity::RootForAllUsers;
    add(c);
    c = Case("root in another's home for an all-users installation", {"--silent"});
    c.foreignHome = true;
    c.machineInstallation = true;
    c.identity = StartIdentity::RootForAllUsers;
    add(c);
    c = Case("root in another's home becomes the owner", {"--silent"});
    c.foreignHome = true;
    c.identity = StartIdentity::HomeOwner;
    c.becomes = true;
    add(c);
    // A failed change of user is refused before the help is answered or the display is asked
    // about, but only after becomeHomeOwner has been tried.
    c = Case("root that can't become the owner, before the help", {"--help"});
    c.foreignHome = true;
    c.canBecomeOwner = false;
    c.changesNothing = true;
    c.refusal = Kind::AnotherUsersHome;
    c.asksDisplay = false;
    c.becomes = true;
    add(c);
    // The unknown --nope makes the line unreadable, so its --allusers counts for nothing and the
    // run becomes the home's owner.
    c = Case("an --allusers the line can't read is not taken", {"--allusers", "--nope"});
    c.foreignHome = true;
    c.identity = StartIdentity::HomeOwner;
    c.becomes = true;
    add(c);
    // Without a display the uninstaller changes nothing, yet it reports no refusal, unlike the
    // temporary copy below.
    c = Case("installed uninstaller asks before its display, changing nothing", {});
    c.baseName = "Uninstall";
    c.display = false;
    c.role = StartRole::Uninstaller;
    c.changesNothing = true;
    add(c);
    // The "-s" ending of the program's name makes it silent, so no display is needed.
    c = Case("silent installed uninstaller by its name", {});
    c.baseName = "Uninstall-s";
    c.display = false;
    c.role = StartRole::Uninstaller;
    add(c);
    // An extraction ends before any window, whatever the program's name.
    c = Case("extraction by the installed uninstaller without a display", {"-x"});
    c.baseName = "Uninstall";
    c.display = false;
    c.role = StartRole::Uninstaller;
    add(c);
    c = Case("extraction by the temporary copy without a display", {"-x"});
    c.baseName = "UninstallTemp";
    c.display = false;
    c.role = StartRole::UninstallTempCopy;
    add(c);
    c = Case("temporary copy without a display", {});
    c.baseName = "UninstallTemp";
    c.display = false;
    c.role = StartRole::UninstallTempCopy;
    c.changesNothing = true;
    c.refusal = Kind::NeedsDisplay;
    add(c);
    c = Case("silent temporary copy by its name", {});
    c.baseName = "UninstallTemp-s";
    c.display = false;
    c.role = StartRole::UninstallTempCopy;
    add(c);
    c = Case("uninstallers take no folder from the line", {"--installdir", "/usr"});
    c.baseName = "UninstallTemp";
    c.option = OptionRefusal::Kind::SystemFolder;
    c.role = StartRole::UninstallTempCopy;
    add(c);
    // The role comes from the name's beginning, whatever follows it, and this role is neither
    // refused nor held back without a display.
    c = Case("update copy never needs a display", {});
    c.baseName = "UninstallUpdate (32-bit)";
    c.display = false;
    c.role = StartRole::UpdateCopy;
    add(c);
    c = Case("the update copy by its name alone", {"--silent"});
    c.baseName = "UninstallUpdate";
    c.role = StartRole::UpdateCopy;
    add(c);
    return cases;
}

// Each row gets its own environment. Its callbacks capture the row and two flags by reference, so
// the flags show which questions DecideStart actually asked.
TEST(StartDecision, DecidesInItsOrder) {
    for (const DecisionCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        StartEnvironment environment;
        for (const std::string& arg : c.args) environment.args.Add(wxString::FromUTF8(arg));
        environment.baseName = c.baseName;
        // Any non-empty value marks the root as unusable; the other rows leave the field at its
        // default.
        if (c.unusableRoot) environment.unusableRoot = wxT("relative");
        environment.foreignHome = c.foreignHome;
        environment.usersFolder = wxT("/home/other");
        bool askedDisplay = false, became = false;
        environment.machineInstallationRecorded = [&] { return c.machineInstallation; };
        environment.becomeHomeOwner = [&] {
            became = true;
            return c.canBecomeOwner;
        };
        environment.hasDisplay = [&] {
            askedDisplay = true;
            return c.display;
        };
        // Refuses only lines that carry --installdir, with the kind the row names.
        environment.commandLineRefusal = [&](const SetupCommandLine& line) {
            OptionRefusal refusal;
            if (line.hasInstallDir) refusal.kind = c.option;
            return refusal;
        };
        const StartDecision decision = DecideStart(environment);
        EXPECT_EQ(decision.identity, c.identity);
        EXPECT_EQ(decision.role, c.role);
        EXPECT_EQ(decision.changesNothing, c.changesNothing);
        EXPECT_EQ(decision.refusal.kind, c.refusal);
        EXPECT_EQ(became, c.becomes);
        // Asking the question when the row allows it is not an error.
        if (!c.asksDisplay) {
            EXPECT_FALSE(askedDisplay);
        }
    }
    // The "setup" under its own name never is the update's copy, whatever it begins with.
    EXPECT_EQ(RoleFromName(wxT("tessaline amber 8 setup")), StartRole::Setup);
}

// What each argument means, and what a refused one is called.
TEST(SetupCommandLineReader, ReadsEachArgumentAsTyped) {
    using Error = SetupCommandLine::Error::Kind;
    // Converts each UTF-8 argument to a wxString and reads the list as a command line.
    auto read = [](std::vector<const char*> args) {
        wxArrayString list;
        for (const char* arg : args) list.Add(wxString::FromUTF8(arg));
        return ParseSetupCommandLine(list);
    };
    // "-st" groups two short switches; "--installdir" takes "--silent" as its value, so silent
    // comes from -s alone; "--desktoplink=" gives an empty value that still counts as present;
    // "-h" sets hide, not help; the backslash in "A\\B" is kept.
    SetupCommandLine line = read({"-st", "--installdir", "--silent", "--desktoplink=", "-h",
                                  "--arch=x64", "--programgroup", "A\\B"});
    EXPECT_EQ(line.outcome, SetupCommandLine::Outcome::Parsed);
    EXPECT_TRUE(line.silent && line.test && line.hide && line.hasDesktopLink && line.hasArch);
    EXPECT_EQ(line.installDir, "--silent");  // an option's value is no option
    EXPECT_EQ(line.desktopLink, "");
    EXPECT_EQ(line.arch, "x64");
    EXPECT_EQ(line.programGroup, "A\\B");

    // Each refused line yields one error: its kind and the argument as typed. That is the name
    // before '=' for an unknown long switch with a value, and the argument after "--", which ends
    // the options.
    const struct {
        std::vector<const char*> args;
        Error kind;
        const char* typed;
    } refused[] = {
        {{"--no-such-switch"}, Error::UnknownLong, "--no-such-switch"},
        {{"--no-such=1"}, Error::UnknownLong, "--no-such"},
        {{"--="}, Error::UnknownLong, "--="},
        {{"-sq"}, Error::UnknownShort, "-sq"},
        {{"-installdir"}, Error::UnknownShort, "-installdir"},
        {{"stray"}, Error::UnexpectedParameter, "stray"},
        {{"--", "--silent"}, Error::UnexpectedParameter, "--silent"},
        {{"--silent=1"}, Error::UnexpectedValue, "--silent"},
        {{"--installdir"}, Error::NoValue, "--installdir"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.typed);
        line = read(r.args);
        EXPECT_EQ(line.outcome, SetupCommandLine::Outcome::Invalid);
        // Checked before errors[0] is read. A different count ends the test here.
        ASSERT_EQ(line.errors.size(), 1u);
        EXPECT_EQ(line.errors[0].kind, r.kind);
        EXPECT_EQ(line.errors[0].typed, r.typed);
    }
    // A line partly refused takes none of its switches; the help is answered all the same.
    line = read({"--silent", "-x", "--nope"});
    // The line before this one has an unknown --nope, so its --silent and -x are not taken.
    EXPECT_FALSE(line.silent || line.extract);
    // "-?" is answered as help even after an unknown switch.
    EXPECT_EQ(read({"--nope", "-?"}).outcome, SetupCommandLine::Outcome::Help);
    // The bound: as long as the longest path is taken, one character more is not.
    EXPECT_EQ(read({"--installdir", std::string(kLongestArgument, 'a').c_str()}).outcome,
              SetupCommandLine::Outcome::Parsed);
    // The second argument is one character past the bound; a position of 2 shows that positions
    // count from 1, and the -s before it is not taken.
    line = read({"-s", std::string(kLongestArgument + 1, 'a').c_str()});
    EXPECT_EQ(line.outcome, SetupCommandLine::Outcome::TooLong);
    EXPECT_EQ(line.tooLongPosition, 2u);
    EXPECT_FALSE(line.silent);
}

// Reading takes time in proportion to the line: a full command line of grouped switches, each
// as long as an argument may be, is read at once.
TEST(SetupCommandLineReader, ReadsInLinearTime) {
    // Each argument is "-" plus kLongestArgument-1 's', so each is exactly at the bound and is
    // accepted as a group of silent switches.
    wxArrayString list;
    for (int i = 0; i < 500; ++i) list.Add(wxT("-") + wxString(wxT('s'), kLongestArgument - 1));
    const auto start = std::chrono::steady_clock::now();
    const SetupCommandLine line = ParseSetupCommandLine(list);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Silent is set only if the line was read without refusal, so the timing measures a full read.
    EXPECT_TRUE(line.silent);
    // (Hours for a reader quadratic in a group's length; milliseconds here.)
    EXPECT_LT(elapsed, std::chrono::seconds(20));
}

}  // namespace
