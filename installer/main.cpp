// The entry of the setup program: wxWidgets creates the application, whose initialisation is the
// whole run. The program carries the product's files as its program file table.
#include "installer/installercmn.h"
#include "installer/setupproduct.h"
#include "program_file_table.h"

wxIMPLEMENT_APP_NO_MAIN(siApp);

int main(int argc, char** argv) {
    SetProgramFileTable(program_file_table,
                        static_cast<size_t>(program_file_table_end - program_file_table));
    return wxEntry(argc, argv);
}
