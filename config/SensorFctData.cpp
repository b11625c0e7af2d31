// Factory parameter rows read out of the adapted UI style.
#include <cstdlib>
#include <memory>
#include <string>
#include <tinyxml.h>

#include "config/SensorDnaAdapt.h"
#include "config/SensorMergedStyle.h"
#include "config/SensorStyleDocument.h"
#include "config/sensor.h"
#include "diag/SensorDebug.h"

namespace {

const char* const kAttrId = "id";
const char* const kAttrValue = "value";

// Where the rows go: the table, its room, the rows written and those that found no room.
struct FctRows {
    KeyVal* pTable;
    u32* pnCount;
    u32 nRoom;
    u32 nDropped;
};

// Pre-order: an element's row comes before the rows of its children.
void collectRows(const TiXmlElement* p_pElement, FctRows& p_stRows)
{
    const char* szId = p_pElement->Attribute(kAttrId);
    const char* szValue = p_pElement->Attribute(kAttrValue);
    if (szId != nullptr && szValue != nullptr) {
        if (*p_stRows.pnCount < p_stRows.nRoom) {
            KeyVal& stRow = p_stRows.pTable[*p_stRows.pnCount];
            stRow.key = static_cast<u32>(atoi(szId));
            stRow.value = atoi(szValue);
            ++*p_stRows.pnCount;
        } else {
            ++p_stRows.nDropped;
        }
    }
    for (const TiXmlElement* pChild = p_pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement())
        collectRows(pChild, p_stRows);
}

}  // namespace

int style2KeyVal(TiXmlElement* pRootNode, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, u32 p_nRoom)
{
    if (pRootNode == nullptr)
        return 0;
    if (p_pnKeyValNum == nullptr || (p_pKeyVal == nullptr && p_nRoom > 0))
        return -1;
    FctRows stRows = {p_pKeyVal, p_pnKeyValNum, p_nRoom, 0};
    collectRows(pRootNode, stRows);
    // Dropped controls are parameters the channel silently loses, so the field log says so.
    if (stRows.nDropped > 0)
        SENSOR_NOTICE("style holds %u controls beyond the table's room of %u rows, not stored\n",
                      stRows.nDropped, p_nRoom);
    return 0;
}

int style2KeyVal(TiXmlElement* pRootNode, KeyVal* p_pKeyVal, u32* p_pnKeyValNum)
{
    return style2KeyVal(pRootNode, p_pKeyVal, p_pnKeyValNum, SENSOR_FCT_DEFAULT_ROOM);
}

// Its checks abort under the exported function's own signature, which field logs know.
#undef SENSOR_REPORT_SIGNATURE
#define SENSOR_REPORT_SIGNATURE "int getFctData(int, char*, KeyVal*, u32*, bool, bool)"

int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum,
               bool p_bShowWDRFalg, bool p_bShowLDCFlag, u32 p_nRoom)
{
    // The adaptation and the rows of its result, read from the adapted tree itself: printing
    // it and parsing the print again gives the same elements and attributes.
    std::unique_ptr<TiXmlDocument> pAdapted;
    const int nAdapted =
        adaptDnaStyle(p_channelID, p_szStyle, pAdapted, p_bShowWDRFalg, p_bShowLDCFlag);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nAdapted,
                       "SNS_SUCCESS == getDnaStyle(p_channelID,p_szStyle, "
                       "strDnaStyle,p_bShowWDRFalg,p_bShowLDCFlag)");

    // The parse of the adapted text succeeds exactly when the adapted tree holds anything,
    // since TinyXML prints every node it keeps.
    const bool bParsed = pAdapted != nullptr && pAdapted->FirstChild() != nullptr;
    SENSOR_ASSERT_TEXT(bParsed, "objDnaStyleDoc.LoadMem(strDnaStyle.c_str(), TIXML_ENCODING_UTF8)");
    if (nAdapted != SNS_SUCCESS || !bParsed)
        noteStyleReadFailure("the style could not be adapted");

    TiXmlElement* pRootNode = pAdapted != nullptr ? pAdapted->RootElement() : nullptr;
    if (p_pnKeyValNum != nullptr)
        *p_pnKeyValNum = 0;
    const int nRows = style2KeyVal(pRootNode, p_pKeyVal, p_pnKeyValNum, p_nRoom);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nRows,
                       "SNS_SUCCESS == style2KeyVal(pRootNode, p_pKeyVal, p_pnKeyValNum)",
                       "p_pnKeyValNum(%u)\n", p_pnKeyValNum != nullptr ? *p_pnKeyValNum : 0u);
    return 0;
}

#undef SENSOR_REPORT_SIGNATURE
#define SENSOR_REPORT_SIGNATURE __PRETTY_FUNCTION__

int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum,
               bool p_bShowWDRFalg, bool p_bShowLDCFlag)
{
    return getFctData(p_channelID, p_szStyle, p_pKeyVal, p_pnKeyValNum, p_bShowWDRFalg,
                      p_bShowLDCFlag, SENSOR_FCT_DEFAULT_ROOM);
}
