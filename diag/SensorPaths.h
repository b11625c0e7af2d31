// Every camera path and file-name format the library and its tools use, in one place. They
// are the camera's own absolute paths: root them with sensorPath() (diag/SensorPath.h) before
// opening. Macros, so that the formats stay literals the compiler checks against their
// arguments and the directories join their file names at compile time.
#pragma once

// Parameter files, one per channel and scheme (channel, scheme), and the one per scheme that
// every thermal channel shares (scheme).
#define SENSOR_PARAM_DIR "/mnt/mtd/code/config_file/"
#define SENSOR_PARAM_FILE SENSOR_PARAM_DIR "sensor%d_%d.cfg"
#define SENSOR_THERMAL_PARAM_FILE SENSOR_PARAM_DIR "sensor-thermal%d.cfg"
// Version of the parameter-file layout the files were written with.
#define SENSOR_VERSION_FILE SENSOR_PARAM_DIR "snsversion.cfg"
// Patterns of a channel's parameter files (channel), or of the thermal ones, as the field's
// "rm -rf" command names them; the library removes what they match itself.
#define SENSOR_PARAM_FILES_PATTERN "/mnt/mtd/code/config*/sensor%d_[0-3].cfg"
#define SENSOR_THERMAL_PARAM_FILES_PATTERN "/mnt/mtd/code/config*/sensor-thermal*.cfg"

// Factory description of the machine: device type and hardware identity.
#define SENSOR_MACHINE_INFO_FILE "/mnt/mtd/code/factory_setting/machineinfo.ini"
// The module configuration, read again at reset.
#define SENSOR_MODULE_CONFIG_FILE "/hd1/moduleConfig/moduleConfig.xml"

// Style documents and their diversity documents, by family.
#define SENSOR_STYLE_CONFIG_DIR "/hd1/moduleConfig/sensorConfig/"
#define SENSOR_STYLE_DIR SENSOR_STYLE_CONFIG_DIR "style/"
#define SENSOR_STYLE_DIVERSITY_DIR SENSOR_STYLE_CONFIG_DIR "styleDiversity/"
#define SENSOR_STYLE_FILE SENSOR_STYLE_DIR "Style.xml"
#define SENSOR_STYLE_DIVERSITY_FILE SENSOR_STYLE_DIVERSITY_DIR "StyleDiversity.xml"
#define SENSOR_DOME_STYLE_FILE SENSOR_STYLE_DIR "Style_dome.xml"
#define SENSOR_DOME_STYLE_DIVERSITY_FILE SENSOR_STYLE_DIVERSITY_DIR "StyleDiversity_dome.xml"
#define SENSOR_THERMAL_STYLE_FILE SENSOR_STYLE_DIR "Style_Thermal.xml"
#define SENSOR_THERMAL_STYLE_DIVERSITY_FILE SENSOR_STYLE_DIVERSITY_DIR "StyleDiversity_Thermal.xml"
// The merged style of a channel (channel), rewritten at every init.
#define SENSOR_MERGED_STYLE_FILE "/tmp/merge_style_ch%d.xml"

// Field-of-view alignment of the thermal and visible channels.
#define SENSOR_SYNC_FOV_FILE "/mnt/mtd/hd1/program/config/sync_fov.ini"

// Debug switch file (level, abort flag) and the error log.
#define SENSOR_DEBUG_SWITCH_FILE "/tmp/Debug.sign"
#define SENSOR_ERROR_LOG_FILE "/mnt/mtd/log/SensorError.log"
