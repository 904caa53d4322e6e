# The pure layers' tests built by the web toolchain and run under Node.js, so that the core
# is checked on a 32-bit target with another standard library (emscripten's libc++). Included
# by cmake/Web.cmake when the tests are asked for; GoogleTest is built from Debian's source
# package, as emscripten has none of its own.
set(PSR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source")
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${PSR_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(tests_dir ${PROJECT_SOURCE_DIR}/tests)
file(GLOB support_sources CONFIGURE_DEPENDS ${tests_dir}/support/*.cpp)
add_library(psr_test_support STATIC ${support_sources})
target_include_directories(psr_test_support PUBLIC ${tests_dir})
target_compile_options(psr_test_support PRIVATE ${PSR_WARNINGS})
target_link_libraries(psr_test_support PUBLIC psr_frame gtest)

# One binary per layer, of the files that need no host library; run by node through the
# emulator the preset names.
function(psr_web_test_binary name)
  cmake_parse_arguments(PARSE_ARGV 1 binary "" "" "FILES;LIBRARIES")
  list(TRANSFORM binary_FILES PREPEND ${tests_dir}/)
  add_executable(${name}_tests ${binary_FILES})
  target_compile_options(${name}_tests PRIVATE ${PSR_WARNINGS})
  target_link_libraries(${name}_tests PRIVATE psr_test_support gtest_main ${binary_LIBRARIES})
  target_link_options(${name}_tests PRIVATE -fexceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH
                      -sEXIT_RUNTIME)
  add_test(NAME ${name} COMMAND ${name}_tests)
  set_tests_properties(${name} PROPERTIES LABELS web)
endfunction()

foreach(layer machine console timing music game frame)
  file(GLOB layer_tests RELATIVE ${tests_dir} CONFIGURE_DEPENDS ${tests_dir}/${layer}/*.cpp)
  psr_web_test_binary(${layer} FILES ${layer_tests})
endforeach()
psr_web_test_binary(host FILES host/host_machine_test.cpp LIBRARIES psr_host)
psr_web_test_binary(text_mode FILES window/picture_fit_test.cpp window/pixel_renderer_test.cpp
                    window/text_mode_timing_test.cpp LIBRARIES psr_text_mode)
psr_web_test_binary(audio FILES audio/ahead_writer_test.cpp audio/square_wave_synth_test.cpp
                    audio/timeline_renderer_test.cpp audio/stream_runs_test.cpp
                    LIBRARIES psr_audio)
file(GLOB web_machine_tests RELATIVE ${tests_dir} CONFIGURE_DEPENDS ${tests_dir}/web_machine/*.cpp)
if(web_machine_tests)
  psr_web_test_binary(web_machine FILES ${web_machine_tests} LIBRARIES psr_web)
endif()
