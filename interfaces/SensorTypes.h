// Basic types, result codes and symbol-visibility markers shared by the library and its platform.
#pragma once

typedef unsigned int u32;
typedef unsigned short u16;
typedef long long INT64;

// One image parameter. Its layout is the record format of the parameter files and of every
// table exchanged with the host, so it must stay exactly 8 bytes.
struct KeyVal {
    u32 key;
    int value;
};
static_assert(sizeof(KeyVal) == 8, "KeyVal is the 8-byte record of the parameter files");

#define SNS_SUCCESS 0

// The library is built with hidden visibility; only what carries SENSOR_API is its ABI.
#define SENSOR_API __attribute__((visibility("default")))
// Members of an exported class that belong to the implementation, not to the interface: the
// static internal library reaches them, the shared library keeps them to itself.
#define SENSOR_INTERNAL __attribute__((visibility("hidden")))
// Classes the host application provides; the library only references them.
#define OV_HOST_API __attribute__((visibility("default")))
