// sensorparam-conformance: checks a host's implementation of the services the library imports,
// then brings a channel up on them.
//   sensorparam-conformance [--data DIR] SCRATCH_DIR
// SCRATCH_DIR must be an empty directory of its own: every file the run writes lies below it
// (the camera's paths are rooted there through SENSOR_ROOT). DIR is the sample camera tree
// installed with the kit. Exit status 0 when every check passed.
#include <cstdio>
#include <cstring>
#include <string>

#include "conformance/ConformanceReport.h"

#ifndef SENSOR_CONFORMANCE_DATA_DIR
#define SENSOR_CONFORMANCE_DATA_DIR "root"
#endif

int main(int argc, char** argv)
{
    std::string strData = SENSOR_CONFORMANCE_DATA_DIR;
    int nArg = 1;
    if (argc > 2 && std::strcmp(argv[1], "--data") == 0) {
        strData = argv[2];
        nArg = 3;
    }
    if (argc != nArg + 1 || argv[nArg][0] == '\0') {
        std::fprintf(stderr, "usage: %s [--data DIR] SCRATCH_DIR\n", argv[0]);
        return 2;
    }
    const std::string strScratch = argv[nArg];
    conformance::checkServices(strScratch);
    if (conformance::failures() > 0) {
        std::printf(
            "conformance: FAIL, %d host service checks failed; the channel was not started\n",
            conformance::failures());
        return 1;
    }
    conformance::checkChannel(strScratch, strData);
    if (conformance::failures() > 0) {
        std::printf("conformance: FAIL, %d checks failed\n", conformance::failures());
        return 1;
    }
    std::printf("conformance: PASS\n");
    return 0;
}
