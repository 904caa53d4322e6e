# The browser build (the web preset): the program for a web page, compiled to WebAssembly,
# and the folder a static web server serves as it is: the page, the program's script and
# module, the audio player, the console font and an icon. Only the pure layers are built,
# with the browser machine; of the sound only the synth, the writer ahead and the runs.
psr_layer(psr_audio machine/audio USES psr_machine
          ONLY band_limited_step.cpp square_wave_synth.cpp timeline_renderer.cpp
               ahead_writer.cpp stream_runs.cpp)
psr_layer(psr_frame frame USES psr_core psr_machine psr_runtime psr_game psr_text_mode
          EXCEPT window_start.cpp)
psr_layer(psr_web machine/web USES psr_core psr_machine psr_host psr_pc psr_text_mode psr_audio)
include(cmake/BuildFacts.cmake)

set(PSR_WEB_FONT /usr/share/consolefonts/default8x16.psf.gz
    CACHE FILEPATH "The console font the page brings along (gzip-compressed PSF)")
set(site_dir ${PROJECT_BINARY_DIR}/site)
set(page_dir ${PROJECT_SOURCE_DIR}/src/machine/web/site)
set(page_files index.html page.js speaker_worklet.js icon.svg)

# The font goes uncompressed, so that the page needs no decompressor: a console font is a
# few kilobytes, and a web server compresses what it sends anyway.
add_custom_command(OUTPUT ${site_dir}/default8x16.psf
                   COMMAND gzip -dc ${PSR_WEB_FONT} > ${site_dir}/default8x16.psf
                   DEPENDS ${PSR_WEB_FONT} VERBATIM)
set(site_copies)
foreach(file IN LISTS page_files)
  add_custom_command(OUTPUT ${site_dir}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${page_dir}/${file} ${site_dir}/${file}
                     DEPENDS ${page_dir}/${file})
  list(APPEND site_copies ${site_dir}/${file})
endforeach()
add_custom_target(psr_site ALL DEPENDS ${site_dir}/default8x16.psf ${site_copies})

add_executable(psr src/web_main.cpp)
target_compile_options(psr PRIVATE ${PSR_WARNINGS})
target_link_libraries(psr PRIVATE psr_frame psr_web)
set(page_library ${PROJECT_SOURCE_DIR}/src/machine/web/page_library.js)
set_target_properties(psr PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${site_dir}
                      LINK_DEPENDS ${page_library})
# The program's end is an exception, and its one wait suspends its whole stack (Asyncify):
# both work on the page's own thread with no special headers from the server.
target_link_options(psr PRIVATE
  -fexceptions
  -sASYNCIFY
  "SHELL:-s ASYNCIFY_IMPORTS=['psr_page_wait']"
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  "SHELL:-s EXPORTED_RUNTIME_METHODS=['addRunDependency','removeRunDependency']"
  "SHELL:--js-library ${page_library}")
add_dependencies(psr psr_site)

if(PSR_TESTS STREQUAL "ON")
  enable_testing()
  include(${PROJECT_SOURCE_DIR}/tests/WebTests.cmake)
endif()
