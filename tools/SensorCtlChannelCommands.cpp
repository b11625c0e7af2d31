// Channel commands of sensorctl: state, parameters, style, schemes, restore and waiting.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/HostTestControls.h"
#include "interfaces/OrvaneTime.h"
#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlAssign.h"
#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlKeys.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlReports.h"
#include "tools/SensorCtlRoot.h"
#include "tools/SensorCtlSession.h"
#include "tools/SensorCtlStyle.h"
#include "tools/SensorCtlValueCheck.h"

namespace sensorctl {

namespace {

// Width of the name column of the control listing: the map's longest name field.
const int kNameColumn = 32;
// The one second a pass of the sensor thread waits.
const long kPassSeconds = 1;
// A real-time wait this long or longer says so, and again after every such stretch.
const int kWaitProgressSeconds = 10;
// Marks of the listing: the current choice, and a stored value the control does not allow.
const char* const kCurrentMark = "*";
const char* const kOutsideMark = "!";

const char* yesNo(bool p_bValue)
{
    return p_bValue ? "yes" : "no";
}

// The current scheme's table; nullptr after an error when no scheme is current.
const KeyVal* currentTable(ToolController& p_objController, const char* p_szCommand)
{
    // The table is looked up by the controller's own current scheme number, so a caller gets the
    // values now in use. The pointer is borrowed from the controller, and a null one has already
    // been reported here: callers just return.
    const KeyVal* pTable = p_objController.table(p_objController.currentScheme());
    if (pTable == nullptr)
        error(p_szCommand, "no scheme is current");
    return pTable;
}

// The factory table is numbered right after the user schemes, so its number equals schemeSum().
// With 4 schemes, 0 to 3 are the user's and 4 prints as "4 (factory)". The JSON fields are set in
// both output modes; the text line is left out for JSON.
void printScheme(ToolController& p_objController, const char* p_szCommand, int p_nScheme)
{
    bool bFactory = p_nScheme == static_cast<int>(p_objController.schemeSum());
    document()["scheme"] = p_nScheme;
    document()["factory"] = bFactory;
    if (!jsonOutput())
        result("%s: %d%s\n", p_szCommand, p_nScheme, bFactory ? " (factory)" : "");
}

// Advances the clock one second and lets the thread run for it. With waits scaled to nothing
// (tests) the thread's own passes race ahead of the clock, so one pass is run here to decide
// with the second that just began.
void waitOneSecond(Session& p_objSession, ToolController& p_objController)
{
    // The tick comes before both branches, so the pass that follows works with the new second.
    // Ticking afterwards would leave the last second of a wait without a pass of its own.
    p_objSession.tickClock();
    OrvaneTime objSecond(kPassSeconds, 0);
    if (hosttest::scaledWaitMicroseconds(objSecond) == 0)
        p_objController.runPass();
    else
        OrvaneTime::wait(objSecond);
}

// The value of one row as the listing shows it, with its marks.
struct ListedRow {
    // Borrowed from the controller's table, as pControl is from the session's style: a row must be
    // printed before either of them is replaced.
    const KeyVal* pRow;
    // The value of the same row in the factory table, not one taken from the style.
    int nDefault;
    // Null for a row whose key the style does not show; both printers and controlJson test for it
    // first.
    const StyleControl* pControl;
};

// Builds one output line from several result() calls, so each path has to end it with its own
// newline: here for a row without a control, further down after the label. The choices then follow
// on lines of their own.
void printListedRow(const ListedRow& p_stRow)
{
    const KeyVal& stRow = *p_stRow.pRow;
    std::string strName = keyName(stRow.key);
    const StyleControl* pControl = p_stRow.pControl;
    // Without a control there is no type, range or rule to check the value against. Returning here
    // lets the rest of the function use pControl freely.
    if (pControl == nullptr) {
        result("  %-*s %5u (none)   : default=%d value=%d\n", kNameColumn, strName.c_str(),
               stRow.key, p_stRow.nDefault, stRow.value);
        return;
    }
    bool bOutside = !pControl->allows(stRow.value);
    std::string strRange;
    // The range text ends in a space of its own, so "default=" follows directly in the format and
    // a control without a range leaves no gap.
    if (pControl->bHasRange) {
        strRange =
            "min=" + std::to_string(pControl->nMin) + " max=" + std::to_string(pControl->nMax);
        if (pControl->bHasStep)
            strRange += " step=" + std::to_string(pControl->nStep);
        strRange += " ";
    }
    // The "%*s" with an empty string pads the type to six characters: a type of 3 letters gets 3
    // spaces, one of 6 or more gets none. The size is compared before subtracting because it is
    // unsigned, and 6 - 7 would wrap to a huge width.
    result("  %-*s %5u (%s)%*s: %sdefault=%d value=%d%s", kNameColumn, strName.c_str(), stRow.key,
           pControl->strType.c_str(),
           static_cast<int>(pControl->strType.size() < 6 ? 6 - pControl->strType.size() : 0), "",
           strRange.c_str(), p_stRow.nDefault, stRow.value, bOutside ? " " : "");
    if (bOutside)
        result("%s outside %s", kOutsideMark, pControl->allowedText().c_str());
    // The label picks the format. With an empty label the format is a bare newline and the extra
    // argument is ignored. The label itself is passed as an argument, so a percent sign in it is
    // printed as it stands.
    result(pControl->strLabel.empty() ? "\n" : "  \"%s\"\n", pControl->strLabel.c_str());
    // The choices are indented 2 + 32 + 9 = 43 columns, past the name and key columns, which end
    // at 2 + 32 + 1 + 5 = 40. No choice gets the mark when the stored value matches none of them.
    for (const StyleChoice& stChoice : pControl->vecChoices)
        result("  %*s%s %d: %s\n", kNameColumn + 9, "",
               stChoice.nValue == stRow.value ? kCurrentMark : " ", stChoice.nValue,
               stChoice.strLabel.c_str());
}

// The JSON form of what printListedRow prints. Optional fields are left out rather than filled
// with made-up values, so a reader has to test for min, max, step and choices before using them.
nlohmann::json controlJson(const ListedRow& p_stRow)
{
    const KeyVal& stRow = *p_stRow.pRow;
    // A table row can have a key that the key list does not know; its name then becomes JSON null,
    // while the number is still given.
    const KeyEntry* pEntry = findKey(stRow.key);
    nlohmann::json objRow = {
        {"key", stRow.key},
        {"name", pEntry != nullptr ? nlohmann::json(pEntry->strName) : nlohmann::json()},
        {"default", p_stRow.nDefault},
        {"value", stRow.value}};
    const StyleControl* pControl = p_stRow.pControl;
    if (pControl == nullptr) {
        // A null type marks a row that the style does not show. Such an object ends here and has
        // no label, placeholder or outside field.
        objRow["type"] = nullptr;
        return objRow;
    }
    objRow["type"] = pControl->strType;
    objRow["label"] = pControl->strLabel;
    objRow["placeholder"] = pControl->placeholder();
    objRow["outside"] = !pControl->allows(stRow.value);
    if (pControl->bHasRange) {
        objRow["min"] = pControl->nMin;
        objRow["max"] = pControl->nMax;
    }
    if (pControl->bHasStep)
        objRow["step"] = pControl->nStep;
    if (!pControl->vecChoices.empty()) {
        objRow["choices"] = nlohmann::json::array();
        for (const StyleChoice& stChoice : pControl->vecChoices)
            objRow["choices"].push_back({{"value", stChoice.nValue},
                                         {"label", stChoice.strLabel},
                                         {"current", stChoice.nValue == stRow.value}});
    }
    return objRow;
}

// The label of the choice a record's value picks; "" for a control without choices.
std::string choiceLabel(const StyleModel* p_pStyle, const KeyVal& p_stPair)
{
    // A missing style and a key without a control both end as a null control, so callers can pass
    // the session's style without checking it.
    const StyleControl* pControl = p_pStyle != nullptr ? p_pStyle->find(p_stPair.key) : nullptr;
    if (pControl == nullptr)
        return "";
    // The first choice with the value wins if two share it. A value outside the choices gives "",
    // which callers take as having no label to print.
    for (const StyleChoice& stChoice : pControl->vecChoices) {
        if (stChoice.nValue == p_stPair.value)
            return stChoice.strLabel;
    }
    return "";
}

// One line per control, as v4l2-ctl -l prints it: name, key, type, range, step, factory value,
// value (with its choice's label) and flags; -L adds every choice under it.
void printCompactRow(const ListedRow& p_stRow, bool p_bLabels)
{
    const KeyVal& stRow = *p_stRow.pRow;
    const KeyEntry* pEntry = findKey(stRow.key);
    // The short name is preferred, and keyName fills in where the key is unknown or has no short
    // name.
    std::string strName =
        pEntry != nullptr && !pEntry->strShort.empty() ? pEntry->strShort : keyName(stRow.key);
    const StyleControl* pControl = p_stRow.pControl;
    std::string strType = pControl != nullptr ? pControl->strType : "none";
    std::string strRange;
    std::string strLabel;
    std::vector<std::string> vecFlags;
    if (pControl != nullptr) {
        // The printed span has to cover the choices as well as the range. A range of 1 to 100 with
        // a choice 0 prints min=0 max=100.
        int nMin = pControl->nMin;
        int nMax = pControl->nMax;
        bool bRange = pControl->bHasRange;
        for (const StyleChoice& stChoice : pControl->vecChoices) {
            // While bRange is false, the control's own minimum and maximum are not used: the first
            // choice sets both. Choices 3, 0, 1 without a range go from 3..3 to 0..3 and stay
            // there.
            nMin = bRange ? std::min(nMin, stChoice.nValue) : stChoice.nValue;
            nMax = bRange ? std::max(nMax, stChoice.nValue) : stChoice.nValue;
            bRange = true;
            if (stChoice.nValue == stRow.value)
                strLabel = " (" + stChoice.strLabel + ")";
        }
        if (bRange)
            strRange = "min=" + std::to_string(nMin) + " max=" + std::to_string(nMax) + " ";
        // A step goes with a real range. A span taken from choices alone gets none, since its
        // values may have gaps.
        if (pControl->bHasRange)
            strRange += "step=" + std::to_string(pControl->nStep) + " ";
        if (pControl->placeholder())
            vecFlags.push_back("placeholder");
        if (!pControl->allows(stRow.value))
            vecFlags.push_back("outside");
    } else {
        // The compact form's counterpart of the "(none)" type in the full listing; the type column
        // here says "none" as well.
        vecFlags.push_back("not-in-style");
    }
    std::string strFlags;
    // The first flag brings the " flags=" prefix and later ones a comma, giving "
    // flags=placeholder,outside". With no flags the string stays empty and the line ends after the
    // value.
    for (const std::string& strFlag : vecFlags)
        strFlags += (strFlags.empty() ? " flags=" : ",") + strFlag;
    // The name is right-aligned in its column here, unlike in printListedRow, which aligns it to
    // the left. The type is padded to six characters in the same way.
    result("%*s %5u (%s)%*s: %sdefault=%d value=%d%s%s\n", kNameColumn, strName.c_str(), stRow.key,
           strType.c_str(), static_cast<int>(strType.size() < 6 ? 6 - strType.size() : 0), "",
           strRange.c_str(), p_stRow.nDefault, stRow.value, strLabel.c_str(), strFlags.c_str());
    if (!p_bLabels || pControl == nullptr)
        return;
    for (const StyleChoice& stChoice : pControl->vecChoices)
        result("%*s %d: %s\n", kNameColumn + 8, "", stChoice.nValue, stChoice.strLabel.c_str());
}

// Where the sensor lists no values for a command, the style's control of the key carried out
// through it (or of that key number) says what the page offers.
Outcome styleRange(Session& p_objSession, int p_nCmd)
{
    // The fallback of cmdRange. It walks the key list in its own order and takes the first usable
    // control, so that order decides when several keys are carried out through one command.
    const StyleModel* pStyle = p_objSession.style();
    const StyleControl* pControl = nullptr;
    for (const KeyEntry& stEntry : keyEntries()) {
        // One test at the top ends the walk in two cases: there is no style to search, or the
        // entry before has already given a control.
        if (pStyle == nullptr || pControl != nullptr)
            break;
        // The number may be a command or a key. The style may still have no control for a matching
        // entry; the search then goes on with the next one.
        if (static_cast<int>(stEntry.nIaCmd) == p_nCmd || static_cast<int>(stEntry.nKey) == p_nCmd)
            pControl = pStyle->find(stEntry.nKey);
        // A control with neither range nor choices says nothing about allowed values, so it is
        // dropped and a later entry may still match. The code after the loop relies on this: a
        // control without choices is known to have a range.
        if (pControl != nullptr && !pControl->bHasRange && pControl->vecChoices.empty())
            pControl = nullptr;
    }
    if (pControl == nullptr) {
        error("range",
              "the sensor lists no values for command %d, and no control of the style "
              "is carried out through it",
              p_nCmd);
        return Outcome::Failed;
    }
    nlohmann::json& objDoc = document();
    objDoc["cmd"] = p_nCmd;
    // Tells a JSON reader that the values come from the style and not the sensor. This answer also
    // has no "default" field, unlike the sensor's own in cmdRange.
    objDoc["source"] = "style";
    objDoc["key"] = pControl->nKey;
    std::string strName = keyName(pControl->nKey);
    // Choices win over a range when a control has both, and the answer is then a list.
    if (!pControl->vecChoices.empty()) {
        std::vector<int> vecValues;
        std::string strValues;
        for (const StyleChoice& stChoice : pControl->vecChoices) {
            vecValues.push_back(stChoice.nValue);
            strValues += (strValues.empty() ? "" : " ") + std::to_string(stChoice.nValue);
        }
        objDoc["kind"] = "list";
        objDoc["values"] = vecValues;
        if (!jsonOutput())
            result("range %d: the sensor lists none; the style's %s (%u): values %s\n", p_nCmd,
                   strName.c_str(), pControl->nKey, strValues.c_str());
        return Outcome::Ok;
    }
    objDoc["kind"] = "continuous";
    objDoc["min"] = pControl->nMin;
    objDoc["max"] = pControl->nMax;
    objDoc["step"] = pControl->nStep;
    if (!jsonOutput())
        result("range %d: the sensor lists none; the style's %s (%u): min %d max %d step %d\n",
               p_nCmd, strName.c_str(), pControl->nKey, pControl->nMin, pControl->nMax,
               pControl->nStep);
    return Outcome::Ok;
}

}  // namespace

// Gathers the controller's state first and then prints it as JSON or text. It changes nothing on
// the channel, and a channel that is down is reported as such and still gives Outcome::Ok.
Outcome cmdStatus(Session& p_objSession, Channel& p_objChannel, const Invocation&)
{
    ToolController& objController = p_objChannel.controller();
    // The getters fill these through references and their results are not looked at, so the
    // starting values are what shows if one leaves its argument alone.
    int nMode = 0;
    objController.getParamMode(nMode);
    bool bWdr = false;
    bool bBeaway = false;
    objController.getShowWDRFalg(bWdr);
    objController.getShowBeawayFalg(bBeaway);
    const char* szRule =
        schemeRuleLabel(objController.schemeByDayNight(), objController.schemeByTime());
    const std::vector<LibraryReport>& vecStartup = p_objSession.startupReports();
    if (jsonOutput()) {
        nlohmann::json& objDoc = document();
        objDoc["channel"] = objController.channel();
        objDoc["up"] = objController.getSensorStatus() == 1;
        objDoc["device_type"] = objController.deviceType();
        objDoc["module"] = objController.getSensorType();
        objDoc["detail"] = objController.detail();
        objDoc["thermal"] = objController.thermal();
        objDoc["lens"] = objController.hasLens();
        objDoc["schemes"] = objController.schemeSum();
        objDoc["rows"] = objController.rows();
        objDoc["scheme"] = objController.currentScheme();
        objDoc["mode"] = nMode;
        objDoc["rule"] = szRule;
        objDoc["wdr_shown"] = bWdr;
        objDoc["ldc_shown"] = objController.ldcShown();
        objDoc["beaway_shown"] = bBeaway;
        // Created as an array up front, so that a start without reports gives [] and not a missing
        // field.
        objDoc["startup_reports"] = nlohmann::json::array();
        for (const LibraryReport& stReport : vecStartup)
            objDoc["startup_reports"].push_back(
                {{"check", stReport.strCheck}, {"where", stReport.strWhere}});
        // The finding about missing parameter rows further down is printed as text only. A JSON
        // reader can draw it from "up" being true with "rows" at 0.
        return Outcome::Ok;
    }
    result("channel: %d\n", objController.channel());
    result("status: %s\n", objController.getSensorStatus() == 1 ? "up" : "down");
    result("device type: %d\n", objController.deviceType());
    result("module: %u\n", objController.getSensorType());
    result("detail: %s\n", objController.detail().c_str());
    result("thermal: %s\n", yesNo(objController.thermal()));
    result("lens: %s\n", yesNo(objController.hasLens()));
    result("schemes: %u\n", objController.schemeSum());
    result("rows: %u\n", objController.rows());
    result("scheme: %d\n", objController.currentScheme());
    result("mode: %d\n", nMode);
    result("rule: %s\n", szRule);
    result("wdr shown: %s\n", yesNo(bWdr));
    result("ldc shown: %s\n", yesNo(objController.ldcShown()));
    result("beaway shown: %s\n", yesNo(bBeaway));
    result("start-up reports: %zu\n", vecStartup.size());
    for (const LibraryReport& stReport : vecStartup)
        result("  %s (%s)\n", stReport.strCheck.c_str(), stReport.strWhere.c_str());
    // The library starts without a usable style, but its tables then have no row to keep a
    // value in: every set is dropped.
    if (objController.getSensorStatus() == 1 && objController.rows() == 0)
        result(
            "start-up finding: the style documents gave no parameter rows, so every value "
            "set is dropped (see /hd1/moduleConfig/sensorConfig/)\n");
    return Outcome::Ok;
}

// Works in two stages: first it collects the rows in display order, then it prints that one vector
// as JSON, compact lines or the full listing. The order and the hiding of placeholders are
// therefore the same in the three forms.
Outcome cmdList(Session& p_objSession, Channel& p_objChannel, const Invocation& p_stCall)
{
    ToolController& objController = p_objChannel.controller();
    const KeyVal* pTable = currentTable(objController, p_stCall.name());
    // The factory table is read with row numbers found in the current table, so the two must hold
    // their keys in the same order.
    const KeyVal* pFactory = objController.table(static_cast<int>(objController.schemeSum()));
    if (pTable == nullptr || pFactory == nullptr)
        return Outcome::Failed;
    const StyleModel* pStyle = p_objSession.style();
    // A missing style is no failure: the values are still listed, with every row treated as not in
    // the style.
    if (pStyle == nullptr)
        warning("list", "the channel's adapted style could not be read; no tabs or ranges shown");
    bool bAll = p_objSession.options().bAll;
    // Rows under the style's tabs and sections in the page's order; rows the style does not
    // show come last.
    std::map<u32, u32> mapRowOfKey;
    // emplace keeps the first row of a key. Should a key occur twice, the later row is not reached
    // through the style and is listed at the end.
    for (u32 i = 0; i < objController.rows(); ++i)
        mapRowOfKey.emplace(pTable[i].key, i);
    std::vector<ListedRow> vecRows;
    std::vector<bool> vecListed(objController.rows(), false);
    for (size_t c = 0; pStyle != nullptr && c < pStyle->controls().size(); ++c) {
        const StyleControl& stControl = pStyle->controls()[c];
        auto found = mapRowOfKey.find(stControl.nKey);
        // Skips a control whose key has no row, a row that is already dealt with, and a control
        // that find() does not return for its key. The last test keeps the listing on the same
        // control that cmdGet uses for its labels.
        if (found == mapRowOfKey.end() || vecListed[found->second] ||
            pStyle->find(stControl.nKey) != &stControl)
            continue;
        // Marked before the placeholder test on purpose: a hidden placeholder would otherwise come
        // back below as a row that is not in the style.
        vecListed[found->second] = true;
        if (stControl.placeholder() && !bAll)
            continue;
        vecRows.push_back({&pTable[found->second], pFactory[found->second].value, &stControl});
    }
    // The border in vecRows: entries below this index have a control, those from it on have a null
    // one. The loops below test the index before they read pControl.
    size_t nStyled = vecRows.size();
    for (u32 i = 0; i < objController.rows(); ++i) {
        if (!vecListed[i])
            vecRows.push_back({&pTable[i], pFactory[i].value, nullptr});
    }
    // JSON is tested before the compact option, so it wins when both are asked for.
    if (jsonOutput()) {
        nlohmann::json objTabs = nlohmann::json::array();
        for (size_t i = 0; i < vecRows.size(); ++i) {
            std::string strTab = i < nStyled ? vecRows[i].pControl->strTab : std::string();
            std::string strSection = i < nStyled ? vecRows[i].pControl->strSection : std::string();
            // A new group is opened when the tab differs from the last one, which works because
            // rows come in the page's order. A tab that returns after another one gets a second
            // entry. Rows without a control end up under an empty tab and section name.
            if (objTabs.empty() || objTabs.back()["tab"] != strTab)
                objTabs.push_back({{"tab", strTab}, {"sections", nlohmann::json::array()}});
            // This reference is taken after the push above, since adding a tab may move the
            // array's elements and leave an earlier reference dangling.
            nlohmann::json& objSections = objTabs.back()["sections"];
            if (objSections.empty() || objSections.back()["section"] != strSection)
                objSections.push_back(
                    {{"section", strSection}, {"controls", nlohmann::json::array()}});
            objSections.back()["controls"].push_back(controlJson(vecRows[i]));
        }
        document()["scheme"] = objController.currentScheme();
        document()["tabs"] = objTabs;
        return Outcome::Ok;
    }
    if (p_objSession.options().bCompactList) {
        for (const ListedRow& stRow : vecRows)
            printCompactRow(stRow, p_objSession.options().bListLabels);
        return Outcome::Ok;
    }
    // A starting value that differs from an empty name, so the first row prints its heading line
    // even when its tab has no name.
    std::string strTab = "\x01";
    std::string strSection;
    for (size_t i = 0; i < vecRows.size(); ++i) {
        std::string strRowTab =
            i < nStyled ? vecRows[i].pControl->strTab : std::string("(not in the style)");
        std::string strRowSection = i < nStyled ? vecRows[i].pControl->strSection : std::string();
        if (strRowTab != strTab) {
            result("%s%s\n", i == 0 ? "" : "\n", strRowTab.c_str());
            strTab = strRowTab;
            // Forgets the section with its tab, so that a section of the same name under the next
            // tab gets its heading again.
            strSection.clear();
        }
        if (strRowSection != strSection) {
            if (!strRowSection.empty())
                result(" %s\n", strRowSection.c_str());
            // An empty section is remembered too, although it prints nothing. Rows in sections A,
            // none, A therefore print the heading A twice, and the last row is not mistaken for
            // one without a section.
            strSection = strRowSection;
        }
        printListedRow(vecRows[i]);
    }
    return Outcome::Ok;
}

// Refused means the request was turned down before the library acted on it, Failed that the
// library refused it or reported a failed check. The words are first read into key and value
// numbers, and what is sent is rebuilt from those.
Outcome cmdSet(Session& p_objSession, Channel& p_objChannel, const Invocation& p_stCall)
{
    std::vector<KeyVal> vecPairs;
    std::string strWhy;
    if (!readAssignments(p_stCall.vecArgs, p_objSession.style(), vecPairs, strWhy)) {
        error("set", "%s", strWhy.c_str());
        return Outcome::Refused;
    }
    AssignRequest stRequest;
    // Joins the pairs without a separator: key 12 with value 5 and key 13 with value 0 become
    // "(12,5)(13,0)". The same text is shown in the final "ok" line.
    for (const KeyVal& stPair : vecPairs)
        stRequest.strText +=
            "(" + std::to_string(stPair.key) + "," + std::to_string(stPair.value) + ")";
    stRequest.bForceOffered = true;
    stRequest.bForce = p_objSession.options().bForce;
    // Run through the request so that the warnings about forced values come out before the
    // library's work and not after it.
    stRequest.fnBeforeSend = [](const AssignResult& p_stChecked) {
        for (const std::string& strForced : p_stChecked.vecForced)
            warning("set", "%s", strForced.c_str());
    };
    AssignResult stResult = applyAssignments(p_objSession, p_objChannel, stRequest);
    if (stResult.eStatus == AssignStatus::LibraryRefused) {
        error("set", "%s", stResult.strError.c_str());
        return Outcome::Failed;
    }
    // Takes each remaining status other than Applied. The forced values are named here ahead of
    // the error, while the branch above leaves them to fnBeforeSend.
    if (stResult.eStatus != AssignStatus::Applied) {
        for (const std::string& strForced : stResult.vecForced)
            warning("set", "%s", strForced.c_str());
        error("set", "%s", stResult.strError.c_str());
        return Outcome::Refused;
    }
    // The pairs come from the result and not from the words read above. They are stored before the
    // check for pending reports, so the JSON document has them even when the command then fails.
    document()["pairs"] =
        pairsJson(stResult.vecPairs.data(), static_cast<u32>(stResult.vecPairs.size()));
    // The library answers 0 after a check it reported failed: then it is no "ok" (the runner
    // names the reports and fails the command).
    if (libraryReportsPending())
        return Outcome::Failed;
    result("set %s: ok\n", stRequest.strText.c_str());
    return Outcome::Ok;
}

// Also serves get-ctrl, which differs only in its text lines. A key that cannot be read does not
// stop the others: those are still printed, and the command ends as Failed.
Outcome cmdGet(Session& p_objSession, Channel& p_objChannel, const Invocation& p_stCall)
{
    std::vector<u32> vecKeys;
    if (!readKeyWords(p_stCall.vecArgs, vecKeys)) {
        error("get", "cannot read the keys");
        return Outcome::Refused;
    }
    // A key nobody knows is refused before the library is asked, as set refuses it.
    for (u32 nKey : vecKeys) {
        if (findKey(nKey) == nullptr) {
            error("get", "%s", unknownKeyText(std::to_string(nKey)).c_str());
            return Outcome::Refused;
        }
    }
    std::string strList;
    // Builds the list the library takes: keys 12 and 13 give "(12", then "(12,13", and the bracket
    // is closed after the loop.
    for (u32 nKey : vecKeys)
        strList += (strList.empty() ? "(" : ",") + std::to_string(nKey);
    strList += ")";
    std::string strText;
    if (!p_objChannel.controller().getParameters(strList, strText)) {
        error("get", "the library refused the key list %s", strList.c_str());
        return Outcome::Failed;
    }
    std::vector<KeyVal> vecPairs;
    // The result is not tested, because the loop below checks the outcome key by key and names
    // what is missing.
    if (!strText.empty())
        readPairs(strText, vecPairs, true);
    bool bAll = true;
    for (u32 nKey : vecKeys) {
        bool bRead = false;
        // Searches by key and not by position, so the answer may leave keys out or give them in
        // another order.
        for (const KeyVal& stPair : vecPairs)
            bRead = bRead || stPair.key == nKey;
        if (!bRead) {
            error("get", "key %u (%s) could not be read", nKey, keyName(nKey).c_str());
            bAll = false;
        }
    }
    const StyleModel* pStyle = p_objSession.style();
    if (jsonOutput()) {
        nlohmann::json vecJson = pairsJson(vecPairs.data(), static_cast<u32>(vecPairs.size()));
        // Labels are added by index, which needs pairsJson to give one element per pair in the
        // order of vecPairs.
        for (size_t i = 0; i < vecPairs.size(); ++i) {
            std::string strLabel = choiceLabel(pStyle, vecPairs[i]);
            if (!strLabel.empty())
                vecJson[i]["label"] = strLabel;
        }
        document()["pairs"] = vecJson;
        return bAll ? Outcome::Ok : Outcome::Failed;
    }
    for (const KeyVal& stPair : vecPairs) {
        std::string strLabel = choiceLabel(pStyle, stPair);
        // Wrapped in a string so that the text is compared and not the two pointers.
        if (std::string(p_stCall.name()) == "get-ctrl") {
            const KeyEntry* pEntry = findKey(stPair.key);
            std::string strName = pEntry != nullptr && !pEntry->strShort.empty()
                                      ? pEntry->strShort
                                      : std::to_string(stPair.key);
            if (strLabel.empty())
                result("%s: %d\n", strName.c_str(), stPair.value);
            else
                result("%s: %s (%d)\n", strName.c_str(), strLabel.c_str(), stPair.value);
        } else {
            resultPair(stPair, strLabel);
        }
    }
    return bAll ? Outcome::Ok : Outcome::Failed;
}

Outcome cmdAll(Session&, Channel& p_objChannel, const Invocation&)
{
    std::string strText;
    p_objChannel.controller().getAllParameters(strText);
    std::vector<KeyVal> vecPairs;
    // An empty text is how a missing current scheme shows itself here; a text that cannot be read
    // as pairs ends in the same error.
    if (strText.empty() || !readPairs(strText, vecPairs, true)) {
        error("all", "no parameter set (no scheme is current)");
        return Outcome::Failed;
    }
    if (jsonOutput()) {
        document()["scheme"] = p_objChannel.controller().currentScheme();
        document()["pairs"] = pairsJson(vecPairs.data(), static_cast<u32>(vecPairs.size()));
    } else {
        resultPairs(vecPairs.data(), static_cast<u32>(vecPairs.size()));
    }
    return Outcome::Ok;
}

// Without an argument the style goes to the output, with one it goes to the file named there.
Outcome cmdStyle(Session&, Channel& p_objChannel, const Invocation& p_stCall)
{
    std::string strStyle = p_objChannel.controller().getUIStyleFile();
    if (strStyle.empty()) {
        error("style", "the library gave an empty style");
        return Outcome::Failed;
    }
    if (!p_stCall.hasArg(0)) {
        // A newline is added only if the style does not end in one. Calling back() needs a
        // non-empty string, which the test above ensures.
        result("%s%s", strStyle.c_str(), strStyle.back() == '\n' ? "" : "\n");
        return Outcome::Ok;
    }
    if (!writeTextFile("style", p_stCall.vecArgs[0], strStyle))
        return Outcome::Failed;
    result("style: wrote %s (%zu bytes)\n", p_stCall.vecArgs[0].c_str(), strStyle.size());
    return Outcome::Ok;
}

Outcome cmdDefaults(Session&, Channel& p_objChannel, const Invocation&)
{
    ToolController& objController = p_objChannel.controller();
    // Reads the factory table by its number, so this works even when no scheme is current, unlike
    // the list command.
    const KeyVal* pFactory = objController.table(static_cast<int>(objController.schemeSum()));
    if (pFactory == nullptr) {
        error("defaults", "the channel has no factory table");
        return Outcome::Failed;
    }
    if (jsonOutput())
        document()["pairs"] = pairsJson(pFactory, objController.rows());
    else
        resultPairs(pFactory, objController.rows());
    return Outcome::Ok;
}

Outcome cmdScheme(Session&, Channel& p_objChannel, const Invocation& p_stCall)
{
    ToolController& objController = p_objChannel.controller();
    if (p_stCall.hasArg(0)) {
        int nScheme = p_stCall.vecNumbers[0];
        // The upper bound is included, because schemeSum() itself is the factory table. With 4
        // schemes, 4 is accepted and 5 is refused. The number is known not to be negative by the
        // time it is cast.
        if (nScheme < 0 || static_cast<u32>(nScheme) > objController.schemeSum()) {
            error("scheme", "no scheme %d (schemes 0 to %u, %u is the factory table)", nScheme,
                  objController.schemeSum() - 1, objController.schemeSum());
            return Outcome::Refused;
        }
        if (!objController.setParamScheme(nScheme)) {
            error("scheme", "switching to scheme %d was refused", nScheme);
            return Outcome::Failed;
        }
    }
    // The scheme is read back from the controller and not echoed from the argument, so the output
    // shows what is in force after a switch. Without an argument this is the whole command.
    int nScheme = -1;
    objController.getParamScheme(nScheme);
    printScheme(objController, "scheme", nScheme);
    return Outcome::Ok;
}

Outcome cmdMode(Session&, Channel& p_objChannel, const Invocation& p_stCall)
{
    ToolController& objController = p_objChannel.controller();
    // The argument was read as 0 or 1 before anything ran.
    if (p_stCall.hasArg(0))
        objController.setParamMode(p_stCall.vecNumbers[0]);
    // Read back as in cmdScheme; -1 would show that the controller gave no mode.
    int nMode = -1;
    objController.getParamMode(nMode);
    document()["mode"] = nMode;
    result("mode: %d\n", nMode);
    return Outcome::Ok;
}

Outcome cmdRestore(Session&, Channel& p_objChannel, const Invocation& p_stCall)
{
    ToolController& objController = p_objChannel.controller();
    // Needs a number already read from the argument; there is no check for a missing one here.
    int nKey = p_stCall.vecNumbers[0];
    if (objController.restore(nKey) != SNS_SUCCESS) {
        error("restore", "key %d is not in the current scheme or was refused", nKey);
        return Outcome::Failed;
    }
    u32 nValue = 0;
    // The restored value is fetched from the current scheme's cache, since restore() gives back
    // only a status.
    objController.getKeyValFromCache(static_cast<u32>(objController.currentScheme()),
                                     static_cast<u32>(nKey), nValue);
    // The cache hands values out unsigned, and the cast brings negative ones back: 4294967295 is
    // shown as -1.
    KeyVal stPair{static_cast<u32>(nKey), static_cast<int>(nValue)};
    document()["pairs"] = pairsJson(&stPair, 1);
    // No newline here: resultPair completes the same line.
    result("restore: ");
    resultPair(stPair);
    return Outcome::Ok;
}

Outcome cmdRestoreAe(Session&, Channel& p_objChannel, const Invocation&)
{
    if (!p_objChannel.controller().restoreAeMode()) {
        error("restore-ae", "the stored focus or exposure mode was refused");
        return Outcome::Failed;
    }
    result("restore-ae: ok\n");
    return Outcome::Ok;
}

Outcome cmdLast(Session&, Channel& p_objChannel, const Invocation&)
{
    ToolController& objController = p_objChannel.controller();
    // Goes back to the values in the current scheme's file, where cmdReset goes to the factory
    // table and cmdRestore handles a single key.
    if (!objController.resetToLastParameters()) {
        error("last", "scheme %d's file could not be read or applied",
              objController.currentScheme());
        return Outcome::Failed;
    }
    result("last: scheme %d as in its file\n", objController.currentScheme());
    return Outcome::Ok;
}

Outcome cmdReset(Session& p_objSession, Channel& p_objChannel, const Invocation&)
{
    ToolController& objController = p_objChannel.controller();
    progress("resetting channel %d to the factory table ...", objController.channel());
    // The result is kept and not tested at once, because the session's style has to be forgotten
    // after a failed reset too.
    bool bReset = objController.resetParameters();
    // init ran again: its style is read anew.
    p_objSession.forgetStyle();
    if (!bReset) {
        error("reset", "channel %d could not be reset", objController.channel());
        return Outcome::Failed;
    }
    // Asked for only after the reset, which may have left another scheme current than before.
    document()["scheme"] = objController.currentScheme();
    result("reset: factory values, scheme %d\n", objController.currentScheme());
    return Outcome::Ok;
}

// The sensor's own answer comes first; the style is asked only when sensorRange gives none.
Outcome cmdRange(Session& p_objSession, Channel&, const Invocation& p_stCall)
{
    int nCmd = p_stCall.vecNumbers[0];
    SensorRange stRange;
    if (!sensorRange(p_objSession, nCmd, stRange))
        return styleRange(p_objSession, nCmd);
    nlohmann::json& objDoc = document();
    objDoc["cmd"] = nCmd;
    objDoc["default"] = stRange.nDefault;
    // A listed answer has separate values and no bounds, so min, max and step are left out of it.
    if (stRange.bListed) {
        objDoc["kind"] = "list";
        objDoc["values"] = stRange.vecValues;
        std::string strValues;
        for (int nValue : stRange.vecValues)
            strValues += (strValues.empty() ? "" : " ") + std::to_string(nValue);
        if (!jsonOutput())
            result("range %d: default %d values %s\n", nCmd, stRange.nDefault, strValues.c_str());
        return Outcome::Ok;
    }
    objDoc["kind"] = "continuous";
    objDoc["min"] = stRange.nMin;
    objDoc["max"] = stRange.nMax;
    // The sensor's range answer carries no step: every whole value between the two is allowed.
    objDoc["step"] = 1;
    if (!jsonOutput())
        result("range %d: continuous, default %d min %d max %d step 1\n", nCmd, stRange.nDefault,
               stRange.nMin, stRange.nMax);
    return Outcome::Ok;
}

Outcome cmdCheck(Session&, Channel& p_objChannel, const Invocation& p_stCall)
{
    // A copy, because SensorCheck replaces the text it is given with its answer. The request is
    // printed from the untouched argument.
    std::string strText = p_stCall.vecArgs[0];
    int nResult = p_objChannel.controller().SensorCheck(strText);
    nlohmann::json& objDoc = document();
    objDoc["request"] = p_stCall.vecArgs[0];
    objDoc["result"] = nResult;
    objDoc["answer"] = strText;
    // The answer is printed before the result is judged, so the text of a failed check can still
    // be seen.
    if (!jsonOutput())
        result("check %s: result %d, text %s\n", p_stCall.vecArgs[0].c_str(), nResult,
               strText.c_str());
    if (nResult != SNS_SUCCESS) {
        error("check", "the library answered %d", nResult);
        return Outcome::Failed;
    }
    return Outcome::Ok;
}

Outcome cmdWait(Session& p_objSession, Channel& p_objChannel, const Invocation& p_stCall)
{
    // The argument was read as a number from 0 before anything ran.
    int nSeconds = p_stCall.vecNumbers[0];
    // Tells whether a second really takes time. When waits are scaled to nothing the loop ends at
    // once, and progress messages would be noise.
    bool bRealTime = hosttest::scaledWaitMicroseconds(OrvaneTime(kPassSeconds, 0)) != 0;
    if (bRealTime && nSeconds >= kWaitProgressSeconds)
        progress("letting the sensor thread run for %d s ...", nSeconds);
    // With 0 seconds the loop is skipped, and the command just reports the clock and the scheme.
    for (int i = 0; i < nSeconds; ++i) {
        waitOneSecond(p_objSession, p_objChannel.controller());
        // A wait of 25 s reports at 10 and 20. One of 20 s reports at 10 only, since the final
        // result line covers the end.
        if (bRealTime && (i + 1) % kWaitProgressSeconds == 0 && i + 1 < nSeconds)
            progress("%d of %d s", i + 1, nSeconds);
    }
    long nClock = p_objSession.clockSeconds();
    int nScheme = p_objChannel.controller().currentScheme();
    document()["seconds"] = nSeconds;
    document()["scheme"] = nScheme;
    // A negative clock means there is no time of day to show, so the "clock" field is left out as
    // well.
    if (nClock < 0) {
        result("wait: %d s, scheme %d\n", nSeconds, nScheme);
    } else {
        char szClock[32];
        // Hours wrap at midnight: 90061 s gives 25 % 24 = 1 hour, 1501 % 60 = 1 minute and 1
        // second, so "01:01:01". With these limits the text takes 8 characters and its end mark,
        // well within the buffer.
        std::snprintf(szClock, sizeof(szClock), "%02ld:%02ld:%02ld", nClock / 3600 % 24,
                      nClock / 60 % 60, nClock % 60);
        document()["clock"] = szClock;
        result("wait: %d s, clock %s, scheme %d\n", nSeconds, szClock, nScheme);
    }
    return Outcome::Ok;
}

}  // namespace sensorctl
