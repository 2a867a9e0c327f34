// The options page's window.
#include "installer/pages/optionswiz.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/log.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

#include "framework/language.h"
#include "framework/translation.h"
#include "installer/pages/options.h"
#include "installer/pages/page.h"
#include "installer/pages/wizardhost.h"
#include "installer/program/programbase.h"
#include "installer/program/programinit.h"
#include "installer/program/stepcreateshortcut.h"
#include "installer/startup.h"
#include "installer/wizard.h"

namespace {

// The choices of the "Install for" box, in the order shown.
enum { kCurrentUserChoice = 0, kAllUsersChoice = 1 };

// What no file name may hold on the system the setup was made for.
const wxChar kForbiddenNameChars[] = wxT("*?\\/:\"<>|");

// Reports an error from the options page, under the page's own source location.
void ReportError(const wxString& message) {
    wxLogger(wxLOG_Error, "pages\\options", __LINE__, "siOptionsWizPage::OnNextPressed",
             wxLOG_COMPONENT)
        .Log(wxT("%s"), message);
}

}  // namespace

siWizPage* siOptionsPage::CreateWizPage() { return new siOptionsWizPage(this); }

wxFileName CleanFolderName(const wxString& typed) {
    wxString text;
    for (wxUniChar c : typed) {
        if (c == wxT('\\')) {
            text += wxT('/');
        } else if (c == wxT('/') || !wxStrchr(kForbiddenNameChars, c)) {
            text += c;
        }
    }
    // No drive letters here: white space before the root is all that stands in front.
    text.Trim(false);

    // Nothing typed is no folder, not the current one.
    if (text.empty()) return wxFileName();
    wxFileName folder = wxFileName::DirName(text);
    for (size_t i = folder.GetDirCount(); i-- > 0;) {
        wxString dir = folder.GetDirs()[i];
        dir.Trim(true);
        if (dir.empty()) {
            folder.RemoveDir(i);
        } else if (dir != folder.GetDirs()[i]) {
            folder.RemoveDir(i);
            folder.InsertDir(i, dir);
        }
    }
    return GivenFolder(folder.GetFullPath());
}

bool IsBlankFolderText(const wxString& text) {
    for (wxUniChar c : text) {
        const bool separator = c == wxT('/') || c == wxT('\\');
        if (separator || (!wxStrchr(kForbiddenNameChars, c) && !wxIsspace(c))) return false;
    }
    return true;
}

wxString CleanLinkName(const wxString& name) {
    // A line break or another control character would make a name no desktop shows (and no
    // entry's Name can hold): each is a blank, as in the program group's names.
    wxString text;
    for (wxUniChar c : name) {
        if (wxStrchr(kForbiddenNameChars, c)) continue;
        text += c < 0x20 || c == 0x7f ? wxUniChar(' ') : c;
    }
    // Dots and blanks at the start: what stays must not be a hidden file's name.
    size_t start = 0;
    while (start < text.length() && (text[start] == wxT('.') || wxIsspace(text[start]))) ++start;
    text.erase(0, start);
    text.Trim(true);
    return text;
}

void siOptionsWizPage::CreateControls() {
    InstallerProgramBase* program = GetInstallerProgram();
    const wxString folderText = GetInstallFolderText();
    auto* box = new wxBoxSizer(wxVERTICAL);
    const wxSizerFlags groupFlags = wxSizerFlags(0).Expand().Border(wxALL);

    // The folder: a plain field when the product presets it, else a list of likely places.
    auto* group =
        new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, Translate(wxT("Destination folder")),
                                             wxDefaultPosition, wxDefaultSize, 0, wxT("groupBox")),
                             wxHORIZONTAL);
    wxWindow* groupBox = group->GetStaticBox();
    if (IsPresetFolder()) {
        auto* text = new wxTextCtrl(groupBox, wxID_ANY, folderText, wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, wxT("text"));
        folderField = text;
        folderWindow = text;
    } else {
        wxArrayString choices;
        choices.Add(folderText);
        wxFileName programFiles = program->GetProgramFilesFolder();
        // Without a folder for programs, the list offers no folder below the current one.
        if (programFiles.IsAbsolute()) {
            wxFileName plain = programFiles;
            plain.AppendDir(program->GetProductString(kProductDisplayName));
            if (plain.GetFullPath() != folderText) choices.Add(plain.GetFullPath());
            wxFileName withMaker = programFiles;
            withMaker.AppendDir(program->GetProductString(kProductMaker));
            withMaker.AppendDir(program->GetProductString(kProductDisplayName));
            if (withMaker.GetFullPath() != folderText) choices.Add(withMaker.GetFullPath());
        }
        auto* combo =
            new wxComboBox(groupBox, wxID_ANY, folderText, wxDefaultPosition, wxDefaultSize,
                           choices, 0, wxDefaultValidator, wxT("comboBox"));
        combo->SetSelection(0);
        folderField = combo;
        folderWindow = combo;
    }
    folderField->AutoCompleteDirectories();
    folderWindow->Bind(wxEVT_TEXT, &siOptionsWizPage::OnFieldChanged, this);
    folderWindow->Bind(wxEVT_COMBOBOX, &siOptionsWizPage::OnFieldChanged, this);
    browseButton = new wxButton(groupBox, wxID_ANY, Translate(wxT("Browse...")), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, wxT("button"));
    browseButton->Bind(wxEVT_BUTTON, &siOptionsWizPage::OnBrowse, this);
    group->Add(folderWindow, wxSizerFlags(1).Border(wxALL).CenterVertical());
    group->Add(browseButton, wxSizerFlags(0).Border(wxRIGHT | wxTOP | wxBOTTOM).CenterVertical());
    box->Add(group, groupFlags);

    scopeBox = nullptr;
    if (HasCommonFolders()) {
        const wxString scopes[] = {Translate(wxT("Current user")), Translate(wxT("All users"))};
        scopeBox = new wxRadioBox(this, wxID_ANY, Translate(wxT("Install for")), wxDefaultPosition,
                                  wxDefaultSize, 2, scopes, 1, wxRA_SPECIFY_COLS,
                                  wxDefaultValidator, wxT("radioBox"));
        scopeBox->SetSelection(program->IsForAllUsers() ? kAllUsersChoice : kCurrentUserChoice);
        // Root in another user's home works for all users only (the user installs their own).
        if (ActsInAnotherUsersHome()) {
            scopeBox->SetSelection(kAllUsersChoice);
            scopeBox->Disable();
        }
        box->Add(scopeBox, groupFlags);
    }

    desktopBox = nullptr;
    nameLabel = nullptr;
    nameField = nullptr;
    if (program->PayloadHasProgram()) {
        auto* icons = new wxStaticBoxSizer(
            new wxStaticBox(this, wxID_ANY, Translate(wxT("Create icons")), wxDefaultPosition,
                            wxDefaultSize, 0, wxT("groupBox")),
            wxVERTICAL);
        wxWindow* iconsBox = icons->GetStaticBox();
        desktopBox =
            new wxCheckBox(iconsBox, wxID_ANY, Translate(wxT("Create desktop icon")),
                           wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, wxT("check"));
        desktopBox->SetValue(GetDesktopIconFlag());
        nameLabel = new wxStaticText(iconsBox, wxID_ANY, Translate(wxT("Name:")), wxDefaultPosition,
                                     wxDefaultSize, 0, wxT("staticText"));
        nameField = new wxTextCtrl(iconsBox, wxID_ANY, GetDesktopShortcutName(), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, wxT("text"));
        desktopBox->Bind(wxEVT_CHECKBOX, &siOptionsWizPage::OnDesktopBox, this);
        nameField->Bind(wxEVT_TEXT, &siOptionsWizPage::OnFieldChanged, this);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(desktopBox, wxSizerFlags(0).CenterVertical().Border(wxRIGHT, 20));
        row->AddStretchSpacer(1);
        row->Add(nameLabel, wxSizerFlags(0).CenterVertical().Border(wxRIGHT, 8));
        row->Add(nameField, wxSizerFlags(2).CenterVertical());
        icons->Add(row, wxSizerFlags(0).Expand().Border(wxLEFT | wxRIGHT));
        icons->AddSpacer(8);
        box->AddSpacer(4);
        box->Add(icons, groupFlags);
        nameField->Enable(GetDesktopIconFlag());
    }

    GetPageSizer()->Add(box, wxSizerFlags(1).Expand());
}

wxFileName siOptionsWizPage::GetTypedFolder() const {
    return CleanFolderName(folderField->GetValue());
}

void siOptionsWizPage::SetFolderField(const wxString& text) {
    folderField->SetValue(CleanFolderName(text).GetPath(wxPATH_GET_VOLUME));
}

void siOptionsWizPage::OnPageShown() {
    SetFolderField(GetInstallerProgram()->GetInstallFolder().GetFullPath());
    if (nameField) nameField->SetValue(GetDesktopShortcutName());
    UpdateNextButton();
}

bool siOptionsWizPage::CanGoOn() const {
    if (!folderField || IsBlankFolderText(folderField->GetValue())) return false;
    // An empty name (or dots only) would make a nameless shortcut, which no uninstall could tell
    // as ours.
    if (desktopBox && desktopBox->IsChecked() && nameField &&
        !IsShortcutName(CleanLinkName(nameField->GetValue())))
        return false;
    return true;
}

void siOptionsWizPage::UpdateNextButton() {
    wxButton* next = nullptr;
    GetWizardButtons(nullptr, &next, nullptr);
    if (!next || GetParent() == nullptr) return;
    auto* wizard = dynamic_cast<wxWizard*>(GetParent());
    // Only while this page is the one shown: the buttons belong to whichever page is.
    if (!wizard || wizard->GetCurrentPage() != this) return;
    next->Enable(CanGoOn());
    UpdateDefaultButton(next);
}

void siOptionsWizPage::OnFieldChanged(wxCommandEvent& event) {
    event.Skip();
    UpdateNextButton();
}

void siOptionsWizPage::OnBrowse(wxCommandEvent& event) {
    event.Skip();
    wxFileName folder = GetTypedFolder();
    if (!folder.IsOk()) folder = DefaultInstallFolder(IsUpdating());
    // The chooser opens at the folder, so it must be there (never one below the current folder,
    // which a machine without a folder for programs would give).
    // Nor a folder that no installation may take (a name too long, a system folder's place).
    if (folder.IsAbsolute() && !folder.DirExists() && InstallFolderRefusal(folder).empty())
        wizardhost::MakeDirPath(folder);
    const wxString chosen = wizardhost::ChooseFolder(Translate(wxT("Choose Folder")),
                                                     folder.GetPath(wxPATH_GET_VOLUME), this);
    if (!chosen.empty()) SetFolderField(chosen);
    wxButton* next = nullptr;
    GetWizardButtons(nullptr, &next, nullptr);
    if (next) next->SetDefault();
}

void siOptionsWizPage::OnDesktopBox(wxCommandEvent& event) {
    event.Skip();
    if (nameField) nameField->Enable(desktopBox->IsChecked());
    UpdateNextButton();
}

bool siOptionsWizPage::OnNextPressed() {
    InstallerProgramBase* program = GetInstallerProgram();
    // Next is disabled then; a key press that still reaches here goes nowhere.
    if (!CanGoOn()) return false;
    // Refused before anything is made, as the command line refuses it: the installation would
    // fail on it and be undone.
    if (desktopBox && desktopBox->IsChecked() && nameField &&
        IsTooLongShortcutName(CleanLinkName(nameField->GetValue()))) {
        ReportError(DesktopNameTooLongMessage(CleanLinkName(nameField->GetValue())));
        return false;
    }
    const wxFileName folder = GetTypedFolder();
    // Refused before anything is made: the check below makes the folder to try it.
    const wxString refusal = InstallFolderRefusal(folder);
    if (!refusal.empty()) {
        ReportError(refusal);
        return false;
    }
    // The checks' own log lines say why in the library's English: they go to the log, and the
    // user's box holds the page's translated refusal alone, which names the cause.
    bool writable;
    int error = 0;
    {
        LogBesideTheBox besideTheBox;
        writable = wizardhost::CanWriteToFolder(folder, &error);
    }
    if (!writable) {
        for (const wxString& message : FolderFailureMessages(folder, error)) ReportError(message);
        return false;
    }
    // One folder, one installation: another one's record would be replaced by this one's.
    if (program->HoldsAnotherInstallation(folder)) {
        ReportError(AnotherInstallationMessage(folder));
        return false;
    }
    const InstallScope scope = !scopeBox || scopeBox->GetSelection() == kAllUsersChoice
                                   ? kScopeAllUsers
                                   : kScopeCurrentUser;
    bool machineSettings = true;
    if (scope == kScopeAllUsers) {
        LogBesideTheBox besideTheBox;
        machineSettings = wizardhost::CanWriteMachineSettings(false);
    }
    if (!machineSettings) {
        ReportError(Translate(
            wxT("You don't have the required user rights, please contact your administrator.")));
        return false;
    }
    program->SetInstallFolder(folder);
    program->SetScope(scope);
    if (desktopBox && desktopBox->IsChecked()) {
        SetDesktopIconFlag(true);
        SetDesktopShortcutName(CleanLinkName(nameField->GetValue()));
    } else {
        SetDesktopIconFlag(false);
    }
    return true;
}
