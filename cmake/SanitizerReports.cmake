# The reports of the sanitizers in their build (see CMakeLists.txt): ACTION clear empties the
# folder REPORTS before the tests; ACTION check, after them, prints every report in it and fails
# when there is one.
if(ACTION STREQUAL clear)
  file(REMOVE_RECURSE ${REPORTS})
  file(MAKE_DIRECTORY ${REPORTS})
elseif(ACTION STREQUAL check)
  file(GLOB _reports ${REPORTS}/*)
  if(_reports)
    foreach(_report ${_reports})
      file(READ ${_report} _text)
      message("== ${_report}\n${_text}")
    endforeach()
    list(LENGTH _reports _count)
    message(FATAL_ERROR "${_count} sanitizer reports in ${REPORTS}")
  endif()
else()
  message(FATAL_ERROR "SanitizerReports.cmake: ACTION is clear or check")
endif()
