# Adds every immediate subdirectory of the current source dir that has a CMakeLists.txt,
# so feature folders can be added without editing a shared list.
function(kolvex_add_subdirectories)
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# kolvex_add_qtest(NAME name SOURCES ... [LIBS ...] [LABELS ...] [FIXTURES ...] [TIMEOUT s] [ENV ...])
# A QtTest executable registered with ctest, run offscreen.
# A unit or integration test (by label or folder) that needs neither a window (ui, e2e), nor the independent node
# (realnode), nor the independent pinning service (pinsvc), nor an emulator (a fixture, or the emulator
# script in ENV) is also labelled core and
# built by the target core_tests: the set CI runs under the sanitizers (make test-asan-core).
function(kolvex_add_qtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;FIXTURES;ENV" ${ARGN})
  if(("unit" IN_LIST T_LABELS OR "integration" IN_LIST T_LABELS
      OR CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/(unit|integration)/") AND NOT "ui" IN_LIST T_LABELS
     AND NOT "e2e" IN_LIST T_LABELS AND NOT "realnode" IN_LIST T_LABELS AND NOT "pinsvc" IN_LIST T_LABELS
     AND NOT T_FIXTURES
     AND NOT T_ENV MATCHES "EMULATOR")
    list(APPEND T_LABELS core)
    set_property(GLOBAL APPEND PROPERTY KOLVEX_CORE_TESTS ${T_NAME})
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE kolvex_core kolvex_test_support Qt6::Test ${T_LIBS})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # 77: the program could not run for want of an independent peer (kSkipExitCode): Skipped.
  set_tests_properties(${T_NAME} PROPERTIES
    SKIP_RETURN_CODE 77
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KOLVEX_BIN_DIR=${CMAKE_BINARY_DIR}/bin;KOLVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_FIXTURES)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
endfunction()
