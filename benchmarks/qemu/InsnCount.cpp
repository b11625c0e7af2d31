// A qemu TCG plugin that counts the guest instructions of one call of a named function, the way
// callgrind's --toggle-collect counts it on the PC: from the function's first instruction until
// it returns to its caller, its callees included, in the calling thread only (the library's
// sensor threads run beside the measured call). Each finished call prints one line, the
// function's name and the instructions, to the file named by out= (else to qemu's log).
//   qemu-arm -plugin libsensor_insn_count.so,out=counts.txt prog --once=path
//   function=NAME   a function to count (repeatable; default sensor_bench_measured and
//                   sensor_bench_floor)
//
// The plugin interface of this qemu reads no guest registers, so the return is found from the
// translation: a counted function is entered by a call that ends the block before it, and it
// returns to the instruction after that call, which starts a block of its own. The count is
// then whole blocks: each executed block adds its instruction count before it runs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <qemu-plugin.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;
}

namespace {

// What the execution callback needs of one translated block, fixed at translation.
struct BlockInfo {
    uint64_t nStart;  // guest address of the first instruction
    uint64_t nEnd;    // guest address just after the last instruction
    uint64_t nInsns;
    int nFunction;  // index into g_vecFunctions when the block starts a counted function, else -1
};

// One guest thread's state: each guest thread runs on a host thread of its own.
struct ThreadCount {
    uint64_t nLastEnd = 0;   // end of the block this thread ran last
    uint64_t nReturnTo = 0;  // where the counted call returns; 0 while not counting
    uint64_t nInsns = 0;
    int nFunction = -1;
};
thread_local ThreadCount t_stCount;

std::vector<std::string> g_vecFunctions;
std::mutex g_objOutMutex;
FILE* g_pOut = nullptr;

void report(int p_nFunction, uint64_t p_nInsns)
{
    char szLine[256];
    std::snprintf(szLine, sizeof(szLine), "%s %llu\n", g_vecFunctions[p_nFunction].c_str(),
                  static_cast<unsigned long long>(p_nInsns));
    std::lock_guard<std::mutex> objLock(g_objOutMutex);
    if (g_pOut != nullptr) {
        std::fputs(szLine, g_pOut);
        std::fflush(g_pOut);
    } else {
        qemu_plugin_outs(szLine);
    }
}

void onBlockExec(unsigned int, void* p_pUser)
{
    const BlockInfo* pBlock = static_cast<const BlockInfo*>(p_pUser);
    ThreadCount& stCount = t_stCount;
    if (stCount.nReturnTo != 0 && pBlock->nStart == stCount.nReturnTo) {
        report(stCount.nFunction, stCount.nInsns);
        stCount.nReturnTo = 0;
    }
    if (stCount.nReturnTo == 0 && pBlock->nFunction >= 0) {
        // Entered by the call that ended the block run just before; a block starting inside
        // a counted function while counting is its own return from a callee, not an entry.
        stCount.nReturnTo = stCount.nLastEnd;
        stCount.nFunction = pBlock->nFunction;
        stCount.nInsns = 0;
    }
    if (stCount.nReturnTo != 0)
        stCount.nInsns += pBlock->nInsns;
    stCount.nLastEnd = pBlock->nEnd;
}

void onBlockTranslate(qemu_plugin_id_t, qemu_plugin_tb* p_pTb)
{
    const size_t nInsns = qemu_plugin_tb_n_insns(p_pTb);
    if (nInsns == 0)
        return;
    qemu_plugin_insn* pFirst = qemu_plugin_tb_get_insn(p_pTb, 0);
    qemu_plugin_insn* pLast = qemu_plugin_tb_get_insn(p_pTb, nInsns - 1);
    // Kept for as long as qemu may run the block: never freed, as a block may run until the
    // process ends (translations are few, and a flushed block is translated anew).
    BlockInfo* pBlock = new BlockInfo;
    pBlock->nStart = qemu_plugin_insn_vaddr(pFirst);
    pBlock->nEnd = qemu_plugin_insn_vaddr(pLast) + qemu_plugin_insn_size(pLast);
    pBlock->nInsns = nInsns;
    pBlock->nFunction = -1;
    const char* szSymbol = qemu_plugin_insn_symbol(pFirst);
    for (size_t i = 0; szSymbol != nullptr && i < g_vecFunctions.size(); ++i) {
        if (g_vecFunctions[i] == szSymbol)
            pBlock->nFunction = static_cast<int>(i);
    }
    qemu_plugin_register_vcpu_tb_exec_cb(p_pTb, &onBlockExec, QEMU_PLUGIN_CB_NO_REGS, pBlock);
}

void onExit(qemu_plugin_id_t, void*)
{
    std::lock_guard<std::mutex> objLock(g_objOutMutex);
    if (g_pOut != nullptr)
        std::fflush(g_pOut);
}

}  // namespace

extern "C" QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t p_nId,
                                                      const qemu_info_t* p_pInfo, int argc,
                                                      char** argv)
{
    if (p_pInfo->system_emulation) {
        std::fprintf(stderr, "insn count: for qemu-user only (one guest thread per host thread)\n");
        return 1;
    }
    for (int i = 0; i < argc; ++i) {
        const char* szArg = argv[i];
        if (std::strncmp(szArg, "out=", 4) == 0) {
            g_pOut = std::fopen(szArg + 4, "a");
            if (g_pOut == nullptr) {
                std::fprintf(stderr, "insn count: cannot open %s\n", szArg + 4);
                return 1;
            }
        } else if (std::strncmp(szArg, "function=", 9) == 0 && szArg[9] != '\0') {
            g_vecFunctions.emplace_back(szArg + 9);
        } else {
            std::fprintf(stderr, "insn count: unknown argument %s\n", szArg);
            return 1;
        }
    }
    if (g_vecFunctions.empty())
        g_vecFunctions = {"sensor_bench_measured", "sensor_bench_floor"};
    qemu_plugin_register_vcpu_tb_trans_cb(p_nId, &onBlockTranslate);
    qemu_plugin_register_atexit_cb(p_nId, &onExit, nullptr);
    return 0;
}
