// The Imaging mapping on the simulated zoom camera: what it reads, offers and sets.
#include <map>
#include <tinyxml.h>

#include "config/SensorKeys.h"
#include "controller/SensorKeyCatalogue.h"
#include "tests/onvif/OnvifTestSupport.h"

namespace {

using namespace onviftest;
using sensoronvif::SensorOnvifFault;
using sensoronvif::SensorOnvifOption;
using sensoronvif::SensorOnvifSetting;

// Calls the imaging mapping directly, with no SOAP or HTTP in between, and holds its answers
// against the sensor controller below: settings against key values, options and lens travel
// against the controller's style XML. settingsOf turns the list of settings into a map from path
// to value, while styleBounds reads a key's range from the style on its own, so the mapping is not
// checked against itself. Refusals are told apart by the codes in the returned fault. The zoom
// tests get their channel from OnvifChannel; the thermal test builds its own.
std::map<std::string, std::string> settingsOf(sensoronvif::SensorOnvifImaging& p_objImaging)
{
    std::vector<SensorOnvifSetting> vecSettings;
    EXPECT_FALSE(p_objImaging.getImagingSettings(kToken, vecSettings).failed());
    std::map<std::string, std::string> mapSettings;
    for (const SensorOnvifSetting& stSetting : vecSettings)
        mapSettings[stSetting.strPath] = stSetting.strValue;
    return mapSettings;
}

// The min and max attributes, or the lowest and highest item, of a key's control in a style.
bool styleBounds(const std::string& p_strStyle, u32 p_nKey, int& p_nMin, int& p_nMax)
{
    TiXmlDocument objDoc;
    objDoc.Parse(p_strStyle.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // An explicit stack walks the whole tree. The root goes in unchecked, as it is null when the
    // text held no element; the null test in the loop then ends the search with false.
    std::vector<const TiXmlElement*> vecStack = {objDoc.RootElement()};
    while (!vecStack.empty()) {
        const TiXmlElement* pElement = vecStack.back();
        vecStack.pop_back();
        if (pElement == nullptr)
            continue;
        int nId = -1;
        // The first element found with this id decides the result, even when it turns out to have
        // no bounds.
        if (pElement->QueryIntAttribute("id", &nId) == TIXML_SUCCESS && nId == int(p_nKey)) {
            // Both attributes have to be there. If only min is, the value it left in p_nMin is
            // overwritten by the first item below.
            if (pElement->QueryIntAttribute("min", &p_nMin) == TIXML_SUCCESS &&
                pElement->QueryIntAttribute("max", &p_nMax) == TIXML_SUCCESS)
                return true;
            bool bAny = false;
            for (const TiXmlElement* pItem = pElement->FirstChildElement("item"); pItem;
                 pItem = pItem->NextSiblingElement("item")) {
                int nValue = 0;
                pItem->QueryIntAttribute("index", &nValue);
                // While bAny is false the item's value is taken as it is, so what the caller
                // passed in never counts. Items 5, 2, 9 give a minimum of 5, 2, 2 and a maximum of
                // 5, 5, 9.
                p_nMin = bAny && p_nMin < nValue ? p_nMin : nValue;
                p_nMax = bAny && p_nMax > nValue ? p_nMax : nValue;
                bAny = true;
            }
            return bAny;
        }
        for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild;
             pChild = pChild->NextSiblingElement())
            vecStack.push_back(pChild);
    }
    return false;
}

// Works on the mapping table alone and needs no channel. A key shared by two rows would let two
// ONVIF elements write the same parameter.
TEST(OnvifMap, EveryRowNamesACatalogueKeyOnce)
{
    size_t nRows = 0;
    const sensoronvif::SensorOnvifMapRow* pRows = sensoronvif::sensorOnvifImagingMap(nRows);
    std::map<u32, std::string> mapSeen;
    for (size_t i = 0; i < nRows; ++i) {
        u32 nKey = sensoronvif::sensorOnvifRowKey(pRows[i]);
        const SensorKeyInfo* pInfo = findSensorKeyInfo(nKey);
        // An ASSERT, because pInfo is dereferenced on the next line.
        ASSERT_NE(nullptr, pInfo) << pRows[i].szPath << " names " << pRows[i].szKeyName;
        EXPECT_TRUE(pInfo->bInMap) << pRows[i].szKeyName << " is no map row";
        // emplace keeps the first entry when the key is already taken, so the message can name
        // both paths.
        EXPECT_TRUE(mapSeen.emplace(nKey, pRows[i].szPath).second)
            << pRows[i].szPath << " and " << mapSeen[nKey] << " share a key";
        // Addresses are compared, not contents: if two rows had the same path, the lookup could
        // return only one of them and the other would fail here.
        EXPECT_EQ(&pRows[i], sensoronvif::findSensorOnvifRow(pRows[i].szPath));
    }
}

TEST_F(OnvifChannel, SettingsReadTheKeysInOnvifUnits)
{
    // The string is a list of (key,value) pairs in the controller's own units. Brightness comes
    // back unchanged as 61, while 300 and 25 come back as a hundredth of themselves, 3 and 0.25.
    ASSERT_EQ(0, m_objController.setParameters("(34,61)(144,2)(1537,300)(2401,25)(16,2)", true));
    std::map<std::string, std::string> mapSettings = settingsOf(m_objImaging);
    EXPECT_EQ("61", mapSettings["Brightness"]);
    EXPECT_EQ("OFF", mapSettings["IrCutFilter"]);    // night: filter out
    EXPECT_EQ("3", mapSettings["Focus/NearLimit"]);  // 300 cm
    EXPECT_EQ("0.25", mapSettings["Extension/Extension/Extension/Defogging/Level"]);
    EXPECT_EQ("AUTO", mapSettings["Exposure/Mode"]);  // shutter priority
    // This key and the red gain are not set above, so the expected text is taken from whatever the
    // controller holds.
    EXPECT_EQ(std::to_string(value(KEY_MAX_SHUTTER)), mapSettings["Exposure/MaxExposureTime"]);
    EXPECT_EQ(std::to_string(value(KEY_R_GAIN)), mapSettings["WhiteBalance/CrGain"]);
}

TEST_F(OnvifChannel, OptionsAreTheAdaptedStyleRanges)
{
    std::vector<SensorOnvifOption> vecOptions;
    ASSERT_FALSE(m_objImaging.getOptions(kToken, vecOptions).failed());
    std::string strStyle = m_objController.getUIStyleFile();
    // Options are filed under their own path, which can differ from the path of the setting:
    // IrCutFilter is set, but IrCutFilterModes is offered. The lookups below therefore use
    // szOptionPath.
    std::map<std::string, SensorOnvifOption> mapOptions;
    for (const SensorOnvifOption& stOption : vecOptions)
        mapOptions[stOption.strPath] = stOption;
    size_t nRows = 0;
    const sensoronvif::SensorOnvifMapRow* pRows = sensoronvif::sensorOnvifImagingMap(nRows);
    int nRanges = 0;
    for (size_t i = 0; i < nRows; ++i) {
        // Only number rows have a minimum and maximum to compare.
        if (pRows[i].eKind != sensoronvif::SENSOR_ONVIF_NUMBER)
            continue;
        int nMin = 0, nMax = 0;
        ASSERT_TRUE(styleBounds(strStyle, sensoronvif::sensorOnvifRowKey(pRows[i]), nMin, nMax))
            << pRows[i].szKeyName;
        const SensorOnvifOption& stOption = mapOptions[pRows[i].szOptionPath];
        ASSERT_TRUE(stOption.bRange) << pRows[i].szOptionPath;
        // The style gives its bounds in key units and the option in ONVIF units. With a scale of
        // 0.01, a bound of 300 has to be offered as 3.
        EXPECT_DOUBLE_EQ(nMin * pRows[i].dScale, stOption.dMin) << pRows[i].szOptionPath;
        EXPECT_DOUBLE_EQ(nMax * pRows[i].dScale, stOption.dMax) << pRows[i].szOptionPath;
        ++nRanges;
    }
    // Without this the test would pass if the table held no number row and the loop compared
    // nothing.
    EXPECT_GT(nRanges, 0);
    // The style offers Auto, Day, Night and Timed: AUTO, ON and OFF once each.
    EXPECT_EQ((std::vector<std::string>{"AUTO", "ON", "OFF"}),
              mapOptions["IrCutFilterModes"].vecModes);
}

TEST_F(OnvifChannel, SetAppliesConvertsAndFlushes)
{
    // Taken before the call so that the inequality further down shows the saved scheme has
    // changed.
    std::string strBefore = scheme0();
    // Five settings go in one call, in ONVIF units, and are read back as key values: ON becomes 1,
    // 0.5 becomes 50, level 1 becomes 100, while 70 and 20000 pass unchanged.
    SensorOnvifFault stFault = m_objImaging.setImagingSettings(
        kToken,
        {{"Brightness", "70"},
         {"IrCutFilter", "ON"},
         {"Focus/NearLimit", "0.5"},
         {"Extension/Extension/Extension/NoiseReduction/Level", "1"},
         {"Exposure/MaxExposureTime", "20000"}},
        true);
    ASSERT_FALSE(stFault.failed()) << stFault.strReason;
    EXPECT_EQ(70, value(KEY_BRIGHTNESS));
    EXPECT_EQ(1, value(KEY_DN_MODE));
    EXPECT_EQ(50, value(KEY_AUTO_FOCUS_NEAR_LIMIT));
    EXPECT_EQ(100, value(KEY_3D_NR_STRG_M));
    EXPECT_EQ(20000, value(KEY_MAX_SHUTTER));
    EXPECT_NE(strBefore, scheme0()) << "ForcePersistence wrote nothing";

    // AUTO on a key that already reads AUTO (timed rule) keeps the key as it is.
    ASSERT_EQ(0, m_objController.setParameter(KEY_DN_MODE, 3, true));
    ASSERT_FALSE(
        m_objImaging.setImagingSettings(kToken, {{"IrCutFilter", "AUTO"}}, false).failed());
    EXPECT_EQ(3, value(KEY_DN_MODE));
    // With the last argument false the value still has to reach the live key.
    ASSERT_FALSE(m_objImaging.setImagingSettings(kToken, {{"Brightness", "20"}}, false).failed());
    EXPECT_EQ(20, value(KEY_BRIGHTNESS));
}

TEST_F(OnvifChannel, RefusedSettingsChangeNothing)
{
    // Pending changes are written out first; otherwise a late write of an older change could alter
    // the scheme and look like the work of a refused call.
    ASSERT_EQ(0, m_objController.flush());
    std::string strBefore = scheme0();
    struct Case {
        std::vector<SensorOnvifSetting> vecSettings;
        const char* szDetail;
    };
    // The brightness cases are, in turn, above the range, no number, not finite, far too large for
    // an int, and not whole. In the two cases with two settings, the first value alone would be
    // acceptable, so they show that a call is refused as a whole.
    const Case astCases[] = {
        {{{"Brightness", "101"}}, "ter:SettingsInvalid"},
        {{{"Brightness", "fifty"}}, "ter:SettingsInvalid"},
        {{{"Brightness", "nan"}}, "ter:SettingsInvalid"},
        {{{"Brightness", "1e30"}}, "ter:SettingsInvalid"},
        {{{"Brightness", "50.5"}}, "ter:SettingsInvalid"},
        // 1.505 m is no whole number of centimetres.
        {{{"Focus/NearLimit", "1.505"}}, "ter:SettingsInvalid"},
        // Between two shutter times the style lists.
        {{{"Exposure/MaxExposureTime", "12345"}}, "ter:SettingsInvalid"},
        {{{"IrCutFilter", "MAYBE"}}, "ter:SettingsInvalid"},
        {{{"Extension/Extension/Extension/Defogging/Level", "1.5"}}, "ter:SettingsInvalid"},
        {{{"Exposure/Priority", "LowNoise"}}, "ter:SettingsInvalid"},
        // One good value does not go through beside a refused one.
        {{{"Brightness", "10"}, {"Contrast", "-1"}}, "ter:SettingsInvalid"},
        {{{"Brightness", "10"}, {"Brightness", "11"}}, "ter:SettingsInvalid"},
    };
    // Read from the channel, not written down as a number, so the test does not depend on the
    // sample's default.
    int nBrightness = value(KEY_BRIGHTNESS);
    // Every call asks for persistence, so a value that got through would show in the saved scheme
    // as well as in the key.
    for (const Case& stCase : astCases) {
        SensorOnvifFault stFault =
            m_objImaging.setImagingSettings(kToken, stCase.vecSettings, true);
        EXPECT_EQ("ter:InvalidArgVal", stFault.strSubcode) << stCase.vecSettings[0].strValue;
        EXPECT_EQ(stCase.szDetail, stFault.strDetailCode) << stCase.vecSettings[0].strValue;
        EXPECT_EQ(nBrightness, value(KEY_BRIGHTNESS));
        EXPECT_EQ(strBefore, scheme0());
    }
    // The value is a valid one here, so the unknown source token alone has to cause the refusal,
    // with a detail code of its own.
    SensorOnvifFault stFault =
        m_objImaging.setImagingSettings("VideoSource_2", {{"Brightness", "10"}}, true);
    EXPECT_EQ("ter:NoSource", stFault.strDetailCode);
    EXPECT_EQ(nBrightness, value(KEY_BRIGHTNESS));
}

// The steps build on one another: the relative move starts from where the absolute one ended, 1200
// - 200 = 1000, and the refused moves are then checked against that 1000.
TEST_F(OnvifChannel, MovesDriveTheFocusLensWithinItsTravel)
{
    sensoronvif::SensorOnvifMoveOptions stOptions;
    ASSERT_FALSE(m_objImaging.getMoveOptions(kToken, stOptions).failed());
    ASSERT_TRUE(stOptions.bHasLens);
    int nMin = 0, nMax = 0;
    ASSERT_TRUE(styleBounds(m_objController.getUIStyleFile(), KEY_MF_POSITION, nMin, nMax));
    EXPECT_EQ(nMin, stOptions.dMin);
    EXPECT_EQ(nMax, stOptions.dMax);

    // The lens takes its time (the simulated one runs its travel in 3 s of its clock).
    ASSERT_FALSE(
        m_objImaging.move(kToken, {sensoronvif::SENSOR_ONVIF_MOVE_ABSOLUTE, 1200}).failed());
    // The clock has not been moved since the move was ordered, so the lens must still be on its
    // way.
    sensoronvif::SensorOnvifFocusStatus stStatus;
    ASSERT_FALSE(m_objImaging.getStatus(kToken, stStatus).failed());
    EXPECT_EQ("MOVING", stStatus.strMoveStatus);
    // Setting the simulated clock lets the lens arrive without a real wait. The argument is in
    // seconds, here 36010.
    hosttest::setClockSeconds(10 * 3600 + 10);
    ASSERT_FALSE(m_objImaging.getStatus(kToken, stStatus).failed());
    EXPECT_EQ(1200, stStatus.dPosition);
    EXPECT_EQ("IDLE", stStatus.strMoveStatus);
    ASSERT_FALSE(
        m_objImaging.move(kToken, {sensoronvif::SENSOR_ONVIF_MOVE_RELATIVE, -200}).failed());
    hosttest::setClockSeconds(10 * 3600 + 20);
    ASSERT_FALSE(m_objImaging.getStatus(kToken, stStatus).failed());
    EXPECT_EQ(1000, stStatus.dPosition);
    // Past the travel, either way: refused, the lens stays.
    EXPECT_EQ("ter:SettingsInvalid", m_objImaging
                                         .move(kToken, {sensoronvif::SENSOR_ONVIF_MOVE_RELATIVE,
                                                        static_cast<double>(nMax)})
                                         .strDetailCode);
    EXPECT_EQ("ter:SettingsInvalid",
              m_objImaging.move(kToken, {sensoronvif::SENSOR_ONVIF_MOVE_ABSOLUTE, nMin - 1.0})
                  .strDetailCode);
    ASSERT_FALSE(m_objImaging.getStatus(kToken, stStatus).failed());
    EXPECT_EQ(1000, stStatus.dPosition);
    // A continuous move names no target position that could be compared, so only its acceptance
    // and that of the stop are checked.
    EXPECT_FALSE(
        m_objImaging.move(kToken, {sensoronvif::SENSOR_ONVIF_MOVE_CONTINUOUS, 0.5}).failed());
    EXPECT_FALSE(m_objImaging.stop(kToken).failed());
}

// The thermal channel of the bi-spectral sample: its style has brightness and contrast only.
TEST(OnvifThermal, ASensorWithoutAKeyNeitherOffersNorTakesItsElement)
{
    // The sample files have to be in the scratch root before init is called further down.
    ScratchRoot objRoot;
    sim::reset();
    objRoot.copyTree(std::string(SENSOR_SAMPLE_DIR) + "/cameras/thermal-dual");
    std::filesystem::copy(std::string(SENSOR_SAMPLE_DIR) + "/sensorConfig",
                          objRoot.path("/hd1/moduleConfig/sensorConfig"),
                          std::filesystem::copy_options::recursive);
    // Declared before the controller, which is given its address: locals are destroyed in reverse
    // order, so the module outlives its user.
    SimVideoStreamModule objVideo;
    ISensorController objController;
    objController.setChannelID(2);
    objController.setVideoStreamModule(&objVideo);
    ModuleConfigure objModule;
    objModule.setModuleId(2);
    objModule.setDetail("(max_scheme=2)(lensId=0)(sensor=VOX384)");
    ASSERT_TRUE(objController.init(objModule));
    {
        // The inner block ends objImaging before uinit takes down the controller it was built on.
        sensoronvif::SensorOnvifImaging objImaging(objController, 2);
        const std::string strToken = "VideoSource_2";
        EXPECT_EQ(strToken, objImaging.videoSourceToken());
        std::vector<SensorOnvifSetting> vecSettings;
        ASSERT_FALSE(objImaging.getImagingSettings(strToken, vecSettings).failed());
        std::vector<std::string> vecPaths;
        for (const SensorOnvifSetting& stSetting : vecSettings)
            vecPaths.push_back(stSetting.strPath);
        // Comparing the whole vector checks the order too, and that no element beyond these two is
        // reported.
        EXPECT_EQ((std::vector<std::string>{"Brightness", "Contrast"}), vecPaths);
        std::vector<SensorOnvifOption> vecOptions;
        ASSERT_FALSE(objImaging.getOptions(strToken, vecOptions).failed());
        EXPECT_EQ(2u, vecOptions.size());

        // AUTO is accepted for this element on the zoom camera, so the refusal here comes from the
        // sensor lacking the key.
        EXPECT_EQ("ter:SettingsInvalid",
                  objImaging.setImagingSettings(strToken, {{"IrCutFilter", "AUTO"}}, false)
                      .strDetailCode);
        sensoronvif::SensorOnvifMoveOptions stMove;
        ASSERT_FALSE(objImaging.getMoveOptions(strToken, stMove).failed());
        // Asking for the move options succeeds and says there is no lens; only the attempt to move
        // is a fault.
        EXPECT_FALSE(stMove.bHasLens);
        EXPECT_EQ(
            "ter:NoImagingForSource",
            objImaging.move(strToken, {sensoronvif::SENSOR_ONVIF_MOVE_ABSOLUTE, 10}).strDetailCode);
        // An element the sensor does have is still accepted after the refusals.
        ASSERT_FALSE(
            objImaging.setImagingSettings(strToken, {{"Brightness", "45"}}, false).failed());
        int nValue = 0;
        ASSERT_TRUE(objController.getParameter(KEY_BRIGHTNESS, nValue));
        EXPECT_EQ(45, nValue);
    }
    objController.uinit();
    // Leaves the simulator reset for whichever test runs next.
    sim::reset();
}

}  // namespace
