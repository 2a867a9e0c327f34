// mklangtable: turns the translation files (translations/*.txt, one per interface language) into
// the language and translation tables that the framework links in.
//
//   mklangtable [-o output.cpp] [-c count.h] file...
//
// -o writes the tables, -c the header that defines kSourceTextCount, the number of source
// texts. Without either the files are only checked. Every problem is reported as "file:line:
// message" and makes the run fail, so a broken translation never reaches the program:
//   - every file is valid UTF-8 (no overlong forms, surrogates or code points above U+10FFFF);
//   - the English file (index 0) lists the source texts in strictly ascending order of their
//     UTF-16 code units: it is the one list of them, and their number, kSourceTextCount, is
//     taken from it (the framework's tests check that every text the code looks up is there);
//   - every other file lists the same source texts in the same order, each with its translation
//     or an empty msgstr for a missing one;
//   - a translation has the same printf conversions, in the same order, as its source text,
//     carries no "&" (mnemonics are assigned at run time) and no control character but line
//     feeds;
//   - the language indexes 0 to kLanguageCount - 1 each appear exactly once.
//
// File format (UTF-8, no byte-order mark):
//   # comment
//   index 7
//   code "de_DE"
//   name "Deutsch"
//   english-name "German"
//
//   msgid "Cancel"
//   msgstr "Abbrechen"
// A quoted text may continue on following lines that hold only a quoted text; escapes are \n,
// \t, \" and \\. The English file has no msgstr lines.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/utf8decode.h"

namespace {

constexpr int kLanguageCount = 25;

struct Entry {
    std::string source;
    std::string translation;
    bool present = false;
    int line = 0;
};

struct LanguageFile {
    std::string path;
    int index = -1;
    std::string code;
    std::string name;
    std::string englishName;
    std::vector<Entry> entries;
};

class Problems {
public:
    void Add(const std::string& path, int line, const std::string& message) {
        std::ostringstream out;
        out << path;
        if (line > 0) out << ':' << line;
        out << ": " << message;
        messages_.push_back(out.str());
    }
    bool Empty() const { return messages_.empty(); }
    void Print() const {
        for (const auto& m : messages_) std::cerr << m << '\n';
    }

private:
    std::vector<std::string> messages_;
};

bool IsUtf8(const std::string& s) { return DecodeUtf8Strict(s.data(), s.size(), nullptr); }

std::u16string ToUtf16(const std::string& s) {
    std::u32string codePoints;
    DecodeUtf8Strict(s.data(), s.size(), &codePoints);
    return ToUtf16Units(codePoints);
}

// The printf conversions of a text, each as written ("%s", "%5.2f", ...); "%%" is not one.
// False when a "%" starts no valid conversion.
bool Conversions(const std::string& s, std::vector<std::string>* out) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') continue;
        size_t j = i + 1;
        if (j < s.size() && s[j] == '%') {
            i = j;
            continue;
        }
        while (j < s.size() && std::strchr("-+ #0", s[j])) ++j;
        if (j < s.size() && s[j] == '*') {
            ++j;
        } else {
            while (j < s.size() && isdigit(static_cast<unsigned char>(s[j]))) ++j;
        }
        if (j < s.size() && s[j] == '$') return false;  // positional arguments are not supported
        if (j < s.size() && s[j] == '.') {
            ++j;
            if (j < s.size() && s[j] == '*') {
                ++j;
            } else {
                while (j < s.size() && isdigit(static_cast<unsigned char>(s[j]))) ++j;
            }
        }
        while (j < s.size() && std::strchr("hlLqjzt", s[j])) ++j;
        if (j >= s.size() || !std::strchr("diouxXeEfFgGaAcsp", s[j])) return false;
        out->push_back(s.substr(i, j - i + 1));
        i = j;
    }
    return true;
}

std::string Show(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '\n')
            r += "\\n";
        else if (c == '"')
            r += "\\\"";
        else
            r += c;
    }
    if (r.size() > 70) r = r.substr(0, 67) + "...";
    return r + "\"";
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Parses a quoted text at the start of `s`; false with a message on malformed input.
bool ParseQuoted(const std::string& s, std::string* out, std::string* error) {
    if (s.empty() || s[0] != '"') {
        *error = "expected a quoted text";
        return false;
    }
    size_t i = 1;
    std::string r;
    for (; i < s.size() && s[i] != '"'; ++i) {
        char c = s[i];
        if (c == '\\') {
            if (++i >= s.size()) break;
            switch (s[i]) {
                case 'n':
                    r += '\n';
                    break;
                case 't':
                    r += '\t';
                    break;
                case '"':
                    r += '"';
                    break;
                case '\\':
                    r += '\\';
                    break;
                default:
                    *error = std::string("unknown escape \\") + s[i];
                    return false;
            }
        } else {
            r += c;
        }
    }
    if (i >= s.size()) {
        *error = "unterminated quoted text";
        return false;
    }
    if (!Trim(s.substr(i + 1)).empty()) {
        *error = "unexpected text after the closing quote";
        return false;
    }
    *out += r;
    return true;
}

bool ReadLanguageFile(const std::string& path, LanguageFile* file, Problems* problems) {
    file->path = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problems->Add(path, 0, "cannot be read");
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string content = buffer.str();

    bool ok = true;
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        problems->Add(path, 1, "starts with a byte-order mark");
        ok = false;
    }
    // Report the first line that is not UTF-8; nothing else in a broken file is trustworthy.
    {
        int line = 1;
        size_t start = 0;
        while (start <= content.size()) {
            size_t end = content.find('\n', start);
            if (end == std::string::npos) end = content.size();
            if (!IsUtf8(content.substr(start, end - start))) {
                problems->Add(path, line, "is not valid UTF-8");
                return false;
            }
            start = end + 1;
            ++line;
        }
    }

    enum { kNone, kId, kStr } last = kNone;
    std::istringstream lines(content);
    std::string raw;
    int lineNo = 0;
    while (std::getline(lines, raw)) {
        ++lineNo;
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        std::string error;
        if (line[0] == '"') {
            std::string* target = nullptr;
            if (last == kId) target = &file->entries.back().source;
            if (last == kStr) target = &file->entries.back().translation;
            if (!target) {
                problems->Add(path, lineNo, "a continued text must follow msgid or msgstr");
                ok = false;
            } else if (!ParseQuoted(line, target, &error)) {
                problems->Add(path, lineNo, error);
                ok = false;
            }
            continue;
        }
        size_t space = line.find_first_of(" \t");
        std::string word = line.substr(0, space);
        std::string rest = space == std::string::npos ? "" : Trim(line.substr(space));
        if (word == "msgid") {
            Entry e;
            e.line = lineNo;
            if (!ParseQuoted(rest, &e.source, &error)) {
                problems->Add(path, lineNo, error);
                ok = false;
            }
            file->entries.push_back(e);
            last = kId;
        } else if (word == "msgstr") {
            if (last != kId) {
                problems->Add(path, lineNo, "msgstr without a msgid before it");
                ok = false;
                last = kNone;
                continue;
            }
            Entry& e = file->entries.back();
            e.present = true;
            if (!ParseQuoted(rest, &e.translation, &error)) {
                problems->Add(path, lineNo, error);
                ok = false;
            }
            last = kStr;
        } else if (!file->entries.empty()) {
            problems->Add(path, lineNo, "unexpected line \"" + word + "\" among the texts");
            ok = false;
        } else if (word == "index") {
            char* end = nullptr;
            long v = std::strtol(rest.c_str(), &end, 10);
            if (rest.empty() || *end || v < 0 || v >= kLanguageCount) {
                problems->Add(path, lineNo, "index must be a number from 0 to 24");
                ok = false;
            } else {
                file->index = static_cast<int>(v);
            }
        } else if (word == "code" || word == "name" || word == "english-name") {
            std::string* target = word == "code"   ? &file->code
                                  : word == "name" ? &file->name
                                                   : &file->englishName;
            if (!ParseQuoted(rest, target, &error)) {
                problems->Add(path, lineNo, error);
                ok = false;
            }
        } else {
            problems->Add(path, lineNo, "unknown line \"" + word + "\"");
            ok = false;
        }
    }
    // An empty msgstr is a missing translation.
    for (auto& e : file->entries) {
        if (e.present && e.translation.empty()) e.present = false;
    }
    if (file->index < 0) {
        problems->Add(path, 0, "has no index line");
        ok = false;
    }
    if (file->code.empty() || file->name.empty() || file->englishName.empty()) {
        problems->Add(path, 0, "needs code, name and english-name lines");
        ok = false;
    }
    return ok;
}

void CheckSourceTexts(const LanguageFile& english, Problems* problems) {
    const auto& entries = english.entries;
    if (entries.empty()) problems->Add(english.path, 0, "holds no source text");
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.present) problems->Add(english.path, e.line, "the English file takes no msgstr");
        if (e.source.empty()) problems->Add(english.path, e.line, "empty source text");
        if (e.source.find('&') != std::string::npos)
            problems->Add(english.path, e.line, "a source text carries no \"&\"");
        std::vector<std::string> conv;
        if (!Conversions(e.source, &conv))
            problems->Add(english.path, e.line, "stray \"%\" in " + Show(e.source));
        if (i > 0 && !(ToUtf16(entries[i - 1].source) < ToUtf16(e.source))) {
            problems->Add(english.path, e.line,
                          Show(e.source) + " is not above " + Show(entries[i - 1].source) +
                              " in UTF-16 order");
        }
    }
}

void CheckTranslations(const LanguageFile& english, const LanguageFile& file, Problems* problems) {
    if (file.entries.size() != english.entries.size()) {
        problems->Add(file.path, 0,
                      "lists " + std::to_string(file.entries.size()) + " texts, the English file " +
                          std::to_string(english.entries.size()));
    }
    size_t n = std::min(file.entries.size(), english.entries.size());
    for (size_t i = 0; i < n; ++i) {
        const Entry& e = file.entries[i];
        const std::string& source = english.entries[i].source;
        if (e.source != source) {
            problems->Add(file.path, e.line,
                          "text " + std::to_string(i) + " is " + Show(e.source) + ", expected " +
                              Show(source));
            continue;
        }
        if (!e.present) continue;
        std::vector<std::string> want, got;
        Conversions(source, &want);
        if (!Conversions(e.translation, &got)) {
            problems->Add(file.path, e.line, "stray \"%\" in the translation of " + Show(source));
        } else if (want != got) {
            problems->Add(file.path, e.line,
                          "the translation of " + Show(source) +
                              " must have the same printf conversions in the same order");
        }
        if (e.translation.find('&') != std::string::npos)
            problems->Add(file.path, e.line,
                          "the translation of " + Show(source) +
                              " carries \"&\"; mnemonics are assigned when shown");
        for (char c : e.translation) {
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) {
                problems->Add(file.path, e.line,
                              "the translation of " + Show(source) + " holds a control character");
                break;
            }
        }
    }
    for (size_t i = n; i < file.entries.size(); ++i)
        problems->Add(file.path, file.entries[i].line, "text beyond the English list");
}

// A C++ string literal; every byte outside printable ASCII as a three-digit octal escape, which
// cannot run into the next character the way a hex escape would.
std::string Literal(const std::string& s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += static_cast<char>(c);
        } else if (c == '?') {
            r += "\\?";  // no trigraphs
        } else if (c >= 0x20 && c < 0x7F) {
            r += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            r += buf;
        }
    }
    return r + "\"";
}

std::string GenerateCount(const LanguageFile& english) {
    return "// Generated by mklangtable from translations/en_GB.txt. Do not edit.\n"
           "#pragma once\n\n"
           "// The number of source texts: the msgid lines of the English file.\n"
           "constexpr int kSourceTextCount = " +
           std::to_string(english.entries.size()) + ";\n";
}

// Writes the text as the whole file, beside the target first and then renamed, so a failed run
// never leaves half a file behind. False (with a message) when it can't.
bool WriteWhole(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::cerr << temp << ": cannot be written\n";
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::cerr << path << ": cannot be written\n";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::string Generate(const std::vector<const LanguageFile*>& byIndex) {
    std::ostringstream out;
    out << "// Generated by mklangtable from translations/*.txt. Do not edit.\n"
           "#include \"framework/languagedata.h\"\n\n"
           "const LanguageRecord kLanguageRecords[kLanguageCount] = {\n";
    for (const LanguageFile* f : byIndex) {
        out << "    {" << Literal(f->code) << ", " << Literal(f->name) << ", "
            << Literal(f->englishName) << "},\n";
    }
    out << "};\n\nconst char* const kTranslationTable[kLanguageCount][kSourceTextCount] = {\n";
    for (const LanguageFile* f : byIndex) {
        out << "    {\n        // " << f->code << "\n";
        bool english = f->index == 0;
        for (const Entry& e : f->entries) {
            if (english)
                out << "        " << Literal(e.source) << ",\n";
            else if (e.present)
                out << "        " << Literal(e.translation) << ",\n";
            else
                out << "        nullptr,\n";
        }
        out << "    },\n";
    }
    out << "};\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    std::string output, countHeader;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (a == "-c" && i + 1 < argc) {
            countHeader = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "usage: mklangtable [-o output.cpp] [-c count.h] file...\n";
            return 2;
        } else {
            inputs.push_back(a);
        }
    }
    if (inputs.empty()) {
        std::cerr << "usage: mklangtable [-o output.cpp] [-c count.h] file...\n";
        return 2;
    }

    Problems problems;
    std::vector<LanguageFile> files(inputs.size());
    bool readOk = true;
    for (size_t i = 0; i < inputs.size(); ++i)
        readOk = ReadLanguageFile(inputs[i], &files[i], &problems) && readOk;

    std::vector<const LanguageFile*> byIndex(kLanguageCount, nullptr);
    for (const auto& f : files) {
        if (f.index < 0) continue;
        if (byIndex[f.index]) {
            problems.Add(
                f.path, 0,
                "has index " + std::to_string(f.index) + " like " + byIndex[f.index]->path);
        } else {
            byIndex[f.index] = &f;
        }
    }
    std::map<std::string, std::string> codes;
    for (const auto& f : files) {
        std::string lower = f.code;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (!f.code.empty() && !codes.emplace(lower, f.path).second)
            problems.Add(f.path, 0, "repeats the code \"" + f.code + "\"");
    }
    if (readOk) {
        for (int i = 0; i < kLanguageCount; ++i) {
            if (!byIndex[i])
                problems.Add("translations", 0, "no file has index " + std::to_string(i));
        }
    }
    if (problems.Empty()) {
        CheckSourceTexts(*byIndex[0], &problems);
        for (int i = 1; i < kLanguageCount; ++i)
            CheckTranslations(*byIndex[0], *byIndex[i], &problems);
    }
    if (!problems.Empty()) {
        problems.Print();
        std::cerr << "mklangtable: the translation table was not built\n";
        return 1;
    }
    // The count first: a table is never newer than the count it was built for.
    if (!countHeader.empty() && !WriteWhole(countHeader, GenerateCount(*byIndex[0]))) return 1;
    if (!output.empty() && !WriteWhole(output, Generate(byIndex))) return 1;
    return 0;
}
