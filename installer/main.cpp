// The entry of the setup program: wxWidgets creates the application, whose initialisation is the
// whole run. The program carries the product's files as its program file table.
#include <vector>

#include "framework/app.h"
#include "installer/installercmn.h"
#include "installer/program/exitstatus.h"
#include "installer/setupproduct.h"
#include "installer/startup.h"
#include "platform/hostenv.h"
#include "program_file_table.h"

wxIMPLEMENT_APP_NO_MAIN(siApp);

int main(int argc, char** argv) {
    ReportAssertionsOnStandardError();
    winhost::DropLanguageVariablesNotUtf8();
    SetProgramFileTable(program_file_table,
                        static_cast<size_t>(program_file_table_end - program_file_table));
    // Before anything is read or made: whose rights the run has, on which machine.
    PrepareProcess(argc, argv);
    // The arguments by the host's mapping of names, as every file name is taken: a folder whose
    // name is no UTF-8 reaches its own bytes (wxWidgets' own conversion follows the locale and
    // loses such an argument).
    std::vector<wxString> texts;
    for (int i = 0; i < argc; ++i) texts.push_back(winhost::FromFs(argv[i]));
    std::vector<wxChar*> wide;
    for (wxString& text : texts) wide.push_back(const_cast<wxChar*>(text.wc_str()));
    wide.push_back(nullptr);
    const int ended = wxEntry(argc, wide.data());
    // The whole run happens in the application's start, which answers false: wxWidgets then
    // ends with -1 whatever happened. The outcome the run recorded is the exit status.
    return HasExitStatus() ? static_cast<int>(GetExitStatus()) : ended;
}
