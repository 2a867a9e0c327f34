// The translation-table builder refuses translation files that would show wrong texts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Declared here so posix_spawn can hand the builder the test's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The status is the builder's exit code, or -1 when spawning failed or the child did not exit
// normally. The errors are whatever the builder wrote to its standard error.
struct RunResult {
    int status = -1;
    std::string errors;
};

// Reads the bytes unchanged, with no line-ending conversion. A file that cannot be opened gives an
// empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode and truncation make the file hold exactly the given bytes, including deliberately
// invalid UTF-8 sequences.
void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class MkLangTableTest : public ::testing::Test {
protected:
    // Each test works in a fresh directory under /tmp on its own copy of the project's translation
    // files, so Change can edit them without touching the sources. mkdtemp fills in the XXXXXX of
    // the pattern in place.
    void SetUp() override {
        char pattern[] = "/tmp/mklangtable-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directory(dir_ / "translations");
        for (const auto& entry :
             fs::directory_iterator(fs::path(SETUP_SOURCE_DIR) / "translations"))
            fs::copy_file(entry.path(), dir_ / "translations" / entry.path().filename());
    }
    // Removes the whole directory, with the copied files, errors.txt and any table built.
    void TearDown() override { fs::remove_all(dir_); }

    fs::path File(const std::string& name) const { return dir_ / "translations" / name; }

    // Replaces the first occurrence of `from` in a translation file.
    void Change(const std::string& name, const std::string& from, const std::string& to) {
        // If `from` is not found, the assertion fails the test and leaves the file unchanged. A
        // case whose pattern no longer matches the files therefore cannot pass unnoticed.
        std::string text = ReadAll(File(name));
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        WriteAll(File(name), text);
    }

    // The builder gets the extra arguments first, then every file now in the translations
    // directory, in the order the directory iteration yields them.
    RunResult Run(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {std::string(SETUP_BINARY_DIR) + "/bin/mklangtable"};
        args.insert(args.end(), extra.begin(), extra.end());
        for (const auto& entry : fs::directory_iterator(dir_ / "translations"))
            args.push_back(entry.path().string());
        std::vector<char*> argv;
        // data() gives writable pointers into the strings in args, which must stay alive until the
        // spawn returns.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        const std::string errorFile = (dir_ / "errors.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard error (descriptor 2) of the child goes to errors.txt, truncated so each run
        // starts it empty.
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        RunResult result;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // A child ended by a signal counts as -1, so it never matches an expected exit code.
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        result.errors = ReadAll(errorFile);
        return result;
    }

    fs::path dir_;
};

TEST_F(MkLangTableTest, ProjectTranslationsPassAndBuildTheTable) {
    const fs::path out = dir_ / "table.cpp";
    RunResult r = Run({"-o", out.string()});
    EXPECT_EQ(r.status, 0) << r.errors;
    const std::string table = ReadAll(out);
    EXPECT_NE(table.find("kTranslationTable"), std::string::npos);
    // A known German translation must appear as a quoted string in the generated table.
    EXPECT_NE(table.find("\"Abbrechen\""), std::string::npos);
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
         "lacks the source text \"Cancel\""},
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an unedited copy of the translations, made in a new directory that
        // the TearDown below removes.
        SetUp();
        Change(c.file, c.from, c.to);
        const fs::path out = dir_ / "table.cpp";
        RunResult r = Run({"-o", out.string()});
        // A refusal must end with exit code 1 specifically, not merely a non-zero code.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        EXPECT_FALSE(fs::exists(out));  // no half-built table
        TearDown();
    }
    // Leaves a directory in place for the TearDown the framework runs after the test.
    SetUp();
}

TEST_F(MkLangTableTest, RefusesAnIncompleteSetOfLanguages) {
    // With this file gone, index 22 belongs to no file, and the builder must name that index.
    fs::remove(File("fi_FI.txt"));
    RunResult r = Run();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("no file has index 22"), std::string::npos) << r.errors;
}

}  // namespace
