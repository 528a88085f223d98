# qv_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [GUI] [TIMEOUT s])
#
# One GoogleTest program registered with CTest. LABELS name the area
# ("framework", "settings", ...); GUI runs the program on Qt's offscreen
# platform so it needs no display.
function(qv_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "${env}")
endfunction()

# qv_add_fuzz(NAME name SOURCES ... LIBS ... [MAX_LEN bytes])
#
# One libFuzzer target, run by CTest for QV_FUZZ_SECONDS on a fresh corpus
# seeded from fuzz/corpus/<name> when that folder exists. MAX_LEN caps the
# size of generated inputs; without it libFuzzer picks its own (4096 bytes, or
# the largest seed), which is too small for a parser whose interesting paths
# lie further into the input.
function(qv_add_fuzz)
  cmake_parse_arguments(F "" "NAME;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-corpus)
  set(seed ${PROJECT_SOURCE_DIR}/fuzz/corpus/${F_NAME})
  add_test(NAME ${F_NAME}
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                   ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${F_NAME}> -DWORK=${work}
                   -DSEED=${seed} -DSECONDS=${QV_FUZZ_SECONDS} -DMAX_LEN=${F_MAX_LEN}
                   -P ${PROJECT_SOURCE_DIR}/cmake/RunFuzzer.cmake)
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
