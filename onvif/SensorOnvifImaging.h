// The Imaging service of one channel as data: which ONVIF element is which key, what this
// sensor allows, and the operations a SOAP stack calls. Depends on the library and TinyXML
// only, so a host with its own SOAP stack links it and fills its own structures from it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "controller/ISensorController.h"

namespace sensoronvif {

// How an ONVIF value relates to its key's value.
enum SensorOnvifValueKind {
    // A number: ONVIF value = key value x dScale.
    SENSOR_ONVIF_NUMBER,
    // A token (AUTO, ON, ...) from the row's mode pairs.
    SENSOR_ONVIF_MODE,
    // A level normalised to 0..1 over the style's range of the key.
    SENSOR_ONVIF_LEVEL,
};

// One ONVIF token and a key value it stands for. Several key values may read as one token (a
// shutter-priority exposure reads AUTO); the token's first pair is what setting it sends.
struct SensorOnvifModePair {
    int nKeyValue;
    const char* szToken;
};

// One row of the mapping: an element of ImagingSettings20 (its path below the settings, with
// '/' between the levels) and the key that carries it.
struct SensorOnvifMapRow {
    const char* szPath;
    // The key's name in the key catalogue ("KEY_BRIGHTNESS"): the number is the catalogue's.
    const char* szKeyName;
    SensorOnvifValueKind eKind;
    double dScale;
    const SensorOnvifModePair* pModes;
    size_t nModes;
    // The element of ImagingOptions20 that offers the row's range or modes.
    const char* szOptionPath;
    // What the ONVIF value is counted in, for the documentation.
    const char* szUnit;
};

// Every row, in the order of ImagingSettings20's elements.
const SensorOnvifMapRow* sensorOnvifImagingMap(size_t& p_nCount);
// The row of an element path; nullptr when no key carries it.
const SensorOnvifMapRow* findSensorOnvifRow(const std::string& p_strPath);
// The catalogue's key of a row; 0 when the catalogue does not know its name.
u32 sensorOnvifRowKey(const SensorOnvifMapRow& p_stRow);

// A refused request in ONVIF's terms: the SOAP code ("Sender" or "Receiver") and the ter:
// subcodes. Empty strCode: no fault.
struct SensorOnvifFault {
    std::string strCode;
    std::string strSubcode;
    std::string strDetailCode;
    std::string strReason;
    bool failed() const { return !strCode.empty(); }
};

// One element of a settings answer or request: its path and its value as ONVIF writes it.
struct SensorOnvifSetting {
    std::string strPath;
    std::string strValue;
};

// One element of the options: a range, or a list of tokens.
struct SensorOnvifOption {
    std::string strPath;
    bool bRange = false;
    double dMin = 0;
    double dMax = 0;
    std::vector<std::string> vecModes;
};

// The focus lens as the Move operations see it.
struct SensorOnvifMoveOptions {
    bool bHasLens = false;
    double dMin = 0;  // absolute positions, the focus key's range
    double dMax = 0;
};

enum SensorOnvifMoveKind {
    SENSOR_ONVIF_MOVE_ABSOLUTE,
    SENSOR_ONVIF_MOVE_RELATIVE,
    SENSOR_ONVIF_MOVE_CONTINUOUS,
};

struct SensorOnvifMove {
    SensorOnvifMoveKind eKind = SENSOR_ONVIF_MOVE_ABSOLUTE;
    // Position (absolute), distance (relative) or speed (continuous; only its sign counts:
    // the lens moves in steps).
    double dValue = 0;
};

struct SensorOnvifFocusStatus {
    double dPosition = 0;
    std::string strMoveStatus = "IDLE";
};

// The Imaging operations of one channel. Not thread-safe: one caller at a time (a server
// serialises its requests); the controller's own operations take its host lock.
class SensorOnvifImaging {
public:
    // p_nChannel counts from 1, as the controller's channel does.
    SensorOnvifImaging(ISensorController& p_objController, int p_nChannel);

    // The token of the channel's one video source ("VideoSource_1").
    const std::string& videoSourceToken() const { return m_strToken; }
    // Reads the adapted style again (after a reset of the channel); false when it is no
    // document, and then every operation answers ter:NoImagingForSource.
    bool refresh();

    SensorOnvifFault getImagingSettings(const std::string& p_strToken,
                                        std::vector<SensorOnvifSetting>& p_vecSettings);
    SensorOnvifFault getOptions(const std::string& p_strToken,
                                std::vector<SensorOnvifOption>& p_vecOptions);
    // Checks every value first and sends nothing when one is refused; then sets them as one
    // key set and, with p_bForcePersistence, writes the scheme's file (flush).
    SensorOnvifFault setImagingSettings(const std::string& p_strToken,
                                        const std::vector<SensorOnvifSetting>& p_vecSettings,
                                        bool p_bForcePersistence);
    SensorOnvifFault getMoveOptions(const std::string& p_strToken,
                                    SensorOnvifMoveOptions& p_stOptions);
    SensorOnvifFault move(const std::string& p_strToken, const SensorOnvifMove& p_stMove);
    SensorOnvifFault stop(const std::string& p_strToken);
    SensorOnvifFault getStatus(const std::string& p_strToken, SensorOnvifFocusStatus& p_stStatus);

    // What the style allows for one key, as the settings page offers it.
    struct Control {
        bool bHasRange = false;
        int nMin = 0;
        int nMax = 0;
        int nStep = 1;
        std::vector<int> vecChoices;
        bool allows(int p_nValue) const;
    };
    // The style's control of a key; nullptr when the sensor's style has none.
    const Control* control(u32 p_nKey);

private:
    SensorOnvifFault checkToken(const std::string& p_strToken);
    // The key value a setting asks for; a fault when the text or the value is refused.
    SensorOnvifFault keyValueOf(const SensorOnvifMapRow& p_stRow, const SensorOnvifSetting& p_stSet,
                                KeyVal& p_stKeyVal);
    // The check sensorctl set makes: the style's range or choices, then the sensor's own
    // list or range of the key's command.
    bool valueAllowed(u32 p_nKey, int p_nValue, std::string& p_strWhy);
    bool sensorAllows(u32 p_nIaCmd, int p_nValue, std::string& p_strWhy);

    ISensorController& m_objController;
    int m_nChannel;
    std::string m_strToken;
    bool m_bStyleRead = false;
    bool m_bStyleValid = false;
    std::map<u32, Control> m_mapControls;
};

}  // namespace sensoronvif
