// The library's console output, captured so that every failed check it reports is counted.
#pragma once

#include <string>
#include <vector>

namespace sensorctl {

// One failed check the library reported: its check text and where it sits.
struct LibraryReport {
    std::string strCheck;  // "-1 != findFromKeyCmdMap(m_pKeyCmdMap, nKey, stKeyCmdTmp)"
    std::string strWhere;  // "ISensorController.cpp:setParameters:302"
};

// From now on what the library and the host print to standard output is captured instead;
// it is passed on to standard error as it is read unless p_bForward is false (--quiet).
// Call once, after the result stream has its own descriptor.
void captureLibraryOutput(bool p_bForward);
// Reads what the library printed since the last call, passes it on and keeps its reports.
// Called before any line sensorctl writes to standard error, so the two keep their order.
void drainLibraryOutput();
// True when what the library printed so far holds reports not yet taken (drained first).
bool libraryReportsPending();
// The reports of everything printed so far (drained first); they are handed over only once.
std::vector<LibraryReport> takeLibraryReports();
// Puts reports taken too early back in front of those still to be taken.
void restoreLibraryReports(const std::vector<LibraryReport>& p_vecReports);

}  // namespace sensorctl
