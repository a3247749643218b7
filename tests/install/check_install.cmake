# Installs the build into a fresh prefix as a user would (`cmake --install`), then checks what the
# desktop needs: the programs, which start; the desktop entry, valid and opening DXF files; the
# scalable icon it names.
# cmake -DBUILD=<build dir> -DPREFIX=<empty prefix> -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()

foreach(program korvel korvel-dxf korvel-dxf-export)
  if(NOT EXISTS ${PREFIX}/bin/${program})
    message(FATAL_ERROR "${program} is not installed in ${PREFIX}/bin")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/korvel --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed korvel does not start: ${out}")
endif()

set(entry ${PREFIX}/share/applications/korvel.desktop)
set(icon ${PREFIX}/share/icons/hicolor/scalable/apps/korvel.svg)
foreach(f ${entry} ${icon})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()

find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message(FATAL_ERROR "desktop-file-validate not found (package desktop-file-utils)")
endif()
execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()

file(STRINGS ${entry} lines)
foreach(expected "MimeType=image/vnd.dxf;" "Icon=korvel" "Exec=korvel %F")
  list(FIND lines "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${expected}")
  endif()
endforeach()

file(READ ${icon} svg)
if(NOT svg MATCHES "<svg[^>]*viewBox=")
  message(FATAL_ERROR "the icon is not a scalable SVG picture")
endif()
