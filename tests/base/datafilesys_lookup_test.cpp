// Lookups in the program file table stay right while the working index changes under them.
#include <gtest/gtest.h>

#include <string>

#include "base/datafilesys.h"
#include "tests/common/testfiles.h"

namespace {

std::string Content(DataFileSys& fs, const wxString& name) {
    OruFile* file = fs.Open(name);
    if (!file) return "<none>";
    std::string bytes(static_cast<size_t>(file->GetSize()), '\0');
    if (!bytes.empty()) file->Read(&bytes[0], static_cast<uint32_t>(bytes.size()));
    file->UnmapAndClose();
    return bytes;
}

TEST(DataFileSysLookup, FollowsDeletesRenamesAndNewEntries) {
    const std::string table =
        testfiles::BuildTable({{"A\\one.txt", "1"}, {"A\\two.txt", "22"}, {"B\\three.txt", "333"}});
    DataFileSys fs(table.data(), table.size());
    EXPECT_EQ(Content(fs, "a\\ONE.txt"), "1");  // the first lookup builds the map
    EXPECT_EQ(Content(fs, "B\\three.txt"), "333");

    EXPECT_TRUE(fs.Delete("A\\one.txt"));
    EXPECT_EQ(Content(fs, "A\\one.txt"), "<none>");
    EXPECT_FALSE(fs.FileExists("A\\one.txt"));
    EXPECT_EQ(Content(fs, "A\\two.txt"), "22");

    EXPECT_TRUE(fs.Rename("A\\two.txt", "C\\deux.txt"));
    EXPECT_EQ(Content(fs, "A\\two.txt"), "<none>");
    EXPECT_EQ(Content(fs, "c\\DEUX.txt"), "22");

    ASSERT_TRUE(fs.StoreEntry("D\\new.txt", "4444", 4));
    EXPECT_TRUE(fs.FileExists("d\\new.TXT"));
    EXPECT_EQ(Content(fs, "D\\new.txt"), "4444");
    // Rewriting an entry in place keeps its name and place: the new bytes are found.
    ASSERT_TRUE(fs.StoreEntry("B\\three.txt", "xy", 2));
    EXPECT_EQ(Content(fs, "B\\three.txt"), "xy");
}

}  // namespace
