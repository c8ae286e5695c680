# Installing the game (component "game"): the program, its video decoder helper, its pack,
# the desktop entry, icons, AppStream metadata and its manual page; and the pack tool with
# its manual page (component "dev": a developer's tool, not part of the game).
#
# The program goes to bin/ of the prefix, or to games/ where the installing step sets
# ZV_PROGRAM_DIR (the Debian package does, as Debian places games). The game finds its
# pack and decoder from its own folder (../share/zelvorin, ../libexec/zelvorin), so both
# layouts work and the prefix may be chosen when installing.
if(NOT TARGET zelvorin OR NOT TARGET zv_pack)
  return()
endif()

set(ZV_APP_ID org.zelvorin.Zelvorin)
set(ZV_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
# The day PROJECT_VERSION was released; the AppStream release and the changelog name it.
set(ZV_RELEASE_DATE 2026-12-18)
configure_file(${CMAKE_SOURCE_DIR}/dist/${ZV_APP_ID}.metainfo.xml.in ${ZV_DIST_DIR}/${ZV_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/zelvorin.6.in ${ZV_DIST_DIR}/zelvorin.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/kxpack.1.in ${ZV_DIST_DIR}/kxpack.1 @ONLY)

# Manual pages are installed compressed, as man and the Debian tools expect; -n keeps
# the time stamp out, so the same sources give the same bytes.
find_program(ZV_GZIP gzip REQUIRED)
set(_zv_manuals)
foreach(_page zelvorin.6 kxpack.1)
  add_custom_command(
    OUTPUT ${ZV_DIST_DIR}/${_page}.gz
    COMMAND ${ZV_GZIP} -9 -n -c ${ZV_DIST_DIR}/${_page} > ${ZV_DIST_DIR}/${_page}.gz
    DEPENDS ${ZV_DIST_DIR}/${_page}
    VERBATIM)
  list(APPEND _zv_manuals ${ZV_DIST_DIR}/${_page}.gz)
endforeach()
add_custom_target(zv_manuals ALL DEPENDS ${_zv_manuals})

install(CODE "if(NOT DEFINED ZV_PROGRAM_DIR)\n  set(ZV_PROGRAM_DIR bin)\nendif()" COMPONENT game)
install(TARGETS zelvorin RUNTIME DESTINATION \${ZV_PROGRAM_DIR} COMPONENT game)
install(TARGETS kestrix-avi-decoder RUNTIME DESTINATION libexec/zelvorin COMPONENT game)
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/ZV.ZPK DESTINATION share/zelvorin COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${ZV_APP_ID}.desktop DESTINATION share/applications COMPONENT game)
install(FILES ${ZV_DIST_DIR}/${ZV_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT game)
install(DIRECTORY ${ZV_ICON_DIR}/ DESTINATION share/icons/hicolor COMPONENT game)
install(FILES ${ZV_DIST_DIR}/zelvorin.6.gz DESTINATION share/man/man6 COMPONENT game)

if(TARGET kxpack)
  install(TARGETS kxpack RUNTIME DESTINATION bin COMPONENT dev)
  install(FILES ${ZV_DIST_DIR}/kxpack.1.gz DESTINATION share/man/man1 COMPONENT dev)
endif()
