# Cross build for aarch64 Linux with Debian's cross compilers (g++-aarch64-linux-gnu),
# its programs and tests run under qemu-aarch64-static.
set(PRNG_CROSS_PROCESSOR aarch64)
set(PRNG_CROSS_TRIPLE aarch64-linux-gnu)
set(PRNG_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
