# What the program says about itself (its version, where its documentation is installed),
# generated from this build's settings so that each is written once.
include(GNUInstallDirs)
configure_file(${PROJECT_SOURCE_DIR}/src/frame/build_facts.hpp.in
  ${PROJECT_BINARY_DIR}/generated/frame/build_facts.hpp @ONLY)
target_include_directories(psr_frame PUBLIC ${PROJECT_BINARY_DIR}/generated)
