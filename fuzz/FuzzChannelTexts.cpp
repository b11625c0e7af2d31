// Fuzz target: the host's set and get texts and single keys on a live channel, record
// commands included. The input is a script, one request a line: "s TEXT" / "S TEXT" set the
// text without / with saving, "g TEXT" reads a key list, "k KEY" reads one key, "p KEY VALUE"
// and "a KEY VALUE" set one key through the single-key and the array entry.
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"

namespace {

ISensorController& liveChannel()
{
    static ISensorController* s_pController = [] {
        fuzzsupport::scratchRoot();
        fuzzsupport::installSampleCamera();
        ISensorController* pController = new ISensorController();
        pController->setChannelID(1);
        if (!pController->init(fuzzsupport::sampleModule()))
            abort();
        return pController;
    }();
    return *s_pController;
}

void runRequest(ISensorController& p_objController, const std::string& p_strLine)
{
    if (p_strLine.size() < 2)
        return;
    const std::string strArg = p_strLine.substr(2);
    char* pEnd = nullptr;
    int nKey = static_cast<int>(strtol(strArg.c_str(), &pEnd, 10));
    int nValue = static_cast<int>(strtol(pEnd, nullptr, 10));
    switch (p_strLine[0]) {
    case 's':
    case 'S':
        p_objController.setParameters(strArg, p_strLine[0] == 'S');
        break;
    case 'g': {
        std::string strText;
        p_objController.getParameters(strArg, strText);
        break;
    }
    case 'k': {
        // Alone in its allocation: a record written over it is seen by the sanitizer.
        std::unique_ptr<int> pValue(new int(0));
        p_objController.getParameter(nKey, *pValue);
        break;
    }
    case 'p':
        p_objController.setParameter(nKey, nValue, false);
        break;
    case 'a': {
        // One record alone on the heap, so nothing after it belongs to the caller.
        std::unique_ptr<KeyVal> pRecord(new KeyVal{static_cast<u32>(nKey), nValue});
        p_objController.setParameters(pRecord.get(), 1, true);
        break;
    }
    default:
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    ISensorController& objController = liveChannel();
    const std::string strScript(reinterpret_cast<const char*>(p_pData), p_nSize);
    size_t nStart = 0;
    while (nStart <= strScript.size()) {
        size_t nEnd = strScript.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strScript.size();
        runRequest(objController, strScript.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return 0;
}
