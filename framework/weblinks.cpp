/*
 * Builds the maker's visit addresses and the other-products menu, and starts or visits those
 * products. CreateOtherProductsMenu collects one row per other product line, records each item's
 * id and row in the shared menuState, and binds OnOtherProductsCommand on the application object.
 * BuildOtherProductsMenu pops the menu up, and the handler launches the chosen product or opens
 * its page. A chosen product starts a single shared busy-cursor timer, which is kept until
 * wxWidgets ends.
 */
#include "framework/weblinks.h"

#include <wx/menu.h>
#include <wx/module.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstdlib>
#include <memory>

#include "framework/app.h"
#include "framework/browser.h"
#include "framework/config.h"
#include "framework/discovery.h"
#include "framework/language.h"
#include "framework/product.h"
#include "framework/translation.h"
#include "framework/webaddress.h"
#include "platform/process.h"

namespace {

// Filled by CreateOtherProductsMenu and read by OnOtherProductsCommand; chosen tells
// BuildOtherProductsMenu whether a product item was picked.
OtherProductsMenuState menuState;

// The one timer object: null until StartBusyCursorTimer first runs, and null again after
// DeleteBusyTimer.
_scBusyCursorTimer*& BusyTimerSlot() {
    static _scBusyCursorTimer* timer = nullptr;
    return timer;
}

void DeleteBusyTimer() {
    delete BusyTimerSlot();
    BusyTimerSlot() = nullptr;
}

// The timer object goes when wxWidgets ends, while its timers and cursors can still be released.
class BusyCursorTimerModule : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override { DeleteBusyTimer(); }

private:
    wxDECLARE_DYNAMIC_CLASS(BusyCursorTimerModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(BusyCursorTimerModule, wxModule);

int RunningProductId() {
    qvApp* app = qvGetApp();
    return app ? app->GetProductId() : kNoProduct;
}

// An empty vendor name, or no application object, falls back to kConfigVendor.
wxString VendorName() {
    wxString vendor = wxTheApp ? wxTheApp->GetVendorName() : wxString();
    return vendor.empty() ? wxString(kConfigVendor) : vendor;
}

// An id of -1 marks an empty position, which OnOtherProductsCommand never matches; chosen is left
// as it was.
void ClearMenuState() {
    menuState.visitId = -1;
    for (int i = 0; i < kOtherProductPositions; ++i) menuState.ids[i] = menuState.rows[i] = -1;
}

}  // namespace

// The query begins with "&" because BuildVisitUrl appends it after page=. The version goes in only
// for the running product's own row, and the language only when it has a code. So page "store"
// gives /visit.php?page=store&product=...&platform=..., then &version= and &lang= as they apply.
wxString BuildVisitQuery(int row) {
    wxString query =
        wxString::Format("&product=%s&platform=%s", EncodeUrlValue(GetProductUrlTag(row)),
                         EncodeUrlValue(GetPlatformTag()));
    qvApp* app = qvGetApp();
    if (app && row == GetProductRow(app->GetProductId())) {
        wxString version = app->GetVersionString();
        if (!version.empty()) query += wxString::Format("&version=%s", EncodeUrlValue(version));
    }
    wxString lang = GetLanguageCode(kCurrentLanguage);
    if (!lang.empty()) query += wxString::Format("&lang=%s", EncodeUrlValue(lang));
    return query;
}

// kRunningProduct is resolved to the running product's number first, so a store visit carries that
// product's row.
wxString BuildVisitQueryForProduct(int number) {
    return BuildVisitQuery(GetProductRow(ResolveProductNumber(number)));
}

wxString BuildVisitUrl(const wxString& page, int number) {
    return GetMakerWebAddresses().visitService +
           wxString::Format("/visit.php?page=%s%s", EncodeUrlValue(page),
                            BuildVisitQueryForProduct(number));
}

wxString BuildProductsPageUrl(int row) {
    return BuildVisitUrl("products", GetProductRowNumber(row));
}

void VisitProductsPage(int row) { OpenUrlInBrowser(BuildProductsPageUrl(row)); }

void VisitStore() { OpenUrlInBrowser(BuildVisitUrl("store", kRunningProduct)); }

PurchaseMenuItem::PurchaseMenuItem(int id) : itemId(id) {
    Bind(wxEVT_MENU, &PurchaseMenuItem::OnPurchase, this, itemId);
}

void PurchaseMenuItem::OnPurchase(wxCommandEvent&) { VisitStore(); }

// DirName followed by GetPath accepts an installation folder with or without a trailing separator.
// When the usual file is absent, product number 15 (after resolution) has a second fixed file name
// tried; otherwise the answer is empty.
wxFileName GetProductExePath(int number) {
    wxString folder = GetInstallationDir(number);
    if (folder.empty()) return wxFileName();
    wxFileName candidate(wxFileName::DirName(folder).GetPath(), GetProductExeName(number));
    if (candidate.FileExists()) return candidate;
    if (ResolveProductNumber(number) == 15) {
        candidate.SetFullName("Tessaline Garnet.exe");
        if (candidate.FileExists()) return candidate;
    }
    return wxFileName();
}

// "program" is a placeholder first word: the fragment is split as if it followed a program name,
// then that word is swapped for the full path, so a path with spaces needs no quoting.
bool LaunchProduct(int number, const wxString& arguments) {
    if (!IsProductPresent(number)) return false;
    wxFileName path = GetProductExePath(number);
    if (!path.IsOk()) return false;
    // The arguments are a command-line fragment; the program itself is never re-parsed.
    wxArrayString argv = winhost::SplitCommandLine("program " + arguments);
    argv[0] = path.GetFullPath();
    // Whether it started decides whether the caller falls back to the web page.
    return winhost::Execute(argv, wxEXEC_ASYNC) != 0;
}

// The unsigned cast rejects negative rows as well as those above 32. When the product is absent or
// can't be started, its products page opens instead.
void LaunchOrVisitProduct(int row) {
    if (static_cast<unsigned>(row) > 32) return;
    if (!LaunchProduct(GetProductRowNumber(row), wxString()))
        OpenUrlInBrowser(BuildProductsPageUrl(row));
}

// A Japanese interface gets one label, used for both text and help, without the vendor name. Every
// other language puts the vendor name into separate text and help sentences. Always returns true.
bool GetVisitWebsiteLabels(wxString& text, wxString& help) {
    if (GetLanguageCode(kCurrentLanguage).Cmp("ja_JP") == 0) {
        text = help = Translate("Visit Website");
        return true;
    }
    text.Printf(Translate("Visit %s website"), VendorName());
    help.Printf(Translate("Visits %s website"), VendorName());
    return true;
}

// The separator keeps this item apart from the product items appended after it, and the item is
// returned so its id can be recorded.
wxMenuItem* AppendVisitWebsiteItem(wxMenu* menu) {
    wxString text, help;
    GetVisitWebsiteLabels(text, help);
    wxMenuItem* item = wxMenuItemBase::New(menu, wxID_ANY, text, help, wxITEM_NORMAL, nullptr);
    menu->Append(item);
    menu->AppendSeparator();
    return item;
}

// Presence is checked when the label is made, so a menu built before a product was installed still
// offers that product's homepage.
wxString GetOtherProductLabel(int row) {
    bool present = IsProductPresent(GetProductRowNumber(row));
    return wxString::Format(Translate(present ? "Launch %s" : "Visit %s homepage"),
                            GetProductRowName(row));
}

wxString GetOtherProductHelp(int row) {
    bool present = IsProductPresent(GetProductRowNumber(row));
    return wxString::Format(Translate(present ? "Launches %s" : "Visits %s homepage"),
                            GetProductRowName(row));
}

// Grows when fewer than two slots are free, to 64 or the next doubling: with 63 rows in 64 slots,
// the next append moves everything to 128. A failed allocation leaves the list as it was and
// returns false.
bool RowList::Append(int32_t row) {
    if (count + 2 > capacity) {
        uint32_t wanted = 64;
        while (wanted < count + 2) wanted *= 2;
        auto* grown = static_cast<int32_t*>(malloc(wanted * sizeof(int32_t)));
        if (!grown) return false;
        for (uint32_t i = 0; i < count; ++i) grown[i] = items[i];
        free(items);
        items = grown;
        capacity = wanted;
    }
    items[count++] = row;
    return true;
}

// Leaves the list empty and usable again.
void RowList::Free() {
    free(items);
    items = nullptr;
    capacity = count = 0;
}

// The line holding the running product is skipped. In each other line the first present member
// wins, else the line's fallback, and a product with no row adds nothing. Returns how many rows
// this call appended; the list may already have held some.
uint32_t CollectOtherProducts(int runningNumber, RowList& list) {
    unsigned ownKey = GetProductLine(runningNumber);
    uint32_t added = 0;
    for (int i = 0; i < GetProductLineCount(); ++i) {
        const ProductLine& line = GetProductLineAt(i);
        if (line.key == ownKey) continue;
        int chosen = line.fallback;
        for (int m = 0; m < line.count; ++m) {
            if (IsProductPresent(line.members[m])) {
                chosen = line.members[m];
                break;
            }
        }
        if (chosen != kNoProduct && GetProductRow(chosen) >= 0 &&
            list.Append(GetProductRow(chosen)))
            ++added;
    }
    return added;
}

const OtherProductsMenuState& GetOtherProductsMenuState() { return menuState; }

// Item ids come from wxID_ANY and are bound on the application object by id, so each build records
// fresh ids in menuState. Rows beyond kOtherProductPositions are not shown, and the caller owns
// the returned menu.
wxMenu* CreateOtherProductsMenu() {
    auto* menu = new wxMenu;
    ClearMenuState();
    wxMenuItem* visit = AppendVisitWebsiteItem(menu);
    menuState.visitId = visit->GetId();
    if (wxTheApp) wxTheApp->Bind(wxEVT_MENU, &OnOtherProductsCommand, menuState.visitId);

    RowList rows;
    CollectOtherProducts(RunningProductId(), rows);
    for (uint32_t i = 0; i < rows.count && i < kOtherProductPositions; ++i) {
        int row = rows.items[i];
        wxMenuItem* item = menu->Append(wxID_ANY, GetOtherProductLabel(row),
                                        GetOtherProductHelp(row), wxITEM_NORMAL);
        menuState.ids[i] = item->GetId();
        menuState.rows[i] = row;
        if (wxTheApp) wxTheApp->Bind(wxEVT_MENU, &OnOtherProductsCommand, item->GetId());
    }
    rows.Free();
    return menu;
}

// chosen is cleared before the popup so it reflects only this menu. The busy cursor then shows
// only after a product item, because the visit item never sets chosen. Without a main window
// nothing is shown.
void BuildOtherProductsMenu() {
    std::unique_ptr<wxMenu> menu(CreateOtherProductsMenu());
    menuState.chosen = false;
    qvApp* app = qvGetApp();
    wxWindow* top = app ? app->GetMainWindow() : nullptr;
    // The call returns once the menu has closed and its command has been handled.
    if (top) top->PopupMenu(menu.get(), wxDefaultPosition);
    if (menuState.chosen) StartBusyCursorTimer();
}

void ShowOtherProductsMenu() { BuildOtherProductsMenu(); }

// An id that is no longer in menuState, such as one from an earlier build of the menu, is passed
// on with Skip.
void OnOtherProductsCommand(wxCommandEvent& event) {
    if (event.GetId() == menuState.visitId) {
        OpenUrlInBrowser(GetMakerWebAddresses().homePage);
        return;
    }
    for (int i = 0; i < kOtherProductPositions; ++i) {
        if (menuState.ids[i] != -1 && menuState.ids[i] == event.GetId()) {
            menuState.chosen = true;
            LaunchOrVisitProduct(menuState.rows[i]);
            return;
        }
    }
    event.Skip();
}

wxBEGIN_EVENT_TABLE(_scBusyCursorTimer, wxEvtHandler)
    EVT_TIMER(wxID_ANY, _scBusyCursorTimer::OnTimer)
wxEND_EVENT_TABLE()

_scBusyCursorTimer::~_scBusyCursorTimer() {
    DeleteTimer();
    EndBusyCursor();
}

// Ending the old timer and cursor first means a second start restarts the 2000 ms period instead
// of stacking two busy cursors. StartOnce fires OnTimer a single time.
void _scBusyCursorTimer::Start() {
    DeleteTimer();
    EndBusyCursor();
    // Without a display there is no cursor to show; the period is kept all the same.
    if (!qvApp::IsHeadless()) cursor = new wxBusyCursor;
    timer = new wxTimer;
    timer->SetOwner(this, -1);
    timer->StartOnce(2000);
}

// Only the cursor goes here; the spent timer is deleted at the next Start or with the object.
void _scBusyCursorTimer::OnTimer(wxTimerEvent&) { EndBusyCursor(); }

void _scBusyCursorTimer::EndBusyCursor() {
    delete cursor;
    cursor = nullptr;
}

void _scBusyCursorTimer::DeleteTimer() {
    delete timer;
    timer = nullptr;
}

// One timer object is made on first use and then reused; BusyCursorTimerModule deletes it at exit.
void StartBusyCursorTimer() {
    if (!BusyTimerSlot()) BusyTimerSlot() = new _scBusyCursorTimer;
    BusyTimerSlot()->Start();
}

// Null before the first StartBusyCursorTimer and after wxWidgets has ended.
_scBusyCursorTimer* GetBusyCursorTimer() { return BusyTimerSlot(); }
