// The setup's command line, read once into one value that every later reader asks.
//
// Our own reader, not the toolkit's: it looks at each character of the line once (the toolkit's
// takes time in the square of a group of short switches' length), it names a refused switch as
// it was typed ("--installdir", "-q"), and its usage text and refusals read in the interface
// language. An argument longer than any folder or name the program takes is refused before
// anything is read.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>
#include <vector>

// The longest argument the program takes, in characters: no folder or name it is given may be
// longer than the system's longest path (PATH_MAX, 4096 bytes), and each character is one byte
// at least.
constexpr size_t kLongestArgument = 4096;

struct SetupCommandLine {
    enum class Outcome {
        Parsed,   // every argument was understood
        Help,     // "-?" or "--help": the usage text is the answer
        TooLong,  // an argument longer than kLongestArgument; nothing was read
        Invalid,  // refused arguments (errors): no switch is taken
    };
    // A refused argument, named as it was typed.
    struct Error {
        enum class Kind {
            UnknownLong,
            UnknownShort,
            UnexpectedParameter,
            UnexpectedValue,
            NoValue
        };
        Kind kind;
        wxString typed;
    };

    Outcome outcome = Outcome::Parsed;
    bool silent = false;
    bool hide = false;  // accepted, without effect
    bool test = false;
    bool extract = false;
    bool allUsers = false;
    bool noDesktopLink = false;
    bool noProgramGroup = false;
    bool hasInstallDir = false;
    bool hasArch = false;
    bool hasDesktopLink = false;
    bool hasProgramGroup = false;
    wxString installDir;
    wxString arch;
    wxString desktopLink;
    wxString programGroup;
    std::vector<Error> errors;
    // Outcome::TooLong: the position (from 1) of the first argument too long, and its length.
    size_t tooLongPosition = 0;
    size_t tooLongLength = 0;
};

// Reads the arguments (without the program's name). Linear in their total length. A refused
// argument leaves every switch untaken (the run goes on as if none was given), except that the
// help asked for anywhere is answered.
SetupCommandLine ParseSetupCommandLine(const wxArrayString& args);

// The usage text, in the interface language (switches and value names as they are typed).
wxString CommandLineUsage(const wxString& programName);
// One sentence per refused argument, in the interface language, the argument isolated left to
// right in a right-to-left one.
wxArrayString CommandLineErrorTexts(const SetupCommandLine& commandLine);
// The refusal of an argument too long (Outcome::TooLong), in the interface language.
wxString ArgumentTooLongText(const SetupCommandLine& commandLine);

// The command line of this run: what SetSetupCommandLine stored, else an empty one.
const SetupCommandLine& GetSetupCommandLine();
void SetSetupCommandLine(const SetupCommandLine& commandLine);
