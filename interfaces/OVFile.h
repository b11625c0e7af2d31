// Host file object: whole-file and line access over the camera's file system.
#pragma once

#include <string>
#include <vector>

#include "interfaces/SensorTypes.h"

class OV_HOST_API OVFile {
public:
    // Mode bits of open(); modeRead (1) is the default.
    enum {
        modeRead = 1,
        modeWrite = 2,
        modeTruncate = 4,
        modeAppend = 8,
    };

    OVFile();
    ~OVFile();
    OVFile(const OVFile&) = delete;
    OVFile& operator=(const OVFile&) = delete;

    // Non-zero on success. modeWrite creates a missing file; with modeTruncate it is emptied.
    int open(const char* path, int mode = modeRead);
    // Bytes moved, or -1 on failure.
    int read(void* buffer, int length);
    int write(const void* buffer, int length);
    // Length of the open file in bytes, -1 when none is open.
    INT64 getLength();
    // The next line without its end-of-line characters; an empty text at the end of the file.
    std::string ReadOneLine();
    // Appends every remaining line; returns the number appended.
    int ReadLines(std::vector<std::string>& lines);
    void close();
    // PC host only, beyond the framework's contract (interfaces/PlatformImports.txt): the
    // library never calls it.
    bool isOpen() const;

private:
    int m_nFd;
    std::string m_strPending;  // bytes read past the last line returned
    bool m_bEof;
};
