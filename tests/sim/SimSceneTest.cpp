// Tests of the simulated scene: light over the day, the day/night control and the moving lens.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimIa.h"
#include "tests/common/SensorTestSupport.h"
#include "tests/sim/SimTestSupport.h"

namespace {

const int kSet = IA_CMD_OPT_SET;

int iaSet(int channel, int cmd, int value)
{
    return ia_ioctrl_v2(channel, cmd, kSet, &value);
}

int iaGet(int channel, int cmd)
{
    int value = -12345;
    EXPECT_EQ(0, ia_ioctrl_v2(channel, cmd, IA_CMD_OPT_GET, &value)) << "cmd " << cmd;
    return value;
}

int execStatus(int channel, int cmd)
{
    int status = -1;
    EXPECT_EQ(0, ia_ioctrl_v2(channel, cmd, IA_CMD_OPT_GET_EXEC_STATUS, &status)) << "cmd " << cmd;
    return status;
}

int dayNight()
{
    return iaGet(0, 153);
}

// The lux that the bundled profile's sensor measures as this level (100 at 10000 lux, log scale).
int luxForLevel(double level)
{
    return static_cast<int>(std::ceil(std::pow(10.0, level / 25.0) - 1.0));
}

void setThresholds(int dayToNight, int nightToDay)
{
    dn_thr_st thr = {dayToNight, nightToDay, 5};
    ASSERT_EQ(0, ia_ioctrl_v2(0, 145, kSet, &thr));
    ASSERT_EQ(0, ia_ioctrl_v2(0, 146, kSet, &thr));
}

// The flips of channel 0 (the bundled profile's other three channels see the same light).
std::vector<SimDayNightFlip> flipsOfChannel0()
{
    std::vector<SimDayNightFlip> flips;
    for (const SimDayNightFlip& flip : sim::dayNightFlips())
        if (flip.channel == 0)
            flips.push_back(flip);
    return flips;
}

std::string hhmmss(int secondOfDay)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", secondOfDay / 3600, secondOfDay / 60 % 60,
                  secondOfDay % 60);
    return text;
}

class SimSceneTest : public SimIaTest {
protected:
    void TearDown() override
    {
        sim::clearLux();
        SimIaTest::TearDown();
    }

    std::string writeProfile(const std::string& text)
    {
        std::string path = m_objRoot.path("/scene.profile");
        std::ofstream(path.c_str()) << text;
        return path;
    }

    // Runs the clock second by second and collects the day/night state of every second.
    std::vector<int> statesOver(int seconds)
    {
        std::vector<int> states;
        for (int i = 0; i < seconds; ++i) {
            runFor(1);
            states.push_back(dayNight());
        }
        return states;
    }

    ScratchRoot m_objRoot;
};

}  // namespace

// Thresholds 30 and 60 with a 5 s delay (the bundled profile's) and the lamps off: a level
// between the thresholds changes nothing, a crossing must hold for the whole delay.
TEST_F(SimSceneTest, AutomaticStateFlipsAfterTheDelayAndHoldsInsideTheHysteresis)
{
    ASSERT_EQ(0, iaSet(0, 160, 0));
    ASSERT_EQ(0, iaSet(0, 168, 0));
    sim::setLux(luxForLevel(80));
    EXPECT_EQ(0, dayNight());

    sim::setLux(luxForLevel(45));
    statesOver(120);
    EXPECT_EQ(0, dayNight()) << "inside the hysteresis the day stays";

    sim::setLux(luxForLevel(20));
    // Below the threshold from the next second on; night once that has held for 5 s more.
    EXPECT_EQ(std::vector<int>({0, 0, 0, 0, 0, 1}), statesOver(6));
    std::vector<SimDayNightFlip> flips = flipsOfChannel0();
    ASSERT_EQ(1u, flips.size());
    EXPECT_EQ(1, flips[0].state);
    EXPECT_EQ(0, flips[0].channel);
    EXPECT_EQ(kNoon + 126, flips[0].secondOfDay);
    EXPECT_EQ(21, flips[0].level);

    sim::setLux(luxForLevel(45));
    statesOver(120);
    EXPECT_EQ(1, dayNight()) << "inside the hysteresis the night stays";

    // A crossing that breaks off starts its delay again.
    sim::setLux(luxForLevel(65));
    statesOver(3);
    sim::setLux(luxForLevel(45));
    statesOver(1);
    sim::setLux(luxForLevel(65));
    EXPECT_EQ(std::vector<int>({1, 1, 1, 1, 1, 0}), statesOver(6));

    // Delay 0: the flip falls on the second of the crossing.
    ASSERT_EQ(0, iaSet(0, 147, 0));
    sim::setLux(luxForLevel(10));
    EXPECT_EQ(std::vector<int>({1}), statesOver(1));
}

TEST_F(SimSceneTest, ThresholdsAndSensitivityComeFromTheLibrarysRecords)
{
    ASSERT_EQ(0, iaSet(0, 160, 0));
    sim::setLux(luxForLevel(45));
    setThresholds(50, 70);
    EXPECT_EQ(std::vector<int>({0, 0, 0, 0, 0, 1}), statesOver(6))
        << "45 is below a threshold of 50";

    // Sensitivity 10 sees the scene 10 points brighter: 45 measures 55, above 50 but not 70.
    dn_thr_st thr = {50, 70, 10};
    ASSERT_EQ(0, ia_ioctrl_v2(0, 154, kSet, &thr));
    statesOver(20);
    EXPECT_EQ(1, dayNight());
    SimSceneReading reading;
    ASSERT_TRUE(sim::sceneReading(0, reading));
    EXPECT_NEAR(55.0, reading.level, 0.2);
    setThresholds(50, 54);
    EXPECT_EQ(std::vector<int>({1, 1, 1, 1, 1, 0}), statesOver(6));
}

// Infrared on at night raises the measured light: thresholds 30/40 with a lamp worth 25
// points make the camera flip back and forth, the defaults 30/60 hold the night.
TEST_F(SimSceneTest, InfraredAtNightMakesCloseThresholdsOscillate)
{
    sim::setLux(luxForLevel(20));
    ASSERT_EQ(0, iaSet(0, 160, 1));  // infrared on, light type infrared
    setThresholds(30, 60);
    statesOver(6);
    ASSERT_EQ(1, dayNight());
    SimSceneReading reading;
    ASSERT_TRUE(sim::sceneReading(0, reading));
    EXPECT_NEAR(45.0, reading.level, 1.5) << "20 of the scene and 25 of the lamp";
    statesOver(300);
    EXPECT_EQ(1u, flipsOfChannel0().size()) << "45 stays below 60: no oscillation";

    setThresholds(30, 40);
    sim::clearDayNightFlips();
    std::vector<int> states = statesOver(60);
    std::vector<SimDayNightFlip> flips = flipsOfChannel0();
    ASSERT_GE(flips.size(), 8u) << "night -> lamp on -> day -> lamp off -> night ...";
    for (size_t i = 1; i < flips.size(); ++i) {
        EXPECT_NE(flips[i - 1].state, flips[i].state);
        EXPECT_EQ(6, flips[i].elapsed - flips[i - 1].elapsed)
            << "the crossing holds 5 s, flips on the 6th";
    }

    // A lamp switched on lights only at night; a white light switched on stays dark while the
    // light type is infrared, so with the infrared off the night loses the 25 points.
    sim::setDayNight(0, 1);
    ASSERT_TRUE(sim::sceneReading(0, reading));
    ASSERT_EQ(0, iaSet(0, 160, 0));
    ASSERT_EQ(0, iaSet(0, 168, 1));
    SimSceneReading off;
    ASSERT_TRUE(sim::sceneReading(0, off));
    EXPECT_NEAR(25.0, reading.level - off.level, 0.01);
    ASSERT_EQ(0, iaSet(0, 160, 1));
    sim::setDayNight(0, 0);
    SimSceneReading day;
    ASSERT_TRUE(sim::sceneReading(0, day));
    EXPECT_NEAR(off.level, day.level, 0.01) << "by day the lamp adds nothing";
    sim::clearDayNight(0);
}

TEST_F(SimSceneTest, ForcedAndTimedModesActWhenSentAndAtTheirTimes)
{
    sim::setLux(0);
    statesOver(6);
    ASSERT_EQ(1, dayNight());
    ASSERT_EQ(0, iaSet(0, 144, 1));
    EXPECT_EQ(0, dayNight()) << "forced day at once, in the dark";
    statesOver(30);
    EXPECT_EQ(0, dayNight());
    ASSERT_EQ(0, iaSet(0, 144, 2));
    EXPECT_EQ(1, dayNight());
    sim::setLux(50000);
    statesOver(30);
    EXPECT_EQ(1, dayNight()) << "forced night in full sun";

    // Timed: night from 18:30 to 06:15, whatever the light.
    dn_time_st times = {18, 30, 6, 15};
    for (int cmd = 149; cmd <= 152; ++cmd)
        ASSERT_EQ(0, ia_ioctrl_v2(0, cmd, kSet, &times));
    ASSERT_EQ(0, iaSet(0, 144, 3));
    EXPECT_EQ(0, dayNight()) << "noon is day";
    setClock(18 * 3600 + 29 * 60 + 58);
    EXPECT_EQ(std::vector<int>({0, 1, 1}), statesOver(3));
    EXPECT_EQ(18 * 3600 + 30 * 60, flipsOfChannel0().back().secondOfDay);
    setClock(6 * 3600 + 14 * 60 + 59);  // on through midnight
    EXPECT_EQ(1, dayNight());
    EXPECT_EQ(std::vector<int>({0}), statesOver(1));
    EXPECT_EQ(6 * 3600 + 15 * 60, flipsOfChannel0().back().secondOfDay);
}

TEST_F(SimSceneTest, TraceTellsEachFlip)
{
    TraceCapture trace;
    sim::setTrace(trace.stream());
    ASSERT_EQ(0, iaSet(1, 160, 0));
    ASSERT_EQ(0, iaSet(1, 147, 0));
    sim::setLux(0);
    runFor(1);
    SimSceneReading reading;
    ASSERT_TRUE(sim::sceneReading(1, reading));
    sim::setTrace(nullptr);
    EXPECT_NE(std::string::npos, trace.text().find("dn ch=1 night at=12:00:01 level=0\n"))
        << trace.text();
}

// A test's or the library's forced state (setDNState) holds against the light until cleared.
TEST_F(SimSceneTest, AForcedStateHoldsUntilCleared)
{
    sim::setDayNight(0, 1);
    statesOver(30);
    EXPECT_EQ(1, dayNight());
    sim::clearDayNight(0);
    EXPECT_EQ(0, dayNight()) << "the noon sun of the bundled profile";
    ASSERT_EQ(0, iaSet(0, 153, 1));
    statesOver(30);
    EXPECT_EQ(1, dayNight());
}

// A falling light curve: the flip falls where the curve crosses the threshold, plus the delay.
TEST_F(SimSceneTest, FlipFallsWhereTheLightCurveCrossesTheThreshold)
{
    ASSERT_TRUE(
        sim::loadProfile(writeProfile("channels 1\nlight_scale 10000\n"
                                      "light 06:00 20\nlight 18:00 20\nlight 18:30 2\n"
                                      "value 144 0\nvalue 145 30\nvalue 146 60\nvalue 147 5\n"
                                      "value 154 5\n")))
        << sim::profileError();
    setClock(17 * 3600 + 59 * 60);
    sim::reset();
    EXPECT_EQ(0, dayNight());
    runFor(21 * 60);  // one jump: the simulator counts the seconds in between all the same
    EXPECT_EQ(1, dayNight());

    // The first second whose level is below 30 by the curve's own formula.
    int crossing = -1;
    for (int t = 18 * 3600; t <= 18 * 3600 + 1800 && crossing < 0; ++t) {
        double lux = 20.0 - 18.0 * (t - 18 * 3600) / 1800.0;
        if (25.0 * std::log10(1.0 + lux) < 30.0)
            crossing = t;
    }
    ASSERT_GT(crossing, 0);
    std::vector<SimDayNightFlip> flips = sim::dayNightFlips();
    ASSERT_EQ(1u, flips.size());
    EXPECT_EQ(hhmmss(crossing + 5), hhmmss(flips[0].secondOfDay));
}

// A ramp that dips into the band between the thresholds and climbs back flips nothing; one
// that dips below the lower threshold for less than the delay flips nothing either.
TEST_F(SimSceneTest, RampsInsideTheHysteresisOrShorterThanTheDelayFlipNothing)
{
    const std::string kSettings =
        "value 144 0\nvalue 145 30\nvalue 146 60\nvalue 147 5\nvalue 154 5\n";
    // 1000 lux measures 75, 50 lux 42.7: inside the band at the bottom.
    ASSERT_TRUE(
        sim::loadProfile(writeProfile("channels 1\nlight 12:00 1000\nlight 13:00 50\n"
                                      "light 14:00 1000\n" +
                                      kSettings)));
    setClock(11 * 3600);
    sim::reset();
    EXPECT_EQ(0, dayNight());
    runFor(4 * 3600);
    EXPECT_EQ(0, dayNight());
    EXPECT_TRUE(sim::dayNightFlips().empty());

    // Below 30 (14.8 lux) for about 4 s around 13:00:00 only: 16 lux at 12:59:58, 13 at 13:00:00.
    ASSERT_TRUE(
        sim::loadProfile(writeProfile("channels 1\nlight 12:59:55 19\nlight 13:00:00 13\n"
                                      "light 13:00:05 19\n" +
                                      kSettings)));
    setClock(12 * 3600 + 59 * 60);
    sim::reset();
    EXPECT_EQ(0, dayNight());
    runFor(120);
    EXPECT_TRUE(sim::dayNightFlips().empty()) << "the dip is shorter than the delay";
}

// However the seconds are counted, the flips fall on the same seconds: round 0 reads on this
// thread every second, round 1 on a thread of its own every 7th second (each joined before the
// clock moves on), so the stretches the simulator counts at once differ between the rounds.
TEST_F(SimSceneTest, FlipsAreTheSameWhicheverThreadMovesTheSimulatorOn)
{
    const std::string kProfile =
        "channels 2\nlight 06:00 20\nlight 18:00 20\nlight 18:30 2\n"
        "value 144 0\nvalue 145 30\nvalue 146 60\nvalue 147 5\nvalue 154 5\n";
    const int kSecondsPerRead = 7;
    std::vector<SimDayNightFlip> alone;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(sim::loadProfile(writeProfile(kProfile)));
        setClock(18 * 3600);
        sim::reset();
        EXPECT_EQ(0, dayNight());  // the simulator's clock starts here in both rounds
        for (int second = 1; second <= 1200; ++second) {
            runFor(1);
            if (round == 0) {
                dayNight();
            } else if (second % kSecondsPerRead == 0) {
                std::thread reader([second]() {
                    int value = 0;
                    ia_ioctrl_v2(second % 2, 153, IA_CMD_OPT_GET, &value);
                });
                reader.join();
            }
        }
        std::vector<SimDayNightFlip> flips = sim::dayNightFlips();
        ASSERT_EQ(2u, flips.size()) << "both channels at dusk";
        if (round == 0) {
            alone = flips;
            continue;
        }
        for (size_t i = 0; i < flips.size(); ++i) {
            EXPECT_EQ(alone[i].channel, flips[i].channel);
            EXPECT_EQ(alone[i].secondOfDay, flips[i].secondOfDay);
            EXPECT_EQ(alone[i].elapsed, flips[i].elapsed);
        }
    }
}

TEST_F(SimSceneTest, LightCurveInterpolatesAcrossMidnightAndCloudsAreSeeded)
{
    const std::string curve = "channels 1\nlight 06:00 100\nlight 12:00 1000\nlight 22:00 0\n";
    ASSERT_TRUE(sim::loadProfile(writeProfile(curve))) << sim::profileError();
    struct Case {
        int second;
        double lux;
    };
    const Case cases[] = {{6 * 3600, 100}, {9 * 3600, 550}, {12 * 3600, 1000}, {17 * 3600, 500},
                          {22 * 3600, 0},  {2 * 3600, 50},  {0, 100.0 * 2 / 8}};
    for (const Case& c : cases) {
        setClock(c.second);
        SimSceneReading reading;
        ASSERT_TRUE(sim::sceneReading(0, reading));
        EXPECT_EQ(c.second, reading.secondOfDay);
        EXPECT_NEAR(c.lux, reading.lux, 1e-6) << hhmmss(c.second);
    }

    ASSERT_TRUE(sim::loadProfile(writeProfile(curve + "clouds seed 7 depth 50 period 600\n")));
    std::vector<double> first;
    for (int t = 6 * 3600; t < 22 * 3600; t += 997) {
        setClock(t);
        SimSceneReading reading;
        ASSERT_TRUE(sim::sceneReading(0, reading));
        first.push_back(reading.lux);
    }
    ASSERT_TRUE(sim::loadProfile(writeProfile(curve + "clouds seed 7 depth 50 period 600\n")));
    size_t i = 0;
    for (int t = 6 * 3600; t < 22 * 3600; t += 997, ++i) {
        setClock(t);
        SimSceneReading reading;
        ASSERT_TRUE(sim::sceneReading(0, reading));
        EXPECT_EQ(first[i], reading.lux) << "the same seed, the same sky";
    }
    // Each reading lies between the clear sky and half of it.
    ASSERT_TRUE(sim::loadProfile(writeProfile(curve)));
    i = 0;
    int dimmed = 0;
    for (int t = 6 * 3600; t < 22 * 3600; t += 997, ++i) {
        setClock(t);
        SimSceneReading clear;
        ASSERT_TRUE(sim::sceneReading(0, clear));
        EXPECT_LE(first[i], clear.lux + 1e-9);
        EXPECT_GE(first[i], clear.lux * 0.5 - 1e-9);
        dimmed += first[i] < clear.lux * 0.99;
    }
    EXPECT_GT(dimmed, 0) << "clouds do pass";
}

TEST_F(SimSceneTest, FixedLuxFromTheEnvironmentOrTheControl)
{
    SavedEnv savedLux("SENSOR_SIM_LUX");
    ASSERT_EQ(0, iaSet(0, 160, 0));  // no lamp lighting the dark
    setenv("SENSOR_SIM_LUX", "0", 1);
    SimSceneReading reading;
    ASSERT_TRUE(sim::sceneReading(0, reading));
    EXPECT_EQ(0.0, reading.lux);
    sim::setLux(10000);
    ASSERT_TRUE(sim::sceneReading(0, reading));
    EXPECT_EQ(10000.0, reading.lux) << "the control wins";
    EXPECT_NEAR(100.0, reading.level, 1e-9);
    sim::clearLux();
    ASSERT_TRUE(sim::sceneReading(0, reading));
    EXPECT_EQ(0.0, reading.lux);
    setenv("SENSOR_SIM_LUX", "dark", 1);
    ASSERT_TRUE(sim::sceneReading(0, reading));
    EXPECT_EQ(10000.0, reading.lux) << "not a number: the profile's light (constant daylight)";
    EXPECT_FALSE(sim::sceneReading(4, reading));
}

// Zoom 3008 positions a second: a move to 24576 from 16384 takes 3 s; positions and status
// answer the lens as it is on the simulated clock.
TEST_F(SimSceneTest, LensMovesAtItsSpeedAndReportsMovingOnTheWay)
{
    ASSERT_EQ(0, iaSet(0, 1568, 24576));
    EXPECT_EQ(16384, iaGet(0, 1568));
    EXPECT_EQ(1, execStatus(0, 1568));
    EXPECT_EQ(1, execStatus(0, 1569)) << "the zoom's step commands tell the same";
    EXPECT_EQ(0, execStatus(0, 1552)) << "the focus stands";
    const int expected[] = {19392, 22400, 24576, 24576};
    for (int position : expected) {
        runFor(1);
        EXPECT_EQ(position, iaGet(0, 1568));
    }
    EXPECT_EQ(0, execStatus(0, 1568));

    // A new target in the middle of a move starts from where the lens is.
    ASSERT_EQ(0, iaSet(0, 1568, 31424));
    runFor(1);
    EXPECT_EQ(27584, iaGet(0, 1568));
    ASSERT_EQ(0, iaSet(0, 1568, 16384));
    runFor(1);
    EXPECT_EQ(24576, iaGet(0, 1568));
    runFor(3);
    EXPECT_EQ(16384, iaGet(0, 1568));
    ASSERT_EQ(SIM_IA_ERR_VALUE, iaSet(0, 1568, 31425));
    EXPECT_EQ(0, execStatus(0, 1568)) << "a refused move does not start";

    // A test's own status still wins.
    sim::setExecStatus(0, 1568, 7);
    EXPECT_EQ(7, execStatus(0, 1568));
}

// The autofocus run takes its delay (2 s) and settles the focus on the sharp position (1500).
TEST_F(SimSceneTest, AutofocusSettlesAfterItsDelay)
{
    ASSERT_EQ(0, iaSet(0, 1552, 3000));
    runFor(3);
    ASSERT_EQ(3000, iaGet(0, 1552));
    ASSERT_EQ(0, iaSet(0, 1539, 1));
    EXPECT_EQ(1, execStatus(0, 1539));
    runFor(1);
    EXPECT_EQ(1, execStatus(0, 1539));
    EXPECT_EQ(2250, iaGet(0, 1552));
    runFor(1);
    EXPECT_EQ(0, execStatus(0, 1539));
    EXPECT_EQ(1500, iaGet(0, 1552));
    EXPECT_EQ(0, execStatus(0, 1552));
    ASSERT_EQ(0, iaSet(0, 1539, 0));
    EXPECT_EQ(0, execStatus(0, 1539)) << "a zero value runs nothing";
}
