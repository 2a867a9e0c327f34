// The translation-table builder refuses translation files that would show wrong texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtool.h"
#include "tests/common/testfiles.h"

namespace fs = std::filesystem;

namespace {

using testfiles::ReadWholeFile;
using testfiles::WriteWholeFile;

// Each test gets a temporary folder holding a copy of the project's translation files. Run hands
// every file found there to mklangtable, so a test changes what the tool sees only by editing or
// removing those copies.
class MkLangTableTest : public ::testing::Test {
protected:
    // Starts from the project's translations again (the cases of a table-driven test call it).
    void SetUp() override {
        // Everything under dir_ is deleted, not just the translations, so a table.cpp left by an
        // earlier case is gone before the next case checks that no table appears.
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        fs::create_directory(dir_ / "translations");
        for (const auto& entry :
             fs::directory_iterator(fs::path(SETUP_SOURCE_DIR) / "translations"))
            fs::copy_file(entry.path(), dir_ / "translations" / entry.path().filename());
    }

    fs::path File(const std::string& name) const { return dir_ / "translations" / name; }

    // Replaces the first occurrence of `from` in a translation file.
    void Change(const std::string& name, const std::string& from, const std::string& to) {
        std::string text = ReadWholeFile(File(name));
        const size_t at = text.find(from);
        // An ASSERT inside a void helper only leaves Change, not the test; the streamed text shows
        // which expected snippet was missing.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        WriteWholeFile(File(name), text);
    }

    ToolResult Run(const std::vector<std::string>& extra = {}) {
        // The extra options go first, then each translation path in the order the directory
        // iterator yields them.
        std::vector<std::string> args = extra;
        for (const auto& entry : fs::directory_iterator(dir_ / "translations"))
            args.push_back(entry.path().string());
        return RunTool("mklangtable", args);
    }

    testfiles::TempDir temp_;
    // Members are initialised in declaration order, so temp_ must stay above dir_; dir_ reads
    // temp_.path() when it is built.
    const fs::path dir_ = temp_.path();
};

TEST_F(MkLangTableTest, ProjectTranslationsPassAndBuildTheTable) {
    const fs::path out = dir_ / "table.cpp", count = dir_ / "count.h";
    ToolResult r = Run({"-o", out.string(), "-c", count.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string table = ReadWholeFile(out);
    EXPECT_NE(table.find("kTranslationTable"), std::string::npos);
    EXPECT_NE(table.find("\"Abbrechen\""), std::string::npos);
    // The count is the English file's number of texts.
    const std::string english = ReadWholeFile(File("en_GB.txt"));
    // Counts each "\nmsgid " match; the next search starts at at + 1 so the same match is not
    // counted twice.
    size_t texts = 0;
    for (size_t at = english.find("\nmsgid "); at != std::string::npos;
         at = english.find("\nmsgid ", at + 1))
        ++texts;
    EXPECT_NE(ReadWholeFile(count).find(
                  "constexpr int kSourceTextCount = " + std::to_string(texts) + ";\n"),
              std::string::npos)
        << ReadWholeFile(count);
}

// A text added to every file, in its place, needs nothing else: the count follows.
TEST_F(MkLangTableTest, ATextAddedToEveryFileRaisesTheCount) {
    const fs::path before = dir_ / "before.h", after = dir_ / "after.h";
    ASSERT_EQ(Run({"-c", before.string()}).exitCode, 0);
    // Every file gets the new text just before "Cancel", so the files stay aligned. "Canberra"
    // sorts before "Cancel" ("b" < "c"), which keeps the order the tool checks.
    for (const auto& entry : fs::directory_iterator(dir_ / "translations")) {
        const bool english = entry.path().filename() == "en_GB.txt";
        // The English file holds only msgid lines here, so it gets a bare msgid. Every other file
        // also needs an empty msgstr and a blank line to keep its entry shape.
        Change(entry.path().filename().string(), "msgid \"Cancel\"",
               english ? "msgid \"Canberra\"\nmsgid \"Cancel\""
                       : "msgid \"Canberra\"\nmsgstr \"\"\n\nmsgid \"Cancel\"");
    }
    ToolResult r = Run({"-c", after.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto count = [](const fs::path& header) {
        const std::string text = ReadWholeFile(header);
        const size_t at = text.find("kSourceTextCount = ");
        // 19 is the length of "kSourceTextCount = "; stoi stops at the ';'. The lambda gives -1
        // when the header has no count.
        return at == std::string::npos ? -1 : std::stoi(text.substr(at + 19));
    };
    // Keeps the next check meaningful: if both reads gave -1, the +1 comparison alone could not
    // catch it.
    EXPECT_GT(count(before), 100);
    EXPECT_EQ(count(after), count(before) + 1);
}

TEST_F(MkLangTableTest, RefusesBrokenTranslationFiles) {
    struct Case {
        const char* what;
        const char* file;
        std::string from;
        std::string to;
        const char* message;
    } cases[] = {
        {"invalid UTF-8", "de_DE.txt", "msgstr \"Abbrechen\"",
         "msgstr \"Abbr\xC3\x28"
         "chen\"",
         "is not valid UTF-8"},
        {"overlong UTF-8", "de_DE.txt", "msgstr \"Abbrechen\"", "msgstr \"\xC0\xAF\"",
         "is not valid UTF-8"},
        {"byte-order mark", "de_DE.txt", "#", "\xEF\xBB\xBF#", "byte-order mark"},
        {"source text reworded", "en_GB.txt", "msgid \"Cancel\"", "msgid \"Cancel it\"",
         "is \"Cancel\", expected \"Cancel it\""},
        {"source texts out of order", "en_GB.txt", "msgid \"Cancel\"\nmsgid \"Choose Folder\"",
         "msgid \"Choose Folder\"\nmsgid \"Cancel\"", "in UTF-16 order"},
        {"translation of another text", "de_DE.txt", "msgid \"Cancel\"", "msgid \"Close\"",
         "expected \"Cancel\""},
        {"conversion dropped", "de_DE.txt", "msgstr \"%s starten\"", "msgstr \"starten\"",
         "same printf conversions"},
        {"conversion changed", "ja_JP.txt", "msgstr \"%s ヘルプ\"", "msgstr \"%d ヘルプ\"",
         "same printf conversions"},
        {"stray percent", "de_DE.txt", "msgstr \"%s starten\"", "msgstr \"%s starten 100%\"",
         "stray"},
        {"mnemonic in a translation", "de_DE.txt", "msgstr \"Abbrechen\"", "msgstr \"&Abbrechen\"",
         "carries \"&\""},
        {"unknown escape", "de_DE.txt", "msgstr \"Abbrechen\"", "msgstr \"Ab\\qbrechen\"",
         "unknown escape"},
        {"two files with one index", "ar.txt", "index 1", "index 7", "has index 7"},
    };
    // Each case starts from the project's files again, so only this case's single edit is present
    // when the tool runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Change(c.file, c.from, c.to);
        const fs::path out = dir_ / "table.cpp";
        ToolResult r = Run({"-o", out.string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refused run must exit 1 and leave no output file behind.
        EXPECT_FALSE(fs::exists(out));  // no half-built table
    }
}

TEST_F(MkLangTableTest, RefusesAnIncompleteSetOfLanguages) {
    // Deleting one language leaves a gap in the indexes, and the tool must name the missing index.
    fs::remove(File("fi_FI.txt"));
    ToolResult r = Run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no file has index 22"), std::string::npos) << r.err;
}

}  // namespace
