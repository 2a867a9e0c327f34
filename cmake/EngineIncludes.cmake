# Fails when the installation engine (installer/program/ and its folders) goes around its adapter
# installer/enginehost.h: when an engine object was compiled with a header of the wizard, its
# pages or the application, or any header of installer/ other than the engine's own and the
# adapter; when a file of the engine itself includes a header of the project other than the
# engine's, the adapter and base/'s (one of framework/ or platform/, also one the build generated
# for them); and when an engine object calls a function of framework/ or platform/ itself.
#
# It judges what the compiler resolved, not the text: each engine object's own command (from
# compile_commands.json) is run again with -E -dI. The preprocessor's output keeps every include
# directive with line markers telling which file it stands in, so a relative include, odd
# spacing, a macro or a path that climbs out of another library is judged by the file it reached,
# also when that file had been read before through the adapter (it is resolved along the
# command's own search path). A line marker or #line written into an engine file could make a
# directive seem to stand in another file: both are refused (read from the files' text, since
# the compilers take them at their word). The objects' undefined symbols (nm)
# catch a call that a header brought into reach without the adapter's name, or a declaration
# written by hand (a weak one too), a call of the system's own (stat(), open(), getenv(),
# std::filesystem, ...) that the host layer is there to answer, and one of the toolkit's own ways
# to the disk and the desktop (wxRemoveFile, wxFile, wxDir, the file types, the busy cursor, ...);
# and the objects' weak definitions catch an inline member of a framework/ or platform/ class
# that a base/ header brought in. An inline member called plainly leaves no name in an optimised
# object: each engine file is compiled once more without optimisation and without inlining, and
# that object is judged too. A symbol of the toolkit's window libraries (a message box, a window,
# the clipboard) is refused, and so is a system call made by the processor's instruction
# (objdump). Run it after the build:
#   cmake -DSOURCE=<repository> -DBINARY=<build folder> -DOBJECTS=<object|object|...>
#         -DCOMMANDS=<compile_commands.json> -DNM=<nm> -DOBJDUMP=<objdump>
#         -DLIBRARIES=<framework's and platform's libraries, |-separated>
#         -DOWN_LIBRARIES=<base's and installer's libraries, |-separated>
#         -DTOOLKIT_WINDOWS=<the toolkit's window libraries, |-separated> -P EngineIncludes.cmake
# ENGINE (a folder) and ENGINE_TARGET_SOURCE (the folder its target's objects are named from)
# name another engine: the tests plant sources that go around the adapter there
# (tests/engine_includes/), each of which the check must refuse.
cmake_minimum_required(VERSION 3.20)
foreach(_parameter SOURCE BINARY OBJECTS COMMANDS NM OBJDUMP LIBRARIES OWN_LIBRARIES
                   TOOLKIT_WINDOWS)
  if(NOT ${_parameter})
    message(FATAL_ERROR "EngineIncludes.cmake needs -D${_parameter}=...")
  endif()
endforeach()
file(REAL_PATH "${SOURCE}" _source)
file(REAL_PATH "${BINARY}" _binary)
set(_installer "${_source}/installer")
set(_engine "${_installer}/program")
set(_targetSource "${_installer}")
if(ENGINE)
  file(REAL_PATH "${ENGINE}" _engine)
  file(REAL_PATH "${ENGINE_TARGET_SOURCE}" _targetSource)
endif()
file(RELATIVE_PATH _engineShown "${_source}" "${_engine}")
file(RELATIVE_PATH _engineInTarget "${_targetSource}" "${_engine}")
set(_adapter "${_installer}/enginehost.h")
set(_application "${_source}/framework/app.h")
# The check's own files: the objects compiled without inlining, the names to demangle. One folder
# for each engine, so that checks of several run at once.
string(MAKE_C_IDENTIFIER "${_engineShown}" _scratchName)
set(_scratch "${_binary}/engine_includes/${_scratchName}")
file(REMOVE_RECURSE "${_scratch}")
file(MAKE_DIRECTORY "${_scratch}")

# Whether an engine file may name the header itself: the engine's own, the adapter, base/'s, or
# one from outside the project (the system's, wxWidgets'). A header the build generated is judged
# by the library folder it was generated in.
function(engine_may_include path result)
  cmake_path(IS_PREFIX _binary "${path}" NORMALIZE _generated)
  cmake_path(IS_PREFIX _source "${path}" NORMALIZE _project)
  if(_generated)
    file(RELATIVE_PATH _relative "${_binary}" "${path}")
  elseif(_project)
    file(RELATIVE_PATH _relative "${_source}" "${path}")
  else()
    set(${result} TRUE PARENT_SCOPE)
    return()
  endif()
  cmake_path(IS_PREFIX _engine "${path}" NORMALIZE _own)
  if(_relative MATCHES "^base/" OR (NOT _generated AND (_own OR path STREQUAL _adapter)))
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Whether an engine object may be compiled with the header at all, through whatever header: not
# with one of the wizard, its pages or the application.
function(engine_may_reach path result)
  cmake_path(IS_PREFIX _installer "${path}" NORMALIZE _inInstaller)
  cmake_path(IS_PREFIX _engine "${path}" NORMALIZE _own)
  if(path STREQUAL _application OR (_inInstaller AND NOT _own AND NOT path STREQUAL _adapter))
    set(${result} FALSE PARENT_SCOPE)
  else()
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

# A file name as the compiler gave it, made absolute (against its folder) and real when it exists.
function(resolve_name name directory result)
  if(name MATCHES "^<")
    set(${result} "${name}" PARENT_SCOPE)
    return()
  endif()
  cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY "${directory}" NORMALIZE)
  if(EXISTS "${name}")
    file(REAL_PATH "${name}" name)
  endif()
  set(${result} "${name}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _sources RELATIVE ${_engine} ${_engine}/*.cpp)
file(GLOB_RECURSE _headers ${_engine}/*.h)
list(LENGTH _sources _count)
if(_count EQUAL 0)
  message(FATAL_ERROR "No engine source in ${_engine}")
endif()
set(_bad "")
set(_seen "")
set(_engineShownObjects "")

# Every engine source must have been compiled into the objects nm reads.
string(REPLACE "|" ";" _objects "${OBJECTS}")
set(_engineObjects "")
foreach(_name ${_sources})
  set(_found "")
  foreach(_object ${_objects})
    if(_object MATCHES "\\.dir/(\\./)?(.+)\\.o(bj)?$"
       AND CMAKE_MATCH_2 STREQUAL "${_engineInTarget}/${_name}")
      set(_found "${_object}")
    endif()
  endforeach()
  if(NOT _found OR NOT EXISTS "${_found}")
    list(APPEND _bad "${_engineShown}/${_name}: no object (build the program first)")
  else()
    list(APPEND _engineObjects "${_found}")
    list(APPEND _engineShownObjects "${_engineShown}/${_name}")
  endif()
endforeach()

# The engine's include directives, from each engine object's own command.
file(READ "${COMMANDS}" _json)
string(JSON _entries LENGTH "${_json}")
set(_checked "")
set(_flatObjects "")
set(_flatShown "")
foreach(_index RANGE ${_entries})
  if(_index EQUAL _entries)
    break()
  endif()
  string(JSON _file GET "${_json}" ${_index} file)
  string(JSON _directory GET "${_json}" ${_index} directory)
  resolve_name("${_file}" "${_directory}" _file)
  cmake_path(IS_PREFIX _engine "${_file}" NORMALIZE _inEngine)
  if(NOT _inEngine OR NOT _file MATCHES "\\.cpp$")
    continue()
  endif()
  file(RELATIVE_PATH _relative "${_engine}" "${_file}")
  list(APPEND _checked "${_relative}")
  string(JSON _command GET "${_json}" ${_index} command)
  separate_arguments(_args UNIX_COMMAND "${_command}")
  set(_run "")
  set(_quote "")
  set(_search "")
  set(_skip FALSE)
  set(_next "")
  foreach(_arg ${_args})
    if(_skip)
      set(_skip FALSE)
      continue()
    endif()
    if(_next)
      cmake_path(ABSOLUTE_PATH _arg BASE_DIRECTORY "${_directory}" NORMALIZE)
      list(APPEND ${_next} "${_arg}")
      list(APPEND _run "${_arg}")
      set(_next "")
      continue()
    endif()
    if(_arg MATCHES "^-(o|MF|MT|MQ)$")
      set(_skip TRUE)
      continue()
    endif()
    if(_arg MATCHES "^-(c|MD|MMD)$" OR _arg MATCHES "^-(o|MF|MT|MQ).")
      continue()
    endif()
    list(APPEND _run "${_arg}")
    if(_arg STREQUAL "-iquote")
      set(_next _quote)
    elseif(_arg MATCHES "^-(I|isystem)$")
      set(_next _search)
    elseif(_arg MATCHES "^-iquote(.+)$")
      list(APPEND _quote "${CMAKE_MATCH_1}")
    elseif(_arg MATCHES "^-(I|isystem)(.+)$")
      list(APPEND _search "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  execute_process(COMMAND ${_run} -E -dI -o -
                  WORKING_DIRECTORY "${_directory}"
                  OUTPUT_VARIABLE _text ERROR_VARIABLE _error RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    list(APPEND _bad "${_file}: the preprocessor failed: ${_error}")
    continue()
  endif()
  file(RELATIVE_PATH _shownFile "${_source}" "${_file}")
  # Once more without optimisation and inlining: every inline function the file calls is then
  # compiled into the object under its name (below, several at once).
  set(_flat "${_scratch}/${_relative}.o")
  get_filename_component(_flatFolder "${_flat}" DIRECTORY)
  file(MAKE_DIRECTORY "${_flatFolder}")
  list(LENGTH _flatObjects _flatIndex)
  set(_flatCommand_${_flatIndex} ${_run} -O0 -fno-inline -g0 -c -o "${_flat}")
  set(_flatDirectory_${_flatIndex} "${_directory}")
  list(APPEND _flatObjects "${_flat}")
  list(APPEND _flatShown "${_shownFile}")

  # The output's line markers: a file entered (flag 1), a return to one (flag 2), or, unflagged, a
  # new line number. Before the file's first line come the compiler's own markers, for its
  # built-in definitions and the command line.
  set(_current "")
  set(_started FALSE)
  string(REGEX MATCHALL "(^|\n)#[^\n]*" _lines "${_text}")
  foreach(_line ${_lines})
    string(STRIP "${_line}" _line)
    if(_line MATCHES "^# [0-9]+ \"([^\"]*)\"(.*)$")
      set(_flags "${CMAKE_MATCH_2}")
      resolve_name("${CMAKE_MATCH_1}" "${_directory}" _marked)
      if(NOT _started)
        if(_current MATCHES "^<" AND _marked STREQUAL _file)
          set(_started TRUE)
        endif()
      elseif(_flags MATCHES "^ 1")
        list(APPEND _seen "${_marked}")
        engine_may_reach("${_marked}" _fine)
        if(NOT _fine)
          file(RELATIVE_PATH _shown "${_source}" "${_marked}")
          list(APPEND _bad "${_shownFile}: compiled with ${_shown} (no header of the wizard, \
its pages or the application)")
        endif()
      endif()
      set(_current "${_marked}")
      continue()
    endif()
    if(NOT _started OR NOT _line MATCHES "^#[ \t]*(include_next|include|import)([ \t\"<].*)$")
      continue()
    endif()
    set(_directive "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" _name)
    cmake_path(IS_PREFIX _engine "${_current}" NORMALIZE _inEngine)
    if(NOT _inEngine)
      continue()
    endif()
    # A header read before is not read again: resolve the directive as the compiler searches, a
    # quoted name beside the file that includes it first, then along -iquote, -I and -isystem.
    cmake_path(GET _current PARENT_PATH _folder)
    file(RELATIVE_PATH _includer "${_source}" "${_current}")
    if(_directive STREQUAL "include_next")
      list(APPEND _bad "${_includer}: '${_line}' (the engine includes by name, with #include)")
      continue()
    endif()
    if(_name MATCHES "^\"([^\"]+)\"")
      set(_folders "${_folder}" ${_quote} ${_search})
    elseif(_name MATCHES "^<([^>]+)>")
      set(_folders ${_search})
    else()
      list(APPEND _bad "${_includer}: '${_line}' names its header through a macro")
      continue()
    endif()
    set(_name "${CMAKE_MATCH_1}")
    set(_found "")
    foreach(_candidate ${_folders})
      cmake_path(APPEND _candidate "${_name}")
      cmake_path(NORMAL_PATH _candidate)
      if(EXISTS "${_candidate}" AND NOT IS_DIRECTORY "${_candidate}")
        file(REAL_PATH "${_candidate}" _found)
        break()
      endif()
    endforeach()
    if(NOT _found)
      continue()  # a header of the system's
    endif()
    engine_may_include("${_found}" _fine)
    if(NOT _fine)
      file(RELATIVE_PATH _shown "${_source}" "${_found}")
      if(_shown MATCHES "^\\.\\./")
        set(_shown "${_found}")
      endif()
      list(APPEND _bad "${_includer}: includes ${_shown} (reach it through installer/enginehost.h)")
    endif()
  endforeach()
  if(NOT _started)
    list(APPEND _bad "${_shownFile}: the preprocessor's output has no line markers")
  endif()
endforeach()
# The compiles without inlining, up to eight at once: the commands of one execute_process run
# side by side (as a pipeline, of which no compiler reads or writes anything).
list(LENGTH _flatObjects _flatCount)
set(_flatDone "")
set(_flatIndex 0)
while(_flatIndex LESS _flatCount)
  set(_pipeline "")
  set(_batch "")
  set(_batchDirectory "${_flatDirectory_${_flatIndex}}")
  while(_flatIndex LESS _flatCount)
    list(LENGTH _batch _batchSize)
    if(_batchSize EQUAL 8 OR NOT _flatDirectory_${_flatIndex} STREQUAL _batchDirectory)
      break()
    endif()
    list(APPEND _pipeline COMMAND ${_flatCommand_${_flatIndex}})
    list(APPEND _batch ${_flatIndex})
    math(EXPR _flatIndex "${_flatIndex} + 1")
  endwhile()
  execute_process(${_pipeline} WORKING_DIRECTORY "${_batchDirectory}"
                  OUTPUT_QUIET ERROR_VARIABLE _error RESULTS_VARIABLE _results)
  foreach(_index ${_batch})
    list(FIND _batch ${_index} _at)
    list(GET _results ${_at} _result)
    list(GET _flatObjects ${_index} _flat)
    list(GET _flatShown ${_index} _shownFile)
    if(_result EQUAL 0 AND EXISTS "${_flat}")
      list(APPEND _flatDone ${_index})
    else()
      list(APPEND _bad "${_shownFile}: the compiler failed without inlining: ${_error}")
    endif()
  endforeach()
endwhile()
set(_compiled "")
set(_compiledShown "")
foreach(_index ${_flatDone})
  list(GET _flatObjects ${_index} _flat)
  list(GET _flatShown ${_index} _shownFile)
  list(APPEND _compiled "${_flat}")
  list(APPEND _compiledShown "${_shownFile}")
endforeach()
set(_flatObjects ${_compiled})
set(_flatShown ${_compiledShown})

foreach(_name ${_sources})
  if(NOT _name IN_LIST _checked)
    list(APPEND _bad "${_engineShown}/${_name}: not in ${COMMANDS}, so never checked")
  endif()
endforeach()
foreach(_header ${_headers})
  file(REAL_PATH "${_header}" _header)
  if(NOT _header IN_LIST _seen)
    list(APPEND _bad "${_header}: included by no engine source, so never checked")
  endif()
endforeach()

# A line marker ("# 1 "other.h" 1") or #line in an engine file would make the compiler, and so
# the directives above, take what follows for another file's: none may stand in one. Read as the
# compiler reads: continued lines joined, the digraph of "#" taken as such, comments blanked.
file(GLOB_RECURSE _files ${_engine}/*)
foreach(_path ${_files})
  file(READ "${_path}" _text)
  string(REGEX REPLACE "\\\\[ \t]*\r?\n" "" _text "${_text}")
  string(REPLACE "%:" "#" _text "${_text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " _text "${_text}")
  string(REGEX REPLACE "//[^\n]*" "" _text "${_text}")
  if(_text MATCHES "(^|\n)[ \t]*#[ \t]*(line|[0-9])")
    file(RELATIVE_PATH _shown "${_source}" "${_path}")
    list(APPEND _bad "${_shown}: holds #line or a line marker, which would hide what follows from \
this check")
  endif()
endforeach()

# The functions and objects the engine's objects use but don't define: none may be one that
# framework/ or platform/ defines (a call written without the adapter's name that a header brought
# into reach, or a declaration written by hand), nor one of the system's that reaches the
# machine: of the C library only memory, text and number helpers, the C++ runtime's and the
# sanitizers' own, and of the C++ library nothing that opens files. POSIX listings: the name, then
# its kind.
function(defined_names libraries kinds result)
  set(_names_defined "\n")
  string(REPLACE "|" ";" _libraries "${libraries}")
  foreach(_library ${_libraries})
    # A shared library keeps its names in its dynamic table only.
    set(_dynamic "")
    if(_library MATCHES "\\.so(\\.[0-9.]+)?$")
      set(_dynamic -D)
    endif()
    execute_process(COMMAND "${NM}" -P -g ${_dynamic} --defined-only "${_library}"
                    OUTPUT_VARIABLE _text ERROR_VARIABLE _error RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0)
      set(_bad ${_bad} "${_library}: nm failed: ${_error}" PARENT_SCOPE)
      continue()
    endif()
    string(REGEX MATCHALL "(^|\n)[^ \n]+ [${kinds}] " _names "${_text}")
    if(NOT _names)
      set(_bad ${_bad} "${_library}: nm listed no function or object it defines" PARENT_SCOPE)
    endif()
    foreach(_name ${_names})
      # (A shared library's names carry their version: "name@@VERSION".)
      string(REGEX REPLACE "^\n?([^ @]+)(@[^ ]*)? . $" "\\1" _name "${_name}")
      string(APPEND _names_defined "${_name}\n")
    endforeach()
  endforeach()
  set(${result} "${_names_defined}" PARENT_SCOPE)
endfunction()
# Of framework/ and platform/ what they define themselves; of the engine's own and base/, also what
# they instantiate (templates, inline functions).
defined_names("${LIBRARIES}" "TDBR" _defined)
defined_names("${OWN_LIBRARIES}" "TDBRVW" _own)
# What the toolkit's window libraries define: windows, dialogs, message boxes, the clipboard, the
# desktop's programs. The engine names no window; a question or a box goes through the adapter.
defined_names("${TOOLKIT_WINDOWS}" "TDBR" _windows)
string(JOIN "|" _runtime
       "mem(chr|cmp|cpy|move|set)" "str[a-z]*" "wcs[a-z]*" "wmem[a-z]*" "v?sn?w?printf"
       "isw?(alnum|alpha|blank|cntrl|digit|graph|lower|print|punct|space|upper|xdigit)"
       "tow?(lower|upper)" "ato[ilf]l?" "(mbs|mbr|wcr|mbtowc|wctomb|mblen|btowc|wctob)[a-z]*"
       "__ctype_[a-z_]+" "__[a-z]+_chk"
       "(floor|ceil|l?l?round|trunc|fmod|pow|sqrt|log|log10|exp|fabs|modf|frexp|ldexp)[fl]?"
       "malloc|calloc|realloc|free|abort|qsort|bsearch|bcmp"
       "__cxa_[a-z_]+|_Unwind_[A-Za-z_]+|__gxx_personality_v0|__dynamic_cast|__errno_location"
       "__dso_handle|_GLOBAL_OFFSET_TABLE_|__stack_chk_fail|__assert_fail|__tls_get_addr"
       "__libc_single_threaded|pthread_[a-z_]+|__gmon_start__|_ITM_[A-Za-z_]+"
       "__(udiv|div|umod|mod|mul|popcount|clz|ctz|ffs|parity|bswap)[a-z]*[0-9]"
       "__(asan|ubsan|lsan|tsan|msan|sanitizer|gcov|llvm)_[A-Za-z0-9_]+" "wx[A-Za-z0-9_]+"
       "stderr")
# The toolkit's own ways to the machine (files, folders, their listings and times, copies,
# removals, the current folder, the environment, the user's folders, programs started, file
# types, the busy cursor): the adapter answers them. wxFileConfig is among them: the record has a
# reader and a writer of its own, and its bytes go through the adapter. Of wxFileName the engine
# uses what works on the name alone.
# (One pattern for each family: a pattern may hold only a few groups.)
set(_toolkitFiles
    "wxFileConfig::"
    "wx(RemoveFile|CopyFile|RenameFile|FileExists|DirExists|PathExists|Rmdir|RmDir|Mkdir)\\("
    "wx(FindFirstFile|FindNextFile|FileModificationTime|IsWritable|IsReadable|IsExecutable)\\("
    "wx(SetWorkingDirectory|GetCwd|GetWorkingDirectory|GetHomeDir|GetUserHome|GetTempFileName)\\("
    "wx(GetEnv|SetEnv|UnsetEnv|GetEnvMap|Execute|Shell|Kill|GetProcessId)\\("
    "wx(Begin|End)BusyCursor\\(|wxIsBusy\\(|wxTheMimeTypesManager$"
    "wx(F?File|Dir|DirTraverser|TextFile|TempF?File|MimeTypesManager|FileType|BusyCursor)::"
    "wx(StandardPaths|StandardPathsBase|Process|FileSystem|FSFile)::"
    "wxF?File(Input|Output)?Stream::"
    "wxFileName::(FileExists|DirExists|Exists|GetSize|IsFileReadable|IsFileWritable)\\("
    "wxFileName::(IsFileExecutable|IsDirReadable|IsDirWritable|GetHumanReadableSize)\\("
    "wxFileName::(Mkdir|Rmdir|Touch|[GS]etTimes|GetModificationTime|SetPermissions)\\("
    "wxFileName::(ShouldFollowLink|AssignCwd|[GS]etCwd|AssignHomeDir|GetHomeDir)\\("
    "wxFileName::(AssignTempFileName|CreateTempFileName|GetTempDir|Normalize|MakeAbsolute)\\("
    "wxFileName::(SameAs|GetLongPath|GetShortPath|ReplaceEnvVariable|ReplaceHomeDir)\\(")
# The classes and namespaces whose functions framework/ and platform/ define: one of their inline
# members compiled into an engine object (reached through a base/ header) is a call of theirs too.
set(_scopes "\n")
string(REPLACE "|" ";" _libraries "${LIBRARIES}")
foreach(_library ${_libraries})
  execute_process(COMMAND "${NM}" -P -g -C --defined-only "${_library}"
                  OUTPUT_VARIABLE _text RESULT_VARIABLE _result)
  string(REGEX MATCHALL "[^\n]+ [TDBR] [^\n]*" _lines "${_text}")
  foreach(_line ${_lines})
    string(REGEX REPLACE " [TDBR] [0-9a-f]* ?[0-9a-f]*$" "" _line "${_line}")
    if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_:]*)::[^:(<]+(\\(|$)")
      string(APPEND _scopes "${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
endforeach()
find_program(_demangle c++filt)
# The build's objects, and the same files compiled without inlining.
set(_judged ${_engineObjects} ${_flatObjects})
set(_judgedShown ${_engineShownObjects} ${_flatShown})
list(LENGTH _judged _judgedCount)
foreach(_objectIndex RANGE ${_judgedCount})
  if(_objectIndex EQUAL _judgedCount)
    break()
  endif()
  list(GET _judged ${_objectIndex} _object)
  list(GET _judgedShown ${_objectIndex} _shown)
  # A system call made by the processor's own instruction names no function: the disassembly.
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${_object}"
                  OUTPUT_VARIABLE _text ERROR_VARIABLE _error RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    list(APPEND _bad "${_object}: objdump failed: ${_error}")
  elseif(_text MATCHES "\t(syscall|sysenter|int[ \t]+\\$0x80|svc[ \t]+#0x0|ecall)[ \t]*(\n|$)")
    list(APPEND _bad "${_shown}: makes a system call itself (the host layer answers it: reach \
it through installer/enginehost.h)")
  endif()
  # Undefined references, weak ones ("w", "v") as well as strong ones; and the weak definitions the
  # object made of inline functions and objects ("W", "V").
  execute_process(COMMAND "${NM}" -P "${_object}"
                  OUTPUT_VARIABLE _text ERROR_VARIABLE _error RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    list(APPEND _bad "${_object}: nm failed: ${_error}")
    continue()
  endif()
  string(REGEX MATCHALL "(^|\n)[^ \n]+ [UwvWV]" _entries "${_text}")
  # Every name demangled at once: one line each, in the same order.
  set(_names "")
  set(_kinds "")
  foreach(_entry ${_entries})
    string(REGEX REPLACE "^\n?([^ ]+) ([UwvWV])$" "\\1" _name "${_entry}")
    string(REGEX REPLACE "^\n?([^ ]+) ([UwvWV])$" "\\2" _kind "${_entry}")
    list(APPEND _names "${_name}")
    list(APPEND _kinds "${_kind}")
  endforeach()
  set(_plain ${_names})
  if(NOT _demangle)
    list(APPEND _bad "c++filt not found: the toolkit's calls and inline members can't be judged")
  elseif(_names)
    list(JOIN _names "\n" _list)
    file(WRITE "${_scratch}/names.txt" "${_list}\n")
    execute_process(COMMAND "${_demangle}" INPUT_FILE "${_scratch}/names.txt"
                    OUTPUT_VARIABLE _demangled OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REMOVE "${_scratch}/names.txt")
    string(REPLACE ";" "\\;" _demangled "${_demangled}")
    string(REPLACE "\n" ";" _demangled "${_demangled}")
    list(LENGTH _demangled _got)
    list(LENGTH _names _asked)
    if(_got EQUAL _asked)
      set(_plain ${_demangled})
    else()
      list(APPEND _bad "${_shown}: c++filt gave ${_got} names for ${_asked}")
    endif()
  endif()
  list(LENGTH _names _total)
  foreach(_index RANGE ${_total})
    if(_index EQUAL _total)
      break()
    endif()
    list(GET _names ${_index} _name)
    list(GET _kinds ${_index} _kind)
    list(GET _plain ${_index} _readable)
    if(_kind MATCHES "[WV]")
      # An inline member of a class (or namespace) of framework/ or platform/.
      if(_readable MATCHES "^([A-Za-z_][A-Za-z0-9_:]*)::[^:(<]+(\\(|$)")
        string(FIND "${_scopes}" "\n${CMAKE_MATCH_1}\n" _theirs)
        if(_theirs GREATER -1)
          list(APPEND _bad "${_shown}: compiles ${_readable} of ${CMAKE_MATCH_1} itself (an \
inline member reached through a header: reach it through installer/enginehost.h)")
        endif()
      endif()
      continue()
    endif()
    set(_toolkits FALSE)
    foreach(_pattern ${_toolkitFiles})
      if(_readable MATCHES "^${_pattern}")
        set(_toolkits TRUE)
        break()
      endif()
    endforeach()
    if(_toolkits)
      list(APPEND _bad "${_shown}: calls the toolkit's ${_readable} itself (the machine is \
reached through installer/enginehost.h)")
      continue()
    endif()
    string(FIND "${_windows}" "\n${_name}\n" _window)
    if(_window GREATER -1)
      list(APPEND _bad "${_shown}: uses the toolkit's window library: ${_readable} (the engine names \
no window: reach the desktop through installer/enginehost.h)")
      continue()
    endif()
    string(FIND "${_defined}" "\n${_name}\n" _ours)
    string(FIND "${_own}" "\n${_name}\n" _engines)
    if(_ours EQUAL -1 AND (_engines GREATER -1
                           OR (_name MATCHES "^_Z" OR _name MATCHES "^(${_runtime})$")
                              AND NOT _name MATCHES "St10filesystem|basic_filebuf|basic_[io]?fstream"))
      continue()
    endif()
    if(_ours GREATER -1)
      list(APPEND _bad "${_shown}: calls ${_readable} itself (reach it through installer/enginehost.h)")
    else()
      list(APPEND _bad "${_shown}: calls the system's ${_readable} itself (the host layer answers \
it: reach it through installer/enginehost.h)")
    endif()
  endforeach()
endforeach()

file(REMOVE_RECURSE "${_scratch}")
list(REMOVE_DUPLICATES _bad)
if(_bad)
  # (Each line indented: CMake keeps such lines as they are, unwrapped.)
  list(JOIN _bad "\n " _text)
  message(FATAL_ERROR "The engine goes around its adapter:\n ${_text}")
endif()
message(STATUS "${_count} engine sources include only the engine and its adapter")
