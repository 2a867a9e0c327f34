/*
 * Keeps one process-wide set of the maker's three base addresses, each starting as the built-in
 * default, which a product may replace at start and every reader then sees. It also
 * percent-encodes values before they go into those addresses.
 */
#include "framework/webaddress.h"

namespace {

const wxChar kDefaultAddress[] = wxT("https://www.corvanel.example");

// Built on first use; SetMakerWebAddresses later changes this same object, so references handed
// out earlier see the new values.
MakerWebAddresses& Addresses() {
    static MakerWebAddresses addresses{kDefaultAddress, kDefaultAddress, kDefaultAddress};
    return addresses;
}

}  // namespace

const MakerWebAddresses& GetMakerWebAddresses() { return Addresses(); }

void SetMakerWebAddresses(const MakerWebAddresses& given) {
    MakerWebAddresses& a = Addresses();
    a.visitService = given.visitService.empty() ? wxString(kDefaultAddress) : given.visitService;
    a.homePage = given.homePage.empty() ? wxString(kDefaultAddress) : given.homePage;
    a.feedbackService =
        given.feedbackService.empty() ? wxString(kDefaultAddress) : given.feedbackService;
}

// Encodes the UTF-8 bytes, not the characters: "é" is the two bytes C3 A9 and becomes "%C3%A9",
// and a space becomes "%20".
wxString EncodeUrlValue(const wxString& value) {
    static const char kHex[] = "0123456789ABCDEF";
    wxScopedCharBuffer utf8 = value.utf8_str();
    wxString out;
    for (size_t i = 0; i < utf8.length(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8.data()[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<wxChar>(c);
        } else {
            out += '%';
            out += static_cast<wxChar>(kHex[c >> 4]);
            out += static_cast<wxChar>(kHex[c & 15]);
        }
    }
    return out;
}
