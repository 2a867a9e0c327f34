// The entry of the setup program: wxWidgets creates the application, whose initialisation is the
// whole run. The program carries the product's files as its program file table.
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
    // The toolkit gets the program's name alone: the command line has been read, once, and GTK
    // would read it again for options of its own ("--display", "--gtk-module", ...), also in an
    // option's value. (The name by the host's mapping of names, as every file name is taken.)
    wxString name = argc > 0 ? winhost::FromFs(argv[0]) : wxString();
    wxChar* wide[] = {const_cast<wxChar*>(name.wc_str()), nullptr};
    int count = 1;
    const int ended = wxEntry(count, wide);
    // The whole run happens in the application's start, which answers false: wxWidgets then
    // ends with -1 whatever happened. The outcome the run recorded is the exit status.
    return HasExitStatus() ? static_cast<int>(GetExitStatus()) : ended;
}
