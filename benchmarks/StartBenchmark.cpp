// Four channels of a camera brought up at once, one host thread each, beside the floor of that:
// one channel's first pass, which waits its second before it decides on a scheme. The same
// four brought up one after another are the reference: about four such seconds.
#include <memory>
#include <thread>

#include "benchmarks/BenchSupport.h"
#include "interfaces/OrvaneTime.h"

namespace {

const int kChannels = 4;
// The first pass's wait, as init makes it.
const long kPassWaitSeconds = 1;

using Channels = std::vector<std::unique_ptr<bench::BenchController>>;

Channels makeChannels()
{
    Channels vecChannels;
    for (int nChannel = 1; nChannel <= kChannels; ++nChannel) {
        vecChannels.emplace_back(new bench::BenchController());
        vecChannels.back()->setChannelID(nChannel);
    }
    return vecChannels;
}

void startAtOnce(Channels& p_vecChannels)
{
    std::vector<std::thread> vecStarts;
    for (auto& pChannel : p_vecChannels)
        vecStarts.emplace_back([&pChannel] { pChannel->init(bench::moduleConfigure()); });
    for (std::thread& objStart : vecStarts)
        objStart.join();
}

void startOneByOne(Channels& p_vecChannels)
{
    for (auto& pChannel : p_vecChannels)
        pChannel->init(bench::moduleConfigure());
}

void runStarts(benchmark::State& state, void (*p_pfnStart)(Channels&))
{
    for (auto _ : state) {
        state.PauseTiming();
        Channels vecChannels = makeChannels();
        state.ResumeTiming();
        p_pfnStart(vecChannels);
        state.PauseTiming();
        for (auto& pChannel : vecChannels)
            pChannel->uinit();
        vecChannels.clear();
        sim::clearCalls();
        state.ResumeTiming();
    }
}

void BM_FourChannelsAtOnce(benchmark::State& state)
{
    runStarts(state, &startAtOnce);
}
BENCHMARK(BM_FourChannelsAtOnce)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FourChannelsOneByOne(benchmark::State& state)
{
    runStarts(state, &startOneByOne);
}
BENCHMARK(BM_FourChannelsOneByOne)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OneFirstPassWait(benchmark::State& state)
{
    for (auto _ : state)
        OrvaneTime::wait(OrvaneTime(kPassWaitSeconds, 0));
}
BENCHMARK(BM_OneFirstPassWait)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void once(bool) {}

}  // namespace

int main(int argc, char** argv)
{
    bench::WarmCamera objCamera;
    // Every channel's files in place first, then the waits as on the camera.
    Channels vecChannels = makeChannels();
    startOneByOne(vecChannels);
    for (auto& pChannel : vecChannels)
        pChannel->uinit();
    vecChannels.clear();
    sim::clearCalls();
    hosttest::setWaitScale(1);
    return bench::runMain(
        argc, argv,
        {{"4 channels up, one thread each", "BM_FourChannelsAtOnce/iterations:3/real_time",
          "BM_OneFirstPassWait/iterations:3/real_time",
          "one channel's first pass: its one-second wait"}},
        &once,
        {{"reference: 4 channels up one after another",
          "BM_FourChannelsOneByOne/iterations:2/real_time"}});
}
