# The routes a new user takes first, on a machine without Google Test and
# Google Benchmark (hidden from find_package, so that this runs where they
# are installed): the demonstration as `make demo` builds it, a plain
# configure with the tests on, and the install commands of the README, whose
# result a C program then builds against.  Arguments: SOURCE_DIR, WORK_DIR,
# CC, CXX.
include(${CMAKE_CURRENT_LIST_DIR}/script_steps.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(hidden -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
           -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX})

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/demo ${hidden}
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPRNG_VARNEL=OFF)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/demo --target prngdemo -j 4)
run(${WORK_DIR}/demo/prngdemo/prngdemo)
if(NOT out MATCHES "10 outputs of genrand64_int64")
  message(FATAL_ERROR "prngdemo printed something else:\n${out}")
endif()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/tests ${hidden} -DPRNG_VARNEL=OFF)
foreach(skipped "Google Test not found" "Google Benchmark not found")
  string(FIND "${out}" "${skipped}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the configure did not say '${skipped}':\n${out}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/release ${hidden}
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPRNG_VARNEL=OFF)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/release -j 4)
set(BUILD_DIR ${WORK_DIR}/release)
set(WORK_DIR ${WORK_DIR}/install)
include(${CMAKE_CURRENT_LIST_DIR}/install_consumer.cmake)
