# Fails when the core library defines any writable static data (.data or
# .bss): the core keeps all state in its callers' vectors and counters.
execute_process(COMMAND ${NM} --defined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [bBdD] [^\n]+" data "${symbols}")
if(data)
  message(FATAL_ERROR "writable static data in the core: ${data}")
endif()
