#include "framework/language.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/module.h>
#include <wx/strconv.h>

#include "framework/config.h"
#include "framework/languagedata.h"
#include "framework/translation.h"
#include "platform/msgbox.h"
#include "platform/osinfo.h"

namespace {

// Searched in this order.
const CharsetRow kCharsetRows[] = {
    {"en_GB,nl_NL,fr_FR,de_DE,it_IT,pt_PT,es_ES,da_DK,no_NO,sv_SE,fi_FI", wxFONTENCODING_CP1252,
     "windows-1252"},
    {"hu_HU,pl_PL,sr_SP", wxFONTENCODING_CP1250, "windows-1250"},
    {"ru_RU", wxFONTENCODING_CP1251, "windows-1251"},
    {"el_GR", wxFONTENCODING_CP1253, "windows-1253"},
    {"tr_TR", wxFONTENCODING_CP1254, "windows-1254"},
    {"he_IL", wxFONTENCODING_CP1255, "windows-1255"},
    {"ar_", wxFONTENCODING_CP1256, "windows-1256"},
    {"zh_CN", wxFONTENCODING_CP936, "GB2312"},
    {"zh_TW", wxFONTENCODING_CP950, "big5"},
    {"ko_KR", wxFONTENCODING_CP949, "euc-kr"},
    {"th_TH", wxFONTENCODING_CP874, "windows-874"},
    {"ja_JP", wxFONTENCODING_CP932, "shift-JIS"},
};

int g_currentLanguage = 0;
wxLocale* g_uiLocale = nullptr;
wxCSConv* g_uiConverter = nullptr;

UiLanguageSources& Sources() {
    static UiLanguageSources sources;
    return sources;
}

wxString StoredLanguage(const wxString& defaultCode) {
    if (Sources().storedLanguage) return Sources().storedLanguage(defaultCode);
    return ReadLanguageSetting(defaultCode);
}

// The system's language as wxWidgets' canonical name ("de_DE"), or "" when wxWidgets does not
// know it.
wxString SystemLanguageName() {
    const wxString code = winhost::GetSystemLanguageCode();
    if (code.empty()) return wxString();
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(code);
    return info ? info->CanonicalName : wxString();
}

int ResolveIndex(int index) {
    if (index == kCurrentLanguage) return g_currentLanguage;
    if (index < 0 || index >= kLanguageCount) return 0;
    return index;
}

void CreateUiLocale(const wxString& code) {
    delete g_uiLocale;
    g_uiLocale = nullptr;
    // Only the language's conventions are wanted: no flags, so no catalogue is loaded.
    if (const wxLanguageInfo* info = wxLocale::FindLanguageInfo(code))
        g_uiLocale = new wxLocale(info->Language, wxLOCALE_DONT_LOAD_DEFAULT);
}

}  // namespace

int GetLanguageCount() { return kLanguageCount; }

wxString GetLanguageName(int index) {
    index = ResolveIndex(index);
    wxString name;
    if (CachedLanguageName(index, &name)) return name;
    return wxString::FromUTF8(kLanguageRecords[index].englishName);
}

wxString GetLanguageCode(int index) {
    return wxString::FromUTF8(kLanguageRecords[ResolveIndex(index)].code);
}

int GetCurrentLanguage() { return g_currentLanguage; }

int FindLanguageIndex(const wxString& code, bool fallBackToEnglish) {
    for (int i = 0; i < kLanguageCount; ++i) {
        if (code.CmpNoCase(wxString::FromUTF8(kLanguageRecords[i].code)) == 0) return i;
    }
    if (code.length() >= 2) {
        const wxString prefix = code.Left(2);
        for (int i = 0; i < kLanguageCount; ++i) {
            if (prefix.CmpNoCase(wxString::FromUTF8(kLanguageRecords[i].code).Left(2)) == 0)
                return i;
        }
    }
    return fallBackToEnglish ? 0 : -1;
}

wxString SystemUiLanguageCode() {
    // A Japanese code page means a Japanese system, whatever language it reports.
    if (winhost::GetSystemEncoding() == wxFONTENCODING_CP932) return wxT("ja_JP");
    const wxString system = SystemLanguageName();
    return system.empty() ? wxString(wxT("EN_US")) : system;
}

int SelectUiLanguage(const wxString& code) {
    wxString chosen = code;
    if (chosen.empty()) {
        chosen = StoredLanguage("EN_US");
        // "EN_US", stored or not, means: follow the system.
        if (chosen.Upper() == "EN_US") chosen = SystemUiLanguageCode();
    }
    const int index = FindLanguageIndex(chosen, false);
    if (index < 0) return 0;
    SetUiLanguage(index);
    return index;
}

void SetUiLanguage(int index) {
    if (index < 0 || index >= kLanguageCount) index = 0;
    g_currentLanguage = index;
    ClearTranslationCache();

    const wxString code = GetLanguageCode(index);
    wxLogNull quiet;  // wxWidgets' complaints about charsets and locales are of no use here
    delete g_uiConverter;
    const CharsetRow* row = FindCharsetRow(code);
    g_uiConverter =
        new wxCSConv(row ? static_cast<wxFontEncoding>(row->encoding) : wxFONTENCODING_SYSTEM);

    // Ours must be in place before the locale is made, or the locale would install its own.
    AttachTranslationsToWx(index);
    CreateUiLocale(code);
    winhost::SetBoxLayoutDirection(IsUiRightToLeft());
}

bool IsLanguageAllowed(const wxString& /*code*/) { return true; }

bool IsComplexScript(const wxString& code) {
    const wxString two = code.Left(2).Lower();
    return two == "ja" || two == "zh" || two == "ko" || two == "th" || two == "ar";
}

bool IsUiComplexScript() { return IsComplexScript(GetLanguageCode(kCurrentLanguage)); }

bool IsUiRightToLeft() {
    // wxWidgets' language table knows each language's writing direction; a code it does not know
    // is laid out left to right.
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(GetLanguageCode(kCurrentLanguage));
    return info && info->LayoutDirection == wxLayout_RightToLeft;
}

wxString IsolateLeftToRight(const wxString& text) {
    if (text.empty() || !IsUiRightToLeft()) return text;
    // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE: a path's separators and a file name's
    // digits stay where they are, whatever the sentence around them.
    return wxString(wxUniChar(0x2066)) + text + wxUniChar(0x2069);
}

namespace {

// What follows a typed word in a sentence without being part of it.
bool EndsASentencePart(wxUniChar c) {
    return wxString(wxT(".,;:!?)")).Find(c) != wxNOT_FOUND || c == 0x060C || c == 0x061B;
}

// Whether a blank-free word of a sentence is something to type: a switch ("--name") or a setting
// ("NAME=value", the name in capitals).
bool IsCommandWord(const wxString& word) {
    if (word.length() > 2 && word.StartsWith(wxT("--")) && wxIsalpha(word[2])) return true;
    const int sign = word.Find('=');
    if (sign <= 0) return false;
    for (int i = 0; i < sign; ++i)
        if (!(wxIsupper(word[i]) || wxIsdigit(word[i]) || word[i] == '_')) return false;
    return true;
}

}  // namespace

wxString IsolateCommandWords(const wxString& text) {
    // The text is looked at before the language table is searched for the direction.
    if ((!text.Contains(wxT("--")) && !text.Contains(wxT("="))) || !IsUiRightToLeft()) return text;
    wxString out;
    wxString word;
    auto flush = [&] {
        if (IsCommandWord(word)) {
            size_t end = word.length();
            while (end > 0 && EndsASentencePart(word[end - 1])) --end;
            out += IsolateLeftToRight(word.Left(end)) + word.Mid(end);
        } else {
            out += word;
        }
        word.clear();
    };
    for (wxUniChar c : text) {
        if (c == ' ' || c == '\n') {
            flush();
            out += c;
        } else {
            word += c;
        }
    }
    flush();
    return out;
}

bool CanDisplayLanguage(int index) {
    if (index < 0 || index >= kLanguageCount) index = 0;
    // Only checks: decoding into the text cache would mix this language's texts into the cache
    // of the current one.
    wxString decoded;
    for (int i = 0; i < kSourceTextCount; ++i) {
        const char* entry = kTranslationTable[index][i];
        if (entry && !DecodeUtf8Text(entry, &decoded)) return false;
    }
    return true;
}

const CharsetRow* FindCharsetRow(const wxString& code) {
    // Every row's list holds the empty text, so an empty code finds the first row.
    for (const CharsetRow& row : kCharsetRows) {
        if (wxString(row.codes).Contains(code)) return &row;
    }
    const wxString prefix = code.Left(2) + "_";
    for (const CharsetRow& row : kCharsetRows) {
        if (wxString(row.codes).Contains(prefix)) return &row;
    }
    return nullptr;
}

int GetCharsetEncoding(const wxString& code) {
    const CharsetRow* row = FindCharsetRow(code);
    return row ? row->encoding : -1;
}

const wxCSConv* GetUiCharsetConverter() { return g_uiConverter; }

void SetUiLanguageSources(const UiLanguageSources& sources) { Sources() = sources; }

void ReleaseUiLanguage() {
    delete g_uiLocale;
    g_uiLocale = nullptr;
    delete g_uiConverter;
    g_uiConverter = nullptr;
    ClearTranslationCache();
    DetachTranslationsFromWx();
}

namespace {

// Lets go of the language's resources while wxWidgets is still there to take them back.
class UiLanguageModule : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override { ReleaseUiLanguage(); }

private:
    wxDECLARE_DYNAMIC_CLASS(UiLanguageModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(UiLanguageModule, wxModule);

}  // namespace
