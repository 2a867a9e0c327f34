// The maker's products: a fixed table of names and program files, the product lines, and one
// description per product that names the registry keys its settings may lie under.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/vector.h>

// The running product, resolved through the application object.
constexpr int kRunningProduct = 36;
// No product.
constexpr int kNoProduct = 0xFFFFFF;

class scProduct {
public:
    explicit scProduct(int number) : number(number) {}
    virtual ~scProduct() = default;
    // Appends the names of the keys the product's settings may lie under, its present name first.
    virtual void GetRegistryNames(wxArrayString& names) const;

    wxString GetName() const;
    int GetNumber() const { return number; }

protected:
    int number;
};

class scProductKf1 : public scProduct {
public:
    scProductKf1() : scProduct(15) {}
    void GetRegistryNames(wxArrayString& names) const override;
};

class scProductKd1 : public scProduct {
public:
    scProductKd1() : scProduct(0) {}
    void GetRegistryNames(wxArrayString& names) const override;
};

class scProductKa : public scProduct {
public:
    scProductKa() : scProduct(24) {}
    void GetRegistryNames(wxArrayString& names) const override;
};

class scProductKb : public scProduct {
public:
    scProductKb() : scProduct(34) {}
    void GetRegistryNames(wxArrayString& names) const override;
};

// The running product as the application object tells it (qvApp::GetProductId,
// qvApp::GetRegistryName, qvApp::IsMirthlow); kNoProduct, empty or false when there is no such
// object. The rest of the framework asks through these and needs no application class of its own.
int ResolveProductNumber(int number);
wxString GetRunningRegistryName();
bool RunningIsMirthlow();
int GetProductRow(int number);
wxString GetProductRowName(int row);
wxString GetProductName(int number);
wxString GetProductExeName(int number);
wxString GetProductUrlTag(int row);
int GetProductRowNumber(int row);
int GetProductRowCount();
// The key of the product line holding the number (kNoProduct when none); the member's index in
// the line's list goes to position.
unsigned GetProductLine(int number, int* position = nullptr);

// The product registry: built once, owns its descriptions until the program ends.
void BuildProductRegistry();
const wxVector<scProduct*>& GetProductRegistry();
scProduct* FindProduct(int number);
wxString GetPrimaryRegistryName(const scProduct* product);

// The product lines, for the menus that walk them.
struct ProductLine {
    unsigned key;
    const int* members;  // newest first
    int count;
    int fallback;
};
int GetProductLineCount();
const ProductLine& GetProductLineAt(int index);
