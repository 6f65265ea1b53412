# 64-bit POWER, little-endian Linux (apt-get install g++-powerpc64le-linux-gnu qemu-user):
#   cmake --workflow --preset test-ppc64el
set(QUORVANTA_CROSS_TRIPLE powerpc64le-linux-gnu)
set(QUORVANTA_CROSS_PROCESSOR ppc64le)
set(QUORVANTA_CROSS_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
