# Installs the build into a fresh prefix and builds a small C and C++
# program against it, once through the CMake package and once through
# pkg-config, as a user would, with the build's own compilers; then the
# README's C and C++ examples by the README's own build lines.  Arguments:
# BUILD_DIR, SOURCE_DIR, WORK_DIR, CC, CXX; optional: CXX_FLAGS, TOOLCHAIN
# (a cross build's toolchain file), EMULATOR (the command line that runs its
# programs, words separated by spaces), LINK_FLAGS (for every program linked).
include(${CMAKE_CURRENT_LIST_DIR}/script_steps.cmake)

separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
separate_arguments(link_flags UNIX_COMMAND "${LINK_FLAGS}")
set(configure_args -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
if(TOOLCHAIN)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# std::mt19937_64's first draw after its default seed is this number too;
# the samplers then take six draws and one.
set(first_c "14514284786278117030\n7 8 0\n")
set(first_cpp "same 14514284786278117030\n")
set(threads_c "1000000 1\n")

set(consumer ${SOURCE_DIR}/tests/install/consumer)
# Named outright: a cross toolchain confines the package search to its own root.
file(GLOB_RECURSE config_file ${prefix}/*/prngcoreConfig.cmake)
get_filename_component(config_dir ${config_file} DIRECTORY)
run(${CMAKE_COMMAND} -S ${consumer} -B ${WORK_DIR}/cmake-build -Dprngcore_DIR=${config_dir}
    ${configure_args})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
expect("${first_c}" ${emulator} ${WORK_DIR}/cmake-build/consumer_c)
expect("${first_cpp}" ${emulator} ${WORK_DIR}/cmake-build/consumer_cpp)
expect("${threads_c}" ${emulator} ${WORK_DIR}/cmake-build/consumer_threads)

file(GLOB_RECURSE pc_file ${prefix}/*/prngcore.pc)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run(pkg-config --cflags --libs prngcore)
separate_arguments(flags UNIX_COMMAND "${out}")
run(${CC} -std=c99 ${consumer}/consumer.c ${flags} ${link_flags} -o ${WORK_DIR}/pc_c)
run(${CXX} -std=c++20 ${cxx_flags} ${consumer}/consumer.cpp ${flags} ${link_flags} -o ${WORK_DIR}/pc_cpp)
expect("${first_c}" ${emulator} ${WORK_DIR}/pc_c)
expect("${first_cpp}" ${emulator} ${WORK_DIR}/pc_cpp)
# The parallel library is C++: a C program on it is compiled as C and linked by the C++ compiler.
run(${CC} -std=c99 -c ${consumer}/consumer_threads.c ${flags} -o ${WORK_DIR}/pc_threads.o)
run(${CXX} ${cxx_flags} ${WORK_DIR}/pc_threads.o ${flags} ${link_flags} -o ${WORK_DIR}/pc_threads)
expect("${threads_c}" ${emulator} ${WORK_DIR}/pc_threads)
# Under an older standard each C++ header stops with its one message, which
# says what it needs, and the code it guards gives no errors of its own.
foreach(header IN ITEMS engine.hpp distributions.hpp integers.hpp generator_distributions.hpp
                        table_distribution.hpp vector_distributions.hpp
                        counting_distributions.hpp discrete_distributions.hpp)
  file(WRITE ${WORK_DIR}/cxx17_${header}.cpp "#include <prngcore/${header}>\n")
  execute_process(COMMAND ${CXX} -std=c++17 ${cxx_flags} -fsyntax-only ${flags}
                          ${WORK_DIR}/cxx17_${header}.cpp
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  string(REGEX MATCHALL "error:[^\n]*" errors "${err}")
  list(FILTER errors EXCLUDE REGEX "<prngcore/${header}> needs C\\+\\+20: compile with -std=c\\+\\+20")
  if(rc EQUAL 0 OR NOT err MATCHES "needs C\\+\\+20" OR errors)
    message(FATAL_ERROR "<prngcore/${header}> under -std=c++17 did not stop at its one message:\n${err}")
  endif()
  # And under C++20 each compiles from the installed headers alone.
  file(WRITE ${WORK_DIR}/cxx20_${header}.cpp "#include <prngcore/${header}>\n")
  run(${CXX} -std=c++20 ${cxx_flags} -fsyntax-only ${flags} ${WORK_DIR}/cxx20_${header}.cpp)
endforeach()

# The README's C and C++ examples, built as it says: by its compile lines,
# through pkg-config, and the C++ one by its CMakeLists.txt too.
file(READ ${SOURCE_DIR}/README.md readme)
# The README's text from the first `begin` on, up to the next `end`.
function(readme_text begin end var)
  string(FIND "${readme}" "${begin}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md has no '${begin}'")
  endif()
  string(LENGTH "${begin}" skip)
  math(EXPR at "${at} + ${skip}")
  string(SUBSTRING "${readme}" ${at} -1 rest)
  string(FIND "${rest}" "${end}" length)
  string(SUBSTRING "${rest}" 0 ${length} text)
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
set(example ${WORK_DIR}/readme)
readme_text("```c\n" "```" c_program)
readme_text("Build it with `cc " "`" c_line)
readme_text("```cpp\n" "```" cpp_program)
readme_text("```sh\nc++ " "\n" cpp_line)
readme_text("```cmake\n" "```" cmake_lists)
file(WRITE ${example}/example.c "${c_program}")
file(WRITE ${example}/example.cpp "${cpp_program}")
file(WRITE ${example}/CMakeLists.txt "${cmake_lists}")

run(sh -c "cd '${example}' && ${CC} ${c_line}")
string(REGEX MATCHALL "/\\* [^ ]+ \\*/" comments "${c_program}")
string(REGEX REPLACE "/\\* ([^ ]+) \\*/" "\\1\n" printed "${comments}")
string(REPLACE ";" "" printed "${printed}")
expect("${printed}" ${emulator} ${example}/a.out)

# The example prints a normal deviate, then 1.
run(sh -c "cd '${example}' && ${CXX} ${CXX_FLAGS} ${cpp_line}")
run(${emulator} ${example}/example)
if(NOT out MATCHES "^[-+.0-9e]+\n1\n$")
  message(FATAL_ERROR "the README's C++ example printed '${out}'")
endif()
if(TOOLCHAIN)
  set(find_prngcore -Dprngcore_DIR=${config_dir})
else()
  set(find_prngcore -DCMAKE_PREFIX_PATH=${prefix})
endif()
run(${CMAKE_COMMAND} -S ${example} -B ${example}/build ${find_prngcore} ${configure_args})
run(${CMAKE_COMMAND} --build ${example}/build)
run(${emulator} ${example}/build/example)
if(NOT out MATCHES "^[-+.0-9e]+\n1\n$")
  message(FATAL_ERROR "the README's C++ example, built by its CMakeLists.txt, printed '${out}'")
endif()

expect("" ${emulator} ${prefix}/bin/prngstream --count 0)
# A leg linked statically has an emulator whose threads hang in the
# demonstration, which loads OpenMP dynamically.
if(EXISTS ${prefix}/bin/prngdemo AND NOT "-static" IN_LIST link_flags)
  run(${emulator} ${prefix}/bin/prngdemo)
endif()
