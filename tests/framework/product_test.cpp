/*
 * Checks the product table's lookups by product number and by row, its URL tags and lines, the
 * one-time building of the product registry, and each product's registry names. Numbers and rows
 * differ: numbers 25, 30 and 33 have no row, so later rows sit below their numbers. Number 36
 * stands for the running product. Its name lookups give that product's details, while its row
 * lookup and FindProduct find nothing.
 */
#include "framework/product.h"

#include <gtest/gtest.h>
#include <wx/app.h>

namespace {

// An empty name and exe with a row of -1 mark a number that has no row.
struct NumberCase {
    int number;
    const char* name;
    const char* exe;
    int row;
};

TEST(ProductList, LookupsByNumber) {
    // 36 is the running product (the test application answers 14); 25, 30 and 33 have no row.
    const NumberCase cases[] = {
        {0, "Tessaline Beryl", "Tessaline.exe", 0},
        {8, "Tessaline", "Tessaline.exe", 8},
        {14, "Tessaline Amber 8", "Tessaline Amber 8.exe", 14},
        {24, "Glimmerand", "Glimmerand.exe", 24},
        {25, "", "", -1},
        {26, "Brushvale Beryl", "Brushvale Beryl.exe", 25},
        {30, "", "", -1},
        {33, "", "", -1},
        {34, "Inkwharf", "Inkwharf.exe", 31},
        {35, "Mirthlow", "Mirthlow.exe", 32},
        {36, "Tessaline Amber 8", "Tessaline Amber 8.exe", -1},
        {37, "", "", -1},
        {-1, "", "", -1},
        {0xFFFFFF, "", "", -1},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(GetProductName(c.number), c.name);
        EXPECT_EQ(GetProductExeName(c.number), c.exe);
        EXPECT_EQ(GetProductRow(c.number), c.row);
    }
    // 36 resolves to the running product's number. An unknown number comes back unchanged.
    EXPECT_EQ(ResolveProductNumber(36), 14);
    EXPECT_EQ(ResolveProductNumber(0xFFFFFF), 0xFFFFFF);
    // With 33 rows, the valid rows run from 0 to 32, which the row-name checks below probe at both
    // ends.
    EXPECT_EQ(GetProductRowCount(), 33);
}

TEST(ProductList, RowsAndUrlTags) {
    EXPECT_EQ(GetProductRowName(-1), "");
    EXPECT_EQ(GetProductRowName(33), "");
    EXPECT_EQ(GetProductRowName(32), "Mirthlow");
    // After the gap at number 25, each row is one below its number: row 28 holds number 29.
    EXPECT_EQ(GetProductRowNumber(28), 29);
    // Blanks become underscores, as "Tessaline Amber 8" becomes "Tessaline_Amber_8". A number with
    // no row, or a negative one, gives "Unknown".
    EXPECT_EQ(GetProductUrlTag(14), "Tessaline_Amber_8");
    EXPECT_EQ(GetProductUrlTag(33), "Unknown");
    EXPECT_EQ(GetProductUrlTag(-1), "Unknown");
}

TEST(ProductList, Lines) {
    struct {
        int number;
        unsigned key;
        int position;
    } cases[] = {{35, 5, 0}, {0, 0, 22},        {22, 0, 0},
                 {26, 2, 3}, {24, 0xFFFFFF, 0}, {36, 0xFFFFFF, 0}};
    for (const auto& c : cases) {
        // The position starts at -7, so a case expecting 0 shows that the call wrote it.
        int position = -7;
        EXPECT_EQ(GetProductLine(c.number, &position), c.key) << c.number;
        EXPECT_EQ(position, c.position) << c.number;
    }
    // The position pointer may be left out.
    EXPECT_EQ(GetProductLine(14), 0u);
}

TEST(ProductList, RegistryIsBuiltOnceInItsOrder) {
    BuildProductRegistry();
    // The second call must not add a second set of entries: the size stays 33.
    BuildProductRegistry();
    const wxVector<scProduct*>& reg = GetProductRegistry();
    ASSERT_EQ(reg.size(), 33u);
    // The registry is not sorted by number. Products 15, 0, 24 and 34 come first, then the rest in
    // rising order, with 25, 30, 33 and 36 absent.
    const int order[] = {15, 0,  24, 34, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                         14, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 31, 32, 35};
    for (size_t i = 0; i < reg.size(); ++i) EXPECT_EQ(reg[i]->GetNumber(), order[i]) << i;

    EXPECT_NE(dynamic_cast<scProductKf1*>(FindProduct(15)), nullptr);
    EXPECT_EQ(FindProduct(30), nullptr);
    // FindProduct does not resolve 36 to the running product.
    EXPECT_EQ(FindProduct(36), nullptr);
}

TEST(ProductList, RegistryNames) {
    BuildProductRegistry();
    struct {
        int number;
        std::vector<std::string> names;
    } cases[] = {
        {15, {"Tessaline Jadeite", "Tessaline Garnet", "Rundvane Garnet"}},
        {0, {"Tessaline Beryl", "Tessaline Opal", "Rundvane Opal"}},
        {24, {"Glimmerand", "K-Quirks 2"}},
        {34, {"Inkwharf", "Inkwharf\\Corvanel"}},
        {14, {"Tessaline Amber 8"}},
    };
    for (const auto& c : cases) {
        wxArrayString names;
        FindProduct(c.number)->GetRegistryNames(names);
        ASSERT_EQ(names.size(), c.names.size()) << c.number;
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i].ToStdString(), c.names[i]) << c.number;
        // The primary registry name is always the first of the names listed.
        EXPECT_EQ(GetPrimaryRegistryName(FindProduct(c.number)).ToStdString(), c.names[0]);
    }
}

}  // namespace
