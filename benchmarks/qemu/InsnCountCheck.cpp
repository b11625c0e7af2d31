// Checks the instruction counter against code whose instructions are known: 32-bit ARM
// functions written out instruction by instruction, counted while another thread runs a counted
// function of its own. benchmarks/qemu/check.sh runs it and compares the counts printed.
#include <atomic>
#include <cstdio>
#include <pthread.h>

extern "C" {
void sensor_bench_measured(void (*p_pfn)(void*), void* p_pArg);
void sensor_bench_floor(void (*p_pfn)(void*), void* p_pArg);
void countDown(void* p_pArg);
}

// The two counted functions as the compiler makes them: one returns through its own frame
// (5 instructions of its own), one hands over to its callee (3). countDown(n) runs 2n + 1.
asm(R"(
    .text
    .arm
    .align 2
    .global sensor_bench_measured
    .type sensor_bench_measured, %function
sensor_bench_measured:
    push {r4, lr}
    mov r4, r0
    mov r0, r1
    blx r4
    pop {r4, pc}
    .size sensor_bench_measured, . - sensor_bench_measured

    .global sensor_bench_floor
    .type sensor_bench_floor, %function
sensor_bench_floor:
    mov r2, r0
    mov r0, r1
    bx r2
    .size sensor_bench_floor, . - sensor_bench_floor

    .global countDown
    .type countDown, %function
countDown:
    subs r0, r0, #1
    bne countDown
    bx lr
    .size countDown, . - countDown
)");

namespace {

std::atomic<bool> g_bSpinning{false};
std::atomic<bool> g_bStop{false};

// Counted in the other thread while the main thread is counted: its own figure, unknown.
void spinUntilStopped(void*)
{
    g_bSpinning = true;
    while (!g_bStop.load())
        ;
}

void* otherThread(void*)
{
    sensor_bench_floor(&spinUntilStopped, nullptr);
    return nullptr;
}

}  // namespace

int main()
{
    pthread_t objThread;
    if (pthread_create(&objThread, nullptr, &otherThread, nullptr) != 0)
        return 1;
    while (!g_bSpinning.load())
        ;
    sensor_bench_measured(&countDown, reinterpret_cast<void*>(1000));
    g_bStop = true;
    pthread_join(objThread, nullptr);
    sensor_bench_floor(&countDown, reinterpret_cast<void*>(10));
    std::puts("done");
    return 0;
}
