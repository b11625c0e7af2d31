// Tests of the lens, exposure, light and live-reading operations, the range text and the check.
#include <cstring>
#include <functional>

#include "host/HostTestControls.h"
#include "tests/controller_apply/ApplyTestSupport.h"

using namespace applytest;

namespace {

// Kept as int, the type in which the recorded options are compared. kRange asks the library for a
// command's range record instead of its value.
const int kSet = IA_CMD_OPT_SET;
const int kGet = IA_CMD_OPT_GET;
const int kRange = IA_CMD_OPT_GET_PARAM_RNAGE;

// Builds the range record that the simulated library hands out for a command: a default plus an
// explicit list of values. The list is copied without a bounds check, so it has to fit the
// record's item array; the longest list used here has 35 entries.
ia_dynamic_params_attr_st listedRange(int p_nDefault, const std::vector<int>& p_vecItems)
{
    ia_dynamic_params_attr_st stRange;
    // Clearing first leaves param_type and the unused item slots at zero. The tests rely on
    // param_type 0 meaning a list of values, and RangeTextAnswersWithoutAListOfValues sets it to 1
    // for the other kind.
    memset(&stRange, 0, sizeof(stRange));
    stRange.default_val = p_nDefault;
    stRange.items_cnt = static_cast<int>(p_vecItems.size());
    for (size_t i = 0; i < p_vecItems.size(); ++i)
        stRange.item[i] = p_vecItems[i];
    return stRange;
}

// Goes through the controller's own setter, so the lock takes the same path as in normal use. The
// other fields of the parameter object keep their default-constructed values.
void lockLens(ISensorController& p_objCtl, bool p_bLocked)
{
    SensorZoomFocusParam objParam;
    objParam.setLockZoomFocusEnable(p_bLocked);
    p_objCtl.setSensorZoomFocusParam(objParam);
}

}  // namespace

// Runs each table entry twice: once accepted, where exactly one call on channel 0 is expected, and
// once with the library refusing that command, where the operation has to return false.
TEST_F(ApplyTest, SingleCommandOperationsSendTheirCommand)
{
    // For a get, the third number of stSent is not compared.
    struct Case {
        const char* szName;
        std::function<bool(ISensorController&)> fnOp;
        Sent stSent;
    };
    // The lambdas capture these by reference, so they have to be declared before the table and
    // outlive the loop. nStrategy is an input: its 2 has to match the value expected for command
    // 225.
    int nOut = 0;
    u32 nStat = 0;
    bool bHeat = false;
    int nStrategy = 2;
    const Case cases[] = {
        {"zoomIn", [](ISensorController& c) { return c.zoomIn(); }, {1569, kSet, 1}},
        {"zoomOut", [](ISensorController& c) { return c.zoomOut(); }, {1570, kSet, 1}},
        {"setZoomValue",
         [](ISensorController& c) { return c.setZoomValue(20000); },
         {1568, kSet, 20000}},
        {"setPTZRunState",
         [](ISensorController& c) { return c.setPTZRunState(2); },
         {1632, kSet, 2}},
        {"setFocusValue",
         [](ISensorController& c) { return c.setFocusValue(900); },
         {1552, kSet, 900}},
        {"setFocusMode", [](ISensorController& c) { return c.setFocusMode(2); }, {1536, kSet, 2}},
        {"getFocusMode",
         [&](ISensorController& c) { return c.getFocusMode(nOut); },
         {1536, kGet, 0}},
        {"setDNState", [](ISensorController& c) { return c.setDNState(1); }, {153, kSet, 1}},
        {"getDNState", [&](ISensorController& c) { return c.getDNState(nOut); }, {153, kGet, 0}},
        {"getAFStatistic",
         [&](ISensorController& c) { return c.getAFStatistic(nStat); },
         {1648, kGet, 0}},
        {"getWDR", [&](ISensorController& c) { return c.getWDR(nOut); }, {2368, kGet, 0}},
        {"setExposureStrategy",
         [&](ISensorController& c) { return c.setExposureStrategy(nStrategy); },
         {225, kSet, 2}},
        {"getIRSwitch", [&](ISensorController& c) { return c.getIRSwitch(nOut); }, {160, kGet, 0}},
        {"getWhiteSwitch",
         [&](ISensorController& c) { return c.getWhiteSwitch(nOut); },
         {168, kGet, 0}},
        {"getWhiteMode",
         [&](ISensorController& c) { return c.getWhiteMode(nOut); },
         {169, kGet, 0}},
        {"getLightType",
         [&](ISensorController& c) { return c.getLightType(nOut); },
         {224, kGet, 0}},
        {"getIrisValue", [&](ISensorController& c) { return c.getIrisValue(nOut); }, {82, kGet, 0}},
        {"getHeatStatus",
         [&](ISensorController& c) { return c.getHeatStatus(bHeat); },
         {1606, kGet, 0}},
        {"getTempValue",
         [&](ISensorController& c) { return c.getTempValue(nOut); },
         {1607, kGet, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.szName);
        // The previous entry ends with a recorded call and an injected refusal. A leftover call
        // would break the count of one below.
        sim::clearCalls();
        sim::clearInjections();
        EXPECT_TRUE(k.fnOp(*m_pCtl));
        // An ASSERT, because the lines after it index the first recorded call.
        ASSERT_EQ(1u, sim::calls().size());
        EXPECT_EQ(0, sim::calls()[0].channel);
        EXPECT_EQ(k.stSent.cmd, sent()[0].cmd);
        EXPECT_EQ(k.stSent.opt, sent()[0].opt);
        // For a get the recorded value is the library's answer and depends on its state, so the
        // value is compared for sets alone.
        if (k.stSent.opt == kSet) {
            EXPECT_EQ(k.stSent.value, sent()[0].value);
        }

        sim::clearCalls();
        // The refusal is tied to command and option together, so it hits just the request this
        // operation makes.
        sim::injectResult(k.stSent.cmd, k.stSent.opt, -3);
        EXPECT_FALSE(k.fnOp(*m_pCtl)) << "a refused command gives false";
    }
}

// The order of the reads matters, because the recorded calls are checked by position: the
// execution status is the fourth and the version text the fifth.
TEST_F(ApplyTest, GetsHandTheLibrarysAnswerToTheCaller)
{
    // The prepared answers differ from the starting values of the variables, so a getter that
    // returned true without writing its output would be noticed.
    sim::setTemperature(0, 57);
    sim::setHeating(0, true);
    sim::setValue(0, 153, 1);
    sim::setExecStatus(0, 49, 3);
    sim::setVersionText("ISP V9.9");
    int nTemp = 0;
    bool bHeat = false;
    int nDN = 0;
    int nStatus = 0;
    std::string strVersion = "old";
    EXPECT_TRUE(m_pCtl->getTempValue(nTemp));
    EXPECT_TRUE(m_pCtl->getHeatStatus(bHeat));
    EXPECT_TRUE(m_pCtl->getDNState(nDN));
    EXPECT_TRUE(m_pCtl->getCmdExecStatus(49, nStatus));
    EXPECT_TRUE(m_pCtl->getCameraVerInf(strVersion));
    EXPECT_EQ(57, nTemp);
    EXPECT_TRUE(bHeat);
    EXPECT_EQ(1, nDN);
    EXPECT_EQ(3, nStatus);
    EXPECT_EQ("ISP V9.9", strVersion);
    std::vector<Sent> vecSent = sent();
    ASSERT_EQ(5u, vecSent.size());
    // The status request goes out under the number of the command asked about, here 49, and is
    // told apart from an ordinary get by its option alone.
    EXPECT_EQ((Sent{49, IA_CMD_OPT_GET_EXEC_STATUS, 3}), vecSent[3]);
    EXPECT_EQ(IA_CMD_VERSION_GET, vecSent[4].cmd);
    EXPECT_EQ(kGet, vecSent[4].opt);

    // A refused version read leaves the text as it was.
    sim::injectResult(IA_CMD_VERSION_GET, kGet, -2);
    EXPECT_FALSE(m_pCtl->getCameraVerInf(strVersion));
    EXPECT_EQ("ISP V9.9", strVersion);
}

TEST_F(ApplyTest, IrLedInfoPassesTheCallersRecordThrough)
{
    // Four different words, so that a dropped or swapped one shows. The recorded value is the
    // first word, 7, while the recorded words hold the whole array.
    int arrInfo[SIM_IA_IR_LED_WORDS] = {7, 8, 9, 10};
    EXPECT_TRUE(m_pCtl->setIrLedInfo(arrInfo));
    std::vector<SimIaCall> vecCalls = sim::calls();
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(178, vecCalls[0].cmd);
    EXPECT_EQ(kSet, vecCalls[0].opt);
    EXPECT_EQ(7, vecCalls[0].value);
    EXPECT_EQ(std::vector<int>(arrInfo, arrInfo + SIM_IA_IR_LED_WORDS), vecCalls[0].words);
}

// A step takes two sets: 1536 with value 1, then 1554 for far or 1553 for near. The mode is sent
// again before the second step, although the first has just set it.
TEST_F(ApplyTest, FocusStepsPutFocusIntoModeOneFirst)
{
    EXPECT_TRUE(m_pCtl->focusFar());
    EXPECT_TRUE(m_pCtl->focusNear());
    EXPECT_EQ(
        (std::vector<Sent>{{1536, kSet, 1}, {1554, kSet, 1}, {1536, kSet, 1}, {1553, kSet, 1}}),
        sent());

    // The mode's result does not count; the step's does.
    sim::clearCalls();
    // This refusal stays in force to the end of the test. focusFar succeeds in spite of it, so the
    // later false from focusNear comes from the refused 1553 and not from the mode.
    sim::injectResult(1536, kSet, -1);
    EXPECT_TRUE(m_pCtl->focusFar());
    EXPECT_EQ((std::vector<int>{1536, 1554}), sentCmds());
    sim::injectResult(1553, kSet, -1);
    EXPECT_FALSE(m_pCtl->focusNear());
}

// Without a lens these operations report success and send nothing, so a caller cannot tell from
// the result that nothing moved. The position getters still write their output: 77 becomes 0.
TEST_F(ApplyTest, LensOperationsSucceedWithoutSendingOnAModuleWithoutLens)
{
    m_pCtl->m_bHasLens = false;
    int nPos = 77;
    int nRatio = 5;
    EXPECT_TRUE(m_pCtl->focusFar());
    EXPECT_TRUE(m_pCtl->focusNear());
    EXPECT_TRUE(m_pCtl->setZoomValue(20000));
    EXPECT_TRUE(m_pCtl->setPTZRunState(1));
    EXPECT_TRUE(m_pCtl->setFocusValue(10));
    // The ratio stays at 5. If it were worked out from the returned position 0, it would be 1000,
    // as the first case of the ratio test shows.
    EXPECT_TRUE(m_pCtl->getZoomValue(nPos, nRatio));
    EXPECT_EQ(0, nPos);
    EXPECT_EQ(5, nRatio);
    nPos = 77;
    EXPECT_TRUE(m_pCtl->getFocusValue(nPos));
    EXPECT_EQ(0, nPos);
    EXPECT_TRUE(sim::calls().empty());

    // The other operations do not depend on a lens.
    EXPECT_TRUE(m_pCtl->zoomIn());
    EXPECT_EQ((std::vector<int>{1569}), sentCmds());
}

// Ratios are in thousandths, so 2000 is a ratio of two. Between two whole ratios the value follows
// the position: 20480 lies halfway between 16384 and 24576 and gives 1500. One position past 16384
// adds 1000/8192, about 0.12, and the expected 1001 shows that the fraction is rounded up.
TEST_F(ApplyTest, ZoomRatioIsLinearBetweenTheWholeRatiosPositions)
{
    struct Case {
        int nPos;
        int nRatio;
    };
    // A value the calculation cannot give, so finding it afterwards proves that the ratio was not
    // written. Past 31424 the read still succeeds and returns the position, but leaves the ratio
    // alone.
    const int kUnchanged = -7;
    const Case cases[] = {
        {0, 1000},      {16384, 1000},       {16385, 1001},    {20480, 1500},
        {24576, 2000},  {25920, 2500},       {27264, 3000},    {31328, 15500},
        {31424, 16000}, {31425, kUnchanged}, {-1, kUnchanged},  // a negative position is a huge
                                                                // unsigned one
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nPos);
        sim::setValue(0, 1568, k.nPos);
        int nPos = 0;
        int nRatio = kUnchanged;
        EXPECT_TRUE(m_pCtl->getZoomValue(nPos, nRatio));
        EXPECT_EQ(k.nPos, nPos);
        EXPECT_EQ(k.nRatio, nRatio);
    }
    sim::injectResult(1568, kGet, -1);
    int nPos = 0;
    int nRatio = kUnchanged;
    EXPECT_FALSE(m_pCtl->getZoomValue(nPos, nRatio));
    EXPECT_EQ(kUnchanged, nRatio);
}

// Setting the iris first puts command 16 to 3 and then sends the position through 82. Positions
// below 256 are raised to 256, so 100 and -5 both send 256, while 25600 is the highest position
// sent as it is.
TEST_F(ApplyTest, IrisPositionIsClampedAfterExposureModeThree)
{
    struct Case {
        int nValue;
        int nSent;
    };
    // Above the iris's travel the library sends 2^20, which the sensor refuses.
    const Case cases[] = {{100, 256},     {255, 256},       {256, 256},       {1024, 1024},
                          {25600, 25600}, {25601, 1048576}, {30000, 1048576}, {-5, 256}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nValue);
        sim::clearCalls();
        // The expected result follows from the value sent: up to 25600 the call succeeds, and
        // 1048576 is refused. 25601 is the first position that fails.
        EXPECT_EQ(k.nSent <= 25600, m_pCtl->setIrisValue(k.nValue));
        EXPECT_EQ((std::vector<Sent>{{16, kSet, 3}, {82, kSet, k.nSent}}), sent());
    }
    sim::clearCalls();
    // The single steps use commands of their own, 83 and 84, but go through the same exposure mode
    // command first, once per step.
    EXPECT_TRUE(m_pCtl->irisUp());
    EXPECT_TRUE(m_pCtl->irisDown());
    EXPECT_EQ((std::vector<Sent>{{16, kSet, 3}, {83, kSet, 1}, {16, kSet, 3}, {84, kSet, 1}}),
              sent());

    // Exposure mode refused: nothing further is sent.
    sim::injectResult(16, kSet, -2);
    const std::function<bool()> arrIris[] = {[&] { return m_pCtl->setIrisValue(1000); },
                                             [&] { return m_pCtl->irisUp(); },
                                             [&] {
                                                 return m_pCtl->irisDown();
                                             }};
    // clearCalls removes the recorded calls and not the injected refusal, so the three operations
    // all meet the refused mode and stop after command 16.
    for (const std::function<bool()>& fnOp : arrIris) {
        sim::clearCalls();
        EXPECT_FALSE(fnOp());
        EXPECT_EQ((std::vector<int>{16}), sentCmds());
    }
}

// The two lights must not be on together, so switching one on first reads the other and turns it
// off if needed. The white switch is sent as command 168 but stored under 170; the infrared switch
// uses 160 for both.
TEST_F(ApplyTest, SwitchingOneLightOnSwitchesTheOtherOff)
{
    layout(1, 0);
    // White light on: the infrared switch turns it off first, stored and applied.
    setCached(0, 170, 1);
    // The live value and the table entry are prepared separately. The live 1 is what the operation
    // reads to decide that white has to go off; the stored 1 makes the 0 a change against the
    // table, since an unchanged value is not sent.
    sim::setValue(0, 168, 1);
    EXPECT_TRUE(m_pCtl->setIRSwitch(1));
    // The order matters: read white, switch white off, then switch infrared on, so the two are not
    // lit at the same time in between.
    EXPECT_EQ((std::vector<Sent>{{168, kGet, 1}, {168, kSet, 0}, {160, kSet, 1}}), sent());
    EXPECT_EQ(0, cached(0, 170));
    EXPECT_EQ(1, cached(0, 160));

    // Switching off touches only the one light.
    sim::clearCalls();
    // No read of 168 here: switching a light off cannot conflict with the other one.
    EXPECT_TRUE(m_pCtl->setIRSwitch(0));
    EXPECT_EQ((std::vector<Sent>{{160, kSet, 0}}), sent());

    // The mirror image: infrared on, white switched on.
    setCached(0, 160, 1);
    sim::setValue(0, 160, 1);
    sim::clearCalls();
    EXPECT_TRUE(m_pCtl->setWhiteSwitch(1));
    EXPECT_EQ((std::vector<Sent>{{160, kGet, 1}, {160, kSet, 0}, {168, kSet, 1}}), sent());
    EXPECT_EQ(0, cached(0, 160));
    EXPECT_EQ(1, cached(0, 170));

    // Other light off: only the read and the switch.
    sim::clearCalls();
    // The previous step left 170 stored as 1. Without this line the second switch-on would be
    // unchanged against the table and no set of 168 would be sent.
    setCached(0, 170, 0);
    EXPECT_TRUE(m_pCtl->setWhiteSwitch(1));
    EXPECT_EQ((std::vector<Sent>{{160, kGet, 0}, {168, kSet, 1}}), sent());
}

// The new light comes on only after the other is known to be off. The first half refuses the read
// of the other light, the second half its switch-off.
TEST_F(ApplyTest, LightSwitchFailsWhenTheOtherLightCannotBeReadOrSwitchedOff)
{
    layout(1, 0);
    sim::injectResult(168, kGet, -1);
    EXPECT_FALSE(m_pCtl->setIRSwitch(1));
    EXPECT_EQ((std::vector<int>{168}), sentCmds());

    // The refused read has to go, or the second half would stop at the same place and not reach
    // the switch-off.
    sim::clearInjections();
    sim::clearCalls();
    setCached(0, 170, 1);
    sim::setValue(0, 168, 1);
    sim::injectResult(168, kSet, -4);
    EXPECT_FALSE(m_pCtl->setIRSwitch(1));
    // The two entries are the read and the refused set of 168. Command 160 is missing, and its
    // table entry stays 0, so table and library agree that infrared is off.
    EXPECT_EQ((std::vector<int>{168, 168}), sentCmds()) << "infrared is not switched on";
    EXPECT_EQ(0, cached(0, 160));
}

// The white mode is sent as command 169 but stored under 171, whereas the light type uses 224 in
// both places. Setting a value therefore has to update the table as well as the library.
TEST_F(ApplyTest, WhiteModeAndLightTypeAreSetThroughTheTables)
{
    layout(1, 0);
    EXPECT_TRUE(m_pCtl->setWhiteMode(2));
    EXPECT_EQ(2, cached(0, 171));
    EXPECT_TRUE(m_pCtl->setLightType(3));
    EXPECT_EQ(3, cached(0, 224));
    EXPECT_EQ((std::vector<Sent>{{169, kSet, 2}, {224, kSet, 3}}), sent());

    sim::clearCalls();
    // 4 and -1 are turned down before a call is made, and the table keeps the 3 stored above.
    EXPECT_FALSE(m_pCtl->setLightType(4));
    EXPECT_FALSE(m_pCtl->setLightType(-1));
    EXPECT_TRUE(sim::calls().empty());
    EXPECT_EQ(3, cached(0, 224));
}

// Sets up a shutter with four steps, 100, 200, 400 and 800, at indexes 0 to 3. The operations
// under test work on positions in this list, while the library is sent the values.
class ShutterTest : public ApplyTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the layout and the simulated lists are put on
        // top of what it creates.
        ApplyTest::SetUp();
        layout(1, 0);
        // Command 49 has to be in this list for the steps to exist, as NoListNoSteps shows. It
        // stands second, so the search has to go past the first entry.
        sim::setCommandList({50, 49});
        sim::setRange(49, listedRange(200, {100, 200, 400, 800}));
    }
    // The shutter values that reached the library as sets.
    std::vector<int> shutterSets()
    {
        std::vector<int> vecSets;
        for (const Sent& s : sent()) {
            // Range requests and reads use number 49 too, so the option is needed to pick out the
            // sets.
            if (s.cmd == 49 && s.opt == kSet)
                vecSets.push_back(s.value);
        }
        return vecSets;
    }
};

TEST_F(ShutterTest, IndexOfTheValueInForce)
{
    // 400 is the third value of the list, hence index 2.
    sim::setValue(0, 49, 400);
    int nIndex = -1;
    EXPECT_TRUE(m_pCtl->getShutterValue(nIndex));
    EXPECT_EQ(2, nIndex);
    // Three requests in this order: the command list, whose recorded value 2 is the number of
    // commands listed, then the range of 49 with its default 200, then the value in force.
    EXPECT_EQ((std::vector<Sent>{
                  {IA_CMD_DYNAMIC_PARAMS_CMDS_GET, kGet, 2}, {49, kRange, 200}, {49, kGet, 400}}),
              sent());

    // A value the list does not hold, or a failed read, gives false.
    sim::setValue(0, 49, 300);
    nIndex = -1;
    EXPECT_FALSE(m_pCtl->getShutterValue(nIndex));
    EXPECT_EQ(-1, nIndex);
    sim::injectResult(49, kGet, -1);
    EXPECT_FALSE(m_pCtl->getShutterValue(nIndex));
}

// A step starts from the value the library reports, finds it in the list and moves to its
// neighbour: 400 goes up to 800 and down to 200. At 800 or 100 there is no further neighbour and
// the value stays.
TEST_F(ShutterTest, StepsUpAndDownStayAtTheEnds)
{
    struct Case {
        int nAt;
        bool bUp;
        int nSet;
    };
    const Case cases[] = {
        {400, true, 800}, {800, true, 800}, {100, false, 100}, {400, false, 200}, {200, true, 400}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.nAt << (k.bUp ? " up" : " down"));
        // The live value decides where the step starts, the stored one whether the result counts
        // as a change. Both get the same starting value so that the two agree.
        sim::setValue(0, 49, k.nAt);
        setCached(0, 49, k.nAt);
        sim::clearCalls();
        EXPECT_TRUE(k.bUp ? m_pCtl->shutterUp() : m_pCtl->shutterDown());
        EXPECT_EQ(k.nSet, cached(0, 49));
        // At an end the same value is set again; unchanged against the table, it is skipped.
        std::vector<int> vecExpected;
        // From 800 up the target is 800 again, equal to the table, so no set is expected although
        // the operation returns true.
        if (k.nSet != k.nAt)
            vecExpected.push_back(k.nSet);
        EXPECT_EQ(vecExpected, shutterSets());
    }
    // 300 lies between two steps. It is not rounded to a neighbour; both directions fail.
    sim::setValue(0, 49, 300);
    EXPECT_FALSE(m_pCtl->shutterUp());
    EXPECT_FALSE(m_pCtl->shutterDown());
}

TEST_F(ShutterTest, SettingByIndex)
{
    struct Case {
        int nIndex;
        bool bResult;
        int nSet;
    };
    // Index 3 is the last of the four steps, 4 the first beyond them and -1 below them. An index
    // outside the list gives false and sends nothing.
    const Case cases[] = {{0, true, 100}, {3, true, 800}, {4, false, 0}, {-1, false, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nIndex);
        // 1 is not one of the steps, so an accepted index is a change against the table and does
        // reach the library.
        setCached(0, 49, 1);
        sim::clearCalls();
        EXPECT_EQ(k.bResult, m_pCtl->setShutterValue(k.nIndex));
        std::vector<int> vecExpected;
        if (k.bResult)
            vecExpected.push_back(k.nSet);
        EXPECT_EQ(vecExpected, shutterSets());
    }
}

TEST_F(ShutterTest, OnlyTheFirstThirtyValuesAreSteps)
{
    std::vector<int> vecItems;
    // The values are 10, 20 and so on up to 350, so index 29 holds 300 and index 30 holds 310. The
    // record contains 310, yet it is refused as a step.
    for (int i = 1; i <= 35; ++i)
        vecItems.push_back(i * 10);
    sim::setRange(49, listedRange(10, vecItems));
    EXPECT_TRUE(m_pCtl->setShutterValue(29));
    EXPECT_EQ((std::vector<int>{300}), shutterSets());
    EXPECT_FALSE(m_pCtl->setShutterValue(30));

    sim::setValue(0, 49, 310);
    int nIndex = -1;
    EXPECT_FALSE(m_pCtl->getShutterValue(nIndex)) << "the 31st value is not a step";
    sim::setValue(0, 49, 300);
    // With 300 both live and stored, an upward step that stays at 300 sends nothing. A step on to
    // 310 would show up as a set.
    setCached(0, 49, 300);
    sim::clearCalls();
    EXPECT_TRUE(m_pCtl->shutterUp());
    EXPECT_TRUE(shutterSets().empty()) << "300 is the last step";
}

TEST_F(ShutterTest, NoListNoSteps)
{
    // The range record from SetUp is still in place; what is gone is the entry for 49 in the
    // command list. That alone makes setting, stepping and reading the index fail.
    sim::setCommandList({50});
    EXPECT_FALSE(m_pCtl->setShutterValue(0));
    sim::setValue(0, 49, 100);
    EXPECT_FALSE(m_pCtl->shutterUp());
    int nIndex = -1;
    EXPECT_FALSE(m_pCtl->getShutterValue(nIndex));
    EXPECT_TRUE(shutterSets().empty());
}

// The answer comes in two parts, the default as a number and the values as text joined by single
// spaces with none at the end.
TEST_F(ApplyTest, RangeTextOfAListedCommand)
{
    sim::setCommandList({50, 49, 52});
    sim::setRange(49, listedRange(200, {100, 200, 400}));
    sim::setRange(52, listedRange(1, {1, 2}));
    int nDefault = 0;
    std::string strText;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m_pCtl->getSensorParamRange(49, nDefault, strText));
    std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(200, nDefault);
    EXPECT_EQ("100 200 400", strText);
    // The printed line is compared as a whole, so its spelling and the closing line break are part
    // of what is fixed here.
    EXPECT_EQ("cmd=49 DefaltParam=200 strParamRange=100 200 400\n", strOut);
    EXPECT_EQ((std::vector<Sent>{{IA_CMD_DYNAMIC_PARAMS_CMDS_GET, kGet, 3}, {49, kRange, 200}}),
              sent());

    // Listed but not one of the seven, or not listed: false, untouched, no range request.
    struct Case {
        int nCmd;
    };
    for (const Case& k : {Case{52}, Case{51}, Case{7}}) {
        SCOPED_TRACE(k.nCmd);
        sim::clearCalls();
        // Refilled on each pass, so that an output written by one refused command cannot be hidden
        // by the next.
        nDefault = -3;
        strText = "keep";
        EXPECT_FALSE(m_pCtl->getSensorParamRange(k.nCmd, nDefault, strText));
        EXPECT_EQ(-3, nDefault);
        EXPECT_EQ("keep", strText);
        EXPECT_EQ((std::vector<int>{IA_CMD_DYNAMIC_PARAMS_CMDS_GET}), sentCmds());
    }
}

TEST_F(ApplyTest, RangeTextAnswersWithoutAListOfValues)
{
    sim::setCommandList({82});
    ia_dynamic_params_attr_st stSpan = listedRange(1024, {});
    // With this type the record does not count as a list of values. The call returns true but
    // writes neither output, so a true result alone does not mean that the default was filled in.
    stSpan.param_type = 1;
    sim::setRange(82, stSpan);
    int nDefault = -3;
    std::string strText = "keep";
    EXPECT_TRUE(m_pCtl->getSensorParamRange(82, nDefault, strText));
    EXPECT_EQ(-3, nDefault);
    EXPECT_EQ("keep", strText);

    // Zero values: default taken, text unchanged, the line still printed.
    sim::setRange(82, listedRange(512, {}));
    testing::internal::CaptureStdout();
    // This record has type 0 and a count of 0. The default 512 is taken, and the printed text is
    // the caller's own "keep", since no values replaced it.
    EXPECT_TRUE(m_pCtl->getSensorParamRange(82, nDefault, strText));
    EXPECT_EQ("cmd=82 DefaltParam=512 strParamRange=keep\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(512, nDefault);
}

TEST_F(ApplyTest, RangeTextFailuresAreAssertedWithTheirChecks)
{
    // Without the command list there is nothing to search, so the call reports the failed check on
    // standard output and returns false.
    sim::injectResult(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, kGet, -1);
    int nDefault = -3;
    std::string strText;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_pCtl->getSensorParamRange(49, nDefault, strText));
    std::string strOut = testing::internal::GetCapturedStdout();
    // The message holds the checked expression word for word, variable names and spacing included,
    // so a change to that expression has to be repeated here. Searching for it leaves room for
    // other text around it.
    EXPECT_NE(
        std::string::npos,
        strOut.find("SNS_SUCCESS == ia_ioctrl_v2(m_nCameraID-1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, "
                    "IA_CMD_OPT_GET, (void*)(&dnaCmdList))   ~~~Assertion failed.\n"))
        << strOut;
    EXPECT_EQ(-3, nDefault);

    // A refused range request: reported, then the cleared record answers.
    sim::clearInjections();
    sim::setCommandList({49});
    sim::injectResult(49, kRange, -4);
    testing::internal::CaptureStdout();
    // A refused range request does not fail the call, unlike a refused command list. The cleared
    // record reads as a list with default 0 and no values, which is why nDefault changes from -3
    // to 0.
    EXPECT_TRUE(m_pCtl->getSensorParamRange(49, nDefault, strText));
    strOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              strOut.find("SNS_SUCCESS == doIaCmd(p_nCmd, IA_CMD_OPT_GET_PARAM_RNAGE, "
                          "(void*)(&stDynamicParam))   ~~~Assertion failed.\n"))
        << strOut;
    EXPECT_NE(std::string::npos, strOut.find("cmd=49 DefaltParam=0 strParamRange=\n")) << strOut;
    EXPECT_EQ(0, nDefault);
}

// The same refusal as in the previous test, but with the debug level set so that a failed check
// ends the process instead of returning false.
TEST_F(ApplyTest, RangeTextAbortsWithItsSignatureWhenAssertionsAbort)
{
    // In this style the test program is started afresh for the death check instead of continuing
    // from a bare fork, which matters when other threads may be running.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    setDebugLevel(1, 1);
    sim::injectResult(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, kGet, -1);
    int nDefault = 0;
    std::string strText;
    // The pattern is a regular expression matched against the child's error output, so the
    // parentheses are escaped. It contains the full signature, and a changed parameter list has to
    // be changed here too.
    EXPECT_DEATH(m_pCtl->getSensorParamRange(49, nDefault, strText),
                 "bool ISensorController::getSensorParamRange\\(int, int&, std::string&\\): "
                 "Assertion `bRet' failed");
}

TEST_F(ApplyTest, RangeWalkStopsAtTheListsRoomWhateverCountTheLibraryGives)
{
    sim::setCommandList({50});
    // The library claims 1000 commands while one is set. The search for 49 has to end at the size
    // of the list record and return false instead of following the count.
    sim::setCommandCount(1000);
    int nDefault = -3;
    std::string strText;
    EXPECT_FALSE(m_pCtl->getSensorParamRange(49, nDefault, strText));
    EXPECT_EQ(-3, nDefault);
}

// The two texts differ in their second number: 2 leads to a get and 0 to a set. A get replaces the
// caller's text with the result, a set leaves it as it was.
TEST_F(ApplyTest, SensorCheckGetsOrSetsTheRecord)
{
    sim::setSensorCheckResult(42);
    std::string strText = "(1,2,3)";
    EXPECT_EQ(0, m_pCtl->SensorCheck(strText));
    EXPECT_EQ("42", strText);
    std::vector<SimIaCall> vecCalls = sim::calls();
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(0, vecCalls[0].channel);
    EXPECT_EQ(IA_CMD_SENSOR_CHECK, vecCalls[0].cmd);
    EXPECT_EQ(kGet, vecCalls[0].opt);
    // The first three words are the numbers from the text; the fourth is where the library puts
    // its result, 42.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 42}), vecCalls[0].words);

    sim::clearCalls();
    strText = "(1,0,3)";
    EXPECT_EQ(0, m_pCtl->SensorCheck(strText));
    EXPECT_EQ("(1,0,3)", strText);
    vecCalls = sim::calls();
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(kSet, vecCalls[0].opt);
    EXPECT_EQ((std::vector<int>{1, 0, 3, 0}), vecCalls[0].words);

    // The library's code is passed up unchanged.
    sim::injectResult(IA_CMD_SENSOR_CHECK, kSet, -6);
    // strText still holds "(1,0,3)", so this goes out as a set and meets the refusal. The code
    // itself comes back, where most operations here give just true or false.
    EXPECT_EQ(-6, m_pCtl->SensorCheck(strText));
}

TEST_F(ApplyTest, MalformedSensorCheckTextPrintsTheFailureLine)
{
    // The cases are missing parentheses, one number too few, an empty text and a missing closing
    // parenthesis.
    for (const char* szText : {"1,2,3", "(1,2)", "", "(1,2,3"}) {
        SCOPED_TRACE(szText);
        std::string strText = szText;
        testing::internal::CaptureStdout();
        // The result is 0, the same as for an accepted check, so the printed line is the one sign
        // of the failure.
        EXPECT_EQ(0, m_pCtl->SensorCheck(strText));
        std::string strOut = testing::internal::GetCapturedStdout();
        EXPECT_EQ(0u, strOut.find("ISensorController.cpp")) << strOut;
        std::string strTail = std::string(" getParameters fail p_strIds = ") + szText + " \n";
        // Guards the subtraction below: with a shorter output the unsigned difference would wrap
        // round and substr would throw.
        ASSERT_GE(strOut.size(), strTail.size());
        EXPECT_EQ(strTail, strOut.substr(strOut.size() - strTail.size())) << strOut;
        EXPECT_EQ(strText, szText);
    }
    EXPECT_TRUE(sim::calls().empty());
}

// A locked lens differs from a missing one in what the getters write: here the position stays at
// 5, while without a lens it is set to 0.
TEST_F(ApplyTest, LensLockMakesLensReadsSucceedWithoutACall)
{
    lockLens(*m_pCtl, true);
    int nTemp = 33;
    bool bHeat = true;
    int nPos = 5;
    int nRatio = 9;
    EXPECT_TRUE(m_pCtl->getTempValue(nTemp));
    EXPECT_TRUE(m_pCtl->getHeatStatus(bHeat));
    EXPECT_TRUE(m_pCtl->getFocusValue(nPos));
    EXPECT_TRUE(m_pCtl->focusFar());
    EXPECT_EQ(33, nTemp);
    EXPECT_TRUE(bHeat);
    EXPECT_EQ(5, nPos);
    // The skipped read counts as a success, so the ratio is still worked out, from the 5 already
    // in nPos. That is below 16384 and gives 1000.
    EXPECT_TRUE(m_pCtl->getZoomValue(nPos, nRatio));
    EXPECT_EQ(5, nPos);
    EXPECT_EQ(1000, nRatio) << "the ratio follows the position left as it was";
    EXPECT_TRUE(sim::calls().empty());

    // Outside the lens range the lock changes nothing.
    EXPECT_TRUE(m_pCtl->setPTZRunState(1));
    EXPECT_EQ((std::vector<int>{1632}), sentCmds());
}

// The lens moves on the simulated clock: the library's zoom operations show it under way, and
// the lens's travel holds.
TEST_F(ApplyTest, ZoomTakesItsTimeAndItsStatusSaysSo)
{
    // A failed ASSERT returns from the test at once. The destructor runs even then, so the
    // simulated clock does not carry over into later tests.
    struct ClockGuard {
        ~ClockGuard() { hosttest::clearClock(); }
    } objClockGuard;
    const int kNoon = 12 * 3600;
    ASSERT_TRUE(hosttest::setClockSeconds(kNoon));
    // Reset after the clock is set, so that the lens state begins under the simulated time. The
    // first read below shows that it starts at 16384.
    sim::reset();
    ASSERT_TRUE(m_pCtl->setZoomValue(24576));
    int nPos = 0;
    int nRatio = 0;
    int nStatus = -1;
    ASSERT_TRUE(m_pCtl->getZoomValue(nPos, nRatio));
    EXPECT_EQ(16384, nPos);
    ASSERT_TRUE(m_pCtl->getCmdExecStatus(1568, nStatus));
    EXPECT_EQ(1, nStatus) << "moving";
    ASSERT_TRUE(hosttest::setClockSeconds(kNoon + 2));
    ASSERT_TRUE(m_pCtl->getZoomValue(nPos, nRatio));
    // After two seconds the lens has covered 22400 - 16384 = 6016, or 3008 a second. The whole way
    // is 8192, so by the third second it has arrived and rests at 24576 without overshooting.
    EXPECT_EQ(22400, nPos);
    ASSERT_TRUE(hosttest::setClockSeconds(kNoon + 3));
    ASSERT_TRUE(m_pCtl->getZoomValue(nPos, nRatio));
    EXPECT_EQ(24576, nPos);
    EXPECT_EQ(2000, nRatio);
    ASSERT_TRUE(m_pCtl->getCmdExecStatus(1568, nStatus));
    EXPECT_EQ(0, nStatus) << "arrived";
    EXPECT_FALSE(m_pCtl->setZoomValue(99999)) << "beyond the lens's travel";
    EXPECT_FALSE(m_pCtl->setFocusValue(3001));
}
