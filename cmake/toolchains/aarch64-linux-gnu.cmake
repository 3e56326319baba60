# aarch64 Linux with Debian's cross compiler (g++-aarch64-linux-gnu); the
# programs run on this machine through qemu-user, which ctest, the test
# discovery and the end-to-end tests' launcher (testing/child.h) call for
# them. The kit links Debian's multiarch arm64 libraries (GSL, toml++); the
# plot subcommand is left out (-DSOLTRAN_PLOT=OFF, scripts/cross-test.sh).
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

# pkg-config reads the target's files alone (the host's would name the host's
# libraries).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${SOLTRAN_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)

# Debian's libgsl-dev cannot be installed for two architectures at once: the
# host's gives the headers (the same for aarch64), the arm64 run-time
# packages (libgsl27, libgslcblas0) the libraries, linked by their sonames
# where the arm64 development links are missing.
foreach(soltran_gsl_part IN ITEMS GSL:gsl GSL_CBLAS:gslcblas)
  string(REPLACE ":" ";" soltran_gsl_part ${soltran_gsl_part})
  list(GET soltran_gsl_part 0 soltran_gsl_var)
  list(GET soltran_gsl_part 1 soltran_gsl_name)
  set(soltran_gsl_dir /usr/lib/${SOLTRAN_CROSS_TRIPLE})
  if(NOT EXISTS ${soltran_gsl_dir}/lib${soltran_gsl_name}.so)
    file(GLOB soltran_gsl_sonames ${soltran_gsl_dir}/lib${soltran_gsl_name}.so.[0-9]*)
    if(soltran_gsl_sonames)
      list(SORT soltran_gsl_sonames)  # the soname's link, a prefix of the others, first
      list(GET soltran_gsl_sonames 0 soltran_gsl_soname)
      # The debug names too, or the search takes the host's library, which
      # the host's gsl.pc points it to.
      set(${soltran_gsl_var}_LIBRARY ${soltran_gsl_soname} CACHE FILEPATH "")
      set(${soltran_gsl_var}_LIBRARY_DEBUG ${soltran_gsl_soname} CACHE FILEPATH "")
    endif()
  endif()
endforeach()

find_program(SOLTRAN_QEMU_AARCH64 qemu-aarch64)
if(SOLTRAN_QEMU_AARCH64)
  # -L: where the target's dynamic loader is. The loader and the C library
  # must come from one build of glibc, or the first fork() spins forever in
  # the child. The loader searches /lib/aarch64-linux-gnu first, so where
  # Debian's multiarch libc6:arm64 is installed (the arm64 libraries bring it)
  # its C library is found, and its loader must be taken as well: the prefix
  # is then the root. Otherwise both come from the cross toolchain's tree.
  if(EXISTS /lib/ld-linux-aarch64.so.1)
    set(SOLTRAN_CROSS_LOADER_PREFIX /)
  else()
    set(SOLTRAN_CROSS_LOADER_PREFIX /usr/${SOLTRAN_CROSS_TRIPLE})
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SOLTRAN_QEMU_AARCH64} -L ${SOLTRAN_CROSS_LOADER_PREFIX})
endif()

# Highway's SVE targets are left out (HWY_SVE2_128, HWY_SVE_256, HWY_SVE2,
# HWY_SVE: bits 24 to 27): the engine's vector kernels keep double-double
# lanes in a struct, which SVE's sizeless vector types cannot be members of.
# NEON is built and compared (the baseline: no scalar fallback is generated).
set(CMAKE_CXX_FLAGS_INIT "-DHWY_DISABLED_TARGETS=0xF000000LL")
