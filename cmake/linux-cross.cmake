# Cross-compiling for a Linux processor other than the build machine's with
# Debian's cross compiler, the tests running under qemu-user with the cross
# sysroot.  The toolchain file of each processor sets
#   QUORVANTA_CROSS_TRIPLE     the compiler's prefix and the sysroot's name
#   QUORVANTA_CROSS_PROCESSOR  CMAKE_SYSTEM_PROCESSOR
#   QUORVANTA_CROSS_QEMU       the emulator's program name
# and includes this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QUORVANTA_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${QUORVANTA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVANTA_CROSS_TRIPLE}-g++)
set(QUORVANTA_CROSS_SYSROOT /usr/${QUORVANTA_CROSS_TRIPLE})

set(CMAKE_FIND_ROOT_PATH ${QUORVANTA_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QUORVANTA_QEMU ${QUORVANTA_CROSS_QEMU})
if(QUORVANTA_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVANTA_QEMU} -L ${QUORVANTA_CROSS_SYSROOT})
endif()
