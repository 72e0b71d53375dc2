# Steps of the tests' CMake scripts: run a command, failing the test with
# its output if it fails, and leave what it printed in `out`; or require that
# it prints exactly `want`.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect want)
  run(${ARGN})
  if(NOT out STREQUAL want)
    message(FATAL_ERROR "${ARGN} printed '${out}', expected '${want}'")
  endif()
endfunction()
