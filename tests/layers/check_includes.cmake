# The include check: every #include "..." of a file under SOURCE_DIR names a header of the
# file's own layer or of a layer it may include, and <SDL...> appears only where the layer
# may include SDL2. GRAPH_FILE holds the graph, one layer a line:
#
#   <folder below SOURCE_DIR>: <folders it may include> [SDL2]
#
# A layer is one folder, its subfolders not included; "." is SOURCE_DIR itself. A file in
# a folder that is no layer fails too, so that a new folder is placed in the graph.
#
#   cmake -DSOURCE_DIR=src -DGRAPH_FILE=layer_graph.txt -P check_includes.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(STRINGS "${GRAPH_FILE}" graph)
set(layers)
foreach(line IN LISTS graph)
  string(REGEX MATCH "^([^:]+):(.*)$" matched "${line}")
  if(NOT matched)
    message(FATAL_ERROR "${GRAPH_FILE}: not a layer line: '${line}'")
  endif()
  set(layer "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" allowed)
  separate_arguments(allowed UNIX_COMMAND "${allowed}")
  list(APPEND layers "${layer}")
  set("may_include_${layer}" "${layer}" ${allowed})
endforeach()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.hpp")
list(SORT files)
set(faults)
foreach(file IN LISTS files)
  get_filename_component(layer "${file}" DIRECTORY)
  if(layer STREQUAL "")
    set(layer ".")
  endif()
  if(NOT layer IN_LIST layers)
    list(APPEND faults "${file}: its folder ${layer} is no layer")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(include IN LISTS includes)
    if(include MATCHES "<(SDL[^>]*)>")
      if(NOT "SDL2" IN_LIST "may_include_${layer}")
        list(APPEND faults "${file} includes <${CMAKE_MATCH_1}>: ${layer} may not include SDL2")
      endif()
    elseif(include MATCHES "\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      get_filename_component(header_layer "${header}" DIRECTORY)
      if(header_layer STREQUAL "")
        set(header_layer ".")
      endif()
      if(NOT header_layer IN_LIST "may_include_${layer}")
        list(APPEND faults "${file} includes ${header}: ${layer} may not include ${header_layer}")
      endif()
    endif()
  endforeach()
endforeach()

list(LENGTH files file_count)
if(faults)
  list(JOIN faults "\n  " report)
  message(FATAL_ERROR "Includes across a boundary the layer graph does not have:\n  ${report}")
endif()
message(STATUS "${file_count} files, every include within the layer graph")
