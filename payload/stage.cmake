# Lays out the table's tree afresh: the payload folders plus the two builds of the product program.
# Called with SOURCE, TREE, APP64 and APP32.
file(REMOVE_RECURSE ${TREE})
file(MAKE_DIRECTORY ${TREE})
foreach(_top Files de_DE)
  file(COPY ${SOURCE}/${_top} DESTINATION ${TREE})
endforeach()
foreach(_arch 64 32)
  file(MAKE_DIRECTORY ${TREE}/Files/App${_arch})
  file(COPY_FILE ${APP${_arch}} "${TREE}/Files/App${_arch}/Tessaline Amber 8.exe")
endforeach()
