# halvorn_render_images(<target> OUTPUT_DIR <dir> SOURCES <svg>...)
#
# Renders each SVG to <dir>/<name>.png (96 DPI) and <dir>/<name>@144.png
# (144 DPI) with halvorn_render_images. An SVG is rendered again when it or
# the tool changes; <target> stands for all of them.
function(halvorn_render_images target)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES" ${ARGN})
  if(NOT ARG_OUTPUT_DIR OR NOT ARG_SOURCES)
    message(FATAL_ERROR "halvorn_render_images(${target}) needs OUTPUT_DIR and SOURCES")
  endif()
  set(outputs)
  foreach(svg IN LISTS ARG_SOURCES)
    get_filename_component(name ${svg} NAME_WLE)
    set(png ${ARG_OUTPUT_DIR}/${name}.png)
    set(png144 ${ARG_OUTPUT_DIR}/${name}@144.png)
    if(png IN_LIST outputs)
      message(FATAL_ERROR "two images are named ${name}: ${svg}")
    endif()
    add_custom_command(OUTPUT ${png} ${png144}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR}
      COMMAND halvorn_render_images ${svg} ${ARG_OUTPUT_DIR}
      DEPENDS ${svg} halvorn_render_images
      COMMENT "Rendering ${name}.svg"
      VERBATIM)
    list(APPEND outputs ${png} ${png144})
  endforeach()
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()
