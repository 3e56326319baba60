# aarch64 Linux with Debian's cross compiler (g++-aarch64-linux-gnu); the
# programs run on this machine through qemu-user, which ctest and the test
# discovery call for them. Use with -DSOLTRAN_ENGINE_ONLY=ON (scripts/cross-test.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(SOLTRAN_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${SOLTRAN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${SOLTRAN_CROSS_TRIPLE}-g++)

# Headers and libraries from the target's trees only: the cross toolchain's
# and Debian's multiarch one, where packages of the target's architecture
# (libhwy-dev:arm64, for the vector kernels) install; programs from the host.
set(CMAKE_LIBRARY_ARCHITECTURE ${SOLTRAN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${SOLTRAN_CROSS_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(SOLTRAN_QEMU_AARCH64 qemu-aarch64)
if(SOLTRAN_QEMU_AARCH64)
  # -L: the target's dynamic loader and C library.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SOLTRAN_QEMU_AARCH64} -L /usr/${SOLTRAN_CROSS_TRIPLE})
endif()

# Highway's SVE targets are left out (HWY_SVE2_128, HWY_SVE_256, HWY_SVE2,
# HWY_SVE: bits 24 to 27): the engine's vector kernels keep double-double
# lanes in a struct, which SVE's sizeless vector types cannot be members of.
# NEON is built and compared (the baseline: no scalar fallback is generated).
set(CMAKE_CXX_FLAGS_INIT "-DHWY_DISABLED_TARGETS=0xF000000LL")
