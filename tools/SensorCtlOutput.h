// sensorctl's output: the result stream, one-line errors, progress notes and key names.
#pragma once

#include <cstdio>
#include <string>

#include "interfaces/SensorTypes.h"

namespace sensorctl {

// Results go to the process's original standard output through a descriptor of their own, so
// that standard output itself can be taken over for what the library prints.
void useResultStream();
FILE* resultStream();

// A result line (printf form, the caller ends it with "\n").
void result(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "sensorctl: <what>: <problem>" on standard error.
void error(const std::string& what, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "sensorctl: <note>" on standard error, for a person who is waiting.
void progress(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One record as a line: "(key,value)" padded to a column, then the key's name.
void resultPair(const KeyVal& p_stKeyVal);
void resultPairs(const KeyVal* p_pTable, u32 p_nRows);

}  // namespace sensorctl
