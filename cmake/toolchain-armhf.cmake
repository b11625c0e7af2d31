# Cross build for the camera's class of board: 32-bit ARM Linux with hard-float calling
# convention on a Cortex-A7 with NEON (as "Hi3516AV200" cameras use), with Debian's
# arm-linux-gnueabihf cross compiler and the multiarch armhf libraries of the build machine.
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
# A compiler or a sysroot given on the command line is used as given:
#   -DCMAKE_CXX_COMPILER=arm-linux-gnueabihf-g++-10   another cross compiler of the triple
#   -DCMAKE_SYSROOT=/path/to/sysroot                  the board's libraries and headers only
# scripts/test-arm.sh installs what it needs and runs the suite under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)

set(SENSOR_ARM_TRIPLE arm-linux-gnueabihf)
if(NOT CMAKE_C_COMPILER)
    set(CMAKE_C_COMPILER ${SENSOR_ARM_TRIPLE}-gcc)
endif()
if(NOT CMAKE_CXX_COMPILER)
    set(CMAKE_CXX_COMPILER ${SENSOR_ARM_TRIPLE}-g++)
endif()

# The SoC's core: Cortex-A7, NEON with VFPv4, floating point arguments in VFP registers.
set(SENSOR_ARM_FLAGS "-mcpu=cortex-a7 -mfpu=neon-vfpv4 -mfloat-abi=hard")
# The notes about a parameter-passing change of GCC 7.1 concern only code built by older compilers.
set(SENSOR_ARM_FLAGS "${SENSOR_ARM_FLAGS} -Wno-psabi")
set(CMAKE_C_FLAGS_INIT "${SENSOR_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${SENSOR_ARM_FLAGS}")

set(CMAKE_LIBRARY_ARCHITECTURE ${SENSOR_ARM_TRIPLE})
set(ENV{PKG_CONFIG_PATH} "")
if(CMAKE_SYSROOT)
    # A board's sysroot: libraries, headers and packages come from it alone; pkg-config files
    # in it name paths as seen on the board.
    set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
    set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
    set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
    set(ENV{PKG_CONFIG_LIBDIR}
        "${CMAKE_SYSROOT}/usr/lib/${SENSOR_ARM_TRIPLE}/pkgconfig:${CMAKE_SYSROOT}/usr/lib/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
else()
    # Debian multiarch: the armhf libraries (TinyXML, GoogleTest) sit in
    # /usr/lib/arm-linux-gnueabihf, their architecture-independent headers in /usr/include,
    # where the cross compiler looks.
    set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${SENSOR_ARM_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
endif()

# Build tools are the build machine's; libraries and packages only the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
