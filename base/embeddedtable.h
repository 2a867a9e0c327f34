// The program file table that the build links into a program (setup_embed_table in
// cmake/EmbedTable.cmake). Only a program built with it may use these names.
#pragma once

extern "C" {
extern const unsigned char program_file_table[];
// One past the table's last byte.
extern const unsigned char program_file_table_end[];
}
