# Runs core_digest, samplers_digest and prngstream, through EMULATOR when
# cross-compiled, and fails unless the text they give equals EXPECTED, the
# x86-64 build's.
#   cmake -DDIGEST=<core_digest> -DSAMPLERS=<samplers_digest> -DPRNGSTREAM=<prngstream>
#         [-DINTEGERS_DIGEST=<integers_digest>] [-DTABLE_DIGEST=<table_digest>]
#         -DEMULATOR=<;-list> -DEXPECTED=<expected.txt> -DACTUAL=<where to write this build's>
#         -P digest.cmake
foreach(var IN ITEMS DIGEST SAMPLERS PRNGSTREAM EXPECTED ACTUAL)
  if(NOT ${var})
    message(FATAL_ERROR "digest.cmake needs -D${var}=...")
  endif()
endforeach()

# Runs EMULATOR and then the arguments; its standard output goes to the file
# OUTPUT_FILE or the variable OUTPUT_VARIABLE.  A failure shows its stderr.
function(run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT_FILE;OUTPUT_VARIABLE" "COMMAND")
  if(arg_OUTPUT_FILE)
    set(sink OUTPUT_FILE "${arg_OUTPUT_FILE}")
  else()
    set(sink OUTPUT_VARIABLE out)
  endif()
  execute_process(COMMAND ${EMULATOR} ${arg_COMMAND} ${sink}
                  ERROR_VARIABLE err ERROR_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc STREQUAL "0")
    list(JOIN EMULATOR " " shown)
    list(JOIN arg_COMMAND " " command)
    string(STRIP "${shown} ${command}" shown)
    string(REPLACE "\n" "\n  " err "  ${err}")
    message(FATAL_ERROR "${shown} failed (${rc}):\n${err}")
  endif()
  if(err)
    message(STATUS "${err}")
  endif()
  if(arg_OUTPUT_VARIABLE)
    set(${arg_OUTPUT_VARIABLE} "${out}" PARENT_SCOPE)
  endif()
endfunction()

run(COMMAND ${DIGEST} OUTPUT_VARIABLE text)
run(COMMAND ${SAMPLERS} OUTPUT_VARIABLE samplers)
string(APPEND text "${samplers}")
# prngstream writes its draws least significant byte first on every target.
get_filename_component(dir "${ACTUAL}" DIRECTORY)
foreach(stream IN ITEMS "seed;--seed;20261222;--count;100000"
                        "keys;--keys;1,2,3,0xffffffffffffffff;--count;1000")
  list(POP_FRONT stream name)
  set(file "${dir}/prngstream_${name}.bin")
  run(COMMAND ${PRNGSTREAM} ${stream} OUTPUT_FILE "${file}")
  file(SHA256 "${file}" sha)
  string(APPEND text "prngstream_${name} ${sha}\n")
endforeach()

# INTEGERS_DIGEST, when given: the integers', shuffles', samples' and exponentials' lines.
if(INTEGERS_DIGEST)
  run(COMMAND ${INTEGERS_DIGEST} OUTPUT_VARIABLE integers)
  string(APPEND text "${integers}")
endif()

# TABLE_DIGEST, when given: a line per row of the samplers' table.
if(TABLE_DIGEST)
  run(COMMAND ${TABLE_DIGEST} OUTPUT_VARIABLE table)
  string(APPEND text "${table}")
endif()

file(WRITE "${ACTUAL}" "${text}")
if(NOT EXISTS "${EXPECTED}")
  message(FATAL_ERROR "no ${EXPECTED}; this build's text is in ${ACTUAL}")
endif()
file(READ "${EXPECTED}" expected)
if(NOT text STREQUAL expected)
  # Indented lines are shown as they are, not reflowed.
  string(STRIP "${expected}" shown_expected)
  string(STRIP "${text}" shown_text)
  string(REPLACE "\n" "\n  " shown_expected "  ${shown_expected}")
  string(REPLACE "\n" "\n  " shown_text "  ${shown_text}")
  message(FATAL_ERROR "the bits differ from the x86-64 build's\n"
                      "expected (${EXPECTED}):\n${shown_expected}\n"
                      "this build (${ACTUAL}):\n${shown_text}")
endif()
