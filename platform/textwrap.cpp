#include "platform/textwrap.h"

namespace winhost {

namespace {

// Scripts written without blanks: a line may break between any two of their characters.
bool BreaksAnywhere(wxUniChar c) {
    const wxUint32 v = c.GetValue();
    return (v >= 0x2E80 && v <= 0x9FFF) || (v >= 0xF900 && v <= 0xFAFF) ||
           (v >= 0xFF00 && v <= 0xFFEF) || (v >= 0x20000 && v <= 0x2FFFF);
}

// Marks that stay with the character before them: no line starts with them.
bool ClosesPhrase(wxUniChar c) {
    static const wxString closing = wxString::FromUTF8(
        "\xe3\x80\x81\xe3\x80\x82\xef\xbc\x8c\xef\xbc\x8e\xef\xbc\x9a\xef\xbc\x9b\xef\xbc\x81\xef"
        "\xbc\x9f\xe3\x80\x8d\xe3\x80\x8f\xef\xbc\x89\xe3\x80\x8b\xe3\x80\x89\xe3\x83\xbc"
        ",.:;!?)]}'\"\xe2\x80\x99\xe2\x80\x9d\xe2\x80\xa6");
    return closing.Find(c) != wxNOT_FOUND;
}

// Whether a line may break between positions i - 1 and i of the text (0 < i < length).
bool MayBreakBefore(const wxString& text, size_t i) {
    const wxUniChar before = text[i - 1];
    const wxUniChar here = text[i];
    if (here == ' ') return false;  // blanks stay at the end of the line they follow
    if (ClosesPhrase(here)) return false;
    if (before == ' ' || before == '/' || before == '\\' || before == '-') return true;
    return BreaksAnywhere(before) || BreaksAnywhere(here);
}

}  // namespace

wxArrayString WrapParagraph(const wxString& paragraph, int width, const TextWidth& measure) {
    wxArrayString lines;
    wxString rest = paragraph;
    while (width > 0 && measure(rest) > width) {
        // The longest start of the rest that fits, then the last place to break within it.
        size_t fits = 0;
        size_t low = 1, high = rest.length();
        while (low <= high) {
            const size_t mid = (low + high) / 2;
            if (measure(rest.Left(mid)) <= width) {
                fits = mid;
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        // Blanks after the part that fits go with it: they take no room at a line's end.
        size_t end = fits;
        while (end < rest.length() && rest[end] == ' ') ++end;
        size_t cut = 0;
        if (end < rest.length()) {
            for (size_t i = end; i > 0 && cut == 0; --i) {
                if (MayBreakBefore(rest, i) && i <= end) cut = i;
            }
        } else {
            cut = end;
        }
        if (cut == 0) cut = fits > 0 ? fits : 1;  // no place to break: inside the word
        wxString line = rest.Left(cut);
        line.Trim(true);
        lines.Add(line);
        rest = rest.Mid(cut);
        if (rest.empty()) return lines;
    }
    lines.Add(rest);
    return lines;
}

wxString WrapText(const wxString& text, int width, const TextWidth& measure, int* lines) {
    wxString out;
    wxString paragraph;
    int count = 1;
    auto flush = [&] {
        const wxArrayString wrapped = WrapParagraph(paragraph, width, measure);
        // A line break ends every directional isolate (a path in a right-to-left sentence): one
        // still open is closed at the end of its line and opened again on the next.
        wxString open;
        for (size_t i = 0; i < wrapped.size(); ++i) {
            if (i > 0) out += '\n';
            out += open + wrapped[i];
            for (wxUniChar c : wrapped[i]) {
                if (c == 0x2066 || c == 0x2067 || c == 0x2068) {
                    open += c;
                } else if (c == 0x2069 && !open.empty()) {
                    open.RemoveLast();
                }
            }
            if (i + 1 < wrapped.size()) out += wxString(wxUniChar(0x2069), open.length());
        }
        count += static_cast<int>(wrapped.size()) - 1;
        paragraph.clear();
    };
    for (wxUniChar c : text) {
        if (c == '\r' || c == '\n') {
            flush();
            out += c;
            ++count;
        } else {
            paragraph += c;
        }
    }
    flush();
    if (lines) *lines = count;
    return out;
}

wxString ShortenLongRuns(const wxString& text, size_t longest) {
    if (longest < 3) longest = 3;
    wxString out;
    wxString run;
    auto flush = [&] {
        if (run.length() > longest) {
            const size_t head = (longest - 1) / 2;
            const size_t tail = longest - 1 - head;
            run = run.Left(head) + wxString::FromUTF8("\xe2\x80\xa6") + run.Right(tail);
        }
        out += run;
        run.clear();
    };
    for (wxUniChar c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || BreaksAnywhere(c)) {
            flush();
            out += c;
        } else {
            run += c;
        }
    }
    flush();
    return out;
}

}  // namespace winhost
