// What the wizard's pages need from the framework and the host, in one narrow place (their texts
// and the interface language they take from the framework itself).
//
// Each function forwards to the framework's or the host layer's own service. The folder chooser
// is a seam of its own: tests script its answers, as they script the message boxes'.
#pragma once

#include <wx/filename.h>
#include <wx/string.h>
#include <wx/window.h>

#include <initializer_list>
#include <vector>

#include "installer/enginehost.h"

namespace wizardhost {

// What the wizard shares with the engine and the start-up is theirs, defined once: the yes/no
// question, folder making, the browser, the machine-wide settings question and the scope of the
// running product's installation.
using enginehost::AskYesNo;
using enginehost::CanWriteMachineSettings;
using enginehost::IsInstalledForAllUsers;
using enginehost::MakeDirPath;
using enginehost::OpenUrlInBrowser;

// Automatic keyboard mnemonics (none for the scripts without letters to underline). Return the
// letters used so far.
wxString AssignMnemonics(wxWindow* window, const wxWindowList& excluded, const wxString& used,
                         bool walkDescendants);
wxString AssignMoreMnemonics(wxWindow* window, const wxString& used);

// Gives a text window the height its wrapped label needs at the window's width.
void FitTextHeight(wxWindow* window);

// The maker's feedback page for a product-and-version text, with the system report.
wxString BuildFeedbackUrl(const wxString& productAndVersion);

// The interface language setting, machine-wide or for the user.
void SaveLanguageSetting(const wxString& code, bool machineWide);
// Whether the product's help is the Japanese one (the interface is Japanese).
bool UseJapaneseHelp();
// Notes now as the last time the user was asked about checking for updates.
void StoreLastAskedCheckForUpdate();

// Folders.
// *error (may be null) receives the system's error number when the answer is no.
bool CanWriteToFolder(const wxFileName& folder, int* error = nullptr);

// The folder chooser: the chosen folder, or an empty text when the user cancelled.
wxString ChooseFolder(const wxString& message, const wxString& defaultPath, wxWindow* parent);

// Scripted answers of the folder chooser, used in order before any dialog is shown: a folder, or
// an empty text for Cancel. Every chooser opened is noted with the folder it opened at.
void PushScriptedFolders(std::initializer_list<wxString> answers);
void ClearScriptedFolders();
std::vector<wxString> ChooserOpenedAt();
void ClearChooserOpenedAt();

}  // namespace wizardhost
