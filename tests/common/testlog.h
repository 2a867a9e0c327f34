// A log target that keeps what is logged while it lives (and lets nothing through to the usual
// target), shared by every test binary that logs through wxWidgets.
#pragma once

#include <wx/log.h>

#include <string>
#include <utility>
#include <vector>

namespace testlog {

class LogCapture : public wxLog {
public:
    LogCapture() : previous_(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every message with its level, every message alone, the errors alone and where each error
    // was logged ("file|function"); each list may be cleared on its own.
    std::vector<std::pair<wxLogLevel, wxString>> records;
    std::vector<wxString> all;
    std::vector<wxString> errors;
    std::vector<std::string> locations;

    // Whether a message at the level contains the text.
    bool Has(wxLogLevel level, const wxString& text) const {
        for (const auto& r : records)
            if (r.first == level && r.second.Contains(text)) return true;
        return false;
    }
    size_t Count(wxLogLevel level) const {
        size_t n = 0;
        for (const auto& r : records) n += r.first == level;
        return n;
    }
    // The messages since the last call, one a line.
    wxString Take() {
        wxString text;
        for (const wxString& message : all) text << message << wxT("\n");
        records.clear();
        all.clear();
        errors.clear();
        locations.clear();
        return text;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        records.emplace_back(level, msg);
        all.push_back(msg);
        if (level == wxLOG_Error) {
            errors.push_back(msg);
            locations.push_back(std::string(info.filename ? info.filename : "") + "|" +
                                (info.func ? info.func : ""));
        }
    }

private:
    wxLog* previous_;
};

}  // namespace testlog
