# 32-bit ARM, hard float Linux (apt-get install g++-arm-linux-gnueabihf qemu-user):
#   cmake --workflow --preset test-armhf
set(QUORVANTA_CROSS_TRIPLE arm-linux-gnueabihf)
set(QUORVANTA_CROSS_PROCESSOR arm)
set(QUORVANTA_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
