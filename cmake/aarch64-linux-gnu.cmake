# 64-bit ARM Linux (apt-get install g++-aarch64-linux-gnu qemu-user):
#   cmake --workflow --preset test-aarch64
set(QUORVANTA_CROSS_TRIPLE aarch64-linux-gnu)
set(QUORVANTA_CROSS_PROCESSOR aarch64)
set(QUORVANTA_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
