# halvorn_render_images(<target> OUTPUT_DIR <dir> [BASE_DIR <dir>] SOURCES <svg>...)
#
# Renders each SVG to <dir>/<name>.png (96 DPI) and <dir>/<name>@144.png
# (144 DPI) with halvorn_render_images. With BASE_DIR, an SVG keeps its
# folder below BASE_DIR under <dir> (BASE_DIR/power/x.svg -> <dir>/power/x.png).
# An SVG is rendered again when it or the tool changes; <target> stands for
# all of them.
function(halvorn_render_images target)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR;BASE_DIR" "SOURCES" ${ARGN})
  if(NOT ARG_OUTPUT_DIR OR NOT ARG_SOURCES)
    message(FATAL_ERROR "halvorn_render_images(${target}) needs OUTPUT_DIR and SOURCES")
  endif()
  set(outputs)
  foreach(svg IN LISTS ARG_SOURCES)
    get_filename_component(name ${svg} NAME_WLE)
    set(dir ${ARG_OUTPUT_DIR})
    if(ARG_BASE_DIR)
      get_filename_component(folder ${svg} DIRECTORY)
      file(RELATIVE_PATH sub ${ARG_BASE_DIR} ${folder})
      if(sub MATCHES "^\\.\\.")
        message(FATAL_ERROR "${svg} lies outside ${ARG_BASE_DIR}")
      endif()
      if(sub)
        set(dir ${ARG_OUTPUT_DIR}/${sub})
      endif()
    endif()
    set(png ${dir}/${name}.png)
    set(png144 ${dir}/${name}@144.png)
    if(png IN_LIST outputs)
      message(FATAL_ERROR "two images would be rendered to ${png}: ${svg}")
    endif()
    add_custom_command(OUTPUT ${png} ${png144}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      # In a ThreadSanitizer tree, Qt's own worker threads (not instrumented)
      # can be reported while the renderer, which starts none, runs.
      COMMAND ${CMAKE_COMMAND} -E env TSAN_OPTIONS=report_bugs=0 $<TARGET_FILE:halvorn_render_images> ${svg} ${dir}
      DEPENDS ${svg} halvorn_render_images
      COMMENT "Rendering ${name}.svg"
      VERBATIM)
    list(APPEND outputs ${png} ${png144})
  endforeach()
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()
