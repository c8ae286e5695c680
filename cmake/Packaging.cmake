# Debian packages from the install components, by CPack (`make package`):
#   zelvorin_<version>_<arch>.deb     from component "game" (the game alone, program in /usr/games)
#   kestrix-dev_<version>_<arch>.deb  from component "dev", when the tree installs one
# Runtime dependencies come from dpkg-shlibdeps, that is from the libraries the installed
# programs actually link. Included last, after every install rule.
if(NOT DEFINED ZV_DIST_DIR)  # the game's install rules were left out
  return()
endif()

set(ZV_PACKAGE_MAINTAINER "The Zelvorin developers <maintainers@zelvorin.org>"
    CACHE STRING "Maintainer field of the Debian packages")

get_cmake_property(_zv_components COMPONENTS)
set(_zv_packaged game)
if(dev IN_LIST _zv_components)
  list(APPEND _zv_packaged dev)
endif()

# Each package's copyright and changelog, in /usr/share/doc/<package>/ as Debian wants.
execute_process(COMMAND date -u -R -d "${ZV_RELEASE_DATE} 12:00" OUTPUT_VARIABLE ZV_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(_component IN LISTS _zv_packaged)
  if(_component STREQUAL "game")
    set(ZV_PACKAGE zelvorin)
  else()
    set(ZV_PACKAGE kestrix-dev)
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/dist/changelog.in ${ZV_DIST_DIR}/${ZV_PACKAGE}/changelog @ONLY)
  add_custom_command(
    OUTPUT ${ZV_DIST_DIR}/${ZV_PACKAGE}/changelog.gz
    COMMAND ${ZV_GZIP} -9 -n -c ${ZV_DIST_DIR}/${ZV_PACKAGE}/changelog > ${ZV_DIST_DIR}/${ZV_PACKAGE}/changelog.gz
    DEPENDS ${ZV_DIST_DIR}/${ZV_PACKAGE}/changelog
    VERBATIM)
  add_custom_target(zv_changelog_${_component} ALL DEPENDS ${ZV_DIST_DIR}/${ZV_PACKAGE}/changelog.gz)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${ZV_DIST_DIR}/${ZV_PACKAGE}/changelog.gz
          DESTINATION share/doc/${ZV_PACKAGE} COMPONENT ${_component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zelvorin developers")
set(CPACK_PACKAGE_CONTACT "${ZV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_COMPONENTS_ALL ${_zv_packaged})
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Debian keeps games in /usr/games; the install rules read this while CPack installs.
set(CPACK_CUSTOM_INSTALL_VARIABLES "ZV_PROGRAM_DIR=games")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zelvorin.org/")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME zelvorin)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_DESCRIPTION "arcade shooter against waves of diving invaders
Zelvorin is a single-player arcade shooter. Move your cannon along the
bottom of the screen and fire up at waves of enemies that march sideways
and break away into looping dives, firing back. Shots cost charge that
refills over time, you have three lives, and the eight best results are
kept in a high-score table. Plays with the keyboard, the mouse or a
joystick.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME kestrix-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "Kestrix 2D game engine - development files and pack tool
Kestrix is the small 2D engine under the game Zelvorin: a window and
frame loop, a software graphics device, images, input, sound, text,
resource packs and video. This package holds what programs built on it
need, and kxpack, the tool that makes, lists, extracts and verifies its
resource packs.")

include(CPack)
