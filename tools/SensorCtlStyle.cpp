// Reading the adapted style into controls grouped by tab and section.
#include "tools/SensorCtlStyle.h"

#include <cstdlib>
#include <tinyxml.h>

#include "config/SensorStyleDocument.h"
#include "tools/SensorCtlArgs.h"

namespace sensorctl {

namespace {

// Element names of the page's structure; every other element with an "id" is a control.
const char* const kTabElement = "tab";
const char* const kGroupElement = "group";
const char* const kChoiceElement = "item";

std::string attributeText(const TiXmlElement* p_pElement, const char* p_szName)
{
    const char* szValue = p_pElement->Attribute(p_szName);
    return szValue != nullptr ? szValue : "";
}

// False both when the attribute is missing and when readInt() refuses its text, so callers treat
// an unreadable number as one that was not given.
bool attributeInt(const TiXmlElement* p_pElement, const char* p_szName, int& p_nValue)
{
    const char* szValue = p_pElement->Attribute(p_szName);
    return szValue != nullptr && readInt(szValue, p_nValue);
}

// Walks the children depth first and appends as it goes, which keeps the controls in document
// order. Tab and section travel down as arguments, so an element that follows a group has the
// outer section again.
void collect(const TiXmlElement* p_pParent, const std::string& p_strTab,
             const std::string& p_strSection, std::vector<StyleControl>& p_vecControls)
{
    for (const TiXmlElement* pChild = p_pParent->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        std::string strName = pChild->Value();
        if (strName == kTabElement) {
            std::string strLabel = attributeText(pChild, "label");
            // A tab starts with an empty section, so the label of a group around it does not carry
            // over.
            collect(pChild, strLabel.empty() ? attributeText(pChild, "key") : strLabel, "",
                    p_vecControls);
            continue;
        }
        if (strName == kGroupElement) {
            collect(pChild, p_strTab, attributeText(pChild, "label"), p_vecControls);
            continue;
        }
        int nKey = 0;
        // A negative id is turned away because the key is cast to u32 below. An element without a
        // usable id or without a value is walked like a container, under the same tab and section,
        // so controls nested in it are still found.
        if (!attributeInt(pChild, "id", nKey) || nKey < 0 ||
            pChild->Attribute("value") == nullptr) {
            collect(pChild, p_strTab, p_strSection, p_vecControls);
            continue;
        }
        StyleControl stControl;
        stControl.nKey = static_cast<u32>(nKey);
        stControl.strType = strName;
        stControl.strLabel = attributeText(pChild, "label");
        stControl.strTab = p_strTab;
        stControl.strSection = p_strSection;
        stControl.bHasRange = attributeInt(pChild, "min", stControl.nMin) &&
                              attributeInt(pChild, "max", stControl.nMax);
        // A step of 0 or less counts as none; allows() takes a remainder by nStep and relies on
        // this.
        stControl.bHasStep = attributeInt(pChild, "step", stControl.nStep) && stControl.nStep > 0;
        for (const TiXmlElement* pItem = pChild->FirstChildElement(kChoiceElement);
             pItem != nullptr; pItem = pItem->NextSiblingElement(kChoiceElement)) {
            StyleChoice stChoice{0, attributeText(pItem, "label")};
            // An item without a readable index has no value to offer and is left out.
            if (attributeInt(pItem, "index", stChoice.nValue))
                stControl.vecChoices.push_back(stChoice);
        }
        p_vecControls.push_back(stControl);
    }
}

}  // namespace

bool StyleControl::placeholder() const
{
    return strLabel.empty() && vecChoices.empty() && (!bHasRange || (nMin == 0 && nMax == 0));
}

bool StyleControl::allows(int p_nValue) const
{
    if (bHasRange && (p_nValue < nMin || p_nValue > nMax))
        return false;
    // Steps count from nMin, not from 0: with nMin 1 and nStep 2, 5 passes (4 % 2 is 0) and 4 does
    // not (3 % 2 is 1). The subtraction is done in long long because an int could overflow with a
    // very low nMin. Without a range the step is ignored.
    if (bHasRange && bHasStep && (static_cast<long long>(p_nValue) - nMin) % nStep != 0)
        return false;
    if (vecChoices.empty())
        return true;
    for (const StyleChoice& stChoice : vecChoices) {
        if (stChoice.nValue == p_nValue)
            return true;
    }
    return false;
}

std::string StyleControl::allowedText() const
{
    std::string strText;
    if (!vecChoices.empty()) {
        for (const StyleChoice& stChoice : vecChoices) {
            strText += strText.empty() ? "" : ", ";
            strText += std::to_string(stChoice.nValue);
            if (!stChoice.strLabel.empty())
                strText += " " + stChoice.strLabel;
        }
        return strText;
    }
    if (bHasRange) {
        strText = std::to_string(nMin) + ".." + std::to_string(nMax);
        // A range of 0 to 100 with step 5 reads "0..100 in steps of 5"; a step of 1 rules out
        // nothing and is not mentioned.
        if (bHasStep && nStep != 1)
            strText += " in steps of " + std::to_string(nStep);
        return strText;
    }
    return "any value";
}

bool StyleModel::parse(const std::string& p_strStyle)
{
    // Cleared before the text is read, so a failed parse leaves an empty model and not the
    // previous style.
    m_vecControls.clear();
    m_mapByKey.clear();
    StyleDocument objStyle(StyleDocument::KeepParsed);
    objStyle.LoadMem(p_strStyle.c_str(), TIXML_ENCODING_UTF8);
    if (objStyle.Error() || objStyle.RootElement() == nullptr)
        return false;
    collect(objStyle.RootElement(), "", "", m_vecControls);
    for (size_t i = 0; i < m_vecControls.size(); ++i)
        m_mapByKey.emplace(m_vecControls[i].nKey, i);  // the first control of a key is the page's
    return true;
}

const StyleControl* StyleModel::find(u32 p_nKey) const
{
    auto found = m_mapByKey.find(p_nKey);
    // The pointer leads into m_vecControls, so it must not be used after the next parse().
    return found != m_mapByKey.end() ? &m_vecControls[found->second] : nullptr;
}

}  // namespace sensorctl
