# Cross build for s390x Linux with Debian's cross compilers (g++-s390x-linux-gnu),
# its programs and tests run under qemu-s390x-static.
set(PRNG_CROSS_PROCESSOR s390x)
set(PRNG_CROSS_TRIPLE s390x-linux-gnu)
set(PRNG_CROSS_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
