# Cross build for i686 Linux with Debian's cross compilers (g++-i686-linux-gnu),
# its programs and tests run under qemu-i386-static.
set(PRNG_CROSS_PROCESSOR i686)
set(PRNG_CROSS_TRIPLE i686-linux-gnu)
set(PRNG_CROSS_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
