#include "framework/translation.h"

#include <wx/buffer.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/language.h"
#include "framework/languagedata.h"
#include "platform/sysreason.h"
#include "platform/utf8decode.h"

namespace {

constexpr size_t kMaxDecodedLength = 16384;

// Slots 0 to kSourceTextCount - 1: decoded translations of the cached language by source-text
// position; then the display names of the languages.
constexpr int kCacheSlots = kSourceTextCount + kLanguageCount;

struct TextCache {
    int language = -1;  // the language whose translations the slots hold
    std::array<std::optional<wxString>, kCacheSlots> slots;

    void Clear() {
        for (auto& s : slots) s.reset();
    }
};

TextCache& Cache() {
    static TextCache cache;
    return cache;
}

// The source texts, decoded once.
const std::vector<wxString>& SourceTexts() {
    static const std::vector<wxString> texts = [] {
        std::vector<wxString> v(kSourceTextCount);
        for (int i = 0; i < kSourceTextCount; ++i) DecodeUtf8Text(kTranslationTable[0][i], &v[i]);
        return v;
    }();
    return texts;
}

// The UTF-16 code units of a text.
std::u16string Utf16(const wxString& s) {
    std::u32string codePoints;
    codePoints.reserve(s.length());
    for (wxString::const_iterator it = s.begin(); it != s.end(); ++it)
        codePoints.push_back(static_cast<char32_t>((*it).GetValue()));
    return ToUtf16Units(codePoints);
}

// Decodes a table entry into a cache slot; the slot is left as it was when decoding fails.
std::optional<wxString> StoreCachedText(const char* utf8, int slot,
                                        wxString (*shape)(const wxString&) = nullptr) {
    if (!utf8) return std::nullopt;
    wxString decoded;
    if (!DecodeUtf8Text(utf8, &decoded)) return std::nullopt;
    if (shape) decoded = shape(decoded);
    Cache().slots[slot] = decoded;
    return decoded;
}

// The source texts as UTF-16, the order of the table.
const std::vector<std::u16string>& SourceTexts16() {
    static const std::vector<std::u16string> texts = [] {
        std::vector<std::u16string> v;
        for (const wxString& s : SourceTexts()) v.push_back(Utf16(s));
        return v;
    }();
    return texts;
}

}  // namespace

bool DecodeUtf8Text(const char* utf8, wxString* out) {
    out->clear();
    if (!utf8) return false;
    // Strict (wxWidgets' own strict converter lets surrogates and code points past U+10FFFF
    // through).
    std::u32string decoded;
    if (!DecodeUtf8Strict(utf8, strlen(utf8), &decoded) || decoded.size() > kMaxDecodedLength)
        return false;
    for (char32_t cp : decoded) *out += wxUniChar(static_cast<wxUint32>(cp));  // short texts
    return true;
}

int GetSourceTextCount() { return kSourceTextCount; }

wxString GetSourceText(int position) {
    if (position < 0 || position >= kSourceTextCount) return wxString();
    return SourceTexts()[position];
}

int FindSourceText(const wxString& text) {
    const auto& sources = SourceTexts();
    const auto& sources16 = SourceTexts16();
    const std::u16string wanted = Utf16(text);
    int bit = 0;
    while ((1 << bit) <= kSourceTextCount) ++bit;  // smallest power of two above the count
    int pos = 0;
    for (; bit >= 0; --bit) {
        const int probe = pos | (1 << bit);
        if (probe >= kSourceTextCount) continue;
        const int cmp = sources16[probe].compare(wanted);
        if (cmp == 0) {
            pos = probe;
            break;
        }
        if (cmp < 0) pos = probe;
    }
    // Position 0 is never probed; this test decides for it, and lets a text through that
    // differs from the source text where the search ended only in letter case.
    return sources[pos].CmpNoCase(text) == 0 ? pos : -1;
}

wxString Translate(const wxString& text) {
    const int language = GetCurrentLanguage();
    if (language == 0) return text;
    const int pos = FindSourceText(text);
    if (pos < 0) return text;
    TextCache& cache = Cache();
    if (cache.language != language) {
        cache.Clear();
        cache.language = language;
    }
    if (cache.slots[pos]) return *cache.slots[pos];
    // What the sentence tells the user to type reads as it is typed, also right to left.
    const auto decoded =
        StoreCachedText(kTranslationTable[language][pos], pos, IsolateCommandWords);
    return decoded ? *decoded : text;
}

wxString TranslateSystemReason(int error) {
    const char* source = winhost::ReasonSourceText(error);
    const int language = GetCurrentLanguage();
    if (!source) {
        // Only an English interface takes the system's own words, which have no translation here.
        return language == 0 ? wxSysErrorMsgStr(static_cast<unsigned long>(error)) : wxString();
    }
    const int pos = FindSourceText(source);
    if (pos < 0) return language == 0 ? wxString(source) : wxString();
    if (language != 0 && !kTranslationTable[language][pos]) return wxString();
    return Translate(source);
}

wxString TranslateLabel(const wxString& text) {
    if (text.StartsWith("&")) return Translate(text.Mid(1));
    return Translate(text);
}

void ClearTranslationCache() {
    Cache().Clear();
    Cache().language = -1;
}

bool CachedLanguageName(int index, wxString* out) {
    if (index < 0 || index >= kLanguageCount) return false;
    const int slot = kSourceTextCount + index;
    TextCache& cache = Cache();
    if (!cache.slots[slot]) {
        if (!StoreCachedText(kLanguageRecords[index].name, slot)) return false;
    }
    *out = *cache.slots[slot];
    return true;
}

// ---------------------------------------------------------------------------------------------
// wxWidgets' translations.
//
// wxWidgets 3.2 looks texts up through an inline wxGetTranslation that asks the current
// wxTranslations object, so the program installs its own: its loader builds a message catalogue
// in memory from the table of the language asked for. A catalogue maps every source text, and
// the same text with "&" before it or before its first letter (the forms of wxWidgets' own
// labels: "&Finish", "< &Back"; not its stock labels, see below), to its translation, or
// to the English text where the language has none: every source text is then found in the
// newest catalogue, and older catalogues, kept alive behind it, are never consulted for them.

namespace {

const char kDomainPrefix[] = "tessaline-interface-";

wxString DomainFor(int languageIndex) {
    return wxString(kDomainPrefix) + wxString::FromUTF8(kLanguageRecords[languageIndex].code);
}

int LanguageOfDomain(const wxString& domain) {
    for (int i = 0; i < kLanguageCount; ++i) {
        if (domain == DomainFor(i)) return i;
    }
    return -1;
}

// wxWidgets' stock labels (wxGetStockLabel) that are "&" and a source text. wxGTK shows a stock
// button (Cancel, OK, ...) through GTK's own stock item whenever its label equals the stock label,
// "&" or not; if these were translated, the program's own label for such a button, Translate
// ("Cancel"), would equal the stock label and GTK would replace it with its text in the
// process's locale. GTK names wxWidgets' stock buttons itself anyway.
bool IsWxStockLabel(const std::string& label) {
    static const char* const kStockLabels[] = {"&About", "&Back",     "&Cancel", "&Close", "&Copy",
                                               "&Help",  "&No",       "&OK",     "&Redo",  "&Save",
                                               "&Undo",  "&Print...", "&Yes"};
    for (const char* stock : kStockLabels) {
        if (label == stock) return true;
    }
    return false;
}

void PutUint32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A GNU message catalogue (.mo layout, little-endian, no hash table) of the language's table.
std::string BuildCatalogue(int languageIndex) {
    std::vector<std::pair<std::string, std::string>> messages;
    messages.emplace_back("",
                          "Content-Type: text/plain; charset=UTF-8\n"
                          "Plural-Forms: nplurals=1; plural=0;\n");
    for (int i = 0; i < kSourceTextCount; ++i) {
        const std::string source = kTranslationTable[0][i];
        const char* entry = kTranslationTable[languageIndex][i];
        wxString check;
        // A translation that does not decode is shown in English, as Translate does.
        const std::string translation =
            (entry && DecodeUtf8Text(entry, &check)) ? std::string(entry) : source;
        messages.emplace_back(source, translation);
        if (!IsWxStockLabel("&" + source)) messages.emplace_back("&" + source, translation);
        // wxWidgets puts a label's mnemonic on its first letter, which need not open it
        // ("< &Back").
        size_t letter = 0;
        while (letter < source.size() && (!isalnum(static_cast<unsigned char>(source[letter])) ||
                                          (letter > 0 && source[letter - 1] == '%'))) {
            ++letter;
        }
        if (letter > 0 && letter < source.size()) {
            messages.emplace_back(source.substr(0, letter) + "&" + source.substr(letter),
                                  translation);
        }
    }
    std::sort(messages.begin(), messages.end());

    const uint32_t count = static_cast<uint32_t>(messages.size());
    const uint32_t headerSize = 28;
    const uint32_t originals = headerSize;
    const uint32_t translations = originals + 8 * count;
    uint32_t offset = translations + 8 * count;

    std::string mo;
    PutUint32(&mo, 0x950412DE);  // magic
    PutUint32(&mo, 0);           // revision
    PutUint32(&mo, count);
    PutUint32(&mo, originals);
    PutUint32(&mo, translations);
    PutUint32(&mo, 0);  // hash table size
    PutUint32(&mo, offset);
    std::string strings;
    auto table = [&](bool original) {
        for (const auto& m : messages) {
            const std::string& s = original ? m.first : m.second;
            PutUint32(&mo, static_cast<uint32_t>(s.size()));
            PutUint32(&mo, offset);
            strings += s;
            strings.push_back('\0');
            offset += static_cast<uint32_t>(s.size()) + 1;
        }
    };
    table(true);
    table(false);
    return mo + strings;
}

class TableTranslationsLoader : public wxTranslationsLoader {
public:
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& /*lang*/) override {
        const int index = LanguageOfDomain(domain);
        if (index < 0) return nullptr;  // wxWidgets' own catalogue and any other: none
        const std::string mo = BuildCatalogue(index);
        return wxMsgCatalog::CreateFromData(
            wxScopedCharBuffer::CreateNonOwned(mo.data(), mo.size()), domain);
    }

    wxArrayString GetAvailableTranslations(const wxString& domain) const override {
        wxArrayString result;
        const int index = LanguageOfDomain(domain);
        if (index >= 0) result.Add(wxString::FromUTF8(kLanguageRecords[index].code));
        return result;
    }
};

wxTranslations* g_installed = nullptr;

}  // namespace

void AttachTranslationsToWx(int languageIndex) {
    if (languageIndex < 0 || languageIndex >= kLanguageCount) languageIndex = 0;
    wxLogNull quiet;
    if (!g_installed || wxTranslations::Get() != g_installed) {
        // Whoever replaced ours has also deleted it (wxTranslations::Set owns its object).
        g_installed = new wxTranslations;
        g_installed->SetLoader(new TableTranslationsLoader);
        wxTranslations::Set(g_installed);
    }
    g_installed->SetLanguage(wxString::FromUTF8(kLanguageRecords[languageIndex].code));
    g_installed->AddCatalog(DomainFor(languageIndex), wxLANGUAGE_ENGLISH_US);
}

void DetachTranslationsFromWx() {
    if (g_installed && wxTranslations::Get() == g_installed) wxTranslations::Set(nullptr);
    g_installed = nullptr;
}
