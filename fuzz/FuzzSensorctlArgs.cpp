// Fuzz target: sensorctl's command line (options and command words), parsed as the tool parses
// it. Nothing is run, so no path the input names is touched.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlCommands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    fuzzsupport::scratchRoot();
    // The words of the command line, separated by NUL bytes as in a process's argv.
    std::vector<std::string> vecWords{"sensorctl"};
    std::string strWord;
    for (size_t i = 0; i < p_nSize; ++i) {
        if (p_pData[i] == '\0') {
            vecWords.push_back(strWord);
            strWord.clear();
        } else {
            strWord += static_cast<char>(p_pData[i]);
        }
    }
    vecWords.push_back(strWord);
    std::vector<char*> vecArgv;
    for (std::string& strArg : vecWords)
        vecArgv.push_back(&strArg[0]);
    vecArgv.push_back(nullptr);

    sensorctl::Options stOptions;
    if (!sensorctl::parseOptions(static_cast<int>(vecWords.size()), vecArgv.data(), stOptions))
        return 0;
    std::vector<sensorctl::Invocation> vecCalls;
    sensorctl::readCommands(stOptions.vecCommandWords, vecCalls);
    return 0;
}
