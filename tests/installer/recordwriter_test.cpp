// The record writer and the record's reader against wxFileConfig itself, which the record was
// read and written with before: the same writes give the same file, byte for byte, and every
// record reads back the same values, except where the reader reads otherwise on purpose.
#include "installer/program/recordwriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/log.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "enginefixture.h"
#include "installer/program/recordreader.h"

using namespace enginetest;

namespace {

struct Write {
    const wchar_t* key;
    const wchar_t* value;  // null: a number; see `number`
    long number = 0;
};

struct Case {
    const char* name;
    std::vector<Write> writes;
};

// The writes of each case, made through both; the files and the values read back must agree.
const Case kCases[] = {
    {"record of a run",
     {{L"/Globals/StepCount", nullptr, 1},
      {L"/Uninstall/Steps/1/StepType", L"SetPrefsValue"},
      {L"/Uninstall/Steps/1/Key", L"/InstallationDir"},
      {L"/Uninstall/Steps/1/KeepEmptyGroup", nullptr, 1},
      {L"/Globals/StepCount", nullptr, 2},
      {L"/Uninstall/Steps/2/StepType", L"DataFileCopy"},
      {L"/Uninstall/Steps/2/strTarget", L"/opt/Tessaline Amber 8/Read me.txt"},
      {L"/Globals/StepCount", nullptr, 12}}},
    {"groups written out of order and revisited",
     {{L"/Uninstall/Steps/10/StepType", L"a"},
      {L"/Uninstall/Steps/2/StepType", L"b"},
      {L"/Globals/StepCount", nullptr, 3},
      {L"/Uninstall/Steps/10/strTarget", L"c"},
      {L"/Uninstall/Other/x", L"d"},
      {L"/Uninstall/Steps/2/more", L"e"},
      {L"/Uninstall/y", L"f"},
      {L"/Globals/z", L"g"}}},
    {"root entries, an empty group, relative paths and case",
     {{L"/A/B/k", L"1"},
      {L"rootKey", L"2"},
      {L"/second", L"3"},
      {L"/Empty/", L""},
      {L"C/D/k", L"4"},
      {L"/a/b/K", L"5"},
      {L"//A//x", L"6"},
      {L"/A/E/../F/k", L"7"},
      {L"/A/./B/k", L"8"},
      {L"/a/B/k", L"9"},
      {L"/A/b/./", L""},
      {L"/A/B/G/k", L"10"},
      {L"A/B/G/k2", L"11"}}},
    {"values that need escaping",
     {{L"/V/plain", L"C:\\Program Files\\Tessaline"},
      {L"/V/blank", L" leading blank"},
      {L"/V/quote", L"\"quoted\" text"},
      {L"/V/inner", L"say \"hi\""},
      {L"/V/controls", L"tab\there\nline\rreturn"},
      {L"/V/dollar", L"$HOME and %TEMP% and 100%"},
      {L"/V/unicode", L"\u00dcn\u00efc\u00f6d\u00e9 \u65e5\u672c\u8a9e \U0001F600"},
      // No UTF-8 form of its own: written as wxWidgets' converter writes it.
      {L"/V/lone surrogate",
       L"a\xD800"
       L"b"},
      {L"/V/empty", L""},
      {L"/V/empty", L""},
      {L"/V/tabfirst", L"\tx"},
      {L"/V/plain", L"changed"},
      {L"/V/plain", L"changed"}}},
    {"names that need escaping",
     {{L"/Group one/key name", L"1"},
      {L"/G[1]/k=v", L"2"},
      {L"/G;#/@_-!.*%()", L"3"},
      {L"/\u65e5\u672c/\u00e9t\u00e9", L"4"},
      {L"/tab\tname/back\\slash", L"5"}}},
};

std::string SaveThroughConfig(const std::string& path, const Case& c) {
    {
        wxFileConfig config(wxT("App"), wxT("Vendor"), wxString::FromUTF8(path.c_str()),
                            wxEmptyString, wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
        config.SetExpandEnvVars(false);
        for (const Write& w : c.writes) {
            if (w.value) {
                config.Write(wxString(w.key), wxString(w.value));
            } else {
                config.Write(wxString(w.key), w.number);
            }
        }
    }
    return ReadWholeFile(path);
}

std::string SaveThroughWriter(const std::string& path, const Case& c, RecordWriter& writer) {
    for (const Write& w : c.writes) {
        if (w.value) {
            writer.Write(wxString(w.key), wxString(w.value));
        } else {
            writer.Write(wxString(w.key), w.number);
        }
    }
    EXPECT_TRUE(writer.Save(wxString::FromUTF8(path.c_str())));
    return ReadWholeFile(path);
}

TEST(RecordWriterTest, WritesTheTextThatWxFileConfigWrites) {
    TempDir dir;
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string configFile = dir / ("config" + std::to_string(n) + ".log");
        const std::string writerFile = dir / ("writer" + std::to_string(n++) + ".log");
        const std::string expected = SaveThroughConfig(configFile, c);
        RecordWriter writer;
        EXPECT_FALSE(writer.IsDirty());
        const std::string written = SaveThroughWriter(writerFile, c, writer);
        EXPECT_EQ(written, expected);
        EXPECT_FALSE(writer.IsDirty());

        // Every value reads back as the written one, through both.
        wxFileConfig config(wxT("App"), wxT("Vendor"), wxString::FromUTF8(writerFile.c_str()),
                            wxEmptyString, wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
        config.SetExpandEnvVars(false);
        for (const Write& w : c.writes) {
            if (wxString(w.key).EndsWith(wxT("/"))) continue;  // a group, no value
            wxString fromConfig, fromWriter;
            EXPECT_TRUE(config.Read(wxString(w.key), &fromConfig)) << w.key;
            EXPECT_TRUE(writer.Read(wxString(w.key), &fromWriter)) << w.key;
            EXPECT_EQ(fromWriter, fromConfig) << w.key;
        }
        wxString missing;
        EXPECT_FALSE(writer.Read(wxT("/No/Such/key"), &missing));
    }
}

TEST(RecordWriterTest, ASaveKeepsTheFilesModeAndWritesOnlyWhatChanged) {
    TempDir dir;
    const std::string path = dir / "record.log";
    WriteWholeFile(path, "");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    RecordWriter writer;
    EXPECT_TRUE(writer.Save(wxString::FromUTF8(path.c_str())));  // nothing written: untouched
    EXPECT_EQ(ReadWholeFile(path), "");
    writer.Write(wxT("/Globals/StepCount"), 1L);
    writer.Write(wxT("/Uninstall/Steps/1/UpdateFlag"), true);
    EXPECT_TRUE(writer.IsDirty());
    EXPECT_TRUE(writer.Save(wxString::FromUTF8(path.c_str())));
    EXPECT_EQ(ReadWholeFile(path),
              "[Globals]\nStepCount=1\n[Uninstall]\n[Uninstall/Steps]\n[Uninstall/Steps/1]\n"
              "UpdateFlag=1\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A name wxFileConfig refuses is refused here too.
    LogCapture log;
    EXPECT_FALSE(writer.Write(wxT("/G/!immutable"), wxT("x")));
    EXPECT_EQ(log.errors.size(), 1u);
}

// A character above U+10FFFF, read from a damaged record in its long form, is saved as it is kept
// and reads back: in the record read and written to, and in a new record given a value that holds
// it (the record of what a walk left). The toolkit's converter refused it, and saved the record
// empty.
TEST(RecordWriterTest, ACharacterAboveUnicodeIsSavedAsItIsKept) {
    TempDir dir;
    const wxString path = wxString::FromUTF8((dir / "read.log").c_str());
    std::unique_ptr<RecordWriter> read =
        RecordReader::ReadBytes("[Globals]\nProduct=P\xF4\x90\x80\x80\n", nullptr);
    read->Write(wxT("/Globals/StepCount"), 3L);
    ASSERT_TRUE(read->Save(path));
    EXPECT_EQ(ReadWholeFile(dir / "read.log"),
              "[Globals]\nProduct=P\xF4\x90\x80\x80\nStepCount=3\n");
    wxString product, back;
    ASSERT_TRUE(read->Read(wxT("/Globals/Product"), &product));
    EXPECT_EQ(product, wxString(L"P") + wxUniChar(0x110000));
    RecordWriter fresh;
    fresh.Write(wxT("/Uninstall/Steps/1/strProgramPath"), product);
    const wxString freshPath = wxString::FromUTF8((dir / "fresh.log").c_str());
    ASSERT_TRUE(fresh.Save(freshPath));
    EXPECT_TRUE(RecordReader::ReadFile(freshPath, nullptr)
                    ->Read(wxT("/Uninstall/Steps/1/strProgramPath"), &back));
    EXPECT_EQ(back, product);
}

// Every entry wxFileConfig holds, by full path.
void CollectEntries(wxFileConfig& config, const wxString& group, std::vector<wxString>* keys) {
    config.SetPath(group.empty() ? wxString(wxT("/")) : group);
    wxString name;
    long index;
    for (bool more = config.GetFirstEntry(name, index); more;
         more = config.GetNextEntry(name, index)) {
        keys->push_back(group + wxT("/") + name);
    }
    std::vector<wxString> groups;
    for (bool more = config.GetFirstGroup(name, index); more;
         more = config.GetNextGroup(name, index)) {
        groups.push_back(group + wxT("/") + name);
    }
    for (const wxString& g : groups) CollectEntries(config, g, keys);
    config.SetPath(wxT("/"));
}

// The kinds of damage the reader reported.
struct Damages : RecordReader::Reporter {
    void Damage(size_t, RecordDamage kind) override { kinds.insert(kind); }
    std::set<RecordDamage> kinds;
};

// wxFileConfig over a file, as the record was read before it had a reader of its own. Its own
// checks and messages on damaged text are this comparison's business only.
std::unique_ptr<wxFileConfig> ConfigOf(const std::string& path) {
    wxLogNull quiet;
    const wxAssertHandler_t previous = wxSetAssertHandler(
        [](const wxString&, int, const wxString&, const wxString&, const wxString&) {});
    auto config =
        std::make_unique<wxFileConfig>(wxT("App"), wxT("Vendor"), wxString::FromUTF8(path.c_str()),
                                       wxEmptyString, wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
    config->SetExpandEnvVars(false);
    wxSetAssertHandler(previous);
    return config;
}

// Everything the engine reads of a record: the globals, the names of the step groups (sorted,
// joined), and each step group's keys.
std::map<wxString, wxString> EngineValues(
    const std::function<bool(const wxString&, wxString*)>& read,
    const std::function<std::vector<wxString>(const wxString&)>& groups) {
    static const wchar_t* const kStepKeys[] = {L"StepType",
                                               L"UpdateFlag",
                                               L"strPath",
                                               L"strTarget",
                                               L"strShortcutPath",
                                               L"strProgramPath",
                                               L"strShortcutName",
                                               L"KeyType",
                                               L"Key",
                                               L"Value",
                                               L"App",
                                               L"Vendor",
                                               L"KeepEmptyGroup"};
    std::map<wxString, wxString> values;
    wxString value;
    for (const wchar_t* key : {L"/Globals/StepCount", L"/Globals/Product"})
        if (read(key, &value)) values[key] = value;
    std::vector<wxString> names = groups(wxT("/Uninstall/Steps"));
    std::sort(names.begin(), names.end());
    values[wxT("/Uninstall/Steps/*")] = wxJoin(wxArrayString(names.size(), names.data()), '|');
    for (const wxString& name : names) {
        for (const wchar_t* key : kStepKeys) {
            const wxString path = wxT("/Uninstall/Steps/") + name + wxT("/") + key;
            if (read(path, &value)) values[path] = value;
        }
    }
    return values;
}

std::map<wxString, wxString> EngineValues(RecordWriter& record) {
    return EngineValues(
        [&](const wxString& key, wxString* value) { return record.Read(key, value); },
        [&](const wxString& path) { return record.GroupNames(path); });
}

std::map<wxString, wxString> EngineValues(wxFileConfig& config) {
    return EngineValues(
        [&](const wxString& key, wxString* value) { return config.Read(key, value); },
        [&](const wxString& path) {
            std::vector<wxString> names;
            if (!config.HasGroup(path)) return names;
            config.SetPath(path);
            wxString name;
            long index;
            for (bool more = config.GetFirstGroup(name, index); more;
                 more = config.GetNextGroup(name, index))
                names.push_back(name);
            config.SetPath(wxT("/"));
            return names;
        });
}

// Kinds of damage where the reader reads otherwise than wxFileConfig did, each on purpose (the
// table below names the reason of each).
bool DiffersOnPurpose(const std::set<RecordDamage>& kinds) {
    for (RecordDamage kind : {RecordDamage::kNotUtf8, RecordDamage::kBrokenUtf16,
                              RecordDamage::kReservedName, RecordDamage::kDeepGroup})
        if (kinds.count(kind)) return true;
    return false;
}

// A file read by the reader and by wxFileConfig: everything the engine reads is the same (unless
// the reader reported a kind of damage it reads otherwise on purpose). A file the reader finds
// no damage in reads the same in every entry wxFileConfig holds, and later writes land on the
// same lines: the reader's record, saved, is wxFileConfig's file, byte for byte.
void ExpectReadAsWxFileConfigReads(const std::string& path, const std::string& bytes,
                                   int* undamaged) {
    WriteWholeFile(path, bytes);
    Damages damages;
    std::unique_ptr<RecordWriter> record =
        RecordReader::ReadFile(wxString::FromUTF8(path.c_str()), &damages);
    ASSERT_TRUE(record);
    std::unique_ptr<wxFileConfig> config = ConfigOf(path);
    if (!DiffersOnPurpose(damages.kinds)) {
        EXPECT_EQ(EngineValues(*record), EngineValues(*config)) << bytes;
    }
    if (!damages.kinds.empty()) return;
    ++*undamaged;
    std::vector<wxString> keys;
    CollectEntries(*config, wxString(), &keys);
    for (const wxString& key : keys) {
        wxString fromConfig, fromRecord;
        // (A name that holds a "/" can't be read by its path, by either.)
        EXPECT_EQ(record->Read(key, &fromRecord), config->Read(key, &fromConfig)) << key << " in\n"
                                                                                  << bytes;
        EXPECT_EQ(fromRecord, fromConfig) << key;
    }
    // Writes after the reading: new entries, new groups, changed values.
    const wchar_t* const writes[][2] = {
        {L"/Globals/StepCount", L"99"},
        {L"/Uninstall/Steps/1/strTarget", L"changed"},
        {L"/Uninstall/Steps/500/StepType", L"New"},
        {L"/Other/k", L" v"},
        {L"/rootKey", L"r"},
    };
    for (const auto& w : writes) {
        config->Write(wxString(w[0]), wxString(w[1]));
        record->Write(wxString(w[0]), wxString(w[1]));
    }
    config.reset();  // saves
    EXPECT_TRUE(record->Save(wxString::FromUTF8((path + ".writer").c_str())));
    EXPECT_EQ(ReadWholeFile(path + ".writer"), ReadWholeFile(path)) << bytes;
}

TEST(RecordWriterTest, ReadsWhatWxFileConfigReadsTheSameWay) {
    TempDir dir;
    std::vector<std::string> texts;
    // What the writer writes.
    int n = 0;
    for (const Case& c : kCases) {
        RecordWriter writer;
        texts.push_back(
            SaveThroughWriter(dir / ("case" + std::to_string(n++) + ".log"), c, writer));
    }
    texts.push_back(ReadWholeFile(SETUP_SOURCE_DIR "/tests/installer/golden/small-run.log"));
    // Everything else a record file might hold.
    const char* const odd[] = {
        "",
        "[Globals]\nStepCount=1\n",
        "[Globals]\nStepCount=1",
        "; comment\n[Globals]\nStepCount=1\n",
        "[Globals]\n\nStepCount=1\n",
        "  [Globals]\nStepCount=1\n",
        "[Globals]\n  StepCount=1\n",
        "[Globals]\nStepCount = 1\n",
        "[Globals]\nStepCount= 1\n",
        "[Globals]\nStepCount =1\n",
        "[G]\nk x=1\n",
        "[Globals]\nStepCount=1 \n",
        "[Globals]\nStepCount\n",
        "[Globals\nStepCount=1\n",
        "[Globals] x\nStepCount=1\n",
        "[Globals]\nStepCount=1\n[Globals]\nStepCount=2\n",
        "[Globals]\nStepCount=1\n[globals]\nstepcount=2\n",
        "[G]\na=1\n[H]\nb=2\n[G]\nc=3\n",
        "[Globals]\nStepCount=1\nStepCount=2\n",
        "[Globals]\nStepCount=1\nstepCOUNT=2\n",
        "[A/./B]\nk=1\n",
        "[A/../B]\nk=1\n",
        "[A//B]\nk=1\n",
        "[/]\nk=1\n",
        "[]\nk=1\n",
        "[A/B]\nx=1\n[A]\ny=2\n[A/C]\nz=3\n",
        "root=1\n[G]\nk=2\n",
        "[G]\n!imm=1\n",
        "[G]\n=1\n",
        "[G]\na/b=1\n",
        "[G]\na\\ b=1\n",
        "[G\\]]\nk=1\n",
        "[G]\nk=trailing\\\n",
        "[G]\nk=\"in\"side\"\n",
        "[G]\nk=\"open\n",
        "[G]\nk=\"\n",
        "[G]\nk=\\q\n",
        "[G]\nk=a\\tb\\nc\\\\d\\\"e\n",
        "[G]\nk=say \"hi\"\n",
        "[G]\nk=a=b=c\n",
        "[G]\r\nk=1\r\n",
        "[G]\rk=1\r",
        "\xEF\xBB\xBF[G]\nk=1\n",
        "[G]\nk=caf\xE9\n",
        "[G]\nk=caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80\n",
        "[G]\nk=\xED\xA0\x80\n",
        "[G]\nk=\xC0\xAF\n",
        "[G]\nk=a#b;c\n",
        "[G]\n#k=1\n",
        "[G]\nk=\t x\n",
        "[Uninstall/Steps/1]\nStepType=DataFileCopy\nstrTarget=/a\n[Uninstall/Steps/1/x]\n",
    };
    for (const char* text : odd) texts.push_back(text);
    // And damage of every kind, made from a real record.
    std::mt19937 random(12345);
    const std::string alphabet = " =[]\\\"\n\r/.!#;\tab";
    for (int i = 0; i < 300; ++i) {
        std::string damaged = texts[random() % (std::size(kCases) + 1)];
        for (int edits = 1 + random() % 3; edits > 0 && !damaged.empty(); --edits) {
            const size_t at = random() % damaged.size();
            switch (random() % 3) {
                case 0:
                    damaged.erase(at, 1);
                    break;
                case 1:
                    damaged.insert(at, 1, alphabet[random() % alphabet.size()]);
                    break;
                default:
                    damaged[at] = alphabet[random() % alphabet.size()];
            }
        }
        texts.push_back(damaged);
    }
    int undamaged = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectReadAsWxFileConfigReads(dir / ("read" + std::to_string(i) + ".log"), texts[i],
                                      &undamaged);
    }
    // The writer's own records and the well-formed ones among the rest read without damage.
    EXPECT_GT(undamaged, static_cast<int>(std::size(kCases)) + 10);
}

}  // namespace

namespace {

// A record of three steps, as an installation writes it.
const std::string kRecord =
    "[Globals]\nProduct=Tessaline Amber 8\nStepCount=3\n[Uninstall]\n[Uninstall/Steps]\n"
    "[Uninstall/Steps/1]\nStepType=SetPrefsValue\nKey=/InstallationDir\nValue=/o/T\n"
    "KeepEmptyGroup=1\n[Uninstall/Steps/2]\nStepType=CreateDirectory\nstrPath=/o/T\n"
    "[Uninstall/Steps/3]\nStepType=DataFileCopy\nstrTarget=/o/T/Read me.txt\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The text in UTF-16 with its byte-order mark; `extra` units are put before the last line end.
std::string Utf16(const std::string& utf8, bool big, const std::vector<uint16_t>& extra = {}) {
    std::vector<uint16_t> units = {0xFEFF};
    const std::wstring wide = wxString::FromUTF8(utf8.c_str()).ToStdWstring();
    for (wchar_t c : wide) {
        if (c >= 0x10000) {
            units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(c));
        }
    }
    units.insert(units.end() - 1, extra.begin(), extra.end());
    std::string bytes;
    for (uint16_t u : units) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        bytes += big ? hi : lo;
        bytes += big ? lo : hi;
    }
    return bytes;
}

std::string DeepGroup(const std::string& under, int names) {
    std::string line = "[" + under;
    for (int i = 0; i < names; ++i) line += "/a";
    return line + "]\n";
}

using D = RecordDamage;

struct ReadCase {
    const char* name;
    std::string bytes;
    std::set<RecordDamage> damage;  // what the reader reports
    // Where the reader reads otherwise than wxFileConfig did, on purpose: why, and the one key
    // where it shows, with the reader's value there (null: absent).
    const char* differs = nullptr;
    const wchar_t* key = nullptr;
    const wchar_t* readerValue = nullptr;
};

// Records well-formed and damaged, read by the reader and by wxFileConfig: everything the engine
// reads is the same, except where a difference is named; the damage is reported, and nothing
// reaches a toolkit check (the binary fails any test that does).
TEST(RecordReaderTest, ReadsWhatWxFileConfigReadOrSaysWhyNot) {
    const std::string steps = kRecord.substr(kRecord.find("[Uninstall]"));
    const ReadCase cases[] = {
        {"as an installation writes it", kRecord, {}},
        {"values with escapes",
         Replaced(kRecord, "Value=/o/T\n", "Value=\" C:\\\\x\\ty\\n\\r\\\"z\\\"\"\n"),
         {}},
        {"comments, blank lines and blanks around names and values",
         "; made by hand\n\n  [Globals]  ; the globals\n  StepCount =  3\t\n# a comment\n" + steps,
         {}},
        {"line ends of CR and LF", Replaced(kRecord, "\n", "\r\n"), {}},
        {"line ends of CR", Replaced(kRecord, "\n", "\r"), {}},
        {"no line end at the end", kRecord.substr(0, kRecord.size() - 1), {}},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + kRecord, {}},
        {"UTF-16, little-endian",
         Utf16(Replaced(kRecord, "Read me",
                        "R\xC3\xA9"
                        "ad \xF0\x9F\x98\x80"),
               false),
         {}},
        {"UTF-16, big-endian", Utf16(kRecord, true), {}},
        {"groups in another case and spelling, each once",
         Replaced(Replaced(kRecord, "[Uninstall/Steps/2]", "[uninstall//STEPS/./2/]"),
                  "[Uninstall/Steps/3]", "[Uninstall/x/../Steps/3]"),
         {}},
        {"the root named", "[]\nx=1\n[/]\n" + kRecord, {}},
        {"a huge count", Replaced(kRecord, "StepCount=3", "StepCount=99999999999999999999"), {}},
        {"a long line", Replaced(kRecord, "Read me", std::string(200000, 'x')), {}},
        {"an empty [Globals] appended", kRecord + "[Globals]\n", {D::kRepeatedGroup}},
        {"a second [Globals] with a smaller count",
         kRecord + "[Globals]\nStepCount=1\n",
         {D::kRepeatedGroup, D::kRepeatedEntry}},
        {"a step's group again, in another case",
         kRecord + "[uninstall/STEPS/2]\nstrPath=/o/U\n",
         {D::kRepeatedGroup, D::kRepeatedEntry}},
        {"every group twice", kRecord + kRecord, {D::kRepeatedGroup, D::kRepeatedEntry}},
        {"a count twice in its group",
         Replaced(kRecord, "StepCount=3", "StepCount=3\nstepcount=2"),
         {D::kRepeatedEntry}},
        {"lines without a name", "=x\n" + kRecord + "  = y\n\\ =z\n", {D::kNoName}},
        {"lines without '='",
         Replaced(kRecord, "[Uninstall]\n", "[Uninstall]\nStepCount\n"),
         {D::kNoEquals}},
        {"a group line without its ']'", kRecord + "[Globals\nStepCount=9\n", {D::kUnclosedGroup}},
        {"text after a group line",
         Replaced(kRecord, "[Globals]", "[Globals] x"),
         {D::kTextAfterGroup}},
        {"'..' above the top", Replaced(kRecord, "[Globals]", "[../Globals]"), {D::kExtraParent}},
        {"a stray quote",
         Replaced(kRecord, "Value=/o/T\n", "Value=\"\\\"\"\"\nstrNote=\"a\"b\"\n"),
         {D::kStrayQuote}},
        {"an unknown escape",
         Replaced(kRecord, "Read me.txt",
                  "R\\qe\\\xC3\xA9"
                  "ad me.txt"),
         {D::kUnknownEscape}},
        {"a backslash at the end of a value",
         Replaced(kRecord, "Read me.txt", "Read me.txt\\"),
         {D::kTrailingBackslash}},
        {"a NUL",
         Replaced(kRecord, "Read me.txt", std::string("Read me.txt\0junk", 16)),
         {D::kNul}},
        {"a deep group line before the steps",
         Replaced(kRecord, "[Uninstall]\n", DeepGroup("x", 40) + "StepCount=7\n[Uninstall]\n"),
         {D::kDeepGroup}},
        {"bytes that are no UTF-8",
         Replaced(kRecord, "Read me",
                  "R\xE9"
                  "ad me"),
         {D::kNotUtf8},
         "wxFileConfig read the whole file as Latin-1, changing every other character that is "
         "not ASCII; the reader reads each such byte as the host's stand-in for it, so that the "
         "path names the bytes of the file on the disk",
         L"/Uninstall/Steps/3/strTarget",
         L"/o/T/R\U001000E9ad me.txt"},
        {"an overlong '/'",
         Replaced(kRecord, "Read me",
                  "..\xE0\x80\xAF"
                  "etc"),
         {D::kNotUtf8},
         "wxFileConfig read an overlong form as the character it spells (here a '/', which makes "
         "another path of it); the reader reads its bytes as stand-ins",
         L"/Uninstall/Steps/3/strTarget",
         L"/o/T/..\U001000E0\U00100080\U001000AFetc.txt"},
        {"UTF-16 with half a character",
         Utf16(kRecord, false, {0xD800}),
         {D::kBrokenUtf16},
         "wxFileConfig read nothing of such a file (every step of it was left); the reader reads "
         "it all, the half character as it stands",
         L"/Globals/StepCount",
         L"3"},
        {"a name beginning with '!'",
         Replaced(kRecord, "strTarget=", "!strTarget=/o/T/other\nstrTarget="),
         {D::kReservedName},
         "wxFileConfig read '!name' as 'name' that no later line may change; no record writes "
         "such a name, and the reader leaves it out",
         L"/Uninstall/Steps/3/strTarget",
         L"/o/T/Read me.txt"},
        {"a deep group line below a step",
         kRecord + DeepGroup("Uninstall/Steps/7", 20) + "k=1\n",
         {D::kDeepGroup},
         "wxFileConfig made the groups of such a line, a step's among them; the reader makes "
         "none, as a line of more names than a record has is none of a record's",
         L"/Uninstall/Steps/*",
         L"1|2|3"},
    };
    TempDir dir;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "record.log";
        WriteWholeFile(path, c.bytes);
        Damages damages;
        std::unique_ptr<RecordWriter> record =
            RecordReader::ReadFile(wxString::FromUTF8(path.c_str()), &damages);
        EXPECT_EQ(damages.kinds, c.damage);
        std::map<wxString, wxString> read = EngineValues(*record);
        std::map<wxString, wxString> before = EngineValues(*ConfigOf(path));
        // The steps are there to be read in every case.
        EXPECT_FALSE(read[wxT("/Uninstall/Steps/3/StepType")].empty());
        if (c.differs) {
            const wxString key(c.key);
            if (c.readerValue) {
                EXPECT_EQ(read[key], wxString(c.readerValue));
            } else {
                EXPECT_EQ(read.count(key), 0u);
            }
            EXPECT_NE(read[key], before[key]) << "no longer differs: " << c.differs;
            read.erase(key);
            before.erase(key);
            // Everything else that wxFileConfig read at all reads the same.
            if (c.damage.count(D::kBrokenUtf16)) continue;
            if (c.damage.count(D::kNotUtf8)) continue;
        }
        EXPECT_EQ(read, before);
    }
}

}  // namespace
