// Setting values on the running channel, for the command line and the page alike.
#include "tools/SensorCtlAssign.h"

#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlSession.h"
#include "tools/SensorCtlValueCheck.h"

namespace sensorctl {

namespace {

// Fills the caller's result and returns a copy, so the records decoded so far and the overridden
// checks stay with the refusal.
AssignResult refusal(AssignResult& p_stResult, AssignStatus p_eStatus, const std::string& p_strWhy)
{
    p_stResult.eStatus = p_eStatus;
    p_stResult.strError = p_strWhy;
    return p_stResult;
}

// For refusals that can be pinned to one record, so that the caller can point at the value and not
// only print the reason.
AssignResult valueRefusal(AssignResult& p_stResult, const std::string& p_strWhy,
                          const KeyVal& p_stPair)
{
    p_stResult.bHasPair = true;
    p_stResult.stPair = p_stPair;
    return refusal(p_stResult, AssignStatus::ValueRefused, p_strWhy);
}

}  // namespace

// The checks run from the text as a whole to single values to rules between values, and the first
// refusal returns. Force turns the scheme, value and rule refusals into lines of vecForced;
// undecodable text and too many groups are refused regardless.
AssignResult applyAssignments(Session& p_objSession, Channel& p_objChannel,
                              const AssignRequest& p_stRequest)
{
    ToolController& objController = p_objChannel.controller();
    const std::string& strText = p_stRequest.strText;
    AssignResult stResult;
    std::string strWhy;
    // The checks judge the records the library will apply, not a reading of their own.
    if (!decodeParameterText(strText, stResult.vecPairs, strWhy))
        return refusal(stResult, AssignStatus::BadText, "bad text '" + strText + "': " + strWhy);
    // The library answers 0 for values it does not store: a caller must not read them as set.
    if (objController.factoryCurrent()) {
        if (!p_stRequest.bForce)
            return refusal(stResult, AssignStatus::FactoryTable,
                           "scheme " + std::to_string(objController.currentScheme()) +
                               " is the factory table, which is not stored; switch to a user "
                               "scheme (0 to " +
                               std::to_string(objController.schemeSum() - 1) + ") first" +
                               (p_stRequest.bForceOffered ? ", or give --force" : ""));
        stResult.vecForced.push_back("scheme " + std::to_string(objController.currentScheme()) +
                                     " is the factory table: nothing is stored");
    }
    // Force does not lift this limit, because the groups beyond it would not be read at all. As
    // many groups as rows still pass.
    if (stResult.vecPairs.size() > objController.rows())
        return refusal(stResult, AssignStatus::BadText,
                       std::to_string(stResult.vecPairs.size()) + " groups, and the table has " +
                           std::to_string(objController.rows()) +
                           " rows: the library reads no more groups than that");
    // Without force the first bad value ends the call; with it the loop goes on, so each failing
    // value gets its own line.
    for (const KeyVal& stPair : stResult.vecPairs) {
        ValueCheckResult stCheck = checkParameterValue(p_objSession, stPair.key, stPair.value);
        if (stCheck.bAllowed)
            continue;
        if (!p_stRequest.bForce)
            return valueRefusal(stResult, stCheck.strReason, stPair);
        stResult.vecForced.push_back(stCheck.strReason + " (sent anyway: --force)");
    }
    // Gets all records together, since a rule can depend on two values of the same set.
    for (const RuleBreak& stBreak : checkValueRules(p_objChannel, stResult.vecPairs)) {
        if (!p_stRequest.bForce)
            return valueRefusal(stResult, stBreak.strReason, stBreak.stPair);
        stResult.vecForced.push_back(stBreak.strReason + " (sent anyway: --force)");
    }
    // An empty std::function throws when called, hence the test. The hook sees the records and
    // vecForced filled, but eStatus still has its initial BadText and nResult is 0, so it must not
    // read those as the outcome.
    if (p_stRequest.fnBeforeSend)
        p_stRequest.fnBeforeSend(stResult);
    // The original text is sent, not the decoded records, which serve only the checks and the
    // report.
    stResult.nResult = objController.setParameters(strText, true);
    // A failing result is the negated key: -34 names key 34. vecPairs still lists all groups then,
    // including those that were not applied.
    if (stResult.nResult != SNS_SUCCESS)
        return refusal(
            stResult, AssignStatus::LibraryRefused,
            "key " + std::to_string(-stResult.nResult) + " was refused by the library (result " +
                std::to_string(stResult.nResult) + "); the groups after it were not applied");
    // The status starts as BadText, so success has to be set explicitly.
    stResult.eStatus = AssignStatus::Applied;
    return stResult;
}

}  // namespace sensorctl
