// Whole-file helpers, the binary parameter files and the parameter-file version file.
#pragma once

#include <string>
#include <sys/stat.h>
#include <vector>

#include "interfaces/SensorTypes.h"
// The parameter-file names its functions form.
#include "diag/SensorPaths.h"

// The rooted parameter file of a scheme: thermal channels share theirs, the channel number
// does not appear in the name.
std::string paramFilePath(int p_nCameraID, int p_nScheme, bool p_bThermal);

SENSOR_API INT64 getFileLen(const char* file_name);
SENSOR_API int loadFromFile(const char* file_name, char* data, INT64 file_len);
SENSOR_API int saveToFile(char* file_name, char* data, INT64 file_len);
SENSOR_API int keyValFromFile(char* file_name, KeyVal* table, u32 p_nKeyValNum);
// SNS_SUCCESS when the table replaced the file whole; -1 when it did not land (the old file,
// if any, stays as it was). Writers of parameter, version and whole files replace a regular
// file through a temporary sibling, write a device or FIFO directly (an open that would wait
// for a reader fails instead), and replace the file at the end of a symbolic link instead of
// the link, except in a directory others may write to, where the link itself is replaced.
SENSOR_API int keyValToFile(char* file_name, KeyVal* table, u32 p_nKeyValSum);
SENSOR_API int getVersion(u32* version);
SENSOR_API int setVersion(u32 version);

// Every read of the library opens its file through this: a descriptor of the regular file at
// file_name, or -1 for anything else (a FIFO, socket, device or directory: errno EINVAL) and
// for a file that cannot be opened. It never blocks in open, so a FIFO placed at a path the
// library reads cannot hold it. The caller closes the descriptor. With p_pOpened, what the
// check after the open saw of the file (its length and stamp) is stored there.
int openRegularFile(const char* file_name, struct stat* p_pOpened = nullptr);
// The name under which the host's file object opens exactly the file behind a descriptor this
// process holds: its entry in /proc, which reopens that file whatever now lies at its path, so
// what openRegularFile checked is what the host reads. Without /proc, the path itself (a swap
// in the instant between the check and the host's open is then the one race left).
std::string heldFileName(int p_nFd, const char* file_name);
// Replaces the file at file_name whole with the bytes, silently, as the parameter writers do
// (a temporary sibling renamed over it; a device or FIFO written directly without waiting for
// a reader). In a directory others may write to (/tmp) a symbolic link at file_name is
// replaced itself, its target never touched. True when the file now holds exactly the bytes.
bool replaceWholeFile(const char* file_name, const char* p_pBytes, size_t p_nLen);

// Whole-file reads with a single open, for the paths a boot runs through. Each answers -1, with
// nothing allocated or changed, when the file cannot be opened or read whole; the caller then
// takes the step-by-step functions above, whose reports tell what went wrong.

// The debug trace every whole-file load gives, for a loader that has the content already.
void traceFileLoad(const char* file_name);
// The whole file in a buffer of its length plus a zero terminator (C allocator; the caller frees
// it) and its length. Traced like loadFromFile.
int loadWholeFile(const char* file_name, char** p_ppData, INT64* p_pnLen);
// True when the file holds exactly these bytes. It is read a piece at a time, so a comparison
// with a large file holds no second copy of it.
bool fileHoldsExactly(const char* file_name, const char* p_pBytes, size_t p_nLen);
// The file's first records (at most p_nMaxRecords) in host order; 0 records for an empty file.
int loadKeyValRecords(const char* file_name, std::vector<KeyVal>& p_vecRecords, u32 p_nMaxRecords);

// What tells that a file (or directory) is the one seen before and unchanged: device, inode,
// size, and modification and change times with their nanoseconds.
struct SensorFileStamp {
    dev_t nDevice = 0;
    ino_t nInode = 0;
    off_t nSize = 0;
    timespec stModified = {0, 0};
    timespec stChanged = {0, 0};

    SensorFileStamp() = default;
    explicit SensorFileStamp(const struct stat& p_stInfo);
    // The stamp of what is at p_szPath now (links followed); false when nothing is.
    static bool of(const char* p_szPath, SensorFileStamp& p_stStamp);
    bool operator==(const SensorFileStamp& p_stOther) const;
    bool operator!=(const SensorFileStamp& p_stOther) const { return !(*this == p_stOther); }
    // File times come from a clock that may stand still between two writes: while the later
    // of the two is less than a second and a bit past, a further write could leave the stamp
    // as it was. True once p_nNow is beyond that, when an equal stamp means equal content.
    bool settledAt(time_t p_nNow) const;
};

// The stamp and the whole content of a regular file, read with one open (never blocking in
// it, as openRegularFile); false when it cannot be read whole.
bool readStamped(const char* file_name, SensorFileStamp& p_stStamp, std::string& p_strContent);

// Removes what a write of file_name left beside it when the power failed (or the writer was
// killed) between writing its temporary sibling and renaming it: names file_name.PID.N.tmp
// whose PID is no running process, nothing else. Returns the number of files removed.
// Internal to the library: init calls it for each parameter file and the version file.
int removeStaleTemporaries(const std::string& file_name);
