// Benchmarks of the paths a camera runs most: the parameter text codec and a scheme switch.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "sim/SimIa.h"
#include "storage/SensorKeyVal.h"
#include "tests/common/SensorTestSupport.h"

namespace {

// Rows of a full parameter table: the key-command map's row count.
const u32 kTableRows = 165;

std::vector<KeyVal> makeTable()
{
    std::vector<KeyVal> table(kTableRows);
    for (u32 i = 0; i < kTableRows; ++i)
        table[i] = KeyVal{1000 + i, static_cast<int>(i * 7)};
    return table;
}

void BM_EncodeTable(benchmark::State& state)
{
    std::vector<KeyVal> table = makeTable();
    for (auto _ : state) {
        std::string text;
        keyval_st2str(text, table.data(), kTableRows);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_EncodeTable);

void BM_DecodeTable(benchmark::State& state)
{
    std::vector<KeyVal> table = makeTable();
    std::string text;
    keyval_st2str(text, table.data(), kTableRows);
    std::vector<KeyVal> decoded(kTableRows);
    for (auto _ : state) {
        u32 count = 0;
        keyval_str2st(text, decoded.data(), &count, kTableRows);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_DecodeTable);

// A difference switch between two schemes that differ in one row in ten: the sensor thread's
// work when the schedule moves to the next window.
void BM_DifferenceSwitch(benchmark::State& state)
{
    ScratchRoot root;
    sim::reset();
    TestController controller;
    controller.buildKeyCmdMap();
    // The map's plain library keys, as a style lists them.
    std::vector<KeyVal> factory;
    for (u32 i = 0; i < controller.m_nKeyCmdSum; ++i) {
        const keycmd& row = controller.m_pKeyCmdMap[i];
        if (row.pHandler == &ISensorController::doIaCmd)
            factory.push_back(KeyVal{row.nKey, 0});
    }
    const u32 nRows = static_cast<u32>(factory.size());
    controller.layoutTables(2, factory.data(), nRows);
    for (u32 s = 0; s < 2; ++s)
        std::copy(factory.begin(), factory.end(), controller.m_ppUserKeyVal[s]);
    for (u32 i = 0; i < nRows; i += 10)
        controller.m_ppUserKeyVal[1][i].value = 1;
    int scheme = 0;
    for (auto _ : state) {
        controller.switch_to(scheme, false);
        scheme = 1 - scheme;
    }
    controller.releaseTables();
}
BENCHMARK(BM_DifferenceSwitch);

}  // namespace

BENCHMARK_MAIN();
