# Cross build for 64-bit Arm Linux with Debian's aarch64-linux-gnu g++ against
# the arm64 libraries installed through multiarch; programs run under qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The arm64 libraries live beside the amd64 ones (/usr/lib/aarch64-linux-gnu),
# so no sysroot; pkg-config must read only their .pc files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# ctest, test discovery and the window tests run arm64 programs through it.
# The static build, so nothing on the host side reads the guest's LD_PRELOAD;
# the guest's loader and libraries come from the multiarch paths. A build of
# the programs alone (scripts/package arm64) runs nothing and needs no qemu.
find_program(AARCH64_EMULATOR NAMES qemu-aarch64-static qemu-aarch64)
if(AARCH64_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${AARCH64_EMULATOR})
endif()

# The Debian package is for arm64, whatever dpkg on the build machine says.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
