// Offline commands of sensorctl: the key catalogue, style merge and adaptation.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "config/SensorStyleDocument.h"
#include "config/sensor.h"
#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"
#include "interfaces/StringHandler.h"
#include "storage/SensorFile.h"
#include "storage/SensorKeyVal.h"
#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlKeys.h"
#include "tools/SensorCtlMergeExplain.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlRoot.h"
#include "tools/SensorCtlSession.h"
#include "tools/SensorCtlStyle.h"

namespace fs = std::filesystem;

namespace sensorctl {

namespace {

// The display flags a channel's first init adapts its style with.
const bool kFirstInitShowWdr = true;
// Handed to getDnaStyle by cmdAdapt together with the flag above, so that adapt shows the style a
// channel starts with.
const bool kFirstInitShowLdc = true;
// Room of a factory table: the key-command map's room before its first build.
const u32 kFactoryRoom = SENSOR_FCT_DEFAULT_ROOM;

// Why a diversity text cannot be merged (empty, no XML, cut short); empty when it can.
std::string diversityProblem(const std::string& p_strText)
{
    // Text of nothing but blanks and line breaks counts as empty. It is caught ahead of the
    // parser, so the message needs no line and column.
    if (p_strText.find_first_not_of(" \t\r\n") == std::string::npos)
        return "is empty";
    StyleDocument objDocument(StyleDocument::KeepParsed);
    objDocument.LoadMem(p_strText.c_str(), TIXML_ENCODING_UTF8);
    // The error state is asked before the root: a text cut short can leave a root element behind,
    // so finding one does not prove that the document is whole.
    if (objDocument.Error())
        return "is not a whole XML document (line " + std::to_string(objDocument.ErrorRow()) +
               ", column " + std::to_string(objDocument.ErrorCol()) + ": " +
               objDocument.ErrorDesc() + ")";
    // Reached by text that parses without error but has only a declaration or comments, such as
    // "<!-- x -->".
    if (objDocument.RootElement() == nullptr)
        return "holds no element";
    return std::string();
}

// Prints one line per block and returns the same findings as a JSON array, which cmdMerge puts
// under "blocks". It works on its own parse of the text and changes neither argument, so the merge
// afterwards sees the same input.
nlohmann::json explainDiversity(const std::string& p_strDiversity, const char* p_szDetail)
{
    // Parsed as the merge parses it: what parsed is explained, a text nested too deep is not.
    StyleDocument objDiversity(StyleDocument::KeepParsed);
    objDiversity.LoadMem(p_strDiversity.c_str(), TIXML_ENCODING_UTF8);
    nlohmann::json objBlocks = nlohmann::json::array();
    // Blocks are top-level siblings, not children of one root element, so the walk starts at the
    // first element and goes on through its neighbours.
    for (const TiXmlElement* pBlock = objDiversity.RootElement(); pBlock != nullptr;
         pBlock = pBlock->NextSiblingElement()) {
        // Must be a fresh string for each block: explainDiversityBlock appends to what it finds
        // there and takes an empty string to mean that no condition was seen.
        std::string strWhy;
        bool bApplies = explainDiversityBlock(pBlock, p_szDetail, strWhy);
        result("%s %s: %s\n", bApplies ? "applies" : "skipped", pBlock->Value(), strWhy.c_str());
        nlohmann::json objBlock = {{"block", pBlock->Value()},
                                   {"applies", bApplies},
                                   {"why", strWhy},
                                   {"operations", nlohmann::json::array()}};
        // bApplies stands in the loop condition, so a skipped block keeps an empty "operations"
        // array and prints no operation lines.
        for (const TiXmlElement* pOperation = pBlock->FirstChildElement();
             bApplies && pOperation != nullptr; pOperation = pOperation->NextSiblingElement()) {
            // Null when the attribute is missing. The text output then shows "(no tab_key)" and
            // the JSON carries null, which a script can tell from an empty string.
            const char* szTab = pOperation->Attribute("tab_key");
            result("  %s %s\n", pOperation->Value(), szTab != nullptr ? szTab : "(no tab_key)");
            objBlock["operations"].push_back(
                {{"operation", pOperation->Value()},
                 {"tab_key", szTab != nullptr ? nlohmann::json(szTab) : nlohmann::json()}});
        }
        objBlocks.push_back(objBlock);
    }
    return objBlocks;
}

// Why a text is no style document; empty when it is one (it holds controls: elements with
// "id" and "value").
std::string styleProblem(const std::string& p_strText)
{
    StyleModel objModel;
    if (!objModel.parse(p_strText))
        return "is not an XML document";
    // Well-formed XML is not enough: a diversity document given in the style's place by mistake
    // also parses, but is refused here if it yields no control.
    if (objModel.controls().empty())
        return "is not a style document (no control with id and value)";
    return std::string();
}

// A malloc'ed copy, as the merge resizes the style with realloc.
char* mallocCopy(const std::string& p_strText)
{
    // The extra byte holds the terminating zero, which memcpy takes along from c_str().
    char* szCopy = static_cast<char*>(std::malloc(p_strText.size() + 1));
    if (szCopy != nullptr)
        std::memcpy(szCopy, p_strText.c_str(), p_strText.size() + 1);
    return szCopy;
}

// Adds a line break only where the text does not end with one, so that the next output starts on
// its own line. The text goes through "%s" because a percent sign in a style must not be read as a
// format.
void printDocument(const std::string& p_strText)
{
    result("%s%s", p_strText.c_str(), !p_strText.empty() && p_strText.back() == '\n' ? "" : "\n");
}

}  // namespace

// Lists the key catalogue, as a JSON array or as a table. Both forms leave out entries whose
// bInMap is false, so a change to that filter has to be made twice.
Outcome cmdKeys(Session&, const Invocation&)
{
    const std::vector<KeyEntry>& vecEntries = keyEntries();
    if (jsonOutput()) {
        nlohmann::json objKeys = nlohmann::json::array();
        for (const KeyEntry& stEntry : vecEntries) {
            if (!stEntry.bInMap)
                continue;
            objKeys.push_back({{"key", stEntry.nKey},
                               {"name", stEntry.strName},
                               {"short", stEntry.strShort},
                               {"command", stEntry.nIaCmd},
                               {"handler", stEntry.strHandler},
                               {"stored_only", stEntry.bStoredOnly},
                               {"description", stEntry.strDescription}});
        }
        document()["keys"] = objKeys;
        return Outcome::Ok;
    }
    // The column widths repeat those of the row format below (%5s over %5u, %-32s over %-32s);
    // change both together or the headings drift off their columns.
    result("%5s  %-32s %-28s %7s  %-28s %s\n", "key", "name", "short name", "command", "handler",
           "dispatch");
    for (const KeyEntry& stEntry : vecEntries) {
        if (stEntry.bInMap)
            result("%5u  %-32s %-28s %7u  %-28s %s\n", stEntry.nKey, stEntry.strName.c_str(),
                   stEntry.strShort.c_str(), stEntry.nIaCmd, stEntry.strHandler.c_str(),
                   stEntry.bStoredOnly ? "stored only" : "own row");
    }
    return Outcome::Ok;
}

// Reads and checks both files first, then explains the blocks, merges and reports. The arguments
// are the detail text, the style file and the diversity file, in that order; they are indexed
// without a check, so the caller must have made sure there are three. A detail text that is too
// long gives Refused, the other problems give Failed.
Outcome cmdMerge(Session& p_objSession, const Invocation& p_stCall)
{
    const std::string& strDetail = p_stCall.vecArgs[0];
    const std::string& strStylePath = p_stCall.vecArgs[1];
    const std::string& strDiversityPath = p_stCall.vecArgs[2];
    std::string strStyle;
    std::string strDiversity;
    if (!readTextFile("merge", strStylePath, strStyle) ||
        !readTextFile("merge", strDiversityPath, strDiversity))
        return Outcome::Failed;
    std::string strProblem = styleProblem(strStyle);
    if (!strProblem.empty()) {
        error("merge", "%s %s", strStylePath.c_str(), strProblem.c_str());
        return Outcome::Failed;
    }
    // The library merges what it could parse and says nothing: a diversity document that is
    // empty or broken would give the style without any of its blocks.
    strProblem = diversityProblem(strDiversity);
    if (!strProblem.empty()) {
        error("merge", "the diversity document %s %s", strDiversityPath.c_str(),
              strProblem.c_str());
        return Outcome::Failed;
    }
    ModuleConfig stModule;
    // The zeros also end the detail text, since the memcpy below copies its characters without a
    // terminator.
    std::memset(&stModule, 0, sizeof(stModule));
    // The comparison is >= to keep one byte for the terminating zero: a field of 8 bytes would
    // take 7 characters and refuse 8.
    if (strDetail.size() >= sizeof(stModule.szDetail)) {
        error("merge", "the detail text is longer than %zu characters",
              sizeof(stModule.szDetail) - 1);
        return Outcome::Refused;
    }
    std::memcpy(stModule.szDetail, strDetail.c_str(), strDetail.size());
    int nChannel = p_objSession.options().nChannel;
    char szMerged[64];
    std::snprintf(szMerged, sizeof(szMerged), SENSOR_MERGED_STYLE_FILE, nChannel);
    std::error_code objError;
    // The folder is made before the merge, whose own result file belongs there. The overload with
    // an error code reports a failure without throwing.
    fs::create_directories(fs::path(sensorPath(szMerged)).parent_path(), objError);

    // Done ahead of the merge so that the block list is printed above the merged style.
    nlohmann::json objBlocks = explainDiversity(strDiversity, stModule.szDetail);
    char* szText = mallocCopy(strStyle);
    // mergeStyle gets a private, zero-terminated copy; strDiversity itself stays as it was read.
    std::vector<char> vecDiversity(strDiversity.begin(), strDiversity.end());
    vecDiversity.push_back('\0');
    // The style goes in by the address of its pointer because the merge may move the buffer when
    // it resizes it. Afterwards only szText is valid, and it is still ours to free.
    mergeStyle(nChannel, &stModule, &szText, vecDiversity.data());
    std::string strMerged = szText != nullptr ? szText : "";
    std::free(szText);
    if (strMerged.empty()) {
        error("merge", "the merge gave an empty style");
        return Outcome::Failed;
    }
    // The library's own file lies in the root: a scratch root goes at exit, so its path is only
    // named for a root that stays. -o FILE keeps the style where the user wants it.
    const std::string& strOutput = p_objSession.options().strOutput;
    bool bRootStays = !p_objSession.options().strRoot.empty() || p_objSession.options().bKeep;
    // The file is written before success is reported, so a failed write ends the command without a
    // "merged" line.
    if (!strOutput.empty() && !writeTextFile("merge", strOutput, strMerged))
        return Outcome::Failed;
    if (jsonOutput()) {
        document()["detail"] = strDetail;
        document()["blocks"] = objBlocks;
        if (bRootStays)
            document()["merged_file"] = szMerged;
        // The JSON holds either the path of the output file or the style itself, not both.
        if (!strOutput.empty())
            document()["output"] = strOutput;
        else
            document()["style"] = strMerged;
        return Outcome::Ok;
    }
    if (!strOutput.empty()) {
        result("merged: %s (%zu bytes)\n", strOutput.c_str(), strMerged.size());
        return Outcome::Ok;
    }
    if (bRootStays)
        result("merged: %s (%zu bytes)\n", szMerged, strMerged.size());
    else
        result("merged: %zu bytes\n", strMerged.size());
    printDocument(strMerged);
    return Outcome::Ok;
}

// Runs the adaptation of a channel's first init on a style file, then prints the adapted style and
// the factory table drawn from it. The steps build on each other: getDnaStyle fills strAdapted,
// the parse of that text gives the root element, and style2KeyVal turns the tree into rows.
Outcome cmdAdapt(Session& p_objSession, const Invocation& p_stCall)
{
    std::string strStyle;
    if (!readTextFile("adapt", p_stCall.vecArgs[0], strStyle))
        return Outcome::Failed;
    std::string strProblem = styleProblem(strStyle);
    if (!strProblem.empty()) {
        error("adapt", "%s %s", p_stCall.vecArgs[0].c_str(), strProblem.c_str());
        return Outcome::Failed;
    }
    std::string strAdapted;
    getDnaStyle(p_objSession.options().nChannel, strStyle.c_str(), strAdapted, kFirstInitShowWdr,
                kFirstInitShowLdc);
    // Owns the element tree that style2KeyVal reads below, so it has to live until that call is
    // done.
    StyleDocument objAdapted(StyleDocument::KeepParsed);
    objAdapted.LoadMem(strAdapted.c_str(), TIXML_ENCODING_UTF8);
    // Without a root element there is nothing to hand to style2KeyVal, so an empty or unparsable
    // result ends here.
    if (strAdapted.empty() || objAdapted.RootElement() == nullptr) {
        error("adapt", "%s could not be adapted (the adaptation gave no document)",
              p_stCall.vecArgs[0].c_str());
        return Outcome::Failed;
    }
    // The vector's size and the room passed to style2KeyVal come from the same constant and must
    // stay equal, as the function writes through a bare pointer. nRows tells how many of the rows
    // are filled.
    std::vector<KeyVal> vecRows(kFactoryRoom);
    u32 nRows = 0;
    style2KeyVal(objAdapted.RootElement(), vecRows.data(), &nRows, kFactoryRoom);
    printDocument(strAdapted);
    result("factory rows: %u\n", nRows);
    resultPairs(vecRows.data(), nRows);
    return Outcome::Ok;
}

}  // namespace sensorctl
