# Precompiled headers: Qt's headers cost more to parse than most of our files do to compile. The
# libraries share one precompiled header per kind of Qt modules they use; the test programs share
# one per kind too, made once by a small target.

# The headers of each kind of code, the standard library's first.
set(KORVEL_PCH_STD <algorithm> <cmath> <functional> <memory> <optional> <string> <string_view> <utility> <vector>)
set(KORVEL_PCH_CORE ${KORVEL_PCH_STD} <QObject> <QString> <QStringList> <QPointF> <QRectF> <QLineF>
    <QTransform> <QPainterPath> <QColor> <QSettings>)
set(KORVEL_PCH_WIDGETS ${KORVEL_PCH_CORE} <QApplication> <QWidget> <QGraphicsView> <QGraphicsScene> <QGraphicsItem>
    <QPainter> <QPen> <QImage> <QKeyEvent> <QMouseEvent> <QMainWindow> <QAction> <QMenu>)

# korvel_pch(TARGET KIND): TARGET uses the precompiled headers of KIND (STD, CORE or WIDGETS). The
# first library of a kind makes them and the next ones reuse its header, which holds only Qt's and
# the standard library's: libraries of one kind link the same Qt modules, so their definitions
# agree, which a shared header needs (a library that differs would need a kind of its own).
function(korvel_pch target kind)
  get_property(host GLOBAL PROPERTY KORVEL_LIBRARY_PCH_${kind})
  if(host)
    target_precompile_headers(${target} REUSE_FROM ${host})
  else()
    target_precompile_headers(${target} PRIVATE ${KORVEL_PCH_${kind}})
    set_property(GLOBAL PROPERTY KORVEL_LIBRARY_PCH_${kind} ${target})
  endif()
endfunction()

# korvel_test_pch(TARGETS KIND LIBS...): the test programs TARGETS reuse one precompiled header of
# KIND and <QTest>, made by a target built with the libraries LIBS and the definitions of the first
# programs of that kind. Every test program is defined in one directory, so the definitions Qt Test
# derives from it agree and all the programs of one kind share the header; a header made under
# other definitions would not be used.
function(korvel_test_pch targets kind)
  get_property(host GLOBAL PROPERTY KORVEL_TEST_PCH_${kind})
  if(NOT host)
    list(GET targets 0 first)
    set(host korvel_test_pch_${kind})
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${host}.cpp "")
    add_library(${host} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${host}.cpp)
    set_target_properties(${host} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${host} PRIVATE ${ARGN})
    get_target_property(defines ${first} COMPILE_DEFINITIONS)
    target_compile_definitions(${host} PRIVATE ${defines})
    get_target_property(options ${first} COMPILE_OPTIONS)
    if(options)
      target_compile_options(${host} PRIVATE ${options})
    endif()
    target_precompile_headers(${host} PRIVATE ${KORVEL_PCH_${kind}} <QTest>)
    set_property(GLOBAL PROPERTY KORVEL_TEST_PCH_${kind} ${host})
  endif()
  foreach(target ${targets})
    target_precompile_headers(${target} REUSE_FROM ${host})
  endforeach()
endfunction()
