# The Debian package, built by CPack from the install rules (`cpack -G DEB`, or the
# package preset). Its Depends line is computed from the program's shared libraries by
# dpkg-shlibdeps, with the libraries it loads at run time added here. A package installs
# under /usr only, so it is offered only when the build is configured for that prefix.
if(NOT PSR_DISTRIBUTION_LAYOUT)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PSR_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of the long description stay within 80 columns, as Debian asks.
set(CPACK_PACKAGE_DESCRIPTION
    "A faithful port of an old single-player DOS game to a modern terminal:
the 80 x 25 colour text screen, keys straight from the keyboard, and the
tunes of the PC speaker played through the machine's own audio output
(straight to PulseAudio or PipeWire, or through SDL2 to ALSA).

It asks whether you want to play, plays its opening tune, then shows a
menu: pick Paper, Scissors or Rock, and the computer's one random draw
decides the turn.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripForPackage.cmake)
set(CPACK_PSR_STRIP ${CMAKE_STRIP})
set(CPACK_PSR_INSTALLED_PROGRAM ${CMAKE_INSTALL_PREFIX}/${PSR_INSTALL_GAMESDIR}/psr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PSR_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps cannot see the libraries the program loads only when first needed. The
# window, and the sound on a machine without an audio server, need SDL2: 2.0.16 has every
# function the program calls.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.16)")
# The window reads its code page 437 glyphs from a console font package; the terminal
# needs none. The sound goes to the audio server through its own client library where
# that is installed, else through SDL.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "console-data | console-setup-linux, libpulse0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
