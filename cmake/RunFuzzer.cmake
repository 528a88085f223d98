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
  # libFuzzer cuts a seed longer than -max_len, and with it whatever the seed
  # was there to reach (a field at a bound, say).
  if(EXISTS ${SEED})
    file(GLOB seeds ${SEED}/*)
    foreach(seed_file ${seeds})
      file(SIZE ${seed_file} size)
      if(size GREATER MAX_LEN)
        message(FATAL_ERROR "seed ${seed_file} holds ${size} bytes, more than the ${MAX_LEN} "
                            "the fuzzer takes")
      endif()
    endforeach()
  endif()
endif()
execute_process(COMMAND ${FUZZER} ${options} ${dirs}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzzer ${FUZZER} failed with ${rc}")
endif()
