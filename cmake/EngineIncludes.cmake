# Fails when a file of the installation engine (installer/program/) includes the wizard, its
# pages or the application: the engine reaches them only through installer/enginehost.h.
#   cmake -DSOURCE=<repository> -P EngineIncludes.cmake
file(GLOB _engine ${SOURCE}/installer/program/*.cpp ${SOURCE}/installer/program/*.h)
set(_bad "")
foreach(_file ${_engine})
  file(STRINGS ${_file} _lines REGEX
       "#include \"(installer/pages/|installer/wizard\\.h|installer/installercmn\\.h|framework/app\\.h)")
  foreach(_line ${_lines})
    list(APPEND _bad "${_file}: ${_line}")
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n" _text)
  message(FATAL_ERROR "The engine includes what it must reach through enginehost.h:\n${_text}")
endif()
