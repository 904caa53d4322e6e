# Where `cmake --install` puts the game: the program, its man page in section 6, its
# documentation, and the desktop entry and icon that start it in a window; nothing else. Under the /usr prefix the layout is Debian's (games in
# /usr/games, the copyright file and the changelog as its policy names them); under any
# other prefix the program goes to bin and the licence is kept under its own name.
include(GNUInstallDirs)

if(CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
  set(PSR_DISTRIBUTION_LAYOUT ON)
  set(PSR_INSTALL_GAMESDIR games)
else()
  set(PSR_DISTRIBUTION_LAYOUT OFF)
  set(PSR_INSTALL_GAMESDIR ${CMAKE_INSTALL_BINDIR})
endif()
set(PSR_MAINTAINER "psr maintainers <maintainers@users.noreply.c-seed-eb9dce0d.example>"
  CACHE STRING "Who answers for the package, as Name <address>")

set(psr_doc_build_dir ${PROJECT_BINARY_DIR}/doc)
# Compressed as Debian policy asks (gzip -9n: no name or time stamp, so the bytes depend
# on the contents alone).
function(psr_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9n -c ${input} > ${output}
    DEPENDS ${input} VERBATIM)
endfunction()

# The date the man page shows is written in the page itself, by hand; its version comes
# from the project.
configure_file(${PROJECT_SOURCE_DIR}/doc/psr.6.in ${psr_doc_build_dir}/psr.6 @ONLY)
psr_gzip(${psr_doc_build_dir}/psr.6 ${psr_doc_build_dir}/psr.6.gz)
set(psr_built_docs ${psr_doc_build_dir}/psr.6.gz)

install(TARGETS psr RUNTIME DESTINATION ${PSR_INSTALL_GAMESDIR})
install(FILES ${psr_doc_build_dir}/psr.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/psr.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/psr.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

if(PSR_DISTRIBUTION_LAYOUT)
  # The machine-readable copyright file carries the licence's terms (LICENSE without its
  # title and copyright line), indented, with its blank lines as " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE psr_license_text)
  string(FIND "${psr_license_text}" "Permission is hereby granted" psr_terms_start)
  string(SUBSTRING "${psr_license_text}" ${psr_terms_start} -1 psr_license_text)
  string(STRIP "${psr_license_text}" psr_license_text)
  string(REGEX REPLACE "\n\n" "\n.\n" psr_license_text "${psr_license_text}")
  string(REGEX REPLACE "\n" "\n " psr_license_text "${psr_license_text}")
  configure_file(${PROJECT_SOURCE_DIR}/doc/copyright.in ${psr_doc_build_dir}/copyright @ONLY)
  # The changelog's date is the build's, or SOURCE_DATE_EPOCH's for a reproducible one.
  string(TIMESTAMP PSR_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.in ${psr_doc_build_dir}/changelog @ONLY)
  psr_gzip(${psr_doc_build_dir}/changelog ${psr_doc_build_dir}/changelog.gz)
  list(APPEND psr_built_docs ${psr_doc_build_dir}/changelog.gz)
  install(FILES ${psr_doc_build_dir}/copyright ${psr_doc_build_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

add_custom_target(psr_docs ALL DEPENDS ${psr_built_docs})
