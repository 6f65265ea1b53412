# IBM z (big-endian) Linux (apt-get install g++-s390x-linux-gnu qemu-user):
#   cmake --workflow --preset test-s390x
set(QUORVANTA_CROSS_TRIPLE s390x-linux-gnu)
set(QUORVANTA_CROSS_PROCESSOR s390x)
set(QUORVANTA_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
