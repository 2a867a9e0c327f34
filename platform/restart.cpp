/*
 * Records requests to delete or move files at the next restart in the machine hive's
 * "PendingFileRenameOperations" multi-string value, as NUL-separated pairs of source and target,
 * and reads them back as RestartRequest entries. MoveFileDelayUntilReboot appends one pair inside
 * a hive modification, skipping a pair already listed. PerformRestartRequests removes the value in
 * its own modification before acting on it, then carries out each pair and the "[rename]" lines of
 * the Windows folder's WININIT.INI through the same Carry step. DeleteOwnProgramFile removes the
 * running executable's own file at once.
 */
#include "platform/restart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/hostenv.h"
#include "platform/registry_store.h"
#include "platform/shellfolders.h"

namespace winhost {

namespace {

// The key path below the hive root: AddSubkey makes missing levels when writing, FindRegNode only
// looks them up when reading.
const char* const kSessionManager[] = {"SYSTEM", "CurrentControlSet", "Control", "Session Manager"};
const char kPendingValue[] = "PendingFileRenameOperations";

std::string Utf8(const wxString& text) {
    wxCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

// The strings of a multi-string value, as bytes.
std::vector<std::string> PendingItems(const std::string& data) {
    // Splits at each NUL: "a\0b\0\0" gives "a", "b", "" (the final NUL ends a piece without adding
    // one), and data without a final NUL still yields its last piece.
    std::vector<std::string> items;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos) end = data.size();
        items.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// Whether the pending list holds the request (source, target), compared byte for byte.
bool HoldsRequest(const std::string& data, const std::string& source, const std::string& target) {
    const std::vector<std::string> items = PendingItems(data);
    // Items are taken two at a time; an odd item left at the end has no target and matches
    // nothing.
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        if (items[i] == source && items[i + 1] == target) return true;
    }
    return false;
}

std::vector<RestartRequest> ParsePending(const std::string& data) {
    const std::vector<std::string> items = PendingItems(data);
    std::vector<RestartRequest> requests;
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        // An empty source names nothing to carry out, so its pair is dropped.
        if (items[i].empty()) continue;
        requests.push_back(
            {wxString::FromUTF8(items[i].c_str()), wxString::FromUTF8(items[i + 1].c_str())});
    }
    return requests;
}

// Deletes a file (or an empty folder), or moves it; true when done.
bool Carry(const wxString& source, const wxString& target) {
    std::string from = ToFs(source);
    if (!target.empty()) return std::rename(from.c_str(), ToFs(target).c_str()) == 0;
    struct stat st;
    // lstat, so a symbolic link at the source is removed itself, never what it points to; a folder
    // goes through rmdir and only when empty.
    if (lstat(from.c_str(), &st) != 0) return false;
    return (S_ISDIR(st.st_mode) ? rmdir(from.c_str()) : unlink(from.c_str())) == 0;
}

wxString Trimmed(wxString text) {
    text.Trim(true).Trim(false);
    return text;
}

// The "[rename]" section of WININIT.INI, carried out; the file then becomes WININIT.BAK.
int PerformWininit() {
    wxString windows = GetWindowsDirectory();
    if (windows.empty()) return 0;
    std::string ini = ToFs(windows + "/WININIT.INI");
    std::ifstream in(ini, std::ios::binary);
    if (!in) return 0;
    int done = 0;
    bool inSection = false;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // A UTF-8 byte-order mark is stripped from the first line only.
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        wxString text = Trimmed(wxString::FromUTF8(line.c_str()));
        if (text.StartsWith("[")) {
            // Section names compare case-insensitively, and any other section header ends
            // "[rename]".
            inSection = text.Lower() == "[rename]";
            continue;
        }
        if (!inSection || text.Find('=') == wxNOT_FOUND) continue;
        wxString key = Trimmed(text.BeforeFirst('=')), value = Trimmed(text.AfterFirst('='));
        if (value.empty()) continue;
        // The key is the target and the value the source: "NUL=/tmp/a" deletes /tmp/a, "/b=/a"
        // moves /a to /b.
        bool ok = key.CmpNoCase("NUL") == 0 ? Carry(value, wxString()) : Carry(value, key);
        if (ok) ++done;
    }
    in.close();
    std::string bak = ToFs(windows + "/WININIT.BAK");
    // The INI is renamed whether or not any line was carried out, and the rename's result is not
    // checked.
    std::rename(ini.c_str(), bak.c_str());
    return done;
}

}  // namespace

bool MoveFileDelayUntilReboot(const wxString& path, const wxString& newPath) {
    if (path.empty()) return false;
    const std::string source = Utf8(path), target = Utf8(newPath);
    // One pair as stored: source, NUL, target, NUL; a delete request ends in two NULs.
    std::string entry = source;
    entry += '\0';
    entry += target;
    entry += '\0';
    long result = RegModifyHive(RegHive::LocalMachine, [&](RegNode& root, bool& changed) {
        RegNode* node = &root;
        for (const char* name : kSessionManager) node = node->AddSubkey(name);
        const RegValue* old = node->FindValue(kPendingValue);
        // A value of another type counts as an empty list and is overwritten by the new entry.
        std::string data = old && old->type == kRegMultiSz ? old->data : std::string();
        // A request already in the list is asked for once: the restart would only find nothing
        // left to do the second time, and the list would grow with every run that asks.
        if (HoldsRequest(data, source, target)) return static_cast<long>(kRegOk);
        node->SetValue(kPendingValue, kRegMultiSz, data + entry);
        // Set only after the value changed; the duplicate path above leaves it false.
        changed = true;
        return static_cast<long>(kRegOk);
    });
    return result == kRegOk;
}

std::vector<RestartRequest> PendingRestartRequests() {
    std::string data;
    RegReadHive(RegHive::LocalMachine, [&](const RegNode& root) {
        std::vector<std::string> names(std::begin(kSessionManager), std::end(kSessionManager));
        const RegNode* node = FindRegNode(root, names);
        const RegValue* value = node ? node->FindValue(kPendingValue) : nullptr;
        if (value && value->type == kRegMultiSz) data = value->data;
        return static_cast<long>(kRegOk);
    });
    // A missing key or value, or one of another type, leaves the data empty, giving an empty list.
    return ParsePending(data);
}

bool DeleteOwnProgramFile(const wxString& path) {
    // The file at the path must still be the one this process runs from: something put there
    // since (another run's copy under the same name) is not ours to delete.
    struct stat self, there;
    const std::string file = ToFs(path);
    // stat follows /proc/self/exe to the running file; lstat on the path means a link placed there
    // never matches it.
    if (file.empty() || stat("/proc/self/exe", &self) != 0 || lstat(file.c_str(), &there) != 0)
        return false;
    // Same device and inode: the path is the very file this process runs from, not just a file
    // with its name.
    if (!S_ISREG(there.st_mode) || self.st_dev != there.st_dev || self.st_ino != there.st_ino)
        return false;
    return unlink(file.c_str()) == 0;
}

int PerformRestartRequests() {
    std::string data;
    RegModifyHive(RegHive::LocalMachine, [&](RegNode& root, bool& changed) {
        std::vector<std::string> names(std::begin(kSessionManager), std::end(kSessionManager));
        RegNode* node = FindRegNode(root, names);
        const RegValue* value = node ? node->FindValue(kPendingValue) : nullptr;
        if (!value) return static_cast<long>(kRegOk);
        if (value->type == kRegMultiSz) data = value->data;
        // The value is removed before anything is carried out, so a request that fails here is
        // dropped rather than retried; a value of another type is removed without yielding
        // requests.
        node->RemoveValue(kPendingValue);
        changed = true;
        return static_cast<long>(kRegOk);
    });
    int done = 0;
    for (const RestartRequest& r : ParsePending(data))
        if (Carry(r.source, r.target)) ++done;
    // The count is the hive requests carried out plus the WININIT.INI lines carried out.
    return done + PerformWininit();
}

}  // namespace winhost
