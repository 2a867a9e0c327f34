# Fails when a file of the installation engine (installer/program/) includes the wizard, its
# pages or the application, or any header of installer/ other than the engine's own and its three
# adapters: enginehost.h (the steps and the runner), setuphost.h (the start-up, update and
# uninstall walks) and misc.h (DoRunProgram).
#   cmake -DSOURCE=<repository> -P EngineIncludes.cmake
file(GLOB _engine ${SOURCE}/installer/program/*.cpp ${SOURCE}/installer/program/*.h)
set(_bad "")
foreach(_file ${_engine})
  file(STRINGS ${_file} _lines REGEX "#include \"(installer/|framework/app\\.h)")
  foreach(_line ${_lines})
    if(NOT _line MATCHES
       "#include \"installer/(program/[^/\"]+|enginehost\\.h|setuphost\\.h|misc\\.h)\"")
      list(APPEND _bad "${_file}: ${_line}")
    endif()
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n" _text)
  message(FATAL_ERROR "The engine includes what it must reach through its adapters:\n${_text}")
endif()
