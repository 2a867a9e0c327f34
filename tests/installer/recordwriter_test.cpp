// The record writer against wxFileConfig itself: the same writes give the same file, byte for
// byte, and read back the same values.
#include "installer/program/recordwriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/convauto.h>
#include <wx/fileconf.h>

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

}  // namespace
