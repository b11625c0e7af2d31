# TinyXML, the library's one dependency, as the imported target PkgConfig::TINYXML. Found through
# its pkg-config file where there is one, else as a plain header and library (many firmware
# sysroots install no .pc file for it). Either way it must be the STL form of TinyXML
# (TIXML_USE_STL: std::string in its interface), which the library's code is written against;
# Debian's tinyxml.h defines it itself, other builds must be compiled with -DTIXML_USE_STL.
include(CheckCXXSourceCompiles)

find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
    pkg_check_modules(TINYXML QUIET IMPORTED_TARGET tinyxml)
endif()
if(NOT TARGET PkgConfig::TINYXML)
    find_path(SENSOR_TINYXML_INCLUDE_DIR tinyxml.h)
    find_library(SENSOR_TINYXML_LIBRARY tinyxml)
    if(NOT SENSOR_TINYXML_INCLUDE_DIR OR NOT SENSOR_TINYXML_LIBRARY)
        message(FATAL_ERROR "TinyXML not found: neither tinyxml.pc nor tinyxml.h with libtinyxml "
                            "(Debian: apt-get install libtinyxml-dev)")
    endif()
    add_library(PkgConfig::TINYXML INTERFACE IMPORTED)
    set_target_properties(PkgConfig::TINYXML PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${SENSOR_TINYXML_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES "${SENSOR_TINYXML_LIBRARY}")
    message(STATUS "TinyXML without a pkg-config file: ${SENSOR_TINYXML_LIBRARY}")
endif()

# Compiled and linked as the library uses it: TIXML_USE_STL seen by the header, and the
# std::string members present in the built library.
set(CMAKE_REQUIRED_LIBRARIES PkgConfig::TINYXML)
check_cxx_source_compiles([[
#include <string>
#include <tinyxml.h>
#ifndef TIXML_USE_STL
#error TinyXML without TIXML_USE_STL
#endif
int main()
{
    TiXmlElement element(std::string("a"));
    element.SetAttribute(std::string("k"), std::string("v"));
    return element.Attribute(std::string("k")) == nullptr;
}
]] SENSOR_TINYXML_HAS_STL)
unset(CMAKE_REQUIRED_LIBRARIES)
if(NOT SENSOR_TINYXML_HAS_STL)
    message(FATAL_ERROR "TinyXML must be the STL form (built and used with TIXML_USE_STL): the "
                        "library passes std::string to it. Rebuild TinyXML with -DTIXML_USE_STL.")
endif()
