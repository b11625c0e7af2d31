// The record commands the library knows, one row each with the record's size per option.
#include "controller/SensorRecordCommands.h"

#include "config/SensorKeys.h"
#include "interfaces/ia_ioctrl.h"

namespace {

struct RecordCommand {
    u32 nCmd;
    size_t nGetBytes;  // what a get writes; 0: one int
    size_t nSetBytes;  // what a set reads; 0: one int
};

// The day/night threshold and time commands (145, 146, 154, 149 to 152) are not here: their
// map rows go through handlers that build the record themselves, and their gets answer one int.
const RecordCommand kRecordCommands[] = {
    // the command list: a get fills cmd_cnt and all sixteen entries
    {IA_CMD_DYNAMIC_PARAMS_CMDS_GET, sizeof(ia_dynamic_params_cmds_st),
     sizeof(ia_dynamic_params_cmds_st)},
    // the version text: the library writes up to the whole 50-byte buffer
    {IA_CMD_VERSION_GET, IA_VERSION_TEXT_LEN, IA_VERSION_TEXT_LEN},
    // the sensor check: three request words and the result word, both ways
    {IA_CMD_SENSOR_CHECK, sizeof(ia_sensor_check_st), sizeof(ia_sensor_check_st)},
    // the infrared LED record, which is only ever set
    {IA_CMD_IR_LED_INFO, SENSOR_IR_LED_RECORD_WORDS * sizeof(int),
     SENSOR_IR_LED_RECORD_WORDS * sizeof(int)},
};

static_assert(sizeof(ia_dynamic_params_cmds_st) <= SENSOR_RECORD_MAX_BYTES,
              "the record buffer must hold the command list");
static_assert(sizeof(ia_sensor_check_st) <= SENSOR_RECORD_MAX_BYTES &&
                  IA_VERSION_TEXT_LEN <= SENSOR_RECORD_MAX_BYTES,
              "the record buffer must hold every record");

}  // namespace

size_t sensorRecordBytes(u32 p_nCmd, u32 p_nDir)
{
    for (const RecordCommand& stRow : kRecordCommands) {
        if (stRow.nCmd == p_nCmd)
            return p_nDir == IA_CMD_OPT_SET ? stRow.nSetBytes : stRow.nGetBytes;
    }
    return 0;
}
