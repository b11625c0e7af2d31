// Fixture of the controller-core tests: a scratch root, a fresh simulator and a controller.
#pragma once

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimIa.h"
#include "sim/SimVideoStreamModule.h"
#include "tests/common/SensorTestSupport.h"

namespace coretest {

// Camera paths the tests arrange.
const char* const kMachineFile = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char* const kDebugSwitchFile = "/tmp/Debug.sign";

// A video module that also notes how many library calls came before each notification, so
// that the order across the library and the video module can be checked.
class OrderedVideo : public SimVideoStreamModule {
public:
    int notifySensorParam(int channel, int key, int value) override
    {
        m_vecLibCallsBefore.push_back(sim::calls().size());
        return SimVideoStreamModule::notifySensorParam(channel, key, value);
    }
    std::vector<size_t> m_vecLibCallsBefore;
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::reset();
        m_pCtl.reset(new TestController());
    }
    void TearDown() override
    {
        m_pCtl->releaseTables();
        m_pCtl.reset();
        ISensorController::m_nPassKeycmd = -1;
        ISensorController::m_nChanneldDosomething = -1;
        setshowBeawayFalg(true);
    }

    // Debug level (and abort switch) of the reports, through the switch file.
    void setDebugLevel(int p_nLevel, int p_nAbort = 0)
    {
        m_objRoot.writeFile(kDebugSwitchFile,
                            std::to_string(p_nLevel) + "\n" + std::to_string(p_nAbort) + "\n");
    }

    // S user tables and the factory table, all holding p_vecRows.
    void layout(u32 p_nSchemeSum, const std::vector<KeyVal>& p_vecRows)
    {
        ASSERT_TRUE(m_pCtl->layoutTables(p_nSchemeSum, p_vecRows.data(),
                                         static_cast<u32>(p_vecRows.size())));
        for (u32 i = 0; i < p_nSchemeSum; ++i) {
            for (size_t r = 0; r < p_vecRows.size(); ++r)
                m_pCtl->m_ppUserKeyVal[i][r] = p_vecRows[r];
        }
    }

    ScratchRoot m_objRoot;
    std::unique_ptr<TestController> m_pCtl;
};

}  // namespace coretest
