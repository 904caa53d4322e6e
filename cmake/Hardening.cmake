# The hardening Debian gives the programs it ships: the stack protector and stack clash
# protection, a position-independent executable, full RELRO (relocations resolved at
# start, then read-only) and glibc's checked string and memory functions. On by default,
# so that a plain build is the program a user installs.
option(PSR_HARDENING "Build with the hardening flags Debian uses for its packages" ON)
if(NOT PSR_HARDENING)
  return()
endif()

include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -fstack-clash-protection)
# The checked functions need the optimiser (without it glibc only warns). A compiler that
# already defines the macro is overruled rather than warned about.
set(psr_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
add_compile_options($<${psr_optimised}:-U_FORTIFY_SOURCE> $<${psr_optimised}:-D_FORTIFY_SOURCE=3>)
add_link_options(LINKER:-z,relro LINKER:-z,now)
