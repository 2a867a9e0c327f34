# setup_staged_table in a project of its own: the table follows the folders when a file is
# removed, renamed (keeping its time) or added, not only when one is changed.
# Called with SOURCE (the repository), MKTABLE, GENERATOR and WORK (a scratch folder).
cmake_minimum_required(VERSION 3.18)

set(_src ${WORK}/src)
set(_bin ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${_src}/CMakeLists.txt "cmake_minimum_required(VERSION 3.18)
project(staged NONE)
add_executable(mktable IMPORTED)
set_target_properties(mktable PROPERTIES IMPORTED_LOCATION \"${MKTABLE}\")
include(\"${SOURCE}/cmake/StagedTable.cmake\")
setup_staged_table(\${CMAKE_BINARY_DIR}/t.tbl SOURCE \${CMAKE_SOURCE_DIR} FOLDERS Files Extra
  TREE \${CMAKE_BINARY_DIR}/tree PLACE \"Files/Made here/made.txt\" \${CMAKE_SOURCE_DIR}/made.txt)
add_custom_target(t ALL DEPENDS \${CMAKE_BINARY_DIR}/t.tbl)
")
file(WRITE ${_src}/Files/a.txt "a")
file(WRITE ${_src}/Files/sub/b.txt "b")
file(WRITE ${_src}/Extra/c.txt "c")
file(WRITE ${_src}/made.txt "made")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed:\n${_out}")
  endif()
endfunction()

# `present` and `absent`: table names (with "\" between folders) that must and must not be in it.
function(build_and_expect step)
  cmake_parse_arguments(E "" "" "PRESENT;ABSENT" ${ARGN})
  run(${CMAKE_COMMAND} --build ${_bin})
  file(READ ${_bin}/t.tbl _table HEX)
  foreach(_kind PRESENT ABSENT)
    foreach(_name ${E_${_kind}})
      # The index holds each name followed by a NUL.
      string(HEX "${_name}" _hex)
      string(FIND "${_table}" "${_hex}00" _at)
      if(_kind STREQUAL PRESENT AND _at EQUAL -1)
        message(SEND_ERROR "${step}: '${_name}' is missing from the table")
      elseif(_kind STREQUAL ABSENT AND NOT _at EQUAL -1)
        message(SEND_ERROR "${step}: '${_name}' is still in the table")
      endif()
    endforeach()
  endforeach()
endfunction()

run(${CMAKE_COMMAND} -S ${_src} -B ${_bin} -G "${GENERATOR}")
build_and_expect("first build"
  PRESENT "Files\\a.txt" "Files\\sub\\b.txt" "Extra\\c.txt" "Files\\Made here\\made.txt")

file(REMOVE ${_src}/Files/sub/b.txt)
build_and_expect("a file removed"
  PRESENT "Files\\a.txt" "Extra\\c.txt" "Files\\Made here\\made.txt" ABSENT "Files\\sub\\b.txt")

# A rename keeps the file's time: nothing in the folders is newer than the table.
file(RENAME ${_src}/Extra/c.txt ${_src}/Extra/d.txt)
build_and_expect("a file renamed" PRESENT "Extra\\d.txt" ABSENT "Extra\\c.txt")

# A copy that keeps the time of its original.
file(COPY ${_src}/Files/a.txt DESTINATION ${_src}/Extra)
build_and_expect("an old file added" PRESENT "Extra\\a.txt" "Extra\\d.txt")

file(REMOVE_RECURSE ${WORK})
