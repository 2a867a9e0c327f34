// Wrapping a text to a width, as the interface shows it: lines break after blanks and path
// separators, between the characters of scripts written without blanks (Chinese, Japanese), and,
// where a line offers no such place, inside a word. Every line of the result fits the width.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>

namespace winhost {

// The width of a text in pixels, in the font it will be shown in.
using TextWidth = std::function<int(const wxString&)>;

// The lines of one paragraph (a text without line breaks) wrapped to the width; a width of 0 or
// less wraps nothing. An empty paragraph is one empty line.
wxArrayString WrapParagraph(const wxString& paragraph, int width, const TextWidth& measure);

// The text with a line feed put in at every place WrapParagraph breaks a line; the text's own
// line breaks (LF, CR or CR LF) stay as they are. A directional isolate (U+2066 to U+2068 ...
// U+2069) that a new line break cuts is closed before it and opened again after it. *lines (may be
// null) receives the number of lines counted with CR and LF each ending one, as the window's height
// is fitted to.
wxString WrapText(const wxString& text, int width, const TextWidth& measure, int* lines = nullptr);

// A run of more than `longest` characters without a blank (a long path or name; the characters of
// Chinese and Japanese end a run as blanks do) keeps its first and last characters around "…",
// so that no run is longer than `longest`.
wxString ShortenLongRuns(const wxString& text, size_t longest);

}  // namespace winhost
