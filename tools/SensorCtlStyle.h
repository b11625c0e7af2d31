// The adapted style of a running channel read as the settings page shows it: tabs, sections,
// controls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "interfaces/SensorTypes.h"

namespace sensorctl {

// One choice of a menu control: the value it stores and the label the page shows.
struct StyleChoice {
    int nValue;
    std::string strLabel;
};

// One control of the style: an element with "id" (the key) and "value" (the factory value).
struct StyleControl {
    u32 nKey = 0;
    std::string strType;     // element name: "slider", "combo", ...
    std::string strLabel;    // "" for the layout placeholders
    std::string strTab;      // label (or key) of the tab the control sits in
    std::string strSection;  // label of its group inside the tab, "" outside any group
    bool bHasRange = false;  // "min" and "max" both given
    int nMin = 0;
    int nMax = 0;
    bool bHasStep = false;
    int nStep = 1;
    std::vector<StyleChoice> vecChoices;

    // A control the page keeps for its layout only: no label, and nothing but 0 to choose.
    bool placeholder() const;
    // True when the value is within the range and among the choices the control offers.
    bool allows(int p_nValue) const;
    // "0..100", "0 Off, 1 Horizontal" or "any value": what allows() accepts, for one line.
    std::string allowedText() const;
};

// The controls of one style text in document order, and by key.
class StyleModel {
public:
    // Reads the style text; false when it is no XML document with a root element.
    bool parse(const std::string& p_strStyle);
    const std::vector<StyleControl>& controls() const { return m_vecControls; }
    // The control of a key; nullptr when the style has none.
    const StyleControl* find(u32 p_nKey) const;

private:
    std::vector<StyleControl> m_vecControls;
    std::map<u32, size_t> m_mapByKey;
};

}  // namespace sensorctl
