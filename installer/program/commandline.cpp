// The setup's command line.
#include "installer/program/commandline.h"

#include <algorithm>

#include "installer/enginehost.h"

namespace {

enum class Option {
    Help,
    Silent,
    Hide,
    InstallDir,
    Arch,
    AllUsers,
    DesktopLink,
    NoDesktopLink,
    ProgramGroup,
    NoProgramGroup,
    Test,
    Extract
};

struct OptionEntry {
    Option option;
    wxChar shortName;  // 0: none
    const wxChar* longName;
    const wxChar* valueName;    // null: a switch, which takes no value
    const wxChar* description;  // the English source text
};

const OptionEntry kOptions[] = {
    {Option::Help, wxT('?'), wxT("help"), nullptr, wxT("Show this help message")},
    {Option::Silent, wxT('s'), wxT("silent"), nullptr, wxT("Start in silent installation mode")},
    {Option::Hide, wxT('h'), wxT("hide"), nullptr,
     wxT("Accepted for compatibility; has no effect")},
    {Option::InstallDir, 0, wxT("installdir"), wxT("<folder>"), wxT("Installation directory")},
    {Option::Arch, 0, wxT("arch"), wxT("<x64/x86>"),
     wxT("Force architecture to install for (x64 or x86)")},
    {Option::AllUsers, 0, wxT("allusers"), nullptr,
     wxT("Install for all users (default: current user)")},
    {Option::DesktopLink, 0, wxT("desktoplink"), wxT("<name>"),
     wxT("Name of application shortcut on the desktop")},
    {Option::NoDesktopLink, 0, wxT("no-desktoplink"), nullptr,
     wxT("Don't create an application shortcut on the desktop")},
    {Option::ProgramGroup, 0, wxT("programgroup"), wxT("<name>"),
     wxT("Name of Program Group for Start Menu")},
    {Option::NoProgramGroup, 0, wxT("no-programgroup"), nullptr,
     wxT("Don't create a Program Group for Start Menu")},
    {Option::Test, wxT('t'), wxT("test"), nullptr,
     wxT("Test installation, don't install anything")},
    {Option::Extract, wxT('x'), wxT("extract"), nullptr,
     wxT("Only extract files to the current dir")},
};

const OptionEntry* FindLong(const wxString& name) {
    for (const OptionEntry& entry : kOptions) {
        if (name == entry.longName) return &entry;
    }
    return nullptr;
}

const OptionEntry* FindShort(wxUniChar letter) {
    for (const OptionEntry& entry : kOptions) {
        if (entry.shortName != 0 && letter == entry.shortName) return &entry;
    }
    return nullptr;
}

// Takes a switch, or an option with its value.
void Take(SetupCommandLine& line, Option option, const wxString& value, bool* help) {
    switch (option) {
        case Option::Help:
            *help = true;
            break;
        case Option::Silent:
            line.silent = true;
            break;
        case Option::Hide:
            line.hide = true;
            break;
        case Option::InstallDir:
            line.hasInstallDir = true;
            line.installDir = value;
            break;
        case Option::Arch:
            line.hasArch = true;
            line.arch = value;
            break;
        case Option::AllUsers:
            line.allUsers = true;
            break;
        case Option::DesktopLink:
            line.hasDesktopLink = true;
            line.desktopLink = value;
            break;
        case Option::NoDesktopLink:
            line.noDesktopLink = true;
            break;
        case Option::ProgramGroup:
            line.hasProgramGroup = true;
            line.programGroup = value;
            break;
        case Option::NoProgramGroup:
            line.noProgramGroup = true;
            break;
        case Option::Test:
            line.test = true;
            break;
        case Option::Extract:
            line.extract = true;
            break;
    }
}

using Kind = SetupCommandLine::Error::Kind;

}  // namespace

SetupCommandLine ParseSetupCommandLine(const wxArrayString& args) {
    SetupCommandLine line;
    // Nothing is read of a line that holds an argument no option takes.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].length() > kLongestArgument) {
            line.outcome = SetupCommandLine::Outcome::TooLong;
            line.tooLongPosition = i + 1;
            line.tooLongLength = args[i].length();
            return line;
        }
    }
    bool help = false;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const wxString& arg = args[i];
        const auto refuse = [&](Kind kind, const wxString& typed) {
            line.errors.push_back({kind, typed});
        };
        if (optionsEnded || arg.length() < 2 || arg[0] != wxT('-')) {
            refuse(Kind::UnexpectedParameter, arg);
            continue;
        }
        if (arg == wxT("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg[1] == wxT('-')) {
            // "--name", "--name=value", or "--name" followed by its value.
            const size_t equals = arg.find(wxT('='));
            // A name left empty ("--=") is shown whole.
            const wxString typed = equals == wxString::npos || equals == 2 ? arg : arg.Left(equals);
            const OptionEntry* entry = FindLong(typed.Mid(2));
            if (!entry) {
                refuse(Kind::UnknownLong, typed);
                continue;
            }
            if (!entry->valueName) {
                if (equals != wxString::npos)
                    refuse(Kind::UnexpectedValue, typed);
                else
                    Take(line, entry->option, wxString(), &help);
                continue;
            }
            if (equals != wxString::npos) {
                Take(line, entry->option, arg.Mid(equals + 1), &help);
            } else if (i + 1 < args.size()) {
                Take(line, entry->option, args[++i], &help);
            } else {
                refuse(Kind::NoValue, typed);
            }
            continue;
        }
        // "-s", or several short switches together ("-st"); each letter is looked at once.
        std::vector<const OptionEntry*> letters;
        bool known = true;
        for (size_t k = 1; k < arg.length() && known; ++k) {
            const OptionEntry* entry = FindShort(arg[k]);
            known = entry != nullptr;
            if (known) letters.push_back(entry);
        }
        if (!known) {
            refuse(Kind::UnknownShort, arg);
            continue;
        }
        for (const OptionEntry* entry : letters) Take(line, entry->option, wxString(), &help);
    }
    if (help) {
        line.outcome = SetupCommandLine::Outcome::Help;
    } else if (!line.errors.empty()) {
        // As if no switch had been given: a line partly understood is not half obeyed.
        SetupCommandLine refused;
        refused.outcome = SetupCommandLine::Outcome::Invalid;
        refused.errors = line.errors;
        return refused;
    }
    return line;
}

wxString CommandLineUsage(const wxString& programName) {
    wxString synopsis = programName;
    std::vector<wxString> names;
    size_t width = 0;
    for (const OptionEntry& entry : kOptions) {
        wxString shown;
        if (entry.shortName) shown << wxT('-') << entry.shortName;
        if (entry.shortName) synopsis << wxT(" [-") << entry.shortName << wxT(']');
        if (!entry.shortName) {
            synopsis << wxT(" [--") << entry.longName;
            if (entry.valueName) synopsis << wxT(' ') << entry.valueName;
            synopsis << wxT(']');
        }
        if (entry.shortName) shown << wxT(", ");
        shown << wxT("--") << entry.longName;
        if (entry.valueName) shown << wxT(' ') << entry.valueName;
        width = std::max(width, shown.length());
        names.push_back(shown);
    }
    // The synopsis reads as typed in a right-to-left sentence too.
    wxString text = wxString::Format(enginehost::Translate(wxT("Usage: %s")),
                                     enginehost::IsolateLeftToRight(synopsis)) +
                    wxT("\n");
    for (size_t i = 0; i < names.size(); ++i) {
        text << wxT("  ") << names[i] << wxString(wxT(' '), width - names[i].length() + 2)
             << enginehost::Translate(kOptions[i].description) << wxT("\n");
    }
    return text;
}

wxArrayString CommandLineErrorTexts(const SetupCommandLine& commandLine) {
    wxArrayString texts;
    for (const SetupCommandLine::Error& error : commandLine.errors) {
        const wxChar* format = wxT("");
        switch (error.kind) {
            case Kind::UnknownLong:
                format = wxT("Unknown long option '%s'");
                break;
            case Kind::UnknownShort:
                format = wxT("Unknown option '%s'");
                break;
            case Kind::UnexpectedParameter:
                format = wxT("Unexpected parameter '%s'");
                break;
            case Kind::UnexpectedValue:
                format = wxT("Unexpected characters following option '%s'.");
                break;
            case Kind::NoValue:
                format = wxT("Option '%s' requires a value.");
                break;
        }
        texts.Add(wxString::Format(enginehost::Translate(format),
                                   enginehost::IsolateLeftToRight(error.typed)));
    }
    return texts;
}

wxString ArgumentTooLongText(const SetupCommandLine& commandLine) {
    return wxString::Format(
        enginehost::Translate(wxT("Argument %u of the command line is %u characters long, longer ")
                                  wxT("than any folder or name this program takes (at most %u); ")
                                      wxT("nothing was done.")),
        static_cast<unsigned>(commandLine.tooLongPosition),
        static_cast<unsigned>(commandLine.tooLongLength), static_cast<unsigned>(kLongestArgument));
}

namespace {
SetupCommandLine g_commandLine;
}  // namespace

const SetupCommandLine& GetSetupCommandLine() { return g_commandLine; }
void SetSetupCommandLine(const SetupCommandLine& commandLine) { g_commandLine = commandLine; }
