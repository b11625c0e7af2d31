// A host framework header whose OVFile carries one member more than the library's: the
// conformance kit must not compile against it, and must name OVFile.
#pragma once

#include <sensorparam/interfaces/GThread.h>
#include <sensorparam/interfaces/ModuleConfigure.h>
#include <sensorparam/interfaces/OVLogger.h>
#include <sensorparam/interfaces/OVMutex.h>
#include <sensorparam/interfaces/OrvaneTime.h>
#include <sensorparam/interfaces/SensorZoomFocusParam.h>
#include <sensorparam/interfaces/StringHandler.h>
#include <sensorparam/interfaces/SySystem.h>
#include <sensorparam/interfaces/SystemInfoParser.h>
#include <sensorparam/interfaces/VideoStreamModule.h>
#include <string>
#include <vector>

class OVFile {
public:
    enum { modeRead = 1, modeWrite = 2, modeTruncate = 4, modeAppend = 8 };
    OVFile();
    ~OVFile();
    int open(const char* path, int mode = modeRead);
    int read(void* buffer, int length);
    int write(const void* buffer, int length);
    INT64 getLength();
    std::string ReadOneLine();
    int ReadLines(std::vector<std::string>& lines);
    void close();

private:
    int m_nFd;
    std::string m_strPending;
    bool m_bEof;
    INT64 m_nPosition;  // the member too many
};
