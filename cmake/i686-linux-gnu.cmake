# 32-bit x86, SSE2 arithmetic Linux (apt-get install g++-i686-linux-gnu qemu-user):
#   cmake --workflow --preset test-i386
set(QUORVANTA_CROSS_TRIPLE i686-linux-gnu)
set(QUORVANTA_CROSS_PROCESSOR i686)
set(QUORVANTA_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
