# Cross build for 64-bit Arm Linux with Debian's aarch64-linux-gnu g++ against
# a sysroot of Debian's arm64 packages; programs run under qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The arm64 libraries are unpacked, not installed, into the build tree's
# sysroot/ by scripts/cross/arm64-sysroot (scripts/cross-test arm64 and
# scripts/package arm64 make it first). Checks the compiler makes in a project
# of their own are given the same sysroot.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VIEWERS_ARM64_SYSROOT)
if(NOT VIEWERS_ARM64_SYSROOT)
  set(VIEWERS_ARM64_SYSROOT ${CMAKE_BINARY_DIR}/sysroot)
endif()
if(NOT EXISTS ${VIEWERS_ARM64_SYSROOT}/usr/include/GL/freeglut.h)
  message(FATAL_ERROR "no arm64 sysroot with freeglut in ${VIEWERS_ARM64_SYSROOT}: "
    "scripts/cross-test arm64 or scripts/package arm64 makes it "
    "(scripts/cross/arm64-sysroot), or set VIEWERS_ARM64_SYSROOT")
endif()
set(CMAKE_SYSROOT ${VIEWERS_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CMAKE_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
  ${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# ctest and test discovery run arm64 programs through it, the guest's loader
# and libraries taken from the sysroot. The static build, so nothing on the
# host side reads the guest's LD_PRELOAD. A build of the programs alone
# (scripts/package arm64) runs nothing and needs no qemu.
find_program(AARCH64_EMULATOR NAMES qemu-aarch64-static qemu-aarch64)
if(AARCH64_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${AARCH64_EMULATOR} -L ${CMAKE_SYSROOT})
endif()

# The Debian package is for arm64, whatever dpkg on the build machine says;
# dpkg-shlibdeps finds the arm64 libraries in the sysroot and the packages
# they come from in its dpkg database (DPKG_ADMINDIR, which the scripts set
# to sysroot/var/lib/dpkg when they pack).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${CMAKE_SYSROOT}/lib/aarch64-linux-gnu ${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu)
