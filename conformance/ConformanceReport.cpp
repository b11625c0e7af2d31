// Check lines of the conformance kit.
#include "conformance/ConformanceReport.h"

#include <cstdio>
#include <cstdlib>

namespace conformance {

namespace {
int g_nFailures = 0;
}

bool check(bool passed, const char* service, const std::string& what)
{
    std::printf("%s: %s: %s\n", passed ? "ok" : "FAIL", service, what.c_str());
    // Flushed after each line, so that with stdout redirected to a pipe or file the results so far
    // survive a later crash or hang.
    std::fflush(stdout);
    if (!passed)
        ++g_nFailures;
    return passed;
}

void fatal(const char* service, const std::string& what)
{
    std::printf("FAIL: %s: %s\n", service, what.c_str());
    std::printf("conformance: FAIL (stopped: the process cannot be unwound after this)\n");
    std::fflush(stdout);
    // _Exit runs no destructors or exit handlers and need not flush stdio, hence the flush just
    // before.
    std::_Exit(1);
}

int failures()
{
    return g_nFailures;
}

}  // namespace conformance
