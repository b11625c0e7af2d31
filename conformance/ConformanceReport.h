// How the conformance kit reports: one line per check, naming the service it concerns.
#pragma once

#include <string>

namespace conformance {

// "ok: SERVICE: what" or "FAIL: SERVICE: what"; a failure is counted. Returns passed.
bool check(bool passed, const char* service, const std::string& what);
// A failure after which the process cannot be unwound (a thread that still runs, a lock
// that is still held): reports it, then ends the process at once with status 1.
[[noreturn]] void fatal(const char* service, const std::string& what);
// Failures counted so far.
int failures();

// The checks of the host services (ConformanceServices.cpp) and of one channel brought up
// on them (ConformanceChannel.cpp). p_strScratch is an empty directory of the caller's.
void checkServices(const std::string& p_strScratch);
void checkChannel(const std::string& p_strScratch, const std::string& p_strData);

}  // namespace conformance
