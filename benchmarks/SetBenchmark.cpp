// setParameters per key beside its floor: decoding the text and the one library call.
#include "benchmarks/BenchSupport.h"
#include "storage/SensorKeyVal.h"

namespace {

const int kBrightness = 34;
bench::BenchController* g_pCtl = nullptr;
int g_nReports = 0;
// Calls between two clearings of the simulator's call log, which both sides fill alike.
const int kCallLogBatch = 4096;

std::string brightnessText(int p_nValue)
{
    return "(" + std::to_string(kBrightness) + "," + std::to_string(p_nValue) + ")";
}

void setOnce(void*)
{
    static int s_nValue = 0;
    g_pCtl->setParameters(brightnessText(40 + (s_nValue++ & 1)), true);
}

void floorOnce(void*)
{
    static int s_nValue = 0;
    KeyVal arrRecords[4];
    u32 nNum = 0;
    keyval_str2st(brightnessText(40 + (s_nValue++ & 1)), arrRecords, &nNum, 4);
    benchmark::DoNotOptimize(
        ia_ioctrl_v2(0, static_cast<int>(arrRecords[0].key), IA_CMD_OPT_SET, &arrRecords[0].value));
    bench::reportFloor(g_nReports);
}

// Both values alternate; a set of each is counted.
void countReports()
{
    g_nReports = (bench::reportsOf(&setOnce, nullptr) + bench::reportsOf(&setOnce, nullptr)) / 2;
}

void BM_SetParametersPerKey(benchmark::State& state)
{
    bench::runClearingCalls(state, &setOnce, nullptr, kCallLogBatch);
}
BENCHMARK(BM_SetParametersPerKey);

void BM_SetParametersFloor(benchmark::State& state)
{
    bench::runClearingCalls(state, &floorOnce, nullptr, kCallLogBatch);
}
BENCHMARK(BM_SetParametersFloor);

// The simulated library's own share of the floor, for reading the ratio: a camera's call costs
// what its image pipeline does, not what the simulator's scene bookkeeping does.
void simulatorCallOnce(void*)
{
    static int s_nValue = 0;
    int nValue = 40 + (s_nValue++ & 1);
    benchmark::DoNotOptimize(ia_ioctrl_v2(0, kBrightness, IA_CMD_OPT_SET, &nValue));
}

void BM_SimulatorSetCall(benchmark::State& state)
{
    bench::runClearingCalls(state, &simulatorCallOnce, nullptr, kCallLogBatch);
}
BENCHMARK(BM_SimulatorSetCall);

void once(bool p_bFloor)
{
    bench::countedRun(p_bFloor, &setOnce, &floorOnce);
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::runOnWarmChannel(
        argc, argv,
        {{"setParameters per key", "BM_SetParametersPerKey", "BM_SetParametersFloor",
          "decode the text, one library call, one system call per report", &g_nReports}},
        &once, g_pCtl, &countReports,
        {{"reference: the simulator's call alone", "BM_SimulatorSetCall"}});
}
