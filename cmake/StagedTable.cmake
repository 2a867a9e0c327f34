# A program file table built from folders of the source tree and files the build makes.
#
#   setup_staged_table(<table> SOURCE <folder> FOLDERS <name>... TREE <tree>
#                      [PLACE <path in the tree> <file>]... [DEPENDS <target or file>...])
#
# At build time the tree is laid out afresh (cmake/stage-tree.cmake): the FOLDERS of SOURCE, then
# each PLACE file copied to its path in the tree (generator expressions allowed); mktable turns
# the tree into <table>. The table is made again when a file below the folders changes, when
# DEPENDS changes, and when a file is added, removed or renamed: the folders are globbed at every
# build, and a list of their files, written only when it changes, is a dependency of its own (a
# removal or a rename that keeps the file's time makes nothing else newer).

function(setup_staged_table table)
  cmake_parse_arguments(S "" "SOURCE;TREE" "FOLDERS;PLACE;DEPENDS" ${ARGN})
  if(NOT S_SOURCE OR NOT S_TREE OR NOT S_FOLDERS)
    message(FATAL_ERROR "setup_staged_table: SOURCE, FOLDERS and TREE are needed")
  endif()
  list(LENGTH S_PLACE _n)
  math(EXPR _odd "${_n} % 2")
  if(_odd)
    message(FATAL_ERROR "setup_staged_table: PLACE takes a path in the tree and a file")
  endif()
  set(_globs)
  foreach(_folder ${S_FOLDERS})
    list(APPEND _globs ${S_SOURCE}/${_folder}/*)
  endforeach()
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${_globs})
  list(SORT _files)

  get_filename_component(_name "${table}" NAME)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${_name}.files)
  set(_text "")
  foreach(_file ${_files})
    file(RELATIVE_PATH _relative ${S_SOURCE} ${_file})
    string(APPEND _text "${_relative}\n")
  endforeach()
  set(_old "")
  if(EXISTS ${_list})
    file(READ ${_list} _old)
  endif()
  if(NOT _old STREQUAL _text)
    file(WRITE ${_list} "${_text}")
  endif()

  string(JOIN "|" _folders ${S_FOLDERS})
  string(JOIN "|" _places ${S_PLACE})
  add_custom_command(
    OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${S_SOURCE} -DFOLDERS=${_folders} -DTREE=${S_TREE}
            -DPLACES=${_places} -P ${SETUP_STAGE_TREE_SCRIPT}
    COMMAND $<TARGET_FILE:mktable> ${table} ${S_TREE}
    DEPENDS ${_files} ${_list} ${SETUP_STAGE_TREE_SCRIPT} ${S_DEPENDS} mktable
    COMMENT "Building the program file table ${_name}"
    VERBATIM)
endfunction()

set(SETUP_STAGE_TREE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/stage-tree.cmake)
