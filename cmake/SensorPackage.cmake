# The project's one version as a header, and the installed package: the library with its
# public headers, pkg-config file and CMake package, and the PC stand-ins of the platform as
# separate optional components.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# SENSOR_PROJECT_VERSION for sensorctl and for hosts: #include "controller/SensorVersion.h",
# generated beside the controller header's place in the include tree.
set(SENSOR_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/SensorVersion.h.in
               ${SENSOR_GENERATED_DIR}/controller/SensorVersion.h)
add_library(sensor_version INTERFACE)
target_include_directories(sensor_version INTERFACE $<BUILD_INTERFACE:${SENSOR_GENERATED_DIR}>)
if(TARGET sensorctl_core)
    target_link_libraries(sensorctl_core PUBLIC sensor_version)
endif()

set(SENSOR_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/sensorparam)
set(SENSOR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/sensorparam)
set(SENSOR_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/sensorparam)

# Headers keep their root-relative paths below include/sensorparam/, and their includes of one
# another are rewritten to that prefix ("interfaces/OVMutex.h" becomes
# <sensorparam/interfaces/OVMutex.h>): a host puts only PREFIX/include on its include path, so no
# folder of ours (interfaces/, config/) can be mistaken for one of its own. The source tree keeps
# its root-relative includes.
set(SENSOR_INSTALL_HEADER_DIR ${PROJECT_BINARY_DIR}/install-include)
function(sensor_install_headers component)
    foreach(header ${ARGN})
        get_filename_component(dir ${header} DIRECTORY)
        file(READ ${SENSOR_SOURCE_ROOT}/${header} text)
        string(REGEX REPLACE
            "#include \"((controller|config|diag|interfaces|storage|host|sim)/[A-Za-z0-9_]+\\.h)\""
            "#include <sensorparam/\\1>" text "${text}")
        # Written through configure_file, so an unchanged header keeps its time stamp.
        file(WRITE ${SENSOR_INSTALL_HEADER_DIR}/${header}.in "${text}")
        configure_file(${SENSOR_INSTALL_HEADER_DIR}/${header}.in
                       ${SENSOR_INSTALL_HEADER_DIR}/${header} COPYONLY)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                     ${SENSOR_SOURCE_ROOT}/${header})
        install(FILES ${SENSOR_INSTALL_HEADER_DIR}/${header}
                DESTINATION ${SENSOR_INSTALL_INCLUDEDIR}/${dir} COMPONENT ${component})
    endforeach()
endfunction()

# pkg-config files find their prefix from where they lie, so the tree can be installed anywhere.
file(RELATIVE_PATH SENSOR_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" SENSOR_PC_TO_PREFIX "${SENSOR_PC_TO_PREFIX}")
function(sensor_install_pc component name library description requires)
    set(SENSOR_PC_NAME ${name})
    set(SENSOR_PC_LIBRARY ${library})
    set(SENSOR_PC_DESCRIPTION ${description})
    set(SENSOR_PC_REQUIRES ${requires})
    configure_file(${SENSOR_SOURCE_ROOT}/cmake/sensorparam.pc.in
                   ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${component})
endfunction()

# --- the library (component sensorparam) ---
target_include_directories(sensorparam INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS sensorparam EXPORT sensorparamTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT sensorparam NAMELINK_COMPONENT sensorparam)
# The controller header and everything it includes, plus the declarations of the exported file
# and codec functions and what they include (check_package.sh compiles each one on its own),
# and every host service the library imports: a host implements them from these headers.
sensor_install_headers(sensorparam
    controller/ISensorController.h
    controller/SensorKeyIndex.h
    config/sensor.h
    diag/SensorPaths.h
    diag/SensorThreadSafety.h
    interfaces/GThread.h
    interfaces/ModuleConfigure.h
    interfaces/OVFile.h
    interfaces/OVLogger.h
    interfaces/OVMutex.h
    interfaces/OVRuntimeError.h
    interfaces/OrvaneTime.h
    interfaces/StringHandler.h
    interfaces/SySystem.h
    interfaces/SensorTypes.h
    interfaces/SensorZoomFocusParam.h
    interfaces/SystemInfoParser.h
    interfaces/VideoStreamModule.h
    interfaces/ia_ioctrl.h
    storage/SensorFile.h
    storage/SensorKeyVal.h)
install(FILES ${SENSOR_GENERATED_DIR}/controller/SensorVersion.h
        DESTINATION ${SENSOR_INSTALL_INCLUDEDIR}/controller COMPONENT sensorparam)
# The library's two edges, for an integrator checking a camera framework against them.
install(FILES ${SENSOR_SOURCE_ROOT}/interfaces/PlatformImports.txt
              ${SENSOR_SOURCE_ROOT}/controller/SensorExports.txt
        DESTINATION ${SENSOR_INSTALL_DATADIR} COMPONENT sensorparam)
# TinyXML is named as a library, not as a pkg-config package: many firmware sysroots install no
# tinyxml.pc, and a program linking the shared library needs neither its headers nor its flags.
sensor_install_pc(sensorparam sensorparam sensorparam
    "Sensor parameter library of an IP camera (the host provides the platform)"
    "Libs.private: -ltinyxml")
install(EXPORT sensorparamTargets NAMESPACE sensorparam::
        DESTINATION ${SENSOR_INSTALL_CMAKEDIR} COMPONENT sensorparam)
configure_package_config_file(${SENSOR_SOURCE_ROOT}/cmake/sensorparamConfig.cmake.in
    ${PROJECT_BINARY_DIR}/cmake/sensorparamConfig.cmake
    INSTALL_DESTINATION ${SENSOR_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/sensorparamConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cmake/sensorparamConfig.cmake
              ${PROJECT_BINARY_DIR}/cmake/sensorparamConfigVersion.cmake
        DESTINATION ${SENSOR_INSTALL_CMAKEDIR} COMPONENT sensorparam)

# --- the PC host framework (component sensorparam-host) ---
target_include_directories(sensorhost INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS sensorhost EXPORT sensorparam-hostTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sensorparam-host)
sensor_install_headers(sensorparam-host
    host/HostTestControls.h)
sensor_install_pc(sensorparam-host sensorparam-host sensorhost
    "PC stand-in of the camera's host framework for sensorparam" "")
install(EXPORT sensorparam-hostTargets NAMESPACE sensorparam::
        DESTINATION ${SENSOR_INSTALL_CMAKEDIR} COMPONENT sensorparam-host)

# --- the simulated image-algorithm library and video module (component sensorparam-sim) ---
target_include_directories(sensorsim INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS sensorsim EXPORT sensorparam-simTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sensorparam-sim)
sensor_install_headers(sensorparam-sim
    sim/SimIa.h
    sim/SimProfile.h
    sim/SimScene.h
    sim/SimVideoStreamModule.h)
# Sensor profiles to point SENSOR_SIM_PROFILE at.
install(FILES ${SENSOR_SOURCE_ROOT}/sim/profiles/default_1080p.profile
              ${SENSOR_SOURCE_ROOT}/sim/profiles/README.md
        DESTINATION ${SENSOR_INSTALL_DATADIR}/profiles COMPONENT sensorparam-sim)
sensor_install_pc(sensorparam-sim sensorparam-sim sensorsim
    "PC stand-in of the camera's image-algorithm library and video module for sensorparam" "")
install(EXPORT sensorparam-simTargets NAMESPACE sensorparam::
        DESTINATION ${SENSOR_INSTALL_CMAKEDIR} COMPONENT sensorparam-sim)

# --- the conformance kit (component sensorparam): its sources and the sample camera tree the
# channel check starts from, under share/sensorparam/conformance/ ---
set(SENSOR_CONFORMANCE_DIR ${SENSOR_INSTALL_DATADIR}/conformance)
install(FILES
        ${SENSOR_SOURCE_ROOT}/conformance/CMakeLists.txt
        ${SENSOR_SOURCE_ROOT}/conformance/ConformanceChannel.cpp
        ${SENSOR_SOURCE_ROOT}/conformance/ConformanceHostServices.h
        ${SENSOR_SOURCE_ROOT}/conformance/ConformanceLayout.cpp
        ${SENSOR_SOURCE_ROOT}/conformance/ConformanceMain.cpp
        ${SENSOR_SOURCE_ROOT}/conformance/ConformanceReport.cpp
        ${SENSOR_SOURCE_ROOT}/conformance/ConformanceReport.h
        ${SENSOR_SOURCE_ROOT}/conformance/ConformanceServices.cpp
        DESTINATION ${SENSOR_CONFORMANCE_DIR} COMPONENT sensorparam)
install(DIRECTORY ${SENSOR_SOURCE_ROOT}/examples/cameras/ipc-zoom/
        DESTINATION ${SENSOR_CONFORMANCE_DIR}/root COMPONENT sensorparam PATTERN .gitkeep EXCLUDE)
install(DIRECTORY ${SENSOR_SOURCE_ROOT}/examples/sensorConfig/
        DESTINATION ${SENSOR_CONFORMANCE_DIR}/root/hd1/moduleConfig/sensorConfig
        COMPONENT sensorparam)
