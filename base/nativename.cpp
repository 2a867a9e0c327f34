#include "base/nativename.h"

#include <wx/strconv.h>

namespace {

const wxMBConv& NameConverter() {
    static const wxMBConvUTF8 converter(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return converter;
}

}  // namespace

wxString NativeNameToWx(const char* bytes) {
    if (!bytes || !*bytes) return wxString();
    return wxString(bytes, NameConverter());
}

std::string NativeNameBytes(const wxString& name) {
    if (name.empty()) return std::string();
    const wxCharBuffer bytes = name.mb_str(NameConverter());
    return bytes.data() ? std::string(bytes.data()) : std::string();
}
