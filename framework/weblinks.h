// Addresses of the maker's visit service, and the pop-up menu of the maker's other products: one
// entry per other product line, which starts the installed product or, when it is not installed
// (or does not start), opens its page on the visit service, plus an entry for the maker's home
// page.
#pragma once

#include <wx/event.h>
#include <wx/filename.h>
#include <wx/string.h>

#include <cstdint>

class wxBusyCursor;
class wxMenu;
class wxMenuItem;
class wxTimer;
class wxTimerEvent;

// "&product=...&platform=..." [+ "&version=..." for the running product] [+ "&lang=..."], every
// value encoded for the address.
wxString BuildVisitQuery(int row);
wxString BuildVisitQueryForProduct(int number);
// The visit service's base address + "/visit.php?page=" + page + the query of the product.
wxString BuildVisitUrl(const wxString& page, int number);
wxString BuildProductsPageUrl(int row);
void VisitProductsPage(int row);
void VisitStore();

// The handler of a menu item that buys the running product: choosing the item (a menu event of
// its id) opens the maker's store page for the running product in the browser. It answers only
// its own item; put it where the menu's events pass (a window's handler chain, or chained after
// the handler that receives them). The setup program makes none.
class PurchaseMenuItem : public wxEvtHandler {
public:
    explicit PurchaseMenuItem(int itemId);
    int GetItemId() const { return itemId; }
    void OnPurchase(wxCommandEvent& event);

private:
    int itemId;
};

// The product's program in its installation folder; not set when there is none.
wxFileName GetProductExePath(int number);
// Starts the installed product with the arguments (a command-line fragment); true when it started.
bool LaunchProduct(int number, const wxString& arguments);
// Starts the product of a row or, failing that, opens its page on the visit service.
void LaunchOrVisitProduct(int row);

bool GetVisitWebsiteLabels(wxString& text, wxString& help);
wxMenuItem* AppendVisitWebsiteItem(wxMenu* menu);
wxString GetOtherProductLabel(int row);
wxString GetOtherProductHelp(int row);

// A growable array of product rows on the C heap; its owner frees it with Free.
struct RowList {
    int32_t* items = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
    bool Append(int32_t row);
    void Free();
};
// For each product line other than the running product's: its newest installed member, else its
// fall-back. Returns the number of rows appended.
uint32_t CollectOtherProducts(int runningNumber, RowList& list);

// The menu's entries as the last build made them: menu ids and product rows, -1 when free.
constexpr int kOtherProductPositions = 33;
struct OtherProductsMenuState {
    int visitId = -1;
    int ids[kOtherProductPositions];
    int rows[kOtherProductPositions];
    bool chosen = false;
};
const OtherProductsMenuState& GetOtherProductsMenuState();

// Steps of the menu: makes the menu with its entries, connected on the application object
// (the caller owns the menu); ShowOtherProductsMenu pops it up on the application's main window.
wxMenu* CreateOtherProductsMenu();
void BuildOtherProductsMenu();
void ShowOtherProductsMenu();
void OnOtherProductsCommand(wxCommandEvent& event);

// Shows the busy cursor for two seconds; each start begins the period again.
class _scBusyCursorTimer : public wxEvtHandler {
public:
    _scBusyCursorTimer() = default;
    ~_scBusyCursorTimer() override;

    void Start();
    void OnTimer(wxTimerEvent& event);
    void EndBusyCursor();
    void DeleteTimer();
    bool IsBusy() const { return cursor != nullptr; }

private:
    wxTimer* timer = nullptr;
    wxBusyCursor* cursor = nullptr;
    wxDECLARE_EVENT_TABLE();
};

void StartBusyCursorTimer();
// The program-wide timer object; null before its first use.
_scBusyCursorTimer* GetBusyCursorTimer();
