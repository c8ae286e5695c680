# Kestrix installed for developers of other games (install component "dev"):
#   include/kestrix/engine/...        the public headers, kestrix.h and what it includes
#   <libdir>/libkestrix.a             the engine and its platform layer in one archive
#   <libdir>/cmake/Kestrix/           KestrixConfig.cmake with the target Kestrix::kestrix
#   <libdir>/pkgconfig/kestrix.pc     the same for pkg-config (link with --static)
#   libexec/kestrix/                  the AVI decoder program the engine starts
#   share/doc/kestrix-dev/examples/   the starter game
#
# A static archive rather than a shared library: the engine is one global state record with
# a C++ interface (String, std::function, classes with virtual functions) that makes no ABI
# promise between versions, so a SONAME would only pretend to one; a game linked statically
# runs with whatever engine version it was built against, needs no library path, and loses
# the engine code it never calls. The system libraries under it stay shared.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# --- public headers -------------------------------------------------------------------
# engine/kestrix.h and every engine header it reaches through its includes, read from the
# sources at configure time, so that the list follows kestrix.h without upkeep. A header
# outside engine/ is not part of the public face; it is named here, since an installed
# kestrix.h that reaches it would not compile.
function(kx_public_headers out)
  set(_todo engine/kestrix.h)
  set(_found)
  set(_outside)
  while(_todo)
    list(POP_FRONT _todo _header)
    if(_header IN_LIST _found)
      continue()
    endif()
    if(NOT _header MATCHES "^engine/")
      if(NOT _header IN_LIST _outside)
        message(WARNING "the public header set reaches ${_header}, which is not installed")
        list(APPEND _outside ${_header})
      endif()
      continue()
    endif()
    list(APPEND _found ${_header})
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${CMAKE_SOURCE_DIR}/${_header})
    file(STRINGS ${CMAKE_SOURCE_DIR}/${_header} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(_line IN LISTS _lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" _included "${_line}")
      list(APPEND _todo ${_included})
    endforeach()
  endwhile()
  list(SORT _found)
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

kx_public_headers(KX_PUBLIC_HEADERS)
foreach(_header IN LISTS KX_PUBLIC_HEADERS)
  get_filename_component(_dir ${_header} DIRECTORY)
  install(FILES ${_header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kestrix/${_dir} COMPONENT dev)
endforeach()

# --- one archive ----------------------------------------------------------------------
# The tree links the engine as the library kestrix over one library per platform folder.
# Walking those links gives the archives to combine (every kx_ library the engine reaches,
# new ones included) and the system libraries under them, which the installed target and
# kestrix.pc must name.
function(kx_engine_link_closure objects_out system_out)
  set(_todo kestrix)
  set(_seen)
  set(_objects)
  set(_system)
  while(_todo)
    list(POP_FRONT _todo _lib)
    if(_lib IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_lib})
    if(NOT TARGET ${_lib})
      message(FATAL_ERROR "the engine links ${_lib}, which is no target; give it one for the installed engine")
    endif()
    get_target_property(_imported ${_lib} IMPORTED)
    if(_imported)
      list(APPEND _system ${_lib})
      continue()
    endif()
    get_target_property(_type ${_lib} TYPE)
    if(_type STREQUAL "STATIC_LIBRARY")
      list(APPEND _objects $<TARGET_OBJECTS:${_lib}>)
      get_target_property(_links ${_lib} LINK_LIBRARIES)
    else()
      get_target_property(_links ${_lib} INTERFACE_LINK_LIBRARIES)
    endif()
    if(_links)
      list(APPEND _todo ${_links})
    endif()
  endwhile()
  set(${objects_out} ${_objects} PARENT_SCOPE)
  set(${system_out} ${_system} PARENT_SCOPE)
endfunction()

kx_engine_link_closure(_kx_objects KX_SYSTEM_TARGETS)

# Built beside the tree's own libkestrix.a, under another directory, from the same objects.
add_library(kestrix_installed STATIC ${_kx_objects})
set_target_properties(kestrix_installed PROPERTIES
  OUTPUT_NAME kestrix
  EXPORT_NAME kestrix
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/installed-engine
  LINKER_LANGUAGE CXX)
# Private to a static library: users link them (exported as $<LINK_ONLY:...>) but do not
# compile with their headers, which the public face does not reach.
target_link_libraries(kestrix_installed PRIVATE ${KX_SYSTEM_TARGETS})
target_include_directories(kestrix_installed INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/kestrix>)
target_compile_features(kestrix_installed INTERFACE cxx_std_20)

# How a user's build finds each system library: a pkg-config module, or a CMake package
# for the few the tree finds that way (module name for kestrix.pc; link flags for Threads).
set(KX_FIND_SYSTEM_LIBRARIES "")
set(KX_PC_REQUIRES "")
set(KX_PC_LIBS "")
foreach(_target IN LISTS KX_SYSTEM_TARGETS)
  if(_target MATCHES "^PkgConfig::(.+)$")
    set(_prefix ${CMAKE_MATCH_1})
    set(_module ${${_prefix}_MODULE_NAME})
    if(NOT _module)
      message(FATAL_ERROR "no pkg-config module name known for ${_target}")
    endif()
    string(APPEND KX_FIND_SYSTEM_LIBRARIES "_kestrix_find_module(${_prefix} ${_module})\n")
    string(APPEND KX_PC_REQUIRES " ${_module}")
  elseif(_target STREQUAL "ZLIB::ZLIB")
    string(APPEND KX_FIND_SYSTEM_LIBRARIES "find_dependency(ZLIB)\n")
    string(APPEND KX_PC_REQUIRES " zlib")
  elseif(_target STREQUAL "JPEG::JPEG")
    string(APPEND KX_FIND_SYSTEM_LIBRARIES "find_dependency(JPEG)\n")
    string(APPEND KX_PC_REQUIRES " libjpeg")
  elseif(_target STREQUAL "Threads::Threads")
    string(APPEND KX_FIND_SYSTEM_LIBRARIES "find_dependency(Threads)\n")
    string(APPEND KX_PC_LIBS " -pthread")
  else()
    message(FATAL_ERROR "the engine links ${_target}; say in cmake/InstallEngine.cmake how users find it")
  endif()
endforeach()
string(STRIP "${KX_PC_REQUIRES}" KX_PC_REQUIRES)
string(STRIP "${KX_PC_LIBS}" KX_PC_LIBS)

install(TARGETS kestrix_installed EXPORT KestrixTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)

# --- CMake package and pkg-config -----------------------------------------------------
set(KX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kestrix)
install(EXPORT KestrixTargets NAMESPACE Kestrix:: DESTINATION ${KX_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/KestrixConfig.cmake.in
  ${CMAKE_BINARY_DIR}/installed-engine/KestrixConfig.cmake
  INSTALL_DESTINATION ${KX_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_BINDIR)
# Until a second major version there is one interface; a 1.x engine serves a game asking for 1.0.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/installed-engine/KestrixConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_BINARY_DIR}/installed-engine/KestrixConfig.cmake
  ${CMAKE_BINARY_DIR}/installed-engine/KestrixConfigVersion.cmake
  DESTINATION ${KX_CMAKE_DIR} COMPONENT dev)

# The .pc file finds the prefix from its own place, so the install can be moved or staged.
file(RELATIVE_PATH KX_PC_PREFIX_FROM_PCDIR /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" KX_PC_PREFIX_FROM_PCDIR "${KX_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/kestrix.pc.in ${CMAKE_BINARY_DIR}/installed-engine/kestrix.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/installed-engine/kestrix.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# --- the starter example ----------------------------------------------------------------
# Shipped with the development files, where Debian keeps a package's examples, so that an
# installed engine comes with a game to start from.
install(FILES
  ${CMAKE_SOURCE_DIR}/examples/starter/CMakeLists.txt
  ${CMAKE_SOURCE_DIR}/examples/starter/Makefile
  ${CMAKE_SOURCE_DIR}/examples/starter/starter.cpp
  ${CMAKE_SOURCE_DIR}/examples/starter/make_assets.cpp
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrix-dev/examples/starter COMPONENT dev)

# --- the AVI decoder program ----------------------------------------------------------
# The engine looks for it beside the game and then here (platform/avi), since a game built
# against the installed engine may live anywhere.
install(TARGETS kestrix-avi-decoder RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kestrix COMPONENT dev)
