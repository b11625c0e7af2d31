# Cross build for the camera's class of board: 32-bit ARM Linux with hard-float calling
# convention on a Cortex-A7 with NEON (as "Hi3516AV200" cameras use), with Debian's
# arm-linux-gnueabihf cross compiler and the multiarch armhf libraries of the build machine.
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
# scripts/test-arm.sh installs what it needs and runs the suite under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)

set(SENSOR_ARM_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${SENSOR_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${SENSOR_ARM_TRIPLE}-g++)

# The SoC's core: Cortex-A7, NEON with VFPv4, floating point arguments in VFP registers.
set(SENSOR_ARM_FLAGS "-mcpu=cortex-a7 -mfpu=neon-vfpv4 -mfloat-abi=hard")
# The notes about a parameter-passing change of GCC 7.1 concern only code built by older compilers.
set(SENSOR_ARM_FLAGS "${SENSOR_ARM_FLAGS} -Wno-psabi")
set(CMAKE_C_FLAGS_INIT "${SENSOR_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${SENSOR_ARM_FLAGS}")

# Debian multiarch: the armhf libraries (TinyXML, GoogleTest) sit in /usr/lib/arm-linux-gnueabihf,
# their architecture-independent headers in /usr/include, where the cross compiler looks.
set(CMAKE_LIBRARY_ARCHITECTURE ${SENSOR_ARM_TRIPLE})
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${SENSOR_ARM_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Build tools are the build machine's; libraries and packages only the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
