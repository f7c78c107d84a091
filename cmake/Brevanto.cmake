# Project-wide warnings for our own code.
set(BREVANTO_WARNINGS -Wall -Wextra)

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
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/Sources")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  target_compile_options(${target} PRIVATE ${BREVANTO_WARNINGS})
endfunction()

# brevanto_test(<name> <folder> DEPS <libs...> [QT_MAIN])
# One test executable per test folder; QT_MAIN gives it a main() that runs a
# QCoreApplication (or an offscreen QApplication for widget tests).
function(brevanto_test name folder)
  cmake_parse_arguments(ARG "QT_MAIN;GUI_MAIN" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${BREVANTO_WARNINGS})
  target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_GUI_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} brevanto_test_gui_main GTest::gtest GTest::gmock)
  elseif(ARG_QT_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} brevanto_test_qt_main GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} brevanto_test_support GTest::gtest_main GTest::gmock)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
