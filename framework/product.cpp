/*
 * Maps product numbers to names and executable names through a fixed table, groups numbers into
 * product lines, and keeps a registry of scProduct objects that the settings migrations walk. The
 * registry is empty until BuildProductRegistry runs; after that FindProduct and GetProductRegistry
 * see the four subclass objects first, then one plain object for each table number not already
 * found among them. All objects are heap-allocated and owned by a function-local static, which
 * deletes them at static destruction. kRunningProduct is turned into the running application's
 * number before any lookup.
 */
#include "framework/product.h"

#include <wx/app.h>

#include "framework/app.h"
#include "framework/config.h"

namespace {

// A product's number is not its row: numbers 25, 30 and 33 are absent, so from row 25 on they
// differ (row 25 holds number 26).
struct ProductRow {
    const wchar_t* name;
    const wchar_t* exeName;
    int32_t number;
    uint32_t family;
    uint32_t flag;
};

// Family and flag describe the product; nothing here reads them.
const ProductRow kProducts[] = {
    {L"Tessaline Beryl", L"Tessaline.exe", 0, 0, 0},
    {L"Tessaline Beryl 3", L"Tessaline Beryl 3.exe", 1, 0, 0},
    {L"Tessaline Beryl 4", L"Tessaline Beryl 4.exe", 2, 0, 0},
    {L"Tessaline Beryl 5", L"Tessaline Beryl 5.exe", 3, 0, 0},
    {L"Tessaline Beryl 6", L"Tessaline Beryl 6.exe", 4, 0, 0},
    {L"Tessaline Beryl 7", L"Tessaline Beryl 7.exe", 5, 0, 1},
    {L"Tessaline Beryl 8", L"Tessaline Beryl 8.exe", 6, 0, 1},
    {L"Tessaline Larimar", L"Tessaline Larimar.exe", 7, 0, 0},
    {L"Tessaline", L"Tessaline.exe", 8, 0, 0},
    {L"Tessaline Amber 3", L"Tessaline Amber 3.exe", 9, 0, 0},
    {L"Tessaline Amber 4", L"Tessaline Amber 4.exe", 10, 0, 0},
    {L"Tessaline Amber 5", L"Tessaline Amber 5.exe", 11, 0, 0},
    {L"Tessaline Amber 6", L"Tessaline Amber 6.exe", 12, 0, 0},
    {L"Tessaline Amber 7", L"Tessaline Amber 7.exe", 13, 0, 1},
    {L"Tessaline Amber 8", L"Tessaline Amber 8.exe", 14, 0, 1},
    {L"Tessaline Jadeite", L"Tessaline Jadeite.exe", 15, 0, 0},
    {L"Tessaline Garnet 2", L"Tessaline Garnet 2.exe", 16, 0, 0},
    {L"Tessaline Garnet 3", L"Tessaline Garnet 3.exe", 17, 0, 0},
    {L"Tessaline Garnet 4", L"Tessaline Garnet 4.exe", 18, 0, 0},
    {L"Tessaline Garnet 5", L"Tessaline Garnet 5.exe", 19, 0, 0},
    {L"Tessaline Garnet 6", L"Tessaline Garnet 6.exe", 20, 0, 0},
    {L"Tessaline Garnet 7", L"Tessaline Garnet 7.exe", 21, 0, 1},
    {L"Tessaline Garnet 8", L"Tessaline Garnet 8.exe", 22, 0, 1},
    {L"Glimmerand Beryl", L"Glimmerand Beryl.exe", 23, 1, 0},
    {L"Glimmerand", L"Glimmerand.exe", 24, 1, 0},
    {L"Brushvale Beryl", L"Brushvale Beryl.exe", 26, 2, 0},
    {L"Brushvale", L"Brushvale.exe", 27, 2, 0},
    {L"Brushvale 2", L"Brushvale 2.exe", 28, 2, 0},
    {L"Brushvale 3", L"Brushvale 3.exe", 29, 2, 1},
    {L"Hazelmoor Beryl", L"Hazelmoor Beryl.exe", 31, 3, 0},
    {L"Hazelmoor", L"Hazelmoor.exe", 32, 3, 0},
    {L"Inkwharf", L"Inkwharf.exe", 34, 4, 0},
    {L"Mirthlow", L"Mirthlow.exe", 35, 0xFFFFFF, 0},
};
constexpr int kRowCount = sizeof(kProducts) / sizeof(kProducts[0]);
static_assert(kRowCount == 33, "the product table has 33 rows");

// Numbers listed newest first, so a member's position counts its distance from the newest.
const int kLineTessaline[] = {22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11,
                              10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};
const int kLineMirthlow[] = {35};
const int kLineBrushvale[] = {29, 28, 27, 26};
const ProductLine kLines[] = {
    {0, kLineTessaline, 23, 22},
    {5, kLineMirthlow, 1, 35},
    {2, kLineBrushvale, 4, 29},
};
constexpr int kLineCount = sizeof(kLines) / sizeof(kLines[0]);

// Owns every object in products; nothing else deletes them.
struct ProductRegistry {
    wxVector<scProduct*> products;
    bool built = false;
    ~ProductRegistry() {
        for (scProduct* p : products) delete p;
    }
};

ProductRegistry& Registry() {
    static ProductRegistry registry;
    return registry;
}

}  // namespace

// Without an application object the running product is kNoProduct, which every lookup below treats
// as no row.
int ResolveProductNumber(int number) {
    if (number != kRunningProduct) return number;
    qvApp* app = qvGetApp();
    return app ? app->GetProductId() : kNoProduct;
}

wxString GetRunningRegistryName() {
    qvApp* app = qvGetApp();
    return app ? app->GetRegistryName() : wxString();
}

bool RunningIsMirthlow() {
    qvApp* app = qvGetApp();
    return app && app->IsMirthlow();
}

// A linear search by number, since numbers have gaps; GetProductRow(26) gives 25, while
// kNoProduct, kRunningProduct or a larger value gives -1 without searching.
int GetProductRow(int number) {
    if (number == kNoProduct || number >= kRunningProduct) return -1;
    for (int row = 0; row < kRowCount; ++row)
        if (kProducts[row].number == number) return row;
    return -1;
}

wxString GetProductRowName(int row) {
    if (row < 0 || row >= kRowCount) return wxString();
    return kProducts[row].name;
}

wxString GetProductName(int number) {
    return GetProductRowName(GetProductRow(ResolveProductNumber(number)));
}

wxString GetProductExeName(int number) {
    int row = GetProductRow(ResolveProductNumber(number));
    if (row < 0) return wxString();
    return kProducts[row].exeName;
}

// The unsigned cast turns a negative row into a huge value, so one comparison rejects both ends;
// row 14 gives "Tessaline_Amber_8".
wxString GetProductUrlTag(int row) {
    if (static_cast<unsigned>(row) >= static_cast<unsigned>(kRowCount)) return "Unknown";
    wxString tag = kProducts[row].name;
    tag.Replace(" ", "_");
    return tag;
}

int GetProductRowNumber(int row) {
    if (row < 0 || row >= kRowCount) return kNoProduct;
    return kProducts[row].number;
}

int GetProductRowCount() { return kRowCount; }

// Searches the lines in table order and returns the key of the first whose member list holds the
// number; number 27 is at position 2 of the Brushvale list. A number in no line gives kNoProduct
// and position 0.
unsigned GetProductLine(int number, int* position) {
    for (const ProductLine& line : kLines) {
        for (int i = 0; i < line.count; ++i) {
            if (line.members[i] == number) {
                if (position) *position = i;
                return line.key;
            }
        }
    }
    if (position) *position = 0;
    return kNoProduct;
}

int GetProductLineCount() { return kLineCount; }

// No bounds check: index must be below GetProductLineCount().
const ProductLine& GetProductLineAt(int index) { return kLines[index]; }

void scProduct::GetRegistryNames(wxArrayString& names) const { names.Add(GetName()); }

wxString scProduct::GetName() const { return GetProductName(number); }

// The current name comes first; MigrateProductSettings tries the names in order and stops at the
// first key it copies, so the older names are fallbacks.
void scProductKf1::GetRegistryNames(wxArrayString& names) const {
    names.Add(GetName());
    names.Add("Tessaline Garnet");
    names.Add("Rundvane Garnet");
}

void scProductKd1::GetRegistryNames(wxArrayString& names) const {
    names.Add(GetName());
    names.Add("Tessaline Opal");
    names.Add("Rundvane Opal");
}

void scProductKa::GetRegistryNames(wxArrayString& names) const {
    names.Add(GetName());
    names.Add("K-Quirks 2");
}

// The second name is a sub-key path under the product's own name, built with the vendor known at
// call time.
void scProductKb::GetRegistryNames(wxArrayString& names) const {
    names.Add(GetName());
    // The migrations run before the start operation names the application's maker; the maker's
    // own name stands in until then.
    wxString vendor = wxTheApp ? wxTheApp->GetVendorName() : wxString();
    if (vendor.empty()) vendor = kConfigVendor;
    names.Add(GetName() + "\\" + vendor);
}

// The built flag makes repeated calls do nothing. The subclass objects are added first so that
// FindProduct already finds their numbers and the loop adds no second object for them.
void BuildProductRegistry() {
    ProductRegistry& reg = Registry();
    if (reg.built) return;
    reg.products.push_back(new scProductKf1);
    reg.products.push_back(new scProductKd1);
    reg.products.push_back(new scProductKa);
    reg.products.push_back(new scProductKb);
    for (int row = 0; row < kRowCount; ++row)
        if (!FindProduct(kProducts[row].number))
            reg.products.push_back(new scProduct(kProducts[row].number));
    reg.built = true;
}

const wxVector<scProduct*>& GetProductRegistry() { return Registry().products; }

scProduct* FindProduct(int number) {
    for (scProduct* p : Registry().products)
        if (p->GetNumber() == number) return p;
    return nullptr;
}

// The primary name is the first one GetRegistryNames adds; the product must not be null.
wxString GetPrimaryRegistryName(const scProduct* product) {
    wxArrayString names;
    product->GetRegistryNames(names);
    return names.IsEmpty() ? wxString() : names[0];
}
