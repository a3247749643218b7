# The libraries of src/ are layers: app -> ui -> view -> tools -> core -> dxf, with file_io beside
# core. Each layer sees the sources of the layers below it and no others: its include directory
# is a folder of the build tree holding links to just those source folders, so that an include of
# a higher layer ("ui/main_window.h" from the view, say) does not compile.

# The layers each layer may include, itself first.
set(KORVEL_LAYERS_dxf dxf)
set(KORVEL_LAYERS_core core dxf)
set(KORVEL_LAYERS_file_io file_io core dxf)
set(KORVEL_LAYERS_tools tools core dxf)
set(KORVEL_LAYERS_view view tools core dxf)
set(KORVEL_LAYERS_ui ui view tools file_io core dxf)

# korvel_layer_includes(TARGET LAYER): TARGET includes the layers below LAYER, and so do the
# targets that link it (they add their own layer's folder, which holds at least as much).
function(korvel_layer_includes target layer)
  set(dir ${CMAKE_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${dir})
  foreach(below ${KORVEL_LAYERS_${layer}})
    if(NOT EXISTS ${dir}/${below})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${below} ${dir}/${below} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${dir})
endfunction()
