// Why a block of a style-diversity document applies to a channel's detail text, or why not.
#include "tools/SensorCtlMergeExplain.h"

#include <string>
#include <tinyxml.h>

#include "config/SensorStyleDocument.h"
#include "config/sensor.h"

// Why a block of the diversity document applies to the detail text, or why not; true when it
// applies. The item is looked up by the library's own reader.
bool explainDiversityBlock(const TiXmlElement* p_pBlock, const char* p_szDetail,
                           std::string& p_strWhy)
{
    for (const TiXmlAttribute* pCondition = p_pBlock->FirstAttribute(); pCondition != nullptr;
         pCondition = pCondition->Next()) {
        char szValue[SENSOR_DETAIL_VALUE_ROOM] = {0};
        std::string strCondition =
            std::string(pCondition->Name()) + "=\"" + pCondition->Value() + "\"";
        if (getDetailFieldToStr(p_szDetail, pCondition->Name(), szValue) != SNS_SUCCESS) {
            p_strWhy +=
                (p_strWhy.empty() ? "" : "; ") + std::string("no item ") + pCondition->Name();
            continue;
        }
        if (styleConditionAccepts(pCondition->Value(), szValue)) {
            p_strWhy = std::string(pCondition->Name()) + "=" + szValue + " matches " + strCondition;
            return true;
        }
        p_strWhy += (p_strWhy.empty() ? "" : "; ") + std::string(pCondition->Name()) + "=" +
                    szValue + " not in " + strCondition;
    }
    if (p_strWhy.empty())
        p_strWhy = "no conditions";
    return false;
}
