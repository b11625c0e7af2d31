// Setting values on the running channel: the one policy `sensorctl set` and the page's
// /api/set both follow, from the text to the library's answer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "interfaces/SensorTypes.h"

namespace sensorctl {

class Channel;
class Session;

// What became of a set; each front end turns it into its own exit code or HTTP status.
enum class AssignStatus {
    Applied,         // the library took every group
    BadText,         // the text is no plain (key,value) groups, or more than the table holds
    FactoryTable,    // the factory table is current and nothing would be stored
    ValueRefused,    // a value fails its range, its choices or a rule between two values
    LibraryRefused,  // the library refused a group; the groups after it were not applied
};

struct AssignResult;

struct AssignRequest {
    std::string strText;         // (key,value) groups as the camera's web application sends them
    bool bForceOffered = false;  // the caller has a --force to offer in its refusals
    bool bForce = false;         // send values that fail a check, and set the factory table
    // Called once every check passed, right before the text is sent, with the records and the
    // overridden checks (the page clears its call log there, so that the log holds only what
    // the set caused; the command line says what --force overrode).
    std::function<void(const AssignResult&)> fnBeforeSend;
};

struct AssignResult {
    AssignStatus eStatus = AssignStatus::BadText;
    std::vector<KeyVal> vecPairs;  // the records as the library decodes the text
    std::string strError;          // one line, empty once applied
    // Checks that failed and were overridden by --force, one line each (said before the send).
    std::vector<std::string> vecForced;
    bool bHasPair = false;  // ValueRefused: stPair is the value refused
    KeyVal stPair = {0, 0};
    int nResult = 0;  // the library's result, once sent
};

// Checks p_stRequest.strText as the library will read it (the library's own decoder) against
// the current scheme, the channel's ranges and the rules between values, then sends it with
// setParameters(text, true). Nothing is sent after a refusal. Not thread-safe: call it where
// the session is used (serve holds its lock).
AssignResult applyAssignments(Session& p_objSession, Channel& p_objChannel,
                              const AssignRequest& p_stRequest);

}  // namespace sensorctl
