// Tests of start-up and shut-down: files, version, detail rules, display flags and the states.
#include <algorithm>
#include <malloc.h>
#include <regex>

#include "tests/controller_life/LifeTestSupport.h"

namespace lifetest {
namespace {

// This path lies inside the scratch root, so editStyle changes the test's own file and a later
// init reads the edited text.
const std::string kStyleFile = std::string(kSensorConfigDir) + "/style/Style.xml";

// Fixture for the tests that run a whole init on a channel. Anything init reads, such as the
// style, the machine file, the version file or old scheme files, has to be in place before bringUp
// or init is called.
class InitTest : public ChannelTest {
protected:
    // The factory rows as the first init of a channel writes them into a fresh scheme file.
    std::vector<KeyVal> freshFactory(const LifeController& p_objCtl) const
    {
        // The factory table sits right behind the scheme tables, so its index equals the number of
        // schemes: with four schemes, 0 to 3 are scheme tables and 4 is the factory table.
        return p_objCtl.table(p_objCtl.m_stSysConf.nSchemeSum);
    }
    // Replaces the first "from" of the copied style by "to".
    void editStyle(const std::string& p_strFrom, const std::string& p_strTo)
    {
        std::string strStyle = m_objRoot.readFile(kStyleFile);
        size_t nPos = strStyle.find(p_strFrom);
        // A failed ASSERT_NE leaves just this helper, and it compiles here because the helper
        // returns void. The calling test is marked as failed but goes on with an unedited style.
        ASSERT_NE(nPos, std::string::npos) << p_strFrom;
        strStyle.replace(nPos, p_strFrom.size(), p_strTo);
        m_objRoot.writeFile(kStyleFile, strStyle);
    }
};

TEST_F(InitTest, FirstStartRemovesOldFilesCreatesSchemesAndAppliesSchemeZero)
{
    // The level has to be set before bringUp, because the warning checked below is logged during
    // init.
    setDebugLevel(4);  // shows and logs the version warning
    std::vector<KeyVal> vecStale = {{34, 99}};
    // The stale tables have a single row, so a file that survived init would show up below by its
    // key list alone.
    writeTable(m_objRoot, "/mnt/mtd/code/config_old/sensor1_2.cfg", vecStale);
    writeTable(m_objRoot, schemeFile(1, 3), vecStale);
    writeTable(m_objRoot, schemeFile(1, 9), vecStale);  // not one of schemes 0 to 3
    writeTable(m_objRoot, schemeFile(2, 0), vecStale);  // another channel's

    LifeController& objCtl = bringUp(1);
    objCtl.freezeThread();

    // The two literals join into one text, and the three spaces after the comma are part of the
    // message. The test writes no version file, and the local version is reported as 0.
    EXPECT_NE(errorLog().find("check the sensor version,   local(0) --> libimgtune.so(8), source "
                              "the cmd: rm -rf /mnt/mtd/code/config*/sensor*"),
              std::string::npos);
    EXPECT_FALSE(exists(m_objRoot, "/mnt/mtd/code/config_old/sensor1_2.cfg"));
    // Removal goes by exact names: channel 1's file 2 disappears even from config_old, while file
    // 9 of the same channel and file 0 of channel 2 stay.
    EXPECT_TRUE(exists(m_objRoot, schemeFile(1, 9)));
    EXPECT_TRUE(exists(m_objRoot, schemeFile(2, 0)));

    // An assertion that stops the test, because the loop over files 0 to 3 and the factory index
    // both rest on this count.
    ASSERT_EQ(objCtl.m_stSysConf.nSchemeSum, 4u);
    std::vector<KeyVal> vecFactory = freshFactory(objCtl);
    ASSERT_GE(vecFactory.size(), 5u);
    EXPECT_EQ(valueOf(vecFactory, 8000), 0);
    for (int i = 0; i < 4; ++i) {
        std::vector<KeyVal> vecFile = readTable(m_objRoot, schemeFile(1, i));
        // Scheme 3 started with a one-row file, so equal key lists here prove that it was written
        // anew and not kept.
        EXPECT_EQ(keysOf(vecFile), keysOf(vecFactory)) << "scheme " << i;
        EXPECT_EQ(valueOf(vecFile, 8000), 0) << "scheme " << i;
        EXPECT_EQ(valueOf(vecFile, 34), valueOf(vecFactory, 34)) << "scheme " << i;
    }
    // The length 4 is needed because the literal contains zero bytes; without it the string would
    // end after the first byte. The file holds the number 8 as four bytes, lowest byte first.
    EXPECT_EQ(m_objRoot.readFile(kVersionFile), std::string("\x08\x00\x00\x00", 4));
    EXPECT_FALSE(objCtl.m_bSchemeByTime);
    EXPECT_FALSE(objCtl.m_bSchemeByDN);
    EXPECT_EQ(objCtl.m_nCurScheme, 0);
    EXPECT_EQ(objCtl.m_nLastScheme, -1);  // the first switch applied every row of scheme 0
    int nBrightness = 0;
    // The simulated library counts channels from 0, so its channel 0 belongs to the controller of
    // channel 1. The value found there shows that scheme 0 was sent out and not merely loaded.
    EXPECT_TRUE(sim::getStoredValue(0, 34, nBrightness));
    EXPECT_EQ(nBrightness, valueOf(vecFactory, 34));
}

TEST_F(InitTest, StaleVersionRecreatesFilesAndASecondChannelKeepsItsOwn)
{
    // Four bytes holding 7, lowest first. Init compares this with the library's 8, and the
    // difference makes it discard the existing scheme files.
    m_objRoot.writeFile(kVersionFile, std::string("\x07\x00\x00\x00", 4));
    // Had this file been loaded instead of replaced, key 34 would read 77 and the file would still
    // have one row.
    writeTable(m_objRoot, schemeFile(1, 0), {{34, 77}});
    LifeController& objFirst = bringUp(1);
    objFirst.freezeThread();
    EXPECT_EQ(m_objRoot.readFile(kVersionFile), std::string("\x08\x00\x00\x00", 4));
    std::vector<KeyVal> vecFile = readTable(m_objRoot, schemeFile(1, 0));
    EXPECT_EQ(keysOf(vecFile), keysOf(freshFactory(objFirst)));
    EXPECT_EQ(valueOf(vecFile, 34), valueOf(freshFactory(objFirst), 34));
    // File and working table are checked separately, since a recreated file does not prove that
    // its content also became the current values.
    EXPECT_EQ(objFirst.value(0, 34), valueOf(freshFactory(objFirst), 34));

    // Channel 2's files were written under version 8; its init finds 8 and loads them.
    std::vector<KeyVal> vecOwn = freshFactory(objFirst);
    // Just the value of key 34 changes. The rows otherwise stay complete and in factory order, so
    // the file looks like one that an earlier run saved.
    for (KeyVal& stRow : vecOwn) {
        if (stRow.key == 34)
            stRow.value = 66;
    }
    writeTable(m_objRoot, schemeFile(2, 0), vecOwn);
    LifeController& objSecond = bringUp(2);
    objSecond.freezeThread();
    // Reading 66 in memory shows that the file was loaded, and 66 in the file afterwards shows
    // that init did not write factory values over it.
    EXPECT_EQ(objSecond.value(0, 34), 66);
    EXPECT_EQ(valueOf(readTable(m_objRoot, schemeFile(2, 0)), 34), 66);
}

TEST_F(InitTest, ThermalChannelUsesAndRemovesThermalFiles)
{
    // This comes before bringUp because the machine file decides whether the channel is thermal,
    // and with that which file names init removes and creates.
    writeMachine(14, "SIM-THERMAL");
    writeTable(m_objRoot, "/mnt/mtd/code/config_file/sensor-thermal7.cfg", {{34, 1}});
    writeTable(m_objRoot, "/mnt/mtd/code/config_b/sensor-thermal0.cfg", {{34, 1}});
    LifeController& objCtl = bringUp(2);
    objCtl.freezeThread();
    ASSERT_TRUE(objCtl.m_bThermal);
    // Number 7 is no scheme, yet its file goes. Thermal files are thus removed beyond the scheme
    // range, unlike those of an ordinary channel, where number 9 survives.
    EXPECT_FALSE(exists(m_objRoot, "/mnt/mtd/code/config_file/sensor-thermal7.cfg"));
    EXPECT_FALSE(exists(m_objRoot, "/mnt/mtd/code/config_b/sensor-thermal0.cfg"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(exists(m_objRoot, thermalFile(i))) << i;
        // Thermal file names carry no channel number, so this checks that the names with a channel
        // number were not written as well.
        EXPECT_FALSE(exists(m_objRoot, schemeFile(2, i))) << i;
    }
}

// The detail text of the module and whether LPR mode is expected from it.
struct LprCase {
    const char* szDetail;
    bool bLpr;
};

class LprInitTest : public InitTest, public ::testing::WithParamInterface<LprCase> {};

TEST_P(LprInitTest, SchemeOneFileAndSchemeMode)
{
    writeMachine(8, "SIM-LPR");
    // With the scheme mode left at 0, a mode that was kept and one that was forced to 0 would look
    // the same. The search text must match the style exactly, spacing and attribute order
    // included.
    editStyle("id=\"8000\" label=\"Scheme mode\" value=\"0\"",
              "id=\"8000\" label=\"Scheme mode\" value=\"1\"");
    hosttest::setClock(3, 0);  // outside the sample windows
    LifeController& objCtl = bringUp(1, GetParam().szDetail);
    objCtl.freezeThread();
    EXPECT_EQ(objCtl.m_bLprMode, GetParam().bLpr);

    std::vector<KeyVal> vecFactory = freshFactory(objCtl);
    std::vector<KeyVal> vecSchemeOne = readTable(m_objRoot, schemeFile(1, 1));
    ASSERT_EQ(keysOf(vecSchemeOne), keysOf(vecFactory));
    // Keys that LPR mode overrides in the file of scheme 1, with the values it writes. Outside LPR
    // mode the same keys must hold their factory values.
    const KeyVal kLprValues[] = {{144, 0}, {49, 18}, {51, 20}, {96, 1}, {161, 2}, {163, 40}};
    for (const KeyVal& stValue : kLprValues) {
        // A key missing from both tables would give kNoRow on both sides in the cases without LPR
        // mode, and the comparison below would pass without checking anything.
        ASSERT_NE(valueOf(vecFactory, stValue.key), kNoRow) << stValue.key;
        int nExpected = GetParam().bLpr ? stValue.value : valueOf(vecFactory, stValue.key);
        EXPECT_EQ(valueOf(vecSchemeOne, stValue.key), nExpected) << stValue.key;
    }
    // The style's scheme mode stays in every new file in LPR mode; otherwise it is fixed at 0.
    int nMode = GetParam().bLpr ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(valueOf(readTable(m_objRoot, schemeFile(1, i)), 8000), nMode) << i;
    // Mode 1 in row 8000 turns on switching by time and mode 0 leaves it off, so this flag follows
    // the value just read from the files.
    EXPECT_EQ(objCtl.m_bSchemeByTime, GetParam().bLpr);
}

// The presence of isInfrared rules out LPR mode, not its value: isInfrared=0 prevents it just as
// isInfrared=1 does, and the position in the text does not matter.
INSTANTIATE_TEST_SUITE_P(Markers, LprInitTest,
                         ::testing::Values(LprCase{"(max_scheme=4)(lensId=1)(isInfrared=1)", false},
                                           LprCase{"(max_scheme=4)(isInfrared=0)(lensId=1)", false},
                                           LprCase{"(max_scheme=4)(lensId=1)", true}));

// Nothing calls writeMachine here, so the channel starts with the fixture's own machine file
// instead of the type 8 used in the LPR cases.
TEST_F(InitTest, LprNeedsDeviceTypeEight)
{
    LifeController& objCtl = bringUp(1);
    objCtl.freezeThread();
    EXPECT_FALSE(objCtl.m_bLprMode);
}

struct LensCase {
    const char* szDetail;
    bool bHasLens;
};

class LensInitTest : public InitTest, public ::testing::WithParamInterface<LensCase> {};

TEST_P(LensInitTest, LensIdDecidesTheLens)
{
    LifeController& objCtl = bringUp(1, GetParam().szDetail);
    objCtl.freezeThread();
    EXPECT_EQ(objCtl.m_bHasLens, GetParam().bHasLens) << GetParam().szDetail;
}

// The id has to stand in its own parentheses to count, so the bare lensId=3 gives no lens. Order
// is free, and id 0 means the same as a missing id.
INSTANTIATE_TEST_SUITE_P(Details, LensInitTest,
                         ::testing::Values(LensCase{"(max_scheme=4)(lensId=0)", false},
                                           LensCase{"(max_scheme=4)(lensId=3)", true},
                                           LensCase{"(max_scheme=4)lensId=3", false},
                                           LensCase{"(lensId=3)(max_scheme=4)", true},
                                           LensCase{"(max_scheme=4)", false}));

TEST_F(InitTest, LimitedInfraredPowerIsAnnouncedAndSet)
{
    // The channel is made and initialised in two steps so that the capture encloses init and
    // nothing before it.
    LifeController& objCtl = makeChannel(1);
    testing::internal::CaptureStdout();
    objCtl.init(module("(max_scheme=4)(lensId=1)(isInfrared=17)"));
    std::string strOut = testing::internal::GetCapturedStdout();
    objCtl.freezeThread();
    EXPECT_NE(strOut.find("#### m_bisLimitedIrPower is true!\n"), std::string::npos);
    EXPECT_TRUE(objCtl.m_bisLimitedIrPower);

    // The flag belongs to one controller: channel 1 still has it set while channel 2, started with
    // the default detail, does not.
    LifeController& objOther = bringUp(2);
    objOther.freezeThread();
    EXPECT_FALSE(objOther.m_bisLimitedIrPower);
}

TEST_F(InitTest, SchemeModeTwoLeavesTheFirstChoiceToTheSensorPass)
{
    // The first init is there to create the scheme files and the version file. With the version
    // now matching, the next init loads the edited file instead of recreating it.
    LifeController& objFirst = bringUp(1);
    objFirst.uinit();
    std::vector<KeyVal> vecScheme0 = readTable(m_objRoot, schemeFile(1, 0));
    for (KeyVal& stRow : vecScheme0) {
        if (stRow.key == 8000)
            stRow.value = 2;
    }
    writeTable(m_objRoot, schemeFile(1, 0), vecScheme0);
    // This is the library's numbering again, so channel 0 is the controller of channel 1. The
    // day/night value 1 leads to scheme 1, which differs from the scheme 0 of an ordinary start.
    sim::setDayNight(0, 1);

    ASSERT_TRUE(objFirst.init(module("(max_scheme=4)(lensId=1)")));
    objFirst.freezeThread();
    EXPECT_TRUE(objFirst.m_bSchemeByDN);
    EXPECT_FALSE(objFirst.m_bSchemeByTime);
    EXPECT_EQ(objFirst.m_nCurScheme, 1);
    EXPECT_EQ(objFirst.m_nLastScheme, -1);  // no switch to scheme 0 came first
}

// One row of inputs, from the model to the LDC switch, followed by the three flags expected from
// them.
struct DisplayCase {
    const char* szModel;
    int nEncoder;
    int nHeight;
    int nModeId;
    int nLimitWdr;
    int nLdcSupport;
    int nLdcSwitch;
    bool bBeaway;
    bool bWdr;
    bool bLdc;
};

class DisplayInitTest : public InitTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayInitTest, FlagsFollowModelAndVideoModule)
{
    const DisplayCase& stCase = GetParam();
    writeMachine(1, stCase.szModel);
    SimVideoStreamModule objVideo;
    // The first stream is the same in every case, so differences in the Beaway flag come from the
    // model or from the second stream.
    AVStreamParam objMain;
    objMain.setVideoEncoderType(0);
    objMain.setVideoHeight(1080);
    AVStreamParam objSmall;
    objSmall.setVideoEncoderType(stCase.nEncoder);
    objSmall.setVideoHeight(stCase.nHeight);
    objVideo.setStreams({objMain, objSmall});
    LimitedFramesWDRModeParam objLimited;
    objLimited.setLimitFramesModeId(stCase.nModeId);
    objLimited.setLimitWdr(stCase.nLimitWdr);
    objLimited.setLDCSupport(stCase.nLdcSupport);
    objLimited.setLDCSwitch(stCase.nLdcSwitch);
    // The limits are stored under channel 1, the channel brought up below, and must be set first
    // because init derives the flags from them.
    objVideo.setLimitedFramesWDRModeParam(1, objLimited);

    LifeController& objCtl = bringUp(1, "(max_scheme=4)(lensId=1)", &objVideo);
    objCtl.freezeThread();
    EXPECT_EQ(getshowBeawayFalg(), stCase.bBeaway);
    EXPECT_EQ(objCtl.m_bShowWDRFalg, stCase.bWdr);
    EXPECT_EQ(objCtl.m_bShowLDCFlag, stCase.bLdc);
    objCtl.uinit();  // before the video module goes
}

// Beaway is hidden just for a model starting with Hi3516AV200 whose second stream has encoder type
// 1 and a height below 256: 240 and 255 hide it, 256 shows it. WDR is hidden with mode id 0 and
// limit 1, but shown with mode id 1 and the same limit. LDC needs both support and switch at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayInitTest,
    ::testing::Values(DisplayCase{"Hi3516AV200", 1, 240, 1, 0, 0, 0, false, true, false},
                      DisplayCase{"Hi3516AV200Thermal", 1, 255, 1, 0, 0, 0, false, true, false},
                      DisplayCase{"Hi3516AV200", 1, 256, 1, 0, 0, 0, true, true, false},
                      DisplayCase{"Hi3516AV200", 2, 240, 1, 0, 0, 0, true, true, false},
                      DisplayCase{"Hi3519", 1, 240, 1, 0, 0, 0, true, true, false},
                      DisplayCase{"Hi3519", 0, 720, 0, 1, 0, 0, true, false, false},
                      DisplayCase{"Hi3519", 0, 720, 1, 1, 1, 0, true, true, false},
                      DisplayCase{"Hi3519", 0, 720, 1, 1, 1, 1, true, true, true}));

TEST_F(InitTest, WithoutVideoModuleTheFlagsTakeTheirDefaults)
{
    // This flag is read through a free function and outlives a single controller. It is set to
    // false first so that true below can be put down to this init.
    setshowBeawayFalg(false);
    LifeController& objCtl = bringUp(1);
    objCtl.freezeThread();
    EXPECT_TRUE(getshowBeawayFalg());
    EXPECT_TRUE(objCtl.m_bShowWDRFalg);
    EXPECT_FALSE(objCtl.m_bShowLDCFlag);
}

TEST_F(InitTest, UinitWithoutInitDoesNothing)
{
    LifeController& objCtl = makeChannel(1);
    objCtl.uinit();
    // A uinit that releases something sets this flag to true, so false shows that the call
    // returned without doing its work.
    EXPECT_FALSE(objCtl.m_bPassShutterOnce);
    EXPECT_EQ(objCtl.m_nStatus.load(), 0u);
    EXPECT_EQ(objCtl.m_nKeyCmdSum, 170u);
}

TEST_F(InitTest, InitUinitInitRebuildsTheSameChannel)
{
    LifeController& objCtl = makeChannel(1);
    ASSERT_EQ(objCtl.m_nKeyCmdSum, 170u);
    ASSERT_TRUE(objCtl.init(module("(max_scheme=4)(lensId=1)")));
    EXPECT_EQ(objCtl.getSensorStatus(), 1);
    EXPECT_EQ(objCtl.m_nStatus.load(), static_cast<u32>(SENSOR_STATUS_READY));
    EXPECT_TRUE(objCtl.threadRunning());
    // The constructor starts with 170 and init lowers the count to the 165 entries it really
    // wrote. The arrays were sized by the first number, which explains the spare rows below.
    EXPECT_EQ(objCtl.m_nKeyCmdSum, 165u);
    // The first build has room for 170 rows; the five past the written ones are zero.
    for (u32 i = 165; i < 170; ++i)
        EXPECT_EQ(objCtl.m_pKeyCmdMap[i].nKey, 0u) << i;
    // The allocator may hand out more than was asked for, so just a lower bound can be checked.
    EXPECT_GE(malloc_usable_size(objCtl.m_pstKeyValCopy), 170 * sizeof(KeyVal));
    std::vector<u32> vecMapKeys;
    for (u32 i = 0; i < 165; ++i)
        vecMapKeys.push_back(objCtl.m_pKeyCmdMap[i].nKey);
    u32 nRows = objCtl.m_nKeyValSum;
    std::vector<KeyVal> vecFactory = freshFactory(objCtl);

    // The default mode is 1. Setting 0 makes the return to 1 after uinit visible.
    ASSERT_TRUE(objCtl.setParamMode(0));
    objCtl.uinit();
    EXPECT_EQ(objCtl.getSensorStatus(), 0);
    EXPECT_EQ(objCtl.m_nStatus.load(), 0u);
    EXPECT_FALSE(objCtl.threadRunning());
    EXPECT_TRUE(objCtl.m_bPassShutterOnce);
    EXPECT_EQ(objCtl.m_ppUserKeyVal, nullptr);
    EXPECT_EQ(objCtl.m_pFctKeyVal, nullptr);
    EXPECT_EQ(objCtl.m_pKeyCmdMap, nullptr);
    EXPECT_EQ(objCtl.m_pstKeyValTmp, nullptr);
    EXPECT_EQ(objCtl.m_pstKeyValCopy, nullptr);
    EXPECT_EQ(objCtl.m_nParamMode, 1);
    EXPECT_EQ(objCtl.m_nCurScheme, -1);
    EXPECT_EQ(objCtl.m_nLastScheme, -1);
    EXPECT_EQ(objCtl.m_nKeyValSum, 0u);
    // Unlike the row count, the command count is not reset. The next init therefore starts from
    // 165 instead of the constructor's 170 and sizes its arrays by that.
    EXPECT_EQ(objCtl.m_nKeyCmdSum, 165u);

    // The flag is cleared by hand so that it can serve as a marker: a uinit that did its work
    // again would set it once more.
    objCtl.m_bPassShutterOnce = false;
    objCtl.uinit();  // a second uinit in a row releases and changes nothing
    EXPECT_FALSE(objCtl.m_bPassShutterOnce);

    ASSERT_TRUE(objCtl.init(module("(max_scheme=4)(lensId=1)")));
    EXPECT_EQ(objCtl.getSensorStatus(), 1);
    EXPECT_EQ(objCtl.m_nKeyCmdSum, 165u);
    // The working copy and the map now have room for 165 rows, no longer 170.
    EXPECT_LT(malloc_usable_size(objCtl.m_pstKeyValCopy), 170 * sizeof(KeyVal));
    EXPECT_LT(malloc_usable_size(objCtl.m_pKeyCmdMap), 170 * sizeof(keycmd));
    std::vector<u32> vecMapAgain;
    for (u32 i = 0; i < 165; ++i)
        vecMapAgain.push_back(objCtl.m_pKeyCmdMap[i].nKey);
    EXPECT_EQ(vecMapAgain, vecMapKeys);
    // The first init reads the style with the constructor's display flags (everything shown),
    // the second with the flags the first derived, so it may have fewer rows, never more.
    std::vector<KeyVal> vecFactoryAgain = freshFactory(objCtl);
    EXPECT_LE(objCtl.m_nKeyValSum, nRows);
    EXPECT_EQ(keysOf(objCtl.table(0)), keysOf(vecFactoryAgain));
    // Looking up the second key list in the first table checks for a subset: rows may have
    // disappeared, but none may be new.
    for (u32 nKey : keysOf(vecFactoryAgain))
        EXPECT_NE(valueOf(vecFactory, nKey), kNoRow) << nKey;
}

// A scheme file is loaded by key, so that its records never land in other keys' rows.
TEST_F(InitTest, SchemeFilesAreLoadedByKey)
{
    // This run makes the version file that lets the next init keep the hand-written scheme files,
    // and supplies factory rows to build them from.
    LifeController& objCtl = bringUp(1);
    std::vector<KeyVal> vecFactory = freshFactory(objCtl);
    objCtl.uinit();
    // Short, in another order, with a key the style does not have.
    writeTable(m_objRoot, schemeFile(1, 0), {{2337, 61}, {99999, 5}, {34, 77}});
    // Longer than the table: every factory row reversed, then extra records.
    std::vector<KeyVal> vecLong(vecFactory.rbegin(), vecFactory.rend());
    // The value 12 marks the record that belongs to the one row of key 34. The extra record added
    // below carries 13, so the result tells which was taken.
    for (KeyVal& stRow : vecLong) {
        if (stRow.key == 34)
            stRow.value = 12;
    }
    vecLong.push_back({34, 13});  // a second record of the key, for a second row that is not there
    vecLong.push_back({77777, 1});
    writeTable(m_objRoot, schemeFile(1, 1), vecLong);

    ASSERT_TRUE(objCtl.init(module("(max_scheme=4)(lensId=1)")));
    objCtl.freezeThread();
    // This init's table has other rows than the files of the first (the display flags differ).
    vecFactory = freshFactory(objCtl);
    // Both tables must keep the factory's keys and order, although one file is shorter and the
    // other is reversed and longer.
    for (u32 s = 0; s < 2; ++s)
        EXPECT_EQ(keysOf(objCtl.table(s)), keysOf(vecFactory)) << s;
    std::vector<KeyVal> vecScheme0 = objCtl.table(0);
    EXPECT_EQ(valueOf(vecScheme0, 34), 77);
    EXPECT_EQ(valueOf(vecScheme0, 2337), 61);
    // Keys without a record in the short file keep their factory values. The record for 99999 has
    // no row and is dropped.
    for (const KeyVal& stRow : vecFactory) {
        if (stRow.key != 34 && stRow.key != 2337) {
            EXPECT_EQ(valueOf(vecScheme0, stRow.key), stRow.value) << stRow.key;
        }
    }
    EXPECT_EQ(objCtl.value(1, 34), 12);
}

class LoadByKeyTest : public TableTest {
protected:
    class Loader : public LifeController {
    public:
        using ISensorController::loadExistingScheme;
        using ISensorController::loadSchemeByKey;
    };
};

// The n-th row of a key takes the n-th record of that key, whether the file holds the table's
// rows in the table's order (whole, short or longer) or in part out of it.
TEST_F(LoadByKeyTest, ExistingFileInOrderOrNotGivesTheNthRecordOfEachKey)
{
    const std::vector<KeyVal> vecRows = {{8000, 0}, {34, 1}, {2337, 2}, {34, 3}, {51, 4}, {34, 5}};
    const std::vector<std::vector<KeyVal>> vecFiles = {
        {{8000, 9}, {34, 10}, {2337, 20}, {34, 30}, {51, 40}, {34, 50}},            // in order
        {{8000, 9}, {34, 10}, {2337, 20}},                                          // short
        {{8000, 9}, {34, 10}, {2337, 20}, {34, 30}, {51, 40}, {34, 50}, {34, 60}},  // longer
        {{8000, 9}, {34, 10}, {34, 30}, {2337, 20}, {51, 40}},                      // out of step
        {{8000, 9}, {51, 40}, {34, 10}, {77, 7}, {34, 30}, {34, 50}, {2337, 20}},   // shuffled
    };
    for (const std::vector<KeyVal>& vecFile : vecFiles) {
        Loader objLoader;
        ASSERT_TRUE(objLoader.layoutTables(2, vecRows.data(), static_cast<u32>(vecRows.size())));
        writeTable(m_objRoot, schemeFile(1, 0), vecFile);
        std::string strFile = m_objRoot.path(schemeFile(1, 0));
        ASSERT_TRUE(objLoader.loadExistingScheme(0, strFile.c_str()));
        std::vector<KeyVal> vecExpected = vecRows;
        for (size_t i = 0; i < vecExpected.size(); ++i) {
            size_t nNth = 0;
            for (size_t j = 0; j < i; ++j)
                nNth += vecRows[j].key == vecRows[i].key ? 1 : 0;
            for (const KeyVal& stRecord : vecFile) {
                if (stRecord.key == vecRows[i].key && nNth-- == 0) {
                    vecExpected[i].value = stRecord.value;
                    break;
                }
            }
        }
        std::vector<KeyVal> vecTable = objLoader.table(0);
        ASSERT_EQ(vecTable.size(), vecExpected.size());
        for (size_t i = 0; i < vecTable.size(); ++i) {
            EXPECT_EQ(vecTable[i].key, vecExpected[i].key) << i;
            EXPECT_EQ(vecTable[i].value, vecExpected[i].value)
                << "row " << i << " of a file of " << vecFile.size() << " records";
        }
        objLoader.releaseTables();
    }
}

TEST_F(LoadByKeyTest, TheNthRowOfAKeyTakesTheNthRecordOfIt)
{
    Loader objLoader;
    // Key 34 stands at index 5, 7 and 8, with 2337 between the first two, so records must be
    // counted per key and not by position.
    std::vector<KeyVal> vecRows = {{8000, 0}, {8001, 0}, {8002, 0}, {8003, 0}, {8004, 0},
                                   {34, 1},   {2337, 2}, {34, 3},   {34, 4}};
    ASSERT_TRUE(objLoader.layoutTables(2, vecRows.data(), static_cast<u32>(vecRows.size())));
    // writeTable takes a path inside the scratch root, while the loader opens the file itself and
    // needs the real path on the host.
    std::string strFile = m_objRoot.path(schemeFile(1, 0));
    writeTable(m_objRoot, schemeFile(1, 0), {{34, 10}, {2337, 20}, {34, 30}});
    objLoader.loadSchemeByKey(0, strFile.c_str());
    std::vector<KeyVal> vecTable = objLoader.table(0);
    EXPECT_EQ(keysOf(vecTable), keysOf(vecRows));
    // The first record of 34 goes to index 5 and the second to index 7, although 2337 lies between
    // them in both lists.
    EXPECT_EQ(vecTable[5].value, 10);
    EXPECT_EQ(vecTable[6].value, 20);
    EXPECT_EQ(vecTable[7].value, 30);
    EXPECT_EQ(vecTable[8].value, 4);  // no third record of 34: the factory value
    // This test laid the tables out itself without an init, so it also releases them itself.
    objLoader.releaseTables();
}

}  // namespace
}  // namespace lifetest
