#include "platform/hostenv.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace winhost {

wxString EnvText(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return wxString();
    return FromFs(value);
}

bool EnvIsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

wxString FromFs(const char* bytes) {
    if (!bytes || !*bytes) return wxString();
    wxString text(bytes, *wxConvFileName);
    // A byte text the converter refuses still has to come through, byte for byte.
    if (text.empty()) text = wxString::FromUTF8(bytes);
    if (text.empty()) text = wxString::From8BitData(bytes);
    return text;
}

std::string ToFs(const wxString& text) {
    wxCharBuffer buffer = text.fn_str();
    if (buffer.data() && (buffer.length() || text.empty())) return std::string(buffer.data());
    wxCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data() ? utf8.data() : "");
}

void WarnBadEnv(const char* name, const wxString& value, const char* expected) {
    static std::mutex lock;
    static std::set<std::string> warned;
    std::lock_guard<std::mutex> guard(lock);
    if (!warned.insert(name).second) return;
    std::fprintf(stderr, "warning: ignoring %s=\"%s\": expected %s\n", name,
                 static_cast<const char*>(value.utf8_str()), expected);
}

}  // namespace winhost
