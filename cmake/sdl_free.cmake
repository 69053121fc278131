# Fails when a source of the folder DIR includes an SDL header: only the engine speaks to SDL. Touches STAMP when
# the folder is clean, so the check runs again only after one of its files changed.
file(GLOB files ${DIR}/*.cpp ${DIR}/*.h)
foreach(f ${files})
  file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL2/)?SDL")
  if(hits)
    message(FATAL_ERROR "${f} includes SDL, which only the engine may do: ${hits}")
  endif()
endforeach()
file(TOUCH ${STAMP})
