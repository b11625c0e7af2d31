// Fuzz target: the machine file and the module configuration file, through the host's parsers
// and the controller's construction that reads the machine file. The input is the machine file
// and the module configuration, separated by the first NUL byte.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "interfaces/ModuleConfigure.h"
#include "interfaces/SystemInfoParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    fuzzsupport::scratchRoot();
    const std::string strInput(reinterpret_cast<const char*>(p_pData), p_nSize);
    size_t nSplit = strInput.find('\0');
    fuzzsupport::writeFile(fuzzsupport::kMachineFile, strInput.substr(0, nSplit));
    std::string strModuleFile = "/hd1/moduleConfig/moduleConfig.xml";
    fuzzsupport::writeFile(
        strModuleFile, nSplit == std::string::npos ? std::string() : strInput.substr(nSplit + 1));

    MachineInfo objInfo;
    SystemInfoParser::parseMachineInfo(fuzzsupport::rooted(fuzzsupport::kMachineFile), objInfo);
    std::vector<ModuleConfigure> vecModules;
    ModuleConfigureParser::parse(fuzzsupport::rooted(strModuleFile), objInfo.getHardwareModel(),
                                 objInfo.getHardwareCode(), vecModules);
    for (const ModuleConfigure& objModule : vecModules)
        (void)objModule.getDetail().size();
    ISensorController objController;
    (void)objController.getSensorType();
    return 0;
}
