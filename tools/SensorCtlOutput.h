// sensorctl's output: the result stream, one-line errors, progress notes and key names.
#pragma once

#include <cstdio>
#include <string>

#include "interfaces/SensorTypes.h"

namespace sensorctl {

// Results go to the process's original standard output; everything the library and the host
// print goes to standard error instead, so the results keep one stable form.
void redirectLibraryOutput();
// Drops what the library and the host print to standard output (their error log keeps the
// reports).
void silenceLibraryOutput();
FILE* resultStream();

// A result line (printf form, the caller ends it with "\n").
void result(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "sensorctl: <what>: <problem>" on standard error.
void error(const std::string& what, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "sensorctl: <note>" on standard error, for a person who is waiting.
void progress(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The key's name from the key-command map, or "-" for a key the map does not hold.
std::string keyName(u32 p_nKey);
// One record as a line: "(key,value)" padded to a column, then the key's name.
void resultPair(const KeyVal& p_stKeyVal);
void resultPairs(const KeyVal* p_pTable, u32 p_nRows);

}  // namespace sensorctl
