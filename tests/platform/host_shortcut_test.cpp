/*
 * Checks how desktop entries are made and read back for programs and documents. WriteShortcut
 * writes a ".desktop" file for a target and its working folder, and ReadShortcut parses one back
 * into ShortcutInfo. The icon, the Exec line and the file mode depend on the target's kind and on
 * the folder the entry lands in. Paths pass through FromFs and ToFs, and shell folders come from
 * FolderPath below the fixture's root. Entries inside a program group are followed by menu and
 * directory files, which UpdateProgramGroupMenu rewrites or removes once entries are deleted.
 * DesktopEntryNeedsTerminal searches the XDG data folders for an entry that handles a MIME type.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/hostenv.h"
#include "platform/hostpaths.h"
#include "platform/shortcut.h"
#include "tests/common/testhost.h"

namespace {

namespace fs = std::filesystem;
using testfiles::ReadWholeFile;
using testhost::TempHost;

// The fixture adds nothing of its own; scratch, root and env come from TempHost.
class ShortcutTest : public TempHost {};

TEST_F(ShortcutTest, WritesADesktopEntry) {
    EXPECT_EQ(winhost::ShortcutExtension(), "desktop");
    std::string link = scratch + "/Tessaline Amber 8.desktop";
    ASSERT_TRUE(
        winhost::WriteShortcut(link, "/opt/Corvanel/Tessaline Amber 8.exe", "/opt/Corvanel/"));
    // Name is the link's file name without ".desktop", Exec quotes the program because of its
    // spaces, and Path keeps the folder exactly as given, trailing slash included.
    EXPECT_EQ(ReadWholeFile(link),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Tessaline Amber 8\n"
              "Exec=\"/opt/Corvanel/Tessaline Amber 8.exe\"\n"
              "Path=/opt/Corvanel/\n"
              "Icon=application-x-executable\n");
    // An entry written straight into scratch gets the owner's execute bit.
    struct stat st;
    ASSERT_EQ(stat(link.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(ShortcutTest, AwkwardCharactersSurviveTheRoundTrip) {
    // The program path holds a quote, a dollar, a backtick, a percent, a backslash and non-ASCII
    // letters; the folder starts with a space and holds a tab and a backslash.
    wxString program = wxString::FromUTF8("/opt/A \"quoted\" $HOME `x` 100% \\ Ünïcode/run.exe");
    wxString folder = wxString::FromUTF8(" /opt/with\ttab\\/");
    std::string link = scratch + "/Odd name.desktop";
    ASSERT_TRUE(winhost::WriteShortcut(winhost::FromFs(link.c_str()), program, folder));
    // A program whose path holds "%" starts through a first word that launchers find on PATH:
    // they look for the program before they undo "%%".
    EXPECT_EQ(winhost::DesktopExecValue("/a b/c\\d\"e%f"),
              "nice -n 0 \"/a b/c\\\\\\\\d\\\\\"e%%f\"");
    // With no "%" there is no "nice" prefix. Traced: the backslash in "c\d" becomes two for the
    // Exec quoting and then four for the string escapes, and the quote becomes \" and then \\".
    EXPECT_EQ(winhost::DesktopExecValue("/a b/c\\d\"e=f"), "\"/a b/c\\\\\\\\d\\\\\"e=f\"");
    // Reading the entry back undoes every escape, so the exact program and folder strings return.
    winhost::ShortcutInfo info;
    ASSERT_TRUE(winhost::ReadShortcut(winhost::FromFs(link.c_str()), &info));
    EXPECT_EQ(info.name, "Odd name");
    EXPECT_EQ(info.program, program);
    EXPECT_EQ(info.workingFolder, folder);
}

TEST_F(ShortcutTest, ADocumentOpensWithTheDesktopsOpener) {
    std::string link = scratch + "/Read me.desktop";
    wxString doc = wxString::FromUTF8("/opt/Corvanel/Read me 100% \"$x\" \u00e9.txt");
    ASSERT_TRUE(winhost::WriteShortcut(winhost::FromFs(link.c_str()), doc, "/opt/Corvanel/"));
    // One quoted argument: the quote and the dollar take a backslash, the percent is doubled,
    // and each backslash is doubled again by the string escapes.
    EXPECT_EQ(ReadWholeFile(link),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Read me\n"
              "Exec=xdg-open \"/opt/Corvanel/Read me 100%% \\\\\"\\\\$x\\\\\" \u00e9.txt\"\n"
              "Path=/opt/Corvanel/\n"
              "Icon=text-x-generic\n");
    // ReadShortcut recognises the xdg-open form, gives back the document's own path rather than
    // the opener, and marks the entry as a document.
    winhost::ShortcutInfo info;
    ASSERT_TRUE(winhost::ReadShortcut(winhost::FromFs(link.c_str()), &info));
    EXPECT_EQ(info.program, doc);
    EXPECT_TRUE(info.isDocument);
    EXPECT_EQ(info.icon, "text-x-generic");
}

// Most targets under /opt/P do not exist, so for them the icon follows from the path alone; the
// ones in App are real files.
TEST_F(ShortcutTest, IconsByTheTargetsKind) {
    const std::string app = scratch + "/App";
    ASSERT_EQ(mkdir(app.c_str(), 0755), 0);
    // A PNG beside the program under the same base name is taken as the program's icon.
    ASSERT_TRUE(testfiles::WriteWholeFile(app + "/Viewer.exe", "x"));
    ASSERT_TRUE(testfiles::WriteWholeFile(app + "/Viewer.png", "png"));
    // An executable file with no extension counts as a program.
    ASSERT_TRUE(testfiles::WriteWholeFile(app + "/run", "#!/bin/sh\n"));
    ASSERT_EQ(chmod((app + "/run").c_str(), 0755), 0);
    // Documents with the execute bit (planted scripts) are documents all the same: opened, never
    // run.
    for (const char* document : {"/Read me.txt", "/index.html"}) {
        // Both files carry a shell header and execute bits, yet their extensions keep them
        // documents.
        ASSERT_TRUE(testfiles::WriteWholeFile(app + document, "#!/bin/sh\ntouch ran\n"));
        ASSERT_EQ(chmod((app + document).c_str(), 0755), 0);
    }
    // A Help or help folder gives help-browser whatever the extension's case, as with ".HTM";
    // other HTML gives text-html, ".jpg" gives image-x-generic, and an unknown extension such as
    // ".bin" falls back to text-x-generic.
    const struct {
        std::string target;
        std::string icon;
    } cases[] = {
        {"/opt/P/Tessaline Amber 8.exe", "application-x-executable"},
        {app + "/Viewer.exe", app + "/Viewer.png"},  // the product installs its own icon
        {app + "/run", "application-x-executable"},
        {app + "/Read me.txt", "text-x-generic"},
        {app + "/index.html", "text-html"},
        {"/opt/P/Read me.txt", "text-x-generic"},
        {"/opt/P/order.txt", "text-x-generic"},
        {"/opt/P/Help/index.html", "help-browser"},
        {"/opt/P/help/de/index.HTM", "help-browser"},
        {"/opt/P/news.html", "text-html"},
        {"/opt/P/example.jpg", "image-x-generic"},
        {"/opt/P/data.bin", "text-x-generic"},
    };
    // Each target is checked twice, through ShortcutIcon directly and through a written and reread
    // entry; the same link file is overwritten on every pass.
    for (const auto& c : cases) {
        EXPECT_EQ(winhost::ShortcutIcon(winhost::FromFs(c.target.c_str())), c.icon) << c.target;
        std::string link = scratch + "/entry.desktop";
        ASSERT_TRUE(winhost::WriteShortcut(link, winhost::FromFs(c.target.c_str()), ""));
        winhost::ShortcutInfo info;
        ASSERT_TRUE(winhost::ReadShortcut(link, &info));
        EXPECT_EQ(std::string(info.icon.utf8_str()), c.icon) << c.target;
        // A target counts as a program when its icon is the executable one or its path names
        // ".exe"; Viewer.exe is one despite its PNG icon.
        EXPECT_EQ(info.isDocument, c.icon.find("x-executable") == std::string::npos &&
                                       c.target.find(".exe") == std::string::npos)
            << c.target;
    }
}

// The icon the caller knows the installation brings stands for a program's, never a document's.
TEST_F(ShortcutTest, TheProductsIconGivenBeforeItIsThere) {
    const std::string link = scratch + "/entry.desktop";
    winhost::ShortcutInfo info;
    // The icon passed in is used for a program even though that PNG does not exist.
    ASSERT_TRUE(winhost::WriteShortcut(link, "/opt/P/Viewer.exe", "/opt/P/", "/opt/P/Viewer.png"));
    ASSERT_TRUE(winhost::ReadShortcut(link, &info));
    EXPECT_EQ(info.icon, "/opt/P/Viewer.png");
    // For a document the icon passed in is ignored and the kind's icon is used.
    ASSERT_TRUE(winhost::WriteShortcut(link, "/opt/P/Read me.txt", "/opt/P/", "/opt/P/Viewer.png"));
    ASSERT_TRUE(winhost::ReadShortcut(link, &info));
    EXPECT_EQ(info.icon, "text-x-generic");
}

// Desktops run only executable entries on the desktop; menu entries are read, plain files.
TEST_F(ShortcutTest, OnlyTheDesktopsEntriesAreExecutable) {
    // With umask 027 the modes are predictable: 0777 & ~027 = 0750 for executable desktop entries
    // and 0666 & ~027 = 0640 for menu entries.
    const mode_t old = umask(027);
    const struct {
        winhost::Folder folder;
        const char* below;
        mode_t mode;
    } cases[] = {
        {winhost::Folder::Desktop, "", 0750},
        {winhost::Folder::CommonDesktop, "", 0750},
        {winhost::Folder::Programs, "", 0640},
        {winhost::Folder::Programs, "/Tools/Viewer", 0640},
        {winhost::Folder::CommonPrograms, "/Viewer", 0640},
    };
    for (const auto& c : cases) {
        // FolderPath gives the shell folder below the test root, and "below" adds subfolders that
        // are made first.
        const std::string folder = winhost::ToFs(winhost::FolderPath(c.folder)) + c.below;
        ASSERT_TRUE(winhost::EnsureFolder(winhost::FromFs(folder.c_str())));
        const std::string link = folder + "/Viewer.desktop";
        ASSERT_TRUE(
            winhost::WriteShortcut(winhost::FromFs(link.c_str()), "/opt/V/Viewer.exe", "/opt/V/"));
        struct stat st;
        ASSERT_EQ(stat(link.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << link;
    }
    // The old umask is restored so later tests see their usual modes.
    umask(old);
}

TEST_F(ShortcutTest, ReplacesAnExistingFileAndFailsWithoutItsFolder) {
    std::string link = scratch + "/App.desktop";
    ASSERT_TRUE(testfiles::WriteWholeFile(link, "old"));
    // An existing file at the link's place, even one that is not an entry, is replaced.
    ASSERT_TRUE(winhost::WriteShortcut(link, "/bin/true", "/bin/"));
    winhost::ShortcutInfo info;
    ASSERT_TRUE(winhost::ReadShortcut(link, &info));
    EXPECT_EQ(info.program, "/bin/true");

    // A missing parent folder is not created: the write fails and leaves no trace, and reading
    // fails too.
    EXPECT_FALSE(winhost::WriteShortcut(scratch + "/missing/App.desktop", "/bin/true", "/bin/"));
    EXPECT_FALSE(testfiles::PathExists(scratch + "/missing"));
    EXPECT_FALSE(winhost::ReadShortcut(scratch + "/missing/App.desktop", &info));
}

// Desktop entries are UTF-8 text and menus name them by UTF-8 names below the programs folder: an
// entry for a path of other bytes would start or open nothing, so none is written. Where the
// shell folder itself lies is no part of the entry.
TEST_F(ShortcutTest, NamesThatArentUtf8MakeNoEntry) {
    // The folder's name holds a byte that is not UTF-8, so every path below it is one of "other
    // bytes".
    ASSERT_EQ(mkdir((scratch + "/x\xff").c_str(), 0755), 0);
    const wxString bad = winhost::FromFs((scratch + "/x\xff").c_str());
    const wxString good = winhost::FromFs(scratch.c_str());
    // Each case makes a different part non-UTF-8: the link's folder, the link's own name, the
    // program, a document, the working folder or the icon. The last case passes the bad folder as
    // the root, so the bad bytes lie only in the shell folder and the entry is written.
    const struct {
        wxString link, program, folder, icon, root;
        bool written;
    } cases[] = {
        {bad + "/App.desktop", good + "/App.exe", good, wxString(), good, false},
        {winhost::FromFs((scratch + "/\xe9.desktop").c_str()), good + "/App.exe", good, wxString(),
         wxString(), false},
        {good + "/App.desktop", bad + "/App.exe", good, wxString(), wxString(), false},
        {good + "/Read me.desktop", bad + "/Read me.txt", good, wxString(), wxString(), false},
        {good + "/App.desktop", good + "/App.exe", bad, wxString(), wxString(), false},
        {good + "/App.desktop", good + "/App.exe", good, bad + "/App.png", wxString(), false},
        {bad + "/App.desktop", good + "/App.exe", good, wxString(), bad, true},
    };
    for (const auto& c : cases) {
        // errno is cleared so that an EILSEQ found afterwards is known to come from this write.
        errno = 0;
        EXPECT_EQ(winhost::WriteShortcut(c.link, c.program, c.folder, c.icon, c.root), c.written)
            << c.link;
        // The value is saved before PathExists runs, because that call may change errno.
        const int reason = errno;
        EXPECT_EQ(testfiles::PathExists(winhost::ToFs(c.link)), c.written) << c.link;
        if (!c.written) {
            EXPECT_EQ(reason, EILSEQ) << c.link;
        }
    }
}

// A shortcut in a program group makes the group a submenu; the last one undone takes it away.
TEST_F(ShortcutTest, AProgramGroupIsASubmenuOfItsOwn) {
    // The expected folders for one user and for all users, each relative to the fixture's root.
    const struct {
        bool allUsers;
        std::string programs, merged, directories;
    } scopes[] = {
        {false, "/Users/tester/AppData/Roaming/Microsoft/Windows/Start Menu/Programs",
         "/Users/tester/.config/menus/applications-merged",
         "/Users/tester/.local/share/desktop-directories"},
        {true, "/ProgramData/Microsoft/Windows/Start Menu/Programs",
         "/etc/xdg/menus/applications-merged", "/usr/local/share/desktop-directories"},
    };
    for (const auto& scope : scopes) {
        SCOPED_TRACE(scope.allUsers ? "all users" : "one user");
        const std::string programs = winhost::ToFs(winhost::FolderPath(
            scope.allUsers ? winhost::Folder::CommonPrograms : winhost::Folder::Programs));
        ASSERT_EQ(programs, root + scope.programs);
        // The group is two levels deep, and its name holds "&" to exercise both the file-name and
        // the XML escaping.
        const std::string group = programs + "/Tools/Viewer & Co";
        ASSERT_TRUE(winhost::EnsureFolder(winhost::FromFs(group.c_str())));
        ASSERT_TRUE(winhost::WriteShortcut(winhost::FromFs((group + "/Viewer.desktop").c_str()),
                                           "/opt/V/Viewer.exe", "/opt/V/"));
        ASSERT_TRUE(winhost::WriteShortcut(winhost::FromFs((group + "/Read me.desktop").c_str()),
                                           "/opt/V/Read me.txt", "/opt/V/"));
        const std::string merged = root + scope.merged;
        const std::string directories = root + scope.directories;
        // The menu's file name is "winhost-" followed by the group's path below the programs
        // folder, with "/" as "-" and "&" as "%26".
        const std::string menu = merged + "/winhost-Tools-Viewer %26 Co.menu";
        // The outer level's directory entry gets a "-1" suffix, and the file names are the entry
        // paths with "/" as "-" and "&" as "&amp;". "Read me" is listed before "Viewer" even
        // though it was written second.
        EXPECT_EQ(ReadWholeFile(menu),
                  "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
                  "<Menu>\n"
                  "  <Name>Applications</Name>\n"
                  "  <AppDir>" +
                      programs +
                      "</AppDir>\n"
                      "  <DirectoryDir>" +
                      directories +
                      "</DirectoryDir>\n"
                      "  <Menu>\n"
                      "    <Name>Tools</Name>\n"
                      "    <Directory>winhost-Tools-Viewer %26 Co-1.directory</Directory>\n"
                      "    <Menu>\n"
                      "      <Name>Viewer &amp; Co</Name>\n"
                      "      <Directory>winhost-Tools-Viewer %26 Co.directory</Directory>\n"
                      "      <Include>\n"
                      "        <Filename>Tools-Viewer &amp; Co-Read me.desktop</Filename>\n"
                      "        <Filename>Tools-Viewer &amp; Co-Viewer.desktop</Filename>\n"
                      "      </Include>\n"
                      "    </Menu>\n"
                      "  </Menu>\n"
                      "</Menu>\n");
        EXPECT_EQ(ReadWholeFile(directories + "/winhost-Tools-Viewer %26 Co-1.directory"),
                  "[Desktop Entry]\nType=Directory\nName=Tools\nIcon=folder\n");
        EXPECT_EQ(ReadWholeFile(directories + "/winhost-Tools-Viewer %26 Co.directory"),
                  "[Desktop Entry]\nType=Directory\nName=Viewer & Co\nIcon=folder\n");
        // Files for all users must be readable by every user: 0644 for the menu and 0755 for its
        // folder.
        if (scope.allUsers) {
            struct stat st;
            ASSERT_EQ(stat(menu.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0644u);
            ASSERT_EQ(stat(merged.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0755u);
        }

        // One entry undone: the menu lists the other; both undone: nothing of it is left.
        ASSERT_EQ(unlink((group + "/Read me.desktop").c_str()), 0);
        // After one entry is deleted, the update rewrites the menu so that it lists only the
        // remaining one.
        EXPECT_TRUE(winhost::UpdateProgramGroupMenu(winhost::FromFs(group.c_str())));
        EXPECT_EQ(ReadWholeFile(menu).find("Read me"), std::string::npos);
        EXPECT_NE(ReadWholeFile(menu).find("Co-Viewer.desktop"), std::string::npos);
        ASSERT_EQ(unlink((group + "/Viewer.desktop").c_str()), 0);
        ASSERT_EQ(rmdir(group.c_str()), 0);
        // A trailing slash on the group's path is accepted, and the group no longer has to exist.
        EXPECT_TRUE(winhost::UpdateProgramGroupMenu(winhost::FromFs((group + "/").c_str())));
        EXPECT_FALSE(testfiles::PathExists(menu));
        EXPECT_FALSE(testfiles::PathExists(merged));
        EXPECT_FALSE(testfiles::PathExists(directories));
        // For one user, the emptied menus folder is removed as well.
        if (!scope.allUsers) {
            EXPECT_FALSE(testfiles::PathExists(root + "/Users/tester/.config/menus"));
        }
    }
}

// A group whose name takes nearly all a file name may hold still has its menu file and directory
// entries: their names are cut to fit, two such groups keep theirs apart, and the undo finds them.
TEST_F(ShortcutTest, AGroupWithTheLongestNameKeepsItsMenu) {
    const std::string programs = winhost::ToFs(winhost::FolderPath(winhost::Folder::Programs));
    const std::string merged = root + "/Users/tester/.config/menus/applications-merged";
    const std::string directories = root + "/Users/tester/.local/share/desktop-directories";
    // The first two names differ only in the last character, and the third fills a whole name with
    // a subfolder below it, so the menu names must be cut short and still stay distinct.
    const std::vector<std::string> groups{programs + "/" + std::string(250, 'g'),
                                          programs + "/" + std::string(249, 'g') + "h",
                                          programs + "/" + std::string(255, 'g') + "/Sub"};
    for (const std::string& group : groups) {
        ASSERT_TRUE(winhost::EnsureFolder(winhost::FromFs(group.c_str())));
        ASSERT_TRUE(winhost::WriteShortcut(winhost::FromFs((group + "/Viewer.desktop").c_str()),
                                           "/opt/V/Viewer.exe", "/opt/V/"));
    }
    std::vector<std::string> menus, entries;
    for (const auto& entry : fs::directory_iterator(merged)) {
        const std::string name = entry.path().filename().string();
        // No file name may exceed 255 bytes, even after the "winhost-" prefix and the ".menu"
        // suffix are added.
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ(name.substr(name.size() - 5), ".menu") << name;
        menus.push_back(name);
        // Each names its group's entry and its directory entries, which are there.
        const std::string text = ReadWholeFile(entry.path().string());
        EXPECT_NE(text.find("Viewer.desktop</Filename>"), std::string::npos) << text;
        // at + 11 skips the 11 characters of "<Directory>" to reach the name inside it.
        for (size_t at = text.find("<Directory>"); at != std::string::npos;
             at = text.find("<Directory>", at + 1)) {
            const size_t end = text.find("</Directory>", at);
            EXPECT_TRUE(
                testfiles::PathExists(directories + "/" + text.substr(at + 11, end - at - 11)));
        }
    }
    EXPECT_EQ(menus.size(), 3u);
    for (const auto& entry : fs::directory_iterator(directories)) entries.push_back(entry.path());
    // There is one directory entry for each group level: one each for the first two groups and two
    // for the third, making four.
    EXPECT_EQ(entries.size(), 4u);
    // Undone: nothing of the menus is left.
    for (const std::string& group : groups) {
        ASSERT_EQ(unlink((group + "/Viewer.desktop").c_str()), 0);
        EXPECT_TRUE(winhost::UpdateProgramGroupMenu(winhost::FromFs(group.c_str())));
    }
    EXPECT_FALSE(testfiles::PathExists(merged));
    EXPECT_FALSE(testfiles::PathExists(directories));
}

TEST_F(ShortcutTest, FoldersOutsideTheProgramsFoldersMakeNoMenu) {
    const std::string desktop = winhost::ToFs(winhost::FolderPath(winhost::Folder::Desktop));
    const std::string programs = winhost::ToFs(winhost::FolderPath(winhost::Folder::Programs));
    ASSERT_TRUE(winhost::WriteShortcut(winhost::FromFs((desktop + "/App.desktop").c_str()),
                                       "/opt/V/App.exe", "/opt/V/"));
    ASSERT_TRUE(winhost::WriteShortcut(winhost::FromFs((programs + "/App.desktop").c_str()),
                                       "/opt/V/App.exe", "/opt/V/"));
    // A sibling whose name merely begins with the programs folder's is no group.
    ASSERT_TRUE(winhost::EnsureFolder(winhost::FromFs((programs + "Other").c_str())));
    ASSERT_TRUE(winhost::WriteShortcut(winhost::FromFs((programs + "Other/App.desktop").c_str()),
                                       "/opt/V/App.exe", "/opt/V/"));
    // A path that climbs out through ".." lies outside the programs folder, so no menu is made.
    EXPECT_TRUE(winhost::UpdateProgramGroupMenu(winhost::FromFs((programs + "/../x").c_str())));
    // None of the three entries is inside a group, so no menu folders appear.
    EXPECT_FALSE(testfiles::PathExists(root + "/Users/tester/.config"));
    EXPECT_FALSE(testfiles::PathExists(root + "/Users/tester/.local"));
}

TEST_F(ShortcutTest, WhetherAFileTypesProgramNeedsATerminal) {
    const std::string home = scratch + "/data/applications", system = scratch + "/sys";
    ASSERT_TRUE(winhost::EnsureFolder(winhost::FromFs((home + "/kde").c_str())));
    ASSERT_TRUE(winhost::EnsureFolder(winhost::FromFs((system + "/applications").c_str())));
    // Entries are looked up in the user's data folder and in those listed in XDG_DATA_DIRS; the
    // relative one is expected to be ignored.
    env.Set("XDG_DATA_HOME", scratch + "/data");
    env.Set("XDG_DATA_DIRS", system + ":relative/ignored");
    // Each entry gets the same header; the body supplies Exec, Terminal and MimeType.
    auto entry = [](const std::string& path, const std::string& body) {
        ASSERT_TRUE(
            testfiles::WriteWholeFile(path, "[Desktop Entry]\nType=Application\nName=X\n" + body));
    };
    // This entry sits in a subfolder, to show that the search descends below "applications".
    entry(home + "/kde/vi.desktop", "Exec=vi %F\nTerminal=true\nMimeType=text/plain;\n");
    entry(system + "/applications/ed.desktop",
          "Exec=\"/usr/bin/my ed\" %f\nTerminal=true\nMimeType=Text/Plain\n");
    entry(system + "/applications/emacs-term.desktop",
          "Exec=emacs %F\nTerminal=true\nMimeType=text/plain;\n");
    entry(system + "/applications/emacs.desktop",
          "Exec=emacs %F\nTerminal=false\nMimeType=text/plain;\n");
    entry(system + "/applications/nano.desktop",
          "Exec=nano\nTerminal=true\nHidden=true\nMimeType=text/plain;\n");
    // MimeType here follows a new group header, so it is not a key of the main entry.
    entry(system + "/applications/less.desktop",
          "Exec=less\nTerminal=true\n[Desktop Action x]\nMimeType=text/plain;\n");
    const struct {
        const char* mime;
        const char* program;
        bool terminal;
    } cases[] = {
        {"text/plain", "vi", true},              // in a subfolder of the user's entries
        {"text/plain", "/usr/bin/my ed", true},  // quoted, the type in another case
        {"text/html", "vi", false},              // not for this type
        {"text/plain", "emacs", false},          // another entry runs it without a terminal
        {"text/plain", "nano", false},           // hidden
        {"text/plain", "less", false},           // the type is no key of the entry
        {"text/plain", "gedit", false},
    };
    for (const auto& c : cases) {
        // The program is matched against the first word of Exec, quoted or not, and the MIME type
        // is compared without regard to case.
        EXPECT_EQ(winhost::DesktopEntryNeedsTerminal(c.mime, c.program), c.terminal) << c.program;
    }
}

}  // namespace
