// Host module configuration of one video channel, and the parser of the configuration file.
#pragma once

#include <string>
#include <vector>

#include "interfaces/SensorTypes.h"

class OV_HOST_API ModuleConfigure {
public:
    ModuleConfigure();

    int getModuleId() const { return m_nModuleId; }
    const std::string& getDetail() const { return m_strDetail; }
    const std::string& getParameters() const { return m_strParameters; }

    void setModuleId(int id) { m_nModuleId = id; }
    void setDetail(const std::string& detail) { m_strDetail = detail; }
    void setParameters(const std::string& parameters) { m_strParameters = parameters; }

private:
    int m_nModuleId;
    std::string m_strDetail;
    std::string m_strParameters;
};

class OV_HOST_API ModuleConfigureParser {
public:
    // Appends the modules configured for this hardware model and code; false when the file
    // cannot be read or is not a module configuration.
    static bool parse(const std::string& path, const std::string& hardwareModel,
                      const std::string& hardwareCode, std::vector<ModuleConfigure>& modules);
};
