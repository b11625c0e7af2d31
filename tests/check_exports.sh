#!/bin/sh
# Fails when the library defines the image-algorithm entry or any host framework class.
lib="$1"
defined=$(nm -D -C --defined-only "$lib") || exit 1
bad=$(printf '%s\n' "$defined" | grep -E ' (ia_ioctrl_v2|sy_system|(OVFile|OVMutex|OVMutexManager|OVLogger|GThread|OrvaneTime|OVDeviceTime|StringHandler|ModuleConfigure|ModuleConfigureParser|SystemInfoParser|MachineInfo|DeviceType|SensorZoomFocusParam|AVStreamParam|LimitedFramesWDRModeParam|VideoStreamModule|SafePointer|RefCountManager)[:<])')
if [ -n "$bad" ]; then
    echo "library defines platform symbols:"
    printf '%s\n' "$bad"
    exit 1
fi
printf '%s\n' "$defined" | grep -q 'ISensorController::init' || { echo "ISensorController not exported"; exit 1; }
# Hosts written against the plain decoder (text, table, count) link against that form.
printf '%s\n' "$defined" | grep -qE 'keyval_str2st\(.*, KeyVal\*, unsigned int\*\)$' ||
    { echo "keyval_str2st(const std::string&, KeyVal*, u32*) not exported"; exit 1; }
echo "library exports only its own symbols"
