// Adaptation of the merged UI style to the fitted sensor's dynamic ranges and display flags.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <unordered_map>
#include <vector>

#include "config/SensorBeawayFlag.h"
#include "config/SensorDnaAdapt.h"
#include "config/SensorKeyFacts.h"
#include "config/SensorKeys.h"
#include "config/SensorMergedStyle.h"
#include "config/SensorStyleDocument.h"
#include "config/sensor.h"
#include "diag/SensorDebug.h"
#include "interfaces/ia_ioctrl.h"

namespace {

// Attributes of the style's controls.
const char* const kAttrId = "id";
const char* const kAttrValue = "value";
const char* const kAttrIndex = "index";
const char* const kAttrEnableList = "enable_list";

// A style value of this number leaves the library's default in place.
const int kStyleValueLibraryDefault = 100;
// From this style value on, the shutter control's own choices are the list and the default is
// the value minus this base.
const int kStyleValueCustomBase = 200;

// The library's channel of a channel that counts from 1: the channel less one. Below 1 there is
// no channel (and the smallest int has no number one less), so the library is asked for
// channel -1, which names none.
int libraryChannel(int p_nChannel)
{
    return p_nChannel >= 1 ? p_nChannel - 1 : -1;
}

// Commands whose default the style may choose among the library's allowed values.
const int kStyleChosenDefaults[] = {IA_CMD_MAX_SHUTTER,       IA_CMD_FIX_SHUTTER,
                                    IA_CMD_MIN_SHUTTER,       IA_CMD_MIN_SHUTTER_NIGHT,
                                    IA_CMD_MAX_SHUTTER_NIGHT, IA_CMD_AUTO_FOCUS_NEAR_LIMIT};

bool hasControlId(const TiXmlElement* p_pElement, int p_nCmdId)
{
    const char* szId = p_pElement->Attribute(kAttrId);
    return szId != nullptr && atoi(szId) == p_nCmdId;
}

// Visits every control with the id that is not inside another such control, in document
// order, without descending into a match. A non-zero answer of the action ends the walk with
// -1; otherwise the walk answers 0.
template <typename Action>
int forEachControl(TiXmlElement* p_pElement, int p_nCmdId, Action& p_action)
{
    if (p_pElement == nullptr)
        return 0;
    if (hasControlId(p_pElement, p_nCmdId))
        return p_action(p_pElement) == 0 ? 0 : -1;
    for (TiXmlElement* pChild = p_pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        if (forEachControl(pChild, p_nCmdId, p_action) != 0)
            return -1;
    }
    return 0;
}

bool isAllowedItem(const ia_dynamic_params_attr_st* p_pAttr, int p_nValue)
{
    const int nCount =
        p_pAttr->items_cnt < IA_DYNAMIC_ITEM_MAX ? p_pAttr->items_cnt : IA_DYNAMIC_ITEM_MAX;
    for (int i = 0; i < nCount; ++i) {
        if (p_pAttr->item[i] == p_nValue)
            return true;
    }
    return false;
}

// Where the controls of each id are: for every id, the controls with it that lie inside no
// other control with it, in document order, which is what forEachControl visits. Built with one
// walk, so the adaptation visits the controls of a command without walking the whole document
// once per command. A subtree is forgotten before it is removed.
class ControlIndex {
public:
    explicit ControlIndex(TiXmlElement* p_pRoot)
    {
        std::vector<int> vecEnclosing;
        if (p_pRoot != nullptr)
            add(p_pRoot, vecEnclosing);
    }

    // The controls of an id; a copy, so actions may remove parts of the document meanwhile.
    std::vector<TiXmlElement*> controls(int p_nCmdId) const
    {
        auto it = m_mapControls.find(p_nCmdId);
        return it == m_mapControls.end() ? std::vector<TiXmlElement*>() : it->second;
    }

    // As forEachControl, over the indexed controls.
    template <typename Action>
    int forEach(int p_nCmdId, Action& p_action) const
    {
        for (TiXmlElement* pControl : controls(p_nCmdId)) {
            if (p_action(pControl) != 0)
                return -1;
        }
        return 0;
    }

    void forget(const TiXmlElement* p_pSubtree)
    {
        const char* szId = p_pSubtree->Attribute(kAttrId);
        if (szId != nullptr) {
            auto it = m_mapControls.find(atoi(szId));
            if (it != m_mapControls.end())
                it->second.erase(std::remove(it->second.begin(), it->second.end(), p_pSubtree),
                                 it->second.end());
        }
        for (const TiXmlElement* pChild = p_pSubtree->FirstChildElement(); pChild != nullptr;
             pChild = pChild->NextSiblingElement())
            forget(pChild);
    }

private:
    void add(TiXmlElement* p_pElement, std::vector<int>& p_vecEnclosing)
    {
        const char* szId = p_pElement->Attribute(kAttrId);
        const bool bHasId = szId != nullptr;
        if (bHasId) {
            const int nId = atoi(szId);
            if (std::find(p_vecEnclosing.begin(), p_vecEnclosing.end(), nId) ==
                p_vecEnclosing.end())
                m_mapControls[nId].push_back(p_pElement);
            p_vecEnclosing.push_back(nId);
        }
        for (TiXmlElement* pChild = p_pElement->FirstChildElement(); pChild != nullptr;
             pChild = pChild->NextSiblingElement())
            add(pChild, p_vecEnclosing);
        if (bHasId)
            p_vecEnclosing.pop_back();
    }

    std::unordered_map<int, std::vector<TiXmlElement*>> m_mapControls;
};

// The traces of adaptControl belong to doDnaStyle, where the field's logs look for them.
#undef SENSOR_REPORT_FUNCTION
#define SENSOR_REPORT_FUNCTION "doDnaStyle"

// Writes the library's default into the control and drops the choices it does not allow.
int adaptControl(TiXmlElement* p_pControl, int p_nCmdId, const ia_dynamic_params_attr_st* p_pAttr,
                 ControlIndex* p_pIndex = nullptr)
{
    SENSOR_DBG("_________________cmd(%d) default(%d)__________________\n", p_nCmdId,
               p_pAttr->default_val);
    p_pControl->SetAttribute(kAttrValue, p_pAttr->default_val);
    TiXmlElement* pChoice = p_pControl->FirstChildElement();
    while (pChoice != nullptr) {
        TiXmlElement* pNext = pChoice->NextSiblingElement();
        const char* szIndex = pChoice->Attribute(kAttrIndex);
        if (szIndex == nullptr)
            return -1;
        if (!isAllowedItem(p_pAttr, atoi(szIndex))) {
            SENSOR_DBG("_________________delete comboitem(%s)__________________\n", szIndex);
            if (p_pIndex != nullptr)
                p_pIndex->forget(pChoice);
            p_pControl->RemoveChild(pChoice);
        }
        pChoice = pNext;
    }
    return 0;
}

#undef SENSOR_REPORT_FUNCTION
#define SENSOR_REPORT_FUNCTION __FUNCTION__

// Rebuilds the range record's list from the control's own choices.
void listOwnChoices(const TiXmlElement* p_pControl, ia_dynamic_params_attr_st* p_pAttr)
{
    int nCount = 0;
    for (const TiXmlElement* pChoice = p_pControl->FirstChildElement();
         pChoice != nullptr && nCount < IA_DYNAMIC_ITEM_MAX;
         pChoice = pChoice->NextSiblingElement()) {
        const char* szIndex = pChoice->Attribute(kAttrIndex);
        if (szIndex != nullptr)
            p_pAttr->item[nCount++] = atoi(szIndex);
    }
    p_pAttr->items_cnt = nCount;
    p_pAttr->max_val = nCount > 0 ? p_pAttr->item[nCount - 1] : 0;
    p_pAttr->min_val = p_pAttr->item[0];
}

bool isStyleChosenDefault(int p_nCmd)
{
    for (int nCmd : kStyleChosenDefaults) {
        if (nCmd == p_nCmd)
            return true;
    }
    return false;
}

// Lets the style's own value be the default when the library allows it; the shutter's custom
// marker makes the control's own choices the allowed list.
void applyStyleDefault(const ControlIndex& p_objIndex, int p_nIndex, int p_nCmd,
                       ia_dynamic_params_attr_st& p_stAttr)
{
    int nVal = 0;
    auto readValue = [&nVal](TiXmlElement* pControl) {
        const char* szValue = pControl->Attribute(kAttrValue);
        if (szValue != nullptr)
            nVal = atoi(szValue);
        return 0;
    };
    p_objIndex.forEach(p_nCmd, readValue);
    if (nVal == kStyleValueLibraryDefault)
        return;
    printf("dnaCmdList.cmd_list[%d] = dnaParamList.items_cnt(%d)\n", p_nIndex, p_stAttr.items_cnt);
    for (int j = 0; j < p_stAttr.items_cnt && j < IA_DYNAMIC_ITEM_MAX; ++j) {
        printf(" dnaParamList.item[%d] = %d nVal = %d \n", j, p_stAttr.item[j], nVal);
        if (p_stAttr.item[j] == nVal) {
            p_stAttr.default_val = nVal;
            break;
        }
    }
    if (nVal >= kStyleValueCustomBase && p_nCmd == KEY_MAX_SHUTTER) {
        auto listChoices = [&p_stAttr](TiXmlElement* pControl) {
            listOwnChoices(pControl, &p_stAttr);
            return 0;
        };
        p_objIndex.forEach(KEY_MAX_SHUTTER, listChoices);
        p_stAttr.default_val = nVal - kStyleValueCustomBase;
    }
}

// As getNodebyCmdId and DeleteNode: the last control of the id goes, unless it is the root.
void removeControl(ControlIndex& p_objIndex, int p_nCmdId)
{
    std::vector<TiXmlElement*> vecControls = p_objIndex.controls(p_nCmdId);
    if (vecControls.empty())
        return;
    TiXmlElement* pNode = vecControls.back();
    TiXmlNode* pOwner = pNode->Parent();
    if (pOwner != nullptr && pOwner->ToElement() != nullptr) {
        p_objIndex.forget(pNode);
        pOwner->RemoveChild(pNode);
    }
}

// Whether the page loses the controls of a hiding rule under the display flags.
bool hidesControls(SensorStyleHide p_eRule, bool p_bShowWDR, bool p_bShowLDC)
{
    switch (p_eRule) {
    case SENSOR_STYLE_SHOWN:
        return false;
    case SENSOR_STYLE_HIDE_ALWAYS:
        return true;
    case SENSOR_STYLE_HIDE_WITHOUT_WDR:
        return !p_bShowWDR;
    case SENSOR_STYLE_HIDE_WITHOUT_LDC:
        return !p_bShowLDC;
    case SENSOR_STYLE_HIDE_WITH_BEAWAY:
        return g_bShoWBeawayFalg;
    }
    return false;
}

// Removes the controls of every key whose hiding rule is in force: rule after rule in the
// order of SensorStyleHide, the keys of a rule in table order. A control may hold another, so
// the order decides which control of an id is the last one left.
void hideControls(ControlIndex& p_objIndex, bool p_bShowWDR, bool p_bShowLDC)
{
    for (u32 nRule = SENSOR_STYLE_HIDE_ALWAYS; nRule <= SENSOR_STYLE_HIDE_WITH_BEAWAY; ++nRule) {
        const SensorStyleHide eRule = static_cast<SensorStyleHide>(nRule);
        if (!hidesControls(eRule, p_bShowWDR, p_bShowLDC))
            continue;
        for (const SensorKeyFacts& stFacts : kSensorKeyFacts) {
            if (stFacts.eStyleHide == eRule)
                removeControl(p_objIndex, static_cast<int>(stFacts.nKey));
        }
    }
}

// The document the adaptation works on: the merge's own tree when the text is the one the merge
// printed from it, else the text parsed. Named as the check text of field logs has it.
class StyleUnderAdaptation {
public:
    bool LoadMem(const char* p_szText, TiXmlEncoding p_eEncoding)
    {
        m_pDoc = takeMergedStyle(p_szText);
        if (m_pDoc != nullptr)
            return true;
        std::unique_ptr<StyleDocument> pParsed(new StyleDocument());
        bool bParsed = pParsed->LoadMem(p_szText, p_eEncoding);
        m_pDoc = std::move(pParsed);
        return bParsed;
    }
    TiXmlElement* RootElement() { return m_pDoc != nullptr ? m_pDoc->RootElement() : nullptr; }
    std::unique_ptr<TiXmlDocument> release() { return std::move(m_pDoc); }

private:
    std::unique_ptr<TiXmlDocument> m_pDoc;
};

}  // namespace

int getDnaValbyCmdId(TiXmlElement* pRoot, int nCmdId, int& nValue)
{
    auto readValue = [&nValue](TiXmlElement* pControl) {
        const char* szValue = pControl->Attribute(kAttrValue);
        if (szValue != nullptr)
            nValue = atoi(szValue);
        return 0;
    };
    forEachControl(pRoot, nCmdId, readValue);
    return 0;
}

int getNodebyCmdId(TiXmlElement* pRoot, int nCmdId, TiXmlElement*& pNode)
{
    auto keepNode = [&pNode](TiXmlElement* pControl) {
        pNode = pControl;
        return 0;
    };
    forEachControl(pRoot, nCmdId, keepNode);
    return 0;
}

int DeleteNode(TiXmlElement* pParent, TiXmlElement* pNode)
{
    if (pParent == nullptr || pNode == nullptr)
        return -1;
    TiXmlNode* pOwner = pNode->Parent();
    // The root element belongs to the document, which the caller keeps.
    if (pOwner != nullptr && pOwner->ToElement() != nullptr)
        pOwner->RemoveChild(pNode);
    return 0;
}

int doDnaStyle(TiXmlElement* pRoot, int nCmdId, const ia_dynamic_params_attr_st* pAttr)
{
    if (pRoot == nullptr)
        return 0;
    if (pAttr == nullptr)
        return -1;
    auto adapt = [nCmdId, pAttr](TiXmlElement* pControl) {
        return adaptControl(pControl, nCmdId, pAttr);
    };
    return forEachControl(pRoot, nCmdId, adapt);
}

int doCustomizeStyle(TiXmlElement* pRoot, int nCmdId, ia_dynamic_params_attr_st* pAttr)
{
    if (pRoot == nullptr)
        return 0;
    if (pAttr == nullptr)
        return -1;
    auto listChoices = [pAttr](TiXmlElement* pControl) {
        listOwnChoices(pControl, pAttr);
        return 0;
    };
    forEachControl(pRoot, nCmdId, listChoices);
    return 0;
}

int ModifyNodebyCmdId(TiXmlElement* pRoot, int nCmdId)
{
    auto swapEnableList = [nCmdId](TiXmlElement* pControl) {
        // Each compensation switch's enable list names the other switch.
        if (nCmdId == KEY_HLC_SWITCH)
            pControl->SetAttribute(kAttrEnableList, std::to_string(KEY_BLC_SWITCH).c_str());
        else if (nCmdId == KEY_BLC_SWITCH)
            pControl->SetAttribute(kAttrEnableList, std::to_string(KEY_HLC_SWITCH).c_str());
        return 0;
    };
    forEachControl(pRoot, nCmdId, swapEnableList);
    return 0;
}

int adaptDnaStyle(int p_nChannel, const char* szStyle, std::unique_ptr<TiXmlDocument>& p_pAdapted,
                  bool showWDR, bool showLDC)
{
    const int nChannel = libraryChannel(p_nChannel);
    ia_dynamic_params_cmds_st dnaCmdList;
    memset(&dnaCmdList, 0, sizeof(dnaCmdList));
    const int nListed = ia_ioctrl_v2(nChannel, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET,
                                     (void*)(&dnaCmdList));
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nListed,
                       "SNS_SUCCESS == ia_ioctrl_v2(p_channelID-1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, "
                       "IA_CMD_OPT_GET, (void*)(&dnaCmdList))");

    StyleUnderAdaptation objStyleXmlDoc;
    const bool bLoaded = objStyleXmlDoc.LoadMem(szStyle, TIXML_ENCODING_UTF8);
    SENSOR_ASSERT_TEXT(bLoaded, "objStyleXmlDoc.LoadMem(szStyle, TIXML_ENCODING_UTF8)");
    ControlIndex objIndex(objStyleXmlDoc.RootElement());

    SENSOR_DBG("dnaCmdList.cmd_cnt(%d)\n", dnaCmdList.cmd_cnt);
    const int nCmdCount =
        dnaCmdList.cmd_cnt < IA_DYNAMIC_CMD_MAX ? dnaCmdList.cmd_cnt : IA_DYNAMIC_CMD_MAX;
    ia_dynamic_params_attr_st dnaParamList;
    memset(&dnaParamList, 0, sizeof(dnaParamList));
    for (int i = 0; i < nCmdCount; ++i) {
        const int nCmd = dnaCmdList.cmd_list[i];
        SENSOR_DBG("dnaCmdList.cmd_list[%d] = cmd(%d)\n", i, nCmd);
        const int nRange = ia_ioctrl_v2(nChannel, (ia_cmd_e)dnaCmdList.cmd_list[i],
                                        IA_CMD_OPT_GET_PARAM_RNAGE, (void*)(&dnaParamList));
        SENSOR_ASSERT_TEXT(SNS_SUCCESS == nRange,
                           "SNS_SUCCESS == ia_ioctrl_v2(p_channelID-1, "
                           "(ia_cmd_e)dnaCmdList.cmd_list[i], IA_CMD_OPT_GET_PARAM_RNAGE, "
                           "(void*)(&dnaParamList))");
        if (isStyleChosenDefault(nCmd))
            applyStyleDefault(objIndex, i, nCmd, dnaParamList);
        int nAdapted = 0;
        if (objStyleXmlDoc.RootElement() != nullptr) {
            auto adapt = [nCmd, &dnaParamList, &objIndex](TiXmlElement* pControl) {
                return adaptControl(pControl, nCmd, &dnaParamList, &objIndex);
            };
            nAdapted = objIndex.forEach(nCmd, adapt);
        }
        SENSOR_ASSERT_TEXT(SNS_SUCCESS == nAdapted,
                           "SNS_SUCCESS == doDnaStyle(objStyleXmlDoc.RootElement(), "
                           "dnaCmdList.cmd_list[i], &dnaParamList)");
    }

    hideControls(objIndex, showWDR, showLDC);
    p_pAdapted = objStyleXmlDoc.release();
    return 0;
}

int getDnaStyle(int p_channelID, const char* szStyle, std::string& strStyle, bool showWDR,
                bool showLDC)
{
    std::unique_ptr<TiXmlDocument> pAdapted;
    adaptDnaStyle(p_channelID, szStyle, pAdapted, showWDR, showLDC);

    // A document parsed from memory has no file name, and nothing reads a saved copy, so the
    // adapted document is not written to disk.
    TiXmlPrinter objPrinter;
    if (pAdapted != nullptr)
        pAdapted->Accept(&objPrinter);
    strStyle = objPrinter.CStr();
    return 0;
}
