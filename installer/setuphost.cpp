// The setup program's adapter onto the framework and the host layer.
#include "installer/setuphost.h"

#include <wx/log.h>

#include "base/nativename.h"
#include "framework/app.h"
#include "framework/config.h"
#include "framework/fileutil.h"
#include "framework/language.h"
#include "framework/product.h"
#include "framework/specialfolders.h"
#include "platform/hostfile.h"
#include "platform/msgbox.h"
#include "platform/regconfig.h"
#include "platform/regkey.h"
#include "platform/restart.h"
#include "platform/runlock.h"

namespace setuphost {

namespace {
// One lock per process, used by every lock function below; g_borrowed records whether the lock was
// taken over from the setup that lent it, which decides how ReleaseUninstallLock lets it go.
winhost::RunLock g_uninstallLock;
bool g_borrowed = false;
}  // namespace

// Without a usable temporary folder there is no place for the lock file, so false comes back
// before any lock path is made.
bool AcquireUninstallLock(const wxFileName& tempFolder) {
    if (!tempFolder.IsOk() || tempFolder.GetPath().empty()) return false;
    wxFileName lock = tempFolder;
    lock.SetFullName(wxT("Uninstall.lock"));
    return g_uninstallLock.AdoptOrAcquire(lock.GetFullPath());
}

// A lock that AdoptOrAcquire took over counts as borrowed; one made afresh, because no setup lent
// it, is this run's own and is released normally.
bool BorrowUninstallLock(const wxFileName& tempFolder) {
    if (!AcquireUninstallLock(tempFolder)) return false;
    g_borrowed = g_uninstallLock.IsAdopted();
    return true;
}

void HandOverUninstallLock() { g_uninstallLock.HandOver(); }

void UninstallLockHandedOver(bool started) { g_uninstallLock.HandedOver(started); }

bool TakeBackUninstallLock() { return g_uninstallLock.TakeBack(); }

void ReleaseUninstallLock() {
    // The setup that lent the lock goes on with its installation under it.
    if (g_borrowed)
        g_uninstallLock.LetGo();
    else
        g_uninstallLock.Release();
    // Cleared so that a later acquire counts as this run's own lock unless BorrowUninstallLock
    // sets it again.
    g_borrowed = false;
}

wxConfigBase* CreateProgramConfig(const wxString& name) { return CreateConfig(name, false); }

// The line goes out as one write of its UTF-8 bytes: "done" becomes the five bytes "done\n". The
// byte count is narrowed to 32 bits.
void WriteLine(int fd, const wxString& text) {
    wxString line = text;
    if (!line.EndsWith(wxT("\n"))) line += wxT("\n");
    const wxScopedCharBuffer bytes = line.utf8_str();
    hostfile::Write(fd, bytes.data(), static_cast<uint32_t>(bytes.length()));
}

bool CanWriteMachineSettings(bool quiet) { return ::CanWriteMachineSettings(quiet); }

bool IsInstalledForAllUsers(const wxString& name) {
    return IsInstalledForAllUsersUnder(kConfigVendor, name);
}

bool ScheduleDeleteAtReboot(const wxFileName& path) { return ::ScheduleDeleteAtReboot(path); }

// The product is looked up by its full name, ignoring case, in the product registry, which is
// built first; an unknown name deletes nothing. Each of its registry names is a key below one
// fixed per-user vendor key, and each key is deleted only when it exists.
void DeleteLegacySettings(const wxString& productName) {
    BuildProductRegistry();
    const scProduct* product = nullptr;
    for (const scProduct* candidate : GetProductRegistry()) {
        if (candidate->GetName().CmpNoCase(productName) == 0) {
            product = candidate;
            break;
        }
    }
    if (!product) return;
    wxArrayString names;
    product->GetRegistryNames(names);
    for (const wxString& name : names) {
        RegKey key(wxString::Format(wxT("HKEY_CURRENT_USER\\SOFTWARE\\Quillfold\\%s"), name));
        if (key.Exists()) key.DeleteSelf();
    }
}

bool DeleteOwnProgramFile(const wxFileName& path) {
    return winhost::DeleteOwnProgramFile(path.GetFullPath());
}

wxFileName GetProgramPath() { return ::GetProgramPath(); }

wxFileName GetProgramFolder() { return ::GetProgramFolder(); }

void ApplyStartupLanguage() { ::ApplyStartupLanguage(); }

bool AskYesNoBox(const wxString& message, const wxString& caption) {
    return winhost::MessageBox(message, caption, wxYES_NO | wxCENTRE) == wxYES;
}

bool HasDisplay() { return winhost::HasDisplay(); }

bool IsSameFile(const wxString& a, const wxString& b) {
    return hostfile::IsSameFile(NativeNameBytes(a), NativeNameBytes(b));
}

}  // namespace setuphost
