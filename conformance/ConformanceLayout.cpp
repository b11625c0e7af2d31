// Compile-time checks of every host class and record whose storage the library lays out itself:
// it constructs OVFile, OVLogger, OVMutex, OVMutexManager, GThread, ModuleConfigure, MachineInfo
// and OrvaneTime in its own objects and stack frames, copies the records, and reads their
// fields through the inline accessors of its headers. A host class of another size or
// alignment overruns the library's storage, so this file does not compile against one: the
// failed assertion names the class.
#include <cstddef>
#include <sensorparam/interfaces/ia_ioctrl.h>
#include <type_traits>

#include "conformance/ConformanceHostServices.h"

namespace {

// The two targets the library ships for, and which figure of each pair below applies.
#if defined(__x86_64__) && defined(__LP64__)
constexpr int kTarget = 0;  // x86-64, LP64
#elif defined(__arm__) && defined(__ARM_PCS_VFP) && !defined(__aarch64__)
constexpr int kTarget = 1;  // armhf: 32-bit ARM, hard-float calling convention
#else
#error "sensorparam is built for x86-64 and armhf; there are no layout figures for this target"
#endif

constexpr std::size_t onTarget(std::size_t x8664, std::size_t armhf)
{
    return kTarget == 0 ? x8664 : armhf;
}

}  // namespace

// One row per class: size and alignment on x86-64, then on armhf (GCC's C++11 std::string,
// std::mutex and std::thread of Debian's libstdc++). These are the figures of the headers
// installed with the library; docs/host-contract.md gives the same table.
#define SENSOR_HOST_LAYOUTS(X)                   \
    X(OVFile, 48, 8, 32, 4)                      \
    X(OVLogger, 40, 8, 32, 4)                    \
    X(OVMutex, 56, 8, 32, 4)                     \
    X(OVMutexManager, 8, 8, 4, 4)                \
    X(GThread, 136, 8, 80, 4)                    \
    X(ModuleConfigure, 72, 8, 52, 4)             \
    X(MachineInfo, 72, 8, 52, 4)                 \
    X(DeviceType, 4, 4, 4, 4)                    \
    X(OrvaneTime, 16, 8, 8, 4)                   \
    X(OVSystemTime, 16, 2, 16, 2)                \
    X(SensorZoomFocusParam, 1, 1, 1, 1)          \
    X(AVStreamParam, 8, 4, 8, 4)                 \
    X(LimitedFramesWDRModeParam, 16, 4, 16, 4)   \
    X(RefCountManager, 56, 8, 32, 4)             \
    X(VideoStreamModule, 8, 8, 4, 4)             \
    X(KeyVal, 8, 4, 8, 4)                        \
    X(ia_dynamic_params_cmds_st, 68, 4, 68, 4)   \
    X(ia_dynamic_params_attr_st, 276, 4, 276, 4) \
    X(dn_thr_st, 12, 4, 12, 4)                   \
    X(dn_time_st, 16, 4, 16, 4)                  \
    X(ia_sensor_check_st, 16, 4, 16, 4)

#define SENSOR_CHECK_LAYOUT(type, size64, align64, size32, align32)                       \
    static_assert(sizeof(type) == onTarget(size64, size32),                               \
                  #type ": its size differs from the layout the library was built with"); \
    static_assert(alignof(type) == onTarget(align64, align32),                            \
                  #type ": its alignment differs from the layout the library was built with");
SENSOR_HOST_LAYOUTS(SENSOR_CHECK_LAYOUT)

// The callable that carries a thread's body and hooks, by value in GThread's constructor.
static_assert(sizeof(function<int>) == onTarget(16, 8),
              "function<int>: its size differs from the layout the library was built with");

// Public records: field by field.
static_assert(offsetof(KeyVal, key) == 0 && offsetof(KeyVal, value) == 4,
              "KeyVal: key, then value, 32 bits each");
static_assert(offsetof(OVSystemTime, wHour) == 8 && offsetof(OVSystemTime, wMinute) == 10,
              "OVSystemTime: the hour is the fifth and the minute the sixth 16-bit field");
static_assert(offsetof(ia_dynamic_params_cmds_st, cmd_list) == 4,
              "ia_dynamic_params_cmds_st: cmd_cnt, then cmd_list");
static_assert(offsetof(ia_dynamic_params_attr_st, items_cnt) == 16 &&
                  offsetof(ia_dynamic_params_attr_st, item) == 20,
              "ia_dynamic_params_attr_st: five 32-bit fields, then item");
static_assert(offsetof(dn_time_st, n2d_min) == 12, "dn_time_st: four 32-bit fields");
static_assert(offsetof(ia_sensor_check_st, result) == 12,
              "ia_sensor_check_st: three requests, then the result");

// The video module is called through its virtual table: a polymorphic class whose
// destructor is virtual, with nothing but the table pointer in it.
static_assert(std::is_polymorphic<VideoStreamModule>::value &&
                  std::has_virtual_destructor<VideoStreamModule>::value,
              "VideoStreamModule: the library calls it through virtual operations");
// The records the library copies and keeps by value.
static_assert(std::is_copy_constructible<SensorZoomFocusParam>::value &&
                  std::is_copy_constructible<ModuleConfigure>::value &&
                  std::is_copy_constructible<MachineInfo>::value,
              "SensorZoomFocusParam, ModuleConfigure, MachineInfo: the library copies them");
