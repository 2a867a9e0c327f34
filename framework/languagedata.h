// The language and translation tables, built from translations/*.txt by tools/mklangtable.
#pragma once

// kSourceTextCount: the number of source texts, as many as translations/en_GB.txt lists.
#include "framework/languagecount.h"

constexpr int kLanguageCount = 25;

// One interface language; all texts UTF-8.
struct LanguageRecord {
    const char* code;         // locale code, "de_DE"
    const char* name;         // the language's own name, as the language list shows it
    const char* englishName;  // shown when the own name cannot be decoded
};

extern const LanguageRecord kLanguageRecords[kLanguageCount];

// Row 0: the English source texts, strictly ascending by UTF-16 code units. Row L, entry i: the
// translation of source text i into language L as UTF-8, or nullptr when there is none.
extern const char* const kTranslationTable[kLanguageCount][kSourceTextCount];
