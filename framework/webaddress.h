// The maker's web addresses and the encoding of values put into them.
#pragma once

#include <wx/string.h>

// Settings of the product: where the maker's visit service, home page and feedback service are.
// Base addresses, without a trailing "/".
struct MakerWebAddresses {
    wxString visitService;
    wxString homePage;
    wxString feedbackService;
};

// The addresses in force; every one defaults to https://www.corvanel.example.
const MakerWebAddresses& GetMakerWebAddresses();
// A product with addresses of its own sets them at start; an empty text keeps the default.
void SetMakerWebAddresses(const MakerWebAddresses& addresses);

// A value ready to be put into an address: its UTF-8 bytes with everything but the unreserved
// characters (letters, digits, "-", ".", "_", "~") written as %XX.
wxString EncodeUrlValue(const wxString& value);
