// The record writer against wxFileConfig itself: the same writes give the same file, byte for
// byte, and read back the same values.
#include "installer/program/recordwriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/convauto.h>
#include <wx/fileconf.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "enginefixture.h"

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

// The record writer reads a file only when wxFileConfig would read it without a word, and then
// reads every value as wxFileConfig does; later writes land on the same lines. Files it does not
// read are wxFileConfig's alone.
void ExpectReadAsWxFileConfigReads(const std::string& path, const std::string& bytes,
                                   int* readByWriter) {
    WriteWholeFile(path, bytes);
    std::unique_ptr<RecordWriter> writer = RecordWriter::ReadFile(wxString::FromUTF8(path.c_str()));
    if (!writer) return;
    ++*readByWriter;
    LogCapture log;
    auto config =
        std::make_unique<wxFileConfig>(wxT("App"), wxT("Vendor"), wxString::FromUTF8(path.c_str()),
                                       wxEmptyString, wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
    config->SetExpandEnvVars(false);
    EXPECT_TRUE(log.all.empty()) << "wxFileConfig has something to say about:\n" << bytes;
    std::vector<wxString> keys;
    CollectEntries(*config, wxString(), &keys);
    // Also what the lines seem to name, so that the writer holds nothing wxFileConfig doesn't.
    wxString group;
    for (const wxString& line : wxSplit(wxString::FromUTF8(bytes.c_str()), wxT('\n'), 0)) {
        if (line.StartsWith(wxT("["))) {
            group = wxT("/") + line.Mid(1).BeforeLast(wxT(']'));
        } else if (line.Contains(wxT("="))) {
            keys.push_back(group + wxT("/") + line.BeforeFirst(wxT('=')));
        }
    }
    keys.push_back(wxT("/Globals/StepCount"));
    for (const wxString& key : keys) {
        wxString fromConfig, fromWriter;
        const bool inConfig = config->Read(key, &fromConfig);
        EXPECT_EQ(writer->Read(key, &fromWriter), inConfig) << key << " in\n" << bytes;
        EXPECT_EQ(fromWriter, fromConfig) << key;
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
        writer->Write(wxString(w[0]), wxString(w[1]));
    }
    config.reset();  // saves
    EXPECT_TRUE(writer->Save(wxString::FromUTF8((path + ".writer").c_str())));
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
    int readByWriter = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectReadAsWxFileConfigReads(dir / ("read" + std::to_string(i) + ".log"), texts[i],
                                      &readByWriter);
    }
    // The writer's own records and the well-formed ones among the rest are its to read.
    EXPECT_GT(readByWriter, static_cast<int>(std::size(kCases)) + 10);
}

}  // namespace
