# Runs one libFuzzer target for a fixed time on a scratch corpus.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(dirs ${WORK})
if(EXISTS ${SEED})
  list(APPEND dirs ${SEED})
endif()
set(options -max_total_time=${SECONDS} -rss_limit_mb=1024 -malloc_limit_mb=256 -timeout=10
            -print_final_stats=1)
if(MAX_LEN)
  list(APPEND options -max_len=${MAX_LEN})
endif()
execute_process(COMMAND ${FUZZER} ${options} ${dirs}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzzer ${FUZZER} failed with ${rc}")
endif()
