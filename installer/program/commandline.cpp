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

// The columns a character takes in a terminal: two for the wide East Asian scripts, none for a
// mark that sits on the letter before it or a direction mark, one for the rest.
size_t TerminalColumns(wxUniChar c) {
    const wxUint32 u = c.GetValue();
    if ((u >= 0x0300 && u <= 0x036F) || (u >= 0x0483 && u <= 0x0489) ||
        (u >= 0x0610 && u <= 0x061A) || (u >= 0x064B && u <= 0x065F) || u == 0x0670 ||
        (u >= 0x06D6 && u <= 0x06ED) || (u >= 0x200B && u <= 0x200F) ||
        (u >= 0x202A && u <= 0x202E) || (u >= 0x2060 && u <= 0x2069) || u == 0xFEFF)
        return 0;
    if ((u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) ||
        (u >= 0x3041 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
        (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
        (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6))
        return 2;
    return 1;
}

size_t TerminalWidth(const wxString& text) {
    size_t width = 0;
    for (wxUniChar c : text) width += TerminalColumns(c);
    return width;
}

// What must not begin a line (closing punctuation, the long-vowel mark, small kana), and what
// must not end one (opening punctuation).
bool ClosesBefore(wxUniChar c) {
    return wxString(wxT("\u3001\u3002\uFF0C\uFF1B\uFF1A\uFF09\u300D\u300F\uFF01\uFF1F\u201D)]"
                        "\u30FC\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E"
                        "\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6"))
               .Find(c) != wxNOT_FOUND;
}
bool OpensAfter(wxUniChar c) {
    return wxString(wxT("\uFF08\u300C\u300E\u201C([")).Find(c) != wxNOT_FOUND;
}

// Lines of at most `columns` columns, the parts set apart by blanks; a part wider than a line
// stands on its own.
std::vector<wxString> WrapForTerminal(const std::vector<wxString>& parts, size_t columns) {
    std::vector<wxString> lines(1);
    size_t used = 0;
    for (const wxString& part : parts) {
        const size_t wide = TerminalWidth(part);
        if (used > 0 && used + 1 + wide > columns) {
            lines.emplace_back();
            used = 0;
        }
        if (used > 0) {
            lines.back() << wxT(' ');
            ++used;
        }
        lines.back() << part;
        used += wide;
    }
    return lines;
}

// A Chinese or Japanese character, between which and its neighbours a line may break although
// no blank stands there (Korean sets blanks between its words, and breaks there).
bool BreaksBesideIt(wxUniChar c) {
    const wxUint32 u = c.GetValue();
    return TerminalColumns(c) == 2 && !(u >= 0xAC00 && u <= 0xD7A3) &&
           !(u >= 0x1100 && u <= 0x115F);
}

// The text in lines of at most `columns` columns, broken at blanks and, in Chinese and
// Japanese, between characters, though not before closing or after opening punctuation.
std::vector<wxString> WrapForTerminal(const wxString& text, size_t columns) {
    std::vector<std::vector<wxString>> words;
    for (const wxString& word : wxSplit(text, wxT(' '), wxT('\0'))) {
        std::vector<wxString> pieces(1);
        for (size_t i = 0; i < word.length(); ++i) {
            const wxUniChar c = word[i];
            if (i > 0 && !pieces.back().empty() &&
                (BreaksBesideIt(c) || BreaksBesideIt(word[i - 1])) && !ClosesBefore(c) &&
                !OpensAfter(word[i - 1]))
                pieces.emplace_back();
            pieces.back() << c;
        }
        words.push_back(pieces);
    }
    std::vector<wxString> lines(1);
    size_t used = 0;
    for (const std::vector<wxString>& pieces : words) {
        // A blank before the word, unless it begins a line.
        bool first = true;
        for (const wxString& piece : pieces) {
            const size_t wide = TerminalWidth(piece);
            const size_t gap = first && used > 0 ? 1 : 0;
            if (used > 0 && used + gap + wide > columns) {
                lines.emplace_back();
                used = 0;
            } else if (gap) {
                lines.back() << wxT(' ');
                used += gap;
            }
            lines.back() << piece;
            used += wide;
            first = false;
        }
    }
    return lines;
}

const size_t kTerminalColumns = 80;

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
    // The synopsis's parts, which a line breaks between, never inside.
    std::vector<wxString> synopsis = {programName};
    std::vector<wxString> names;
    size_t width = 0;
    for (const OptionEntry& entry : kOptions) {
        wxString shown;
        if (entry.shortName) shown << wxT('-') << entry.shortName;
        if (entry.shortName) synopsis.push_back(wxString(wxT("[-")) + entry.shortName + wxT(']'));
        if (!entry.shortName) {
            wxString part = wxString(wxT("[--")) + entry.longName;
            if (entry.valueName) part << wxT(' ') << entry.valueName;
            synopsis.push_back(part + wxT(']'));
        }
        if (entry.shortName) shown << wxT(", ");
        shown << wxT("--") << entry.longName;
        if (entry.valueName) shown << wxT(' ') << entry.valueName;
        width = std::max(width, shown.length());
        names.push_back(shown);
    }
    // In a terminal of the usual 80 columns, whatever the language: a line the terminal wrapped
    // would start the rest of a description under the switches.
    const wxString format = enginehost::Translate(wxT("Usage: %s"));
    const size_t synopsisColumn = std::min<size_t>(TerminalWidth(format.BeforeFirst(wxT('%'))), 24);
    const std::vector<wxString> synopsisLines =
        WrapForTerminal(synopsis, kTerminalColumns - synopsisColumn);
    // The synopsis reads as typed in a right-to-left sentence too (each line a paragraph).
    wxString text =
        wxString::Format(format, enginehost::IsolateLeftToRight(synopsisLines[0])) + wxT("\n");
    for (size_t i = 1; i < synopsisLines.size(); ++i)
        text << wxString(wxT(' '), synopsisColumn)
             << enginehost::IsolateLeftToRight(synopsisLines[i]) << wxT("\n");
    const size_t descriptionColumn = 2 + width + 2;
    // In a right-to-left language each line of a description is a right-to-left sentence in a
    // right-to-left isolate: a terminal that orders the text takes the line, which begins with
    // the switch, for a left-to-right one, and would put "(x64 ... x86)" before the sentence.
    const bool rightToLeft = enginehost::IsolateLeftToRight(wxT("-")) != wxT("-");
    const auto sentence = [rightToLeft](const wxString& line) {
        return rightToLeft ? wxString(wxUniChar(0x2067)) + line + wxUniChar(0x2069) : line;
    };
    for (size_t i = 0; i < names.size(); ++i) {
        const std::vector<wxString> lines = WrapForTerminal(
            enginehost::Translate(kOptions[i].description), kTerminalColumns - descriptionColumn);
        text << wxT("  ") << names[i] << wxString(wxT(' '), width - names[i].length() + 2)
             << sentence(lines[0]) << wxT("\n");
        for (size_t l = 1; l < lines.size(); ++l)
            text << wxString(wxT(' '), descriptionColumn) << sentence(lines[l]) << wxT("\n");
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
