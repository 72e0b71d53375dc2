# The common part of the cross toolchain files: Debian's cross compilers for
# PRNG_CROSS_TRIPLE, the cross C library as the root of the target's files,
# and qemu-user (Debian's qemu-user-static) to run the target's programs with
# that root.  No binfmt registration is needed: CMake and the tests put the
# emulator in front of every program they start.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${PRNG_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${PRNG_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${PRNG_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${PRNG_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PRNG_CROSS_QEMU};-L;/usr/${PRNG_CROSS_TRIPLE})
