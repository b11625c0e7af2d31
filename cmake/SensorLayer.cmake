# sensor_add_layer(<target> SOURCES <file>... [LINK <target>...] [REPORT_FILE <name>])
#
# One layer of the library, built from its folder: an object library of position-independent
# code whose symbols stay hidden (the library exports only what its version script names),
# including from the repository root. LINK names what the layer itself needs (TinyXML).
#
# The failed-check reports print the name of the file a check lives in (SENSOR_SOURCE_FILE).
# Without REPORT_FILE each source names itself; with it, every source of the layer names that
# one file, as the field logs of a subsystem written in one file always have.
function(sensor_add_layer p_target)
    cmake_parse_arguments(LAYER "" "REPORT_FILE" "SOURCES;LINK" ${ARGN})
    if(NOT LAYER_SOURCES)
        message(FATAL_ERROR "sensor_add_layer(${p_target}): no SOURCES")
    endif()
    add_library(${p_target} OBJECT ${LAYER_SOURCES})
    set_target_properties(${p_target} PROPERTIES POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${p_target} PRIVATE ${SENSOR_SOURCE_ROOT})
    if(LAYER_LINK)
        target_link_libraries(${p_target} PRIVATE ${LAYER_LINK})
    endif()
    if(LAYER_REPORT_FILE)
        target_compile_definitions(${p_target} PRIVATE SENSOR_SOURCE_FILE="${LAYER_REPORT_FILE}")
    else()
        # Source properties belong to the folder that calls this, as the sources do.
        foreach(src ${LAYER_SOURCES})
            set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS
                SENSOR_SOURCE_FILE="${src}")
        endforeach()
    endif()
endfunction()
