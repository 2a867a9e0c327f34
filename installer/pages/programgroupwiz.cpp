// The program-group page's window.
#include "installer/pages/programgroupwiz.h"

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstring>

#include "base/nativename.h"
#include "base/sysinfo.h"
#include "base/utf8string.h"
#include "framework/language.h"
#include "framework/translation.h"
#include "installer/pages/programgroup.h"
#include "installer/pages/wizardhost.h"
#include "installer/program/programbase.h"

namespace {

// Folds only the ASCII letters A to Z; every byte of a multi-byte UTF-8 sequence is 0x80 or above
// and passes through unchanged.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The order of the host's own folder listings: names compared byte by byte in UTF-8, ignoring
// the case of ASCII letters; names equal that way in byte order.
int CompareFolderNames(const wxString& first, const wxString& second) {
    const wxScopedCharBuffer a = first.utf8_str();
    const wxScopedCharBuffer b = second.utf8_str();
    const size_t n = std::min(a.length(), b.length());
    for (size_t i = 0; i < n; ++i) {
        // The cast to unsigned char puts bytes of 0x80 and above after every ASCII byte, so
        // non-ASCII names sort after ASCII ones.
        const auto x = static_cast<unsigned char>(FoldAscii(a.data()[i]));
        const auto y = static_cast<unsigned char>(FoldAscii(b.data()[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // A name that is a folded prefix of the other comes first, e.g. "Tool" before "Tools".
    if (a.length() != b.length()) return a.length() < b.length() ? -1 : 1;
    // Reached only for names of equal length that match once folded, e.g. "Tools" and "tools";
    // strcmp then puts "Tools" first because 'T' is a smaller byte than 't'.
    return std::strcmp(a.data(), b.data());
}

}  // namespace

siWizPage* siProgramGroupPage::CreateWizPage() { return new siProgramGroupWizPage(this); }

wxDirTraverseResult wxProgramGroupTraverser::OnFile(const wxString&) { return wxDIR_IGNORE; }

wxDirTraverseResult wxProgramGroupTraverser::OnDir(const wxString& dirname) {
    // GetFullName keeps only the last component of the path, so a subfolder ".../Tools" is listed
    // as "Tools".
    names.Add(wxFileName(dirname).GetFullName());
    return wxDIR_IGNORE;
}

void siProgramGroupWizPage::CreateControls() {
    InstallerProgramBase* program = GetInstallerProgram();
    auto* intro = new wxStaticText(
        this, wxID_ANY,
        Translate(wxT("Setup will add program icons to the Program Folder listed below. You may "
                      "type a new folder name, or select one from the existing Folder list. Click "
                      "Next to continue.")),
        wxDefaultPosition, wxSize(80 * GetCharWidth(), -1), 0);
    wizardhost::FitTextHeight(intro);
    auto* folderLabel = new wxStaticText(this, wxID_ANY, Translate(wxT("Program Folder:")));
    folderField = new wxTextCtrl(this, wxID_ANY, program->GetProductString(kProductProgramGroup));

    const wxString menu = NativeNameToWx(GetProgramsMenuFolder().c_str());
    // An empty path or a missing menu folder leaves existingFolders empty, and the list shows
    // nothing.
    if (!menu.empty() && wxDir::Exists(menu)) {
        // The traverser appends straight into existingFolders through its reference; nothing is
        // copied back afterwards.
        wxProgramGroupTraverser traverser(existingFolders);
        // A menu folder that can't be read (no right to) lists nothing.
        wxLogNull quiet;
        wxDir dir(menu);
        // With wxDIR_DIRS only folders reach the traverser, and because OnDir returns wxDIR_IGNORE
        // the traversal never descends, so only direct subfolders are listed.
        if (dir.IsOpened()) dir.Traverse(traverser, wxEmptyString, wxDIR_DIRS);
        // As the system lists folders, not in the order the disk happens to give them.
        existingFolders.Sort(CompareFolderNames);
    }

    auto* listLabel = new wxStaticText(this, wxID_ANY, Translate(wxT("Existing Folders:")));
    folderList = new wxListBox(this, wxID_ANY);
    noGroupBox = new wxCheckBox(this, wxID_ANY, Translate(wxT("Don't create program group")));
    folderList->Bind(wxEVT_LISTBOX, &siProgramGroupWizPage::OnListSelected, this);
    noGroupBox->Bind(wxEVT_CHECKBOX, &siProgramGroupWizPage::OnNoGroupBox, this);
    // The box shows the opposite of the stored flag, and the field and list are usable only while
    // a group is to be created, matching what OnNoGroupBox does later.
    const bool create = GetCreateProgramGroupFlag();
    noGroupBox->SetValue(!create);
    folderField->Enable(create);
    folderList->Enable(create);

    const wxSizerFlags flags = wxSizerFlags(0).Expand().Border(wxALL);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(intro, flags);
    box->Add(folderLabel, flags);
    box->Add(folderField, flags);
    box->Add(listLabel, flags);
    // The list is the one control given a stretch factor, so it takes the page's spare height.
    box->Add(folderList, wxSizerFlags(1).Expand().Border(wxALL));
    box->Add(noGroupBox, wxSizerFlags(0));
    GetPageSizer()->Add(box, wxSizerFlags(1).Expand());

    folderList->Clear();
    // The empty check skips Append when the menu folder gave no names.
    if (!existingFolders.empty()) folderList->Append(existingFolders);
    const wxSize size = folderList->GetSize();
    // Takes the list's current size as its minimum, with only half its height, so the list can
    // shrink to that height.
    folderList->SetSizeHints(size.GetWidth(), size.GetHeight() / 2);
}

void siProgramGroupWizPage::OnListSelected(wxCommandEvent& event) {
    // A negative selection sets nothing and leaves the field as it is.
    if (event.GetSelection() >= 0) {
        // Joins the chosen folder and the product's display name, e.g. "Tools" and "App" give
        // "Tools\App".
        folderField->SetValue(folderList->GetString(event.GetSelection()) + wxT("\\") +
                              GetInstallerProgram()->GetProductString(kProductDisplayName));
    }
    event.Skip();
}

void siProgramGroupWizPage::OnNoGroupBox(wxCommandEvent& event) {
    event.Skip();
    const bool create = !noGroupBox->IsChecked();
    folderField->Enable(create);
    folderList->Enable(create);
}

bool siProgramGroupWizPage::OnNextPressed() {
    // The same cleaned name is both checked and stored, so what is validated is exactly what is
    // saved.
    const wxString group = CleanProgramGroupName(folderField->GetValue());
    // A folder name the system can't take would fail only while installing, as a lost shortcut.
    if (!noGroupBox->IsChecked() && HasTooLongFolderName(group)) {
        wxLogger(wxLOG_Error, "pages\\programgroup", __LINE__,
                 "siProgramGroupWizPage::OnNextPressed", wxLOG_COMPONENT)
            .Log(wxT("%s"), wxString::Format(Translate(wxT("The folder name '%s' is too long.")),
                                             IsolateLeftToRight(group)));
        // Returning false makes siWizPage::OnWizardPageChanging veto the move, so the page stays
        // and the user can shorten the name.
        return false;
    }
    // The flag is stored before the folder name.
    SetCreateProgramGroupFlag(!noGroupBox->IsChecked());
    GetInstallerProgram()->SetProductString(kProductProgramGroup, group);
    return true;
}
