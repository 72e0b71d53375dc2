# Whether the cross build's emulator runs programs that start a thread or
# fork: some qemu-user builds spin for ever in a dynamically linked program
# that does, while a statically linked one runs.  Sets PRNG_EMULATOR_THREADS
# to "dynamic" (the programs run as they are), "static" (the test programs
# are linked statically) or "none" (neither runs: only the digest
# comparison, which starts none, is kept), probing each form under a short timeout
# unless the cache variable names one.
set(PRNG_EMULATOR_THREADS "" CACHE STRING
    "How the emulator runs threads: dynamic, static or none; empty to probe")

function(prng_probe_emulator_threads form result)
  set(dir ${CMAKE_BINARY_DIR}/emulator_probe/${form})
  set(options)
  if(form STREQUAL "static")
    set(options LINK_OPTIONS -static)
  endif()
  try_compile(built ${dir}/build
              SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/probes/threads_and_fork.c
              LINK_LIBRARIES Threads::Threads ${options}
              COPY_FILE ${dir}/probe)
  set(${result} OFF PARENT_SCOPE)
  if(built)
    # A probe that natively takes a millisecond: 20 s is far beyond any
    # load, and far below the hours of a hang.
    execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${dir}/probe
                    TIMEOUT 20 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_QUIET)
    if(rc STREQUAL "0" AND out MATCHES "^ok")
      set(${result} ON PARENT_SCOPE)
    endif()
  endif()
endfunction()

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(PRNG_EMULATOR_THREADS dynamic)
elseif(NOT PRNG_EMULATOR_THREADS)
  prng_probe_emulator_threads(dynamic dynamic_runs)
  if(dynamic_runs)
    set(PRNG_EMULATOR_THREADS dynamic)
  else()
    prng_probe_emulator_threads(static static_runs)
    if(static_runs)
      set(PRNG_EMULATOR_THREADS static)
    else()
      set(PRNG_EMULATOR_THREADS none)
    endif()
  endif()
endif()

# The one line a leg shows of its configure (tests/legs/leg.sh picks out
# lines that begin "Leg note:").
if(PRNG_EMULATOR_THREADS STREQUAL "static")
  message(STATUS "Leg note: threads and forks hang in dynamically linked"
                 " programs under this emulator: the test programs are linked statically, and the"
                 " demonstration's tests, whose program loads OpenMP and a stand-in clock"
                 " dynamically, are left out")
elseif(PRNG_EMULATOR_THREADS STREQUAL "none")
  message(STATUS "Leg note: threads and forks hang under this emulator, linked dynamically or"
                 " statically: only the digest comparison runs")
endif()
