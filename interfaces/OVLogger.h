// Host logger: appends tagged entries to a log file that rotates by size.
#pragma once

#include <string>

#include "interfaces/SensorTypes.h"

class OV_HOST_API OVLogger {
public:
    OVLogger();
    ~OVLogger();
    OVLogger(const OVLogger&) = delete;
    OVLogger& operator=(const OVLogger&) = delete;

    // maxSize: bytes a log file may reach before it rotates; maxCount: files kept in all.
    bool init(const std::string& path, int maxSize, int maxCount);
    // Appends one entry; false when it could not be written.
    bool writeLog(const std::string& tag, const std::string& text);

private:
    std::string m_strPath;
    int m_nMaxSize;
    int m_nMaxCount;
};
