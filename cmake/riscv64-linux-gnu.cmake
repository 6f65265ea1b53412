# 64-bit RISC-V Linux (apt-get install g++-riscv64-linux-gnu qemu-user):
#   cmake --workflow --preset test-riscv64
set(QUORVANTA_CROSS_TRIPLE riscv64-linux-gnu)
set(QUORVANTA_CROSS_PROCESSOR riscv64)
set(QUORVANTA_CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
