# Project-wide warnings for our own code.
set(BREVANTO_WARNINGS -Wall -Wextra)

# Linking with lld: it links our sanitizer-instrumented test programs in half
# the time of the default linker (EngineTests: 2.7 s of CPU against 5.3 s).
# The sanitizer test build ("asan" preset) compiles at -O0: AddressSanitizer
# and UBSan need no optimisation, and -O0 compiles in 40 % of the CPU time of
# -O1, by far the larger share of a CI run; the tests themselves run a little
# slower.
option(BREVANTO_LLD "Link with lld when it is installed" ON)
find_program(BREVANTO_LLD_PROGRAM ld.lld)
if(BREVANTO_LLD AND BREVANTO_LLD_PROGRAM AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_link_options(-fuse-ld=lld)
endif()

# Unity builds. Most of a compile here goes to the same headers (the standard
# library, Qt, QCoro, nlohmann-json, GoogleTest) and to generating the same
# inline functions and templates again in every translation unit. Every
# library of brevanto_library() and every test executable of brevanto_test()
# therefore compiles its .cpp files in batches of BREVANTO_UNITY_BATCH_SIZE,
# each batch one translation unit (CMake's unity build, in source order).
#
# The rule for every file: a name private to a file must be unique in its
# folder. That covers everything in an anonymous namespace, static functions
# and variables, file-scope type aliases, using-declarations and macros
# (#undef a macro at the end of the file that defines it). Any two files of a
# folder may share a batch as files come and go, so a clash can appear when a
# file is added anywhere in the folder. When one does, rename the private
# helper of the file you are adding to say what it does in that file (a
# fixture or helper named after its subject, not "Fixture" or "makeThing");
# where the clashing name is one the system specifies, put that file's private
# helpers in a namespace named after the file instead. Only when neither can
# be done, keep the file out of the batches with brevanto_compile_alone().
# A file must also include every header it uses: a batch can hide a missing
# include, which -DBREVANTO_UNITY=OFF (every file compiled alone) reveals.
option(BREVANTO_UNITY "Compile each library and test executable in batches of source files" ON)
set(BREVANTO_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch")

# brevanto_unity(<target>) batches the sources of a target of our own.
# GCC takes a .cpp included into a batch for a header and then warns
# (-Wsubobject-linkage) about every coroutine frame or class that holds a type
# of an anonymous namespace, which is sound in a source file: off in batches.
function(brevanto_unity target)
  if(BREVANTO_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${BREVANTO_UNITY_BATCH_SIZE})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# brevanto_compile_alone(<files...>) compiles the given source files (paths
# relative to the calling CMakeLists.txt) as translation units of their own,
# outside the unity batches.
function(brevanto_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Precompiled headers: the standard library, Qt, QCoro, nlohmann-json and
# GoogleTest take a large share of every translation unit's compile time.
# Each set below is compiled once, by a small host library of its own, and
# every library or test executable of the same kind reuses it. GCC uses a
# precompiled header only in compiles with the same code-generation flags
# (Qt makes its users -fPIC) and with every macro that was defined on the
# host's command line defined alike; hence one set for targets with Qt and one
# without, for libraries and for tests, and hosts that take only the headers
# of Qt and QCoro, not the per-module macros that differ between our targets.
# GCC only: clang's precompiled headers are stricter about differing macros.
#
# Off by default: loading a precompiled set (115-230 MB) costs about three
# seconds in every compile, more than the parsing it saves now that the
# sanitizer build keeps only line tables (-g1) and most of a compile is code
# generation. Measured on the asan preset, two cores: compiles took 1.6 times
# as long with it.
option(BREVANTO_PCH "Precompile the heavy third-party headers" OFF)
if(BREVANTO_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(BREVANTO_USE_PCH ON)
  # ccache caches compiles that use a precompiled header only with these
  # relaxations: the header is made moments before its users compile, and
  # ccache hashes the compiled header itself rather than the macros in it.
  if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_LAUNCHER STREQUAL CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER /usr/bin/env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "${CCACHE_PROGRAM}")
  endif()
else()
  set(BREVANTO_USE_PCH OFF)
endif()

set(BREVANTO_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdlib>
  <cstring> <exception> <filesystem> <fstream> <functional> <limits> <map>
  <memory> <mutex> <optional> <set> <sstream> <stdexcept> <string>
  <string_view> <thread> <utility> <variant> <vector>
  <nlohmann/json.hpp>)
set(BREVANTO_PCH_QT
  <QObject> <QString> <QCoreApplication> <QPointer> <QThread> <QTimer>
  <QColor> <QImage> <QPainter> <QWidget>
  <qcoro/qcorotask.h>)
set(BREVANTO_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# _brevanto_pch_host(<host> <libs...>) makes the static library that compiles
# the set for users of <libs...>.
function(_brevanto_pch_host host)
  if(TARGET ${host})
    return()
  endif()
  set(source "${CMAKE_BINARY_DIR}/${host}.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "// hosts a precompiled header\n")
  add_library(${host} STATIC "${source}")
  set_target_properties(${host} PROPERTIES AUTOMOC OFF)
  set(headers ${BREVANTO_PCH_STD})
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^(Qt6|QCoro6)::")
      target_include_directories(${host} SYSTEM PRIVATE
        "$<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>")
    else()
      target_link_libraries(${host} PRIVATE ${lib})
    endif()
  endforeach()
  if(ARGN MATCHES "Qt6::")
    target_compile_options(${host} PRIVATE "$<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_OPTIONS>")
    list(APPEND headers ${BREVANTO_PCH_QT})
  endif()
  if(ARGN MATCHES "GTest::")
    list(APPEND headers ${BREVANTO_PCH_GTEST})
  endif()
  target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

# brevanto_use_pch(<target> LIBRARY|TEST <libs it links...>) gives <target>
# the precompiled headers of its kind: the set with Qt when it links Qt,
# directly or through one of our libraries, the plain set otherwise.
function(brevanto_uses_qt out)
  get_property(qt_libs GLOBAL PROPERTY BREVANTO_QT_LIBRARIES)
  set(qt OFF)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^Qt6::" OR lib MATCHES "^QCoro6::" OR lib IN_LIST qt_libs)
      set(qt ON)
    endif()
  endforeach()
  set(${out} ${qt} PARENT_SCOPE)
endfunction()

function(brevanto_use_pch target kind)
  brevanto_uses_qt(qt ${ARGN})
  if(qt AND kind STREQUAL "LIBRARY")
    set_property(GLOBAL APPEND PROPERTY BREVANTO_QT_LIBRARIES ${target})
  endif()
  if(NOT BREVANTO_USE_PCH)
    return()
  endif()
  if(kind STREQUAL "TEST")
    if(qt)
      _brevanto_pch_host(brevanto_pch_test_qt
        Qt6::Platform Qt6::Core Qt6::Gui Qt6::Widgets QCoro6::Core nlohmann_json::nlohmann_json GTest::gtest GTest::gmock)
      target_precompile_headers(${target} REUSE_FROM brevanto_pch_test_qt)
    else()
      _brevanto_pch_host(brevanto_pch_test
        nlohmann_json::nlohmann_json GTest::gtest GTest::gmock)
      target_precompile_headers(${target} REUSE_FROM brevanto_pch_test)
    endif()
  else()
    if(qt)
      _brevanto_pch_host(brevanto_pch_qt
        Qt6::Platform Qt6::Core Qt6::Gui Qt6::Widgets QCoro6::Core nlohmann_json::nlohmann_json)
      target_precompile_headers(${target} REUSE_FROM brevanto_pch_qt)
    else()
      _brevanto_pch_host(brevanto_pch nlohmann_json::nlohmann_json)
      target_precompile_headers(${target} REUSE_FROM brevanto_pch)
    endif()
  endif()
endfunction()

# brevanto_library(<target> <folder> DEPS <libs...>)
# Builds every .cpp directly inside <folder> (not its sub-folders, which are
# libraries of their own).
function(brevanto_library target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  file(GLOB headers CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h")
  if(NOT sources)
    # A folder without sources yet still yields a real library, so targets can
    # carry definitions and dependents link regardless.
    set(placeholder "${CMAKE_CURRENT_BINARY_DIR}/${target}_placeholder.cpp")
    file(WRITE "${placeholder}" "// intentionally empty\n")
    set(sources "${placeholder}")
  endif()
  add_library(${target} STATIC ${sources} ${headers})
  set_property(GLOBAL APPEND PROPERTY BREVANTO_LIBRARIES ${target})
  set_target_properties(${target} PROPERTIES BREVANTO_FOLDER "${folder}")
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/Sources")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  target_compile_options(${target} PRIVATE ${BREVANTO_WARNINGS})
  brevanto_unity(${target})
  brevanto_use_pch(${target} LIBRARY ${ARG_DEPS})
endfunction()

# brevanto_test(<name> <folder> DEPS <libs...> [QT_MAIN|GUI_MAIN|OWN_MAIN])
# One test executable per test folder; QT_MAIN gives it a main() that runs a
# QCoreApplication (or an offscreen QApplication for widget tests); with
# OWN_MAIN the folder's files bring their own.
function(brevanto_test name folder)
  cmake_parse_arguments(ARG "QT_MAIN;GUI_MAIN;OWN_MAIN" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${BREVANTO_WARNINGS})
  target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  brevanto_unity(${name})
  if(ARG_GUI_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} brevanto_test_gui_main GTest::gtest GTest::gmock)
  elseif(ARG_QT_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} brevanto_test_qt_main GTest::gtest GTest::gmock)
  elseif(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} brevanto_test_support GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} brevanto_test_support GTest::gtest_main GTest::gmock)
  endif()
  if(ARG_GUI_MAIN OR ARG_QT_MAIN)
    brevanto_use_pch(${name} TEST ${ARG_DEPS} Qt6::Core)
  else()
    brevanto_use_pch(${name} TEST ${ARG_DEPS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# _brevanto_linked(<out> <target>) lists every library <target> links, directly
# or through the libraries it links.
function(_brevanto_linked out target)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(links ${current} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      if(NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# brevanto_require_layer_below(<folder> FORBID <libraries...> INCLUDES <folders...>)
# Holds every library of brevanto_library() built from <folder> or a folder
# inside it to its layer: configuring fails when one links any of the FORBID
# libraries (directly or through another library) or when one of its files
# includes a header from any of the INCLUDES folders under Sources/. Call it
# after every library is declared.
function(brevanto_require_layer_below folder)
  cmake_parse_arguments(ARG "" "" "FORBID;INCLUDES" ${ARGN})
  list(JOIN ARG_INCLUDES "|" include_folders)
  get_property(libraries GLOBAL PROPERTY BREVANTO_LIBRARIES)
  foreach(target IN LISTS libraries)
    get_target_property(target_folder ${target} BREVANTO_FOLDER)
    if(NOT (target_folder STREQUAL folder OR target_folder MATCHES "^${folder}/"))
      continue()
    endif()
    _brevanto_linked(linked ${target})
    foreach(forbidden IN LISTS ARG_FORBID)
      if(forbidden IN_LIST linked)
        message(FATAL_ERROR "${target} (${target_folder}) links ${forbidden}, which stands above it")
      endif()
    endforeach()
    get_target_property(files ${target} SOURCES)
    foreach(file IN LISTS files)
      if(NOT file MATCHES "\\.(cpp|h)$" OR NOT EXISTS "${file}")
        continue()
      endif()
      file(STRINGS "${file}" wrong_way REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${include_folders})/")
      if(wrong_way)
        list(GET wrong_way 0 first)
        string(STRIP "${first}" first)
        message(FATAL_ERROR "${file} (${target}) includes from a layer above it: ${first}")
      endif()
    endforeach()
  endforeach()
endfunction()
