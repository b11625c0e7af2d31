// Entry point, options, command numbers and records of the image-algorithm library.
#pragma once

#include "interfaces/SensorTypes.h"

// Options of ia_ioctrl_v2. The misspelt range name is the library's own.
enum ia_cmd_opt_e {
    IA_CMD_OPT_SET = 0,
    IA_CMD_OPT_GET = 1,
    IA_CMD_OPT_GET_PARAM_RNAGE = 2,
    IA_CMD_OPT_CORRECT_PARAM = 3,
    IA_CMD_OPT_GET_EXEC_STATUS = 4,
};

// Command numbers the controller names itself; every other command is the key-command map's.
// Its underlying type is int so that any command number the library lists converts to it.
enum ia_cmd_e : int {
    IA_CMD_VERSION_GET = 2496,
    IA_CMD_SENSOR_CHECK = 2816,
    IA_CMD_DYNAMIC_PARAMS_CMDS_GET = 4112,
};

// The library never reports more sensor-dependent commands than this.
#define IA_DYNAMIC_CMD_MAX 16
// A range answer lists at most this many allowed values.
#define IA_DYNAMIC_ITEM_MAX 64
// Size of the buffer the library fills with its NUL-terminated version text.
#define IA_VERSION_TEXT_LEN 50

// Commands whose allowed values depend on the fitted sensor.
struct ia_dynamic_params_cmds_st {
    int cmd_cnt;
    int cmd_list[IA_DYNAMIC_CMD_MAX];
};

// Range answer; param_type 0 means the allowed values are listed in item.
struct ia_dynamic_params_attr_st {
    int param_type;
    int default_val;
    int min_val;
    int max_val;
    int items_cnt;
    int item[IA_DYNAMIC_ITEM_MAX];
};

// Day/night thresholds, sent with commands 145, 146 and 154.
struct dn_thr_st {
    int d2n_thr;
    int n2d_thr;
    int dn_sensitivity;
};

// Day/night switching times, sent with commands 149 to 152.
struct dn_time_st {
    int d2n_hour;
    int d2n_min;
    int n2d_hour;
    int n2d_min;
};

// Pass-through test request of IA_CMD_SENSOR_CHECK; a get fills result.
struct ia_sensor_check_st {
    int param1;
    int param2;
    int param3;
    int result;
};

extern "C" {
// channel counts from 0; 0 is success, any other value a failure code passed up unchanged.
__attribute__((visibility("default"))) int ia_ioctrl_v2(int channel, int cmd, int opt, void* p);
}
