// A day in the life of the sample box camera: a whole simulated day under a day/night rule and
// under a time-window rule, with the flips where the light puts them and the switches sending
// only what differs.
#include <cmath>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "tests/tool/ToolTestSupport.h"

using ::testing::HasSubstr;

namespace {

const int kDay = 24 * 60 * 60;
const char* const kFiles = "/mnt/mtd/code/config_file/";

// The light of the sample camera's profile, read from its "light HH:MM LUX" lines.
struct LightCurve {
    std::vector<std::pair<int, double>> vecPoints;  // second of the day, lux
    int nFullScale = 0;

    double luxAt(int t) const
    {
        size_t next = 0;
        while (next < vecPoints.size() && vecPoints[next].first <= t)
            ++next;
        const auto& to = vecPoints[next % vecPoints.size()];
        const auto& from = vecPoints[(next + vecPoints.size() - 1) % vecPoints.size()];
        int span = (to.first - from.first + kDay) % kDay;
        int into = (t - from.first + kDay) % kDay;
        return span == 0 ? from.second : from.second + (to.second - from.second) * into / span;
    }
    double levelAt(int t) const
    {
        return 100.0 * std::log10(1.0 + luxAt(t)) / std::log10(1.0 + nFullScale);
    }
};

LightCurve sampleLight()
{
    LightCurve stCurve;
    std::string strProfile =
        readTestFile(std::string(SENSOR_SAMPLE_DIR) + "/cameras/ipc-zoom/sim/sensor.profile");
    for (const std::string& strLine : ToolRun::lines(strProfile)) {
        int nHour = 0, nMinute = 0, nLux = 0;
        if (std::sscanf(strLine.c_str(), "light %d:%d %d", &nHour, &nMinute, &nLux) == 3)
            stCurve.vecPoints.emplace_back((nHour * 60 + nMinute) * 60, nLux);
        std::sscanf(strLine.c_str(), "light_scale %d", &stCurve.nFullScale);
    }
    return stCurve;
}

// Where the sample's day/night control must flip from 05:00 on: the factory thresholds 30 and
// 60, its 5 s delay, and the infrared lamp (automatic, 25 level points) lit at night.
std::vector<std::pair<int, int>> expectedFlips(const LightCurve& p_stCurve, int p_nStart)
{
    const int kDayToNight = 30, kNightToDay = 60, kDelay = 5, kLamp = 25;
    std::vector<std::pair<int, int>> vecFlips;  // second of the day, state
    int nState = p_stCurve.levelAt(p_nStart) < kDayToNight ? 1 : 0;
    int nHeld = 0;
    for (int i = 1; i <= kDay; ++i) {
        int t = (p_nStart + i) % kDay;
        double dLevel = p_stCurve.levelAt(t) + (nState == 1 ? kLamp : 0);
        bool bCrossing = nState == 0 ? dLevel < kDayToNight : dLevel > kNightToDay;
        nHeld = bCrossing ? nHeld + 1 : 0;
        if (nHeld > kDelay) {
            nState = 1 - nState;
            nHeld = 0;
            vecFlips.emplace_back(t, nState);
        }
    }
    return vecFlips;
}

std::string clockText(int t)
{
    char szText[16];
    std::snprintf(szText, sizeof(szText), "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    return szText;
}

// The lines of the day's story, by kind.
struct DayStory {
    std::vector<std::string> vecFlips;     // "06:00:47 day"
    std::vector<std::string> vecSwitches;  // "08:00:00 0 -> 1"
    // The commands each switch sent, in the order of the switches: command -> value.
    std::vector<std::map<int, int>> vecSent;
};

DayStory readStory(const ToolRun& p_stRun)
{
    DayStory stStory;
    for (const std::string& strLine : p_stRun.outLines()) {
        char szTime[16], szState[16];
        int nFrom = 0, nTo = 0, nCmd = 0, nValue = 0;
        if (std::sscanf(strLine.c_str(), "%8s day/night: %15s", szTime, szState) == 2) {
            stStory.vecFlips.push_back(std::string(szTime) + " " + szState);
        } else if (std::sscanf(strLine.c_str(), "%8s scheme: %d -> %d", szTime, &nFrom, &nTo) ==
                   3) {
            stStory.vecSwitches.push_back(std::string(szTime) + " " + std::to_string(nFrom) +
                                          " -> " + std::to_string(nTo));
            stStory.vecSent.emplace_back();
        } else if (std::sscanf(strLine.c_str(), "%8s set %d = %d", szTime, &nCmd, &nValue) == 3) {
            if (!stStory.vecSent.empty())
                stStory.vecSent.back()[nCmd] = nValue;
        }
    }
    return stStory;
}

class DayInTheLifeTest : public ToolTest {
protected:
    // The records of a scheme's parameter file, by key.
    std::map<int, int> scheme(const std::string& p_strRoot, int p_nScheme)
    {
        ToolRun stDecode = run({"--root", p_strRoot, "decode", schemeFile(p_strRoot, p_nScheme)});
        std::map<int, int> mapValues;
        for (const auto& stPair : pairsOf(stDecode.strOut))
            mapValues[static_cast<int>(stPair.first)] = stPair.second;
        return mapValues;
    }
    static std::string schemeFile(const std::string& p_strRoot, int p_nScheme)
    {
        return p_strRoot + kFiles + "sensor1_" + std::to_string(p_nScheme) + ".cfg";
    }
    std::vector<std::string> fileBytes(const std::string& p_strRoot)
    {
        std::vector<std::string> vecBytes;
        for (int nScheme = 0; nScheme < 4; ++nScheme)
            vecBytes.push_back(readTestFile(schemeFile(p_strRoot, nScheme)));
        return vecBytes;
    }
    // What a switch from one scheme to another must send: the keys whose stored values differ,
    // except the scheme keys, which are only stored.
    std::map<int, int> difference(const std::map<int, int>& p_mapFrom,
                                  const std::map<int, int>& p_mapTo)
    {
        std::map<int, int> mapSent;
        for (const auto& stRow : p_mapTo)
            if ((stRow.first < 8000 || stRow.first > 8004) &&
                p_mapFrom.at(stRow.first) != stRow.second)
                mapSent[stRow.first] = stRow.second;
        return mapSent;
    }
    void expectFlipsOfTheLight(const DayStory& p_stStory)
    {
        std::vector<std::string> vecExpected;
        for (const auto& stFlip : expectedFlips(sampleLight(), 5 * 3600))
            vecExpected.push_back(clockText(stFlip.first) +
                                  (stFlip.second != 0 ? " night" : " day"));
        ASSERT_EQ(2u, vecExpected.size()) << "one dawn and one dusk";
        EXPECT_EQ(vecExpected, p_stStory.vecFlips);
    }
};

}  // namespace

// Scheme 0 for the day, scheme 1 (brighter, less saturated) for the night, chosen by the
// day/night state: the camera goes to scheme 1 at dusk and back at dawn.
TEST_F(DayInTheLifeTest, DayNightRuleFollowsTheLightOverADay)
{
    std::string strRoot = freshRoot();
    ASSERT_FALSE(strRoot.empty());
    ToolRun stSetUp = run({"--root", strRoot, "--time", "05:00", "mode", "0", "scheme", "1", "set",
                           "(34,70)(2337,40)", "flush", "scheme", "0", "set", "(8000,2)", "flush"});
    ASSERT_EQ(0, stSetUp.nExit) << stSetUp.strErr;
    std::vector<std::string> vecFlushed = fileBytes(strRoot);
    std::map<int, int> mapDay = scheme(strRoot, 0);
    std::map<int, int> mapNight = scheme(strRoot, 1);
    EXPECT_EQ(2, mapDay.at(8000));
    EXPECT_EQ(70, mapNight.at(34));
    EXPECT_EQ(40, mapNight.at(2337));

    ToolRun stDay = run({"--root", strRoot, "--time", "05:00", "day"});
    ASSERT_EQ(0, stDay.nExit) << stDay.strErr;
    EXPECT_THAT(stDay.strOut, HasSubstr("05:00:00 start: scheme 1, night, lux 0.0"));
    DayStory stStory = readStory(stDay);
    expectFlipsOfTheLight(stStory);
    ASSERT_EQ(2u, stStory.vecFlips.size());
    // Each flip switches the scheme in the same second, sending only what differs.
    std::string strDawn = stStory.vecFlips[0].substr(0, 8);
    std::string strDusk = stStory.vecFlips[1].substr(0, 8);
    EXPECT_EQ(std::vector<std::string>({strDawn + " 1 -> 0", strDusk + " 0 -> 1"}),
              stStory.vecSwitches);
    ASSERT_EQ(2u, stStory.vecSent.size());
    EXPECT_EQ(difference(mapNight, mapDay), stStory.vecSent[0]);
    EXPECT_EQ(difference(mapDay, mapNight), stStory.vecSent[1]);
    EXPECT_EQ((std::map<int, int>{{34, 50}, {2337, mapDay.at(2337)}}), stStory.vecSent[0]);
    EXPECT_THAT(stDay.strOut,
                HasSubstr("day: 86400 s, clock 05:00:00, scheme 1, 2 scheme switches, "
                          "2 day/night flips\n"));
    // The day flushed nothing: the files hold exactly what the set-up flushed.
    EXPECT_EQ(vecFlushed, fileBytes(strRoot));
}

// The rule set in the same run as the day: whether the thread met it before the day began or
// not, the day starts from the scheme the rule gives at the start time, and tells the same.
TEST_F(DayInTheLifeTest, RuleSetJustBeforeTheDayGivesTheSameDayEveryRun)
{
    ToolRun stFirst = run({"--quiet", "--time", "05:00", "set", "(8000,2)", "day"});
    ASSERT_EQ(0, stFirst.nExit) << stFirst.strErr;
    EXPECT_THAT(stFirst.strOut, HasSubstr("05:00:00 start: scheme 1, night, lux 0.0"));
    EXPECT_THAT(stFirst.strOut, HasSubstr(", scheme 1, 2 scheme switches, 2 day/night flips\n"));
    for (int nRun = 0; nRun < 2; ++nRun)
        EXPECT_EQ(stFirst.strOut,
                  run({"--quiet", "--time", "05:00", "set", "(8000,2)", "day"}).strOut);
}

size_t countOf(const std::string& p_strText, const std::string& p_strPart)
{
    size_t nCount = 0;
    for (size_t nAt = p_strText.find(p_strPart); nAt != std::string::npos;
         nAt = p_strText.find(p_strPart, nAt + 1))
        ++nCount;
    return nCount;
}

// --plot draws the day it told: one line per flip, one label per scheme switch, both thresholds
// with their band; thresholds the lamp's own light crosses get a warning, on the picture and
// on standard error.
TEST_F(DayInTheLifeTest, PlotDrawsTheDayAndWarnsOfOscillation)
{
    std::string strPlot = scratch("day.svg");
    ToolRun stDay =
        run({"--quiet", "--time", "05:00", "set", "(8000,2)", "day", "--plot", strPlot});
    ASSERT_EQ(0, stDay.nExit) << stDay.strErr;
    EXPECT_THAT(stDay.strOut, HasSubstr("day: plot written to " + strPlot + "\n"));
    std::string strSvg = readTestFile(strPlot);
    EXPECT_EQ(0u, strSvg.find("<svg "));
    EXPECT_EQ(2u, countOf(strSvg, "class=\"flip\""));
    EXPECT_EQ(2u, countOf(strSvg, "class=\"switch\""));
    EXPECT_EQ(2u, countOf(strSvg, "class=\"threshold\""));
    EXPECT_THAT(strSvg, HasSubstr("day to night 30<"));
    EXPECT_THAT(strSvg, HasSubstr("night to day 60<"));
    EXPECT_EQ(0u, countOf(strSvg, "class=\"warning\""));

    std::string strClose = scratch("close.svg");
    ToolRun stClose =
        run({"--quiet", "--time", "18:15", "set", "(146,40)", "day", "120", "--plot", strClose});
    ASSERT_EQ(0, stClose.nExit) << stClose.strErr;
    EXPECT_THAT(stClose.strErr, HasSubstr("the settings oscillate"));
    EXPECT_EQ(1u, countOf(readTestFile(strClose), "class=\"warning\""));
}

// Scheme 1 from 08:00 to 18:00 by the clock; scheme 2 keeps the factory window (08:00 to 20:00)
// and takes over when scheme 1's ends; the day/night state flips all the same but switches
// nothing.
TEST_F(DayInTheLifeTest, TimeWindowRuleSwitchesAtTheWindowsEdges)
{
    std::string strRoot = freshRoot();
    ASSERT_FALSE(strRoot.empty());
    ToolRun stSetUp = run({"--root", strRoot, "--time", "05:00", "mode", "0", "scheme", "1", "set",
                           "(34,70)(8001,8)(8002,0)(8003,18)(8004,0)", "flush", "scheme", "0",
                           "set", "(8000,1)(8001,0)(8002,0)(8003,0)(8004,1)", "flush"});
    ASSERT_EQ(0, stSetUp.nExit) << stSetUp.strErr;
    std::vector<std::string> vecFlushed = fileBytes(strRoot);
    std::map<int, int> mapSchemes[3] = {scheme(strRoot, 0), scheme(strRoot, 1), scheme(strRoot, 2)};
    ASSERT_EQ(20, mapSchemes[2].at(8003)) << "scheme 2 keeps the factory window";

    ToolRun stDay = run({"--root", strRoot, "--time", "05:00", "day"});
    ASSERT_EQ(0, stDay.nExit) << stDay.strErr;
    DayStory stStory = readStory(stDay);
    EXPECT_EQ(std::vector<std::string>({"08:00:00 0 -> 1", "18:00:00 1 -> 2", "20:00:00 2 -> 0"}),
              stStory.vecSwitches);
    ASSERT_EQ(3u, stStory.vecSent.size());
    EXPECT_EQ(difference(mapSchemes[0], mapSchemes[1]), stStory.vecSent[0]);
    EXPECT_EQ((std::map<int, int>{{34, 70}}), stStory.vecSent[0]);
    EXPECT_EQ(difference(mapSchemes[1], mapSchemes[2]), stStory.vecSent[1]);
    EXPECT_EQ(difference(mapSchemes[2], mapSchemes[0]), stStory.vecSent[2]);
    EXPECT_TRUE(stStory.vecSent[2].empty()) << "schemes 2 and 0 differ only in their scheme keys";
    expectFlipsOfTheLight(stStory);
    EXPECT_THAT(stDay.strOut,
                HasSubstr("day: 86400 s, clock 05:00:00, scheme 0, 3 scheme switches, "
                          "2 day/night flips\n"));
    EXPECT_EQ(vecFlushed, fileBytes(strRoot));
}

TEST_F(DayInTheLifeTest, DayNeedsTheSimulatedClockAndTakesAStretch)
{
    ToolRun stNoClock = run({"day"});
    EXPECT_EQ(2, stNoClock.nExit);
    EXPECT_THAT(stNoClock.strErr,
                HasSubstr("sensorctl: day: needs the simulated clock: give --time HH:MM"));

    ToolRun stHour = run({"--time", "17:30", "day", "3600", "status"});
    ASSERT_EQ(0, stHour.nExit) << stHour.strErr;
    EXPECT_EQ(1u, readStory(stHour).vecFlips.size()) << "dusk falls between 17:30 and 18:30";
    EXPECT_THAT(stHour.strOut,
                HasSubstr("day: 3600 s, clock 18:30:00, scheme 0, 0 scheme switches, "
                          "1 day/night flip\n"));
}

// At dusk the infrared lamp lifts the measured level by 25: with the night-to-day threshold at
// 40 instead of 60 the camera flips back and forth, each flip 6 s after the last (the crossing
// holds 5 s past its first second).
TEST_F(DayInTheLifeTest, ThresholdsTooCloseForTheInfraredLampOscillate)
{
    ToolRun stSteady = run({"--time", "18:15", "day", "120"});
    ASSERT_EQ(0, stSteady.nExit) << stSteady.strErr;
    EXPECT_THAT(stSteady.strOut, HasSubstr("18:15:00 start: scheme 0, night"));
    EXPECT_TRUE(readStory(stSteady).vecFlips.empty());

    ToolRun stClose = run({"--time", "18:15", "set", "(146,40)", "day", "120"});
    ASSERT_EQ(0, stClose.nExit) << stClose.strErr;
    std::vector<std::string> vecFlips = readStory(stClose).vecFlips;
    ASSERT_EQ(20u, vecFlips.size());
    for (size_t i = 0; i < vecFlips.size(); ++i) {
        int t = 18 * 3600 + 15 * 60 + 6 * static_cast<int>(i + 1);
        EXPECT_EQ(clockText(t) + (i % 2 == 0 ? " day" : " night"), vecFlips[i]);
    }
}

// --lux fixes the light whatever the hour: noon in the dark is night once the delay is over.
TEST_F(DayInTheLifeTest, FixedLuxOverridesTheLightCurve)
{
    ToolRun stRun = run({"--time", "12:00", "--lux", "1", "day", "60"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    EXPECT_THAT(stRun.strOut, HasSubstr("12:00:00 start: scheme 0, night, lux 1.0"));
    EXPECT_TRUE(readStory(stRun).vecFlips.empty()) << "the infrared lamp (25) stays below 60";
    ToolRun stBright = run({"--time", "00:00", "--lux", "20000", "day", "60"});
    ASSERT_EQ(0, stBright.nExit) << stBright.strErr;
    EXPECT_THAT(stBright.strOut,
                HasSubstr("00:00:00 start: scheme 0, day, lux 20000.0, level 100"));
}
