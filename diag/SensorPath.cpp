// Rooting of the camera's absolute paths under $SENSOR_ROOT, for files and for shell commands.
#include "diag/SensorPath.h"

#include <cstdlib>

namespace {

// Environment variable naming the directory that stands for the camera's "/".
const char* const kRootVariable = "SENSOR_ROOT";

// The root of this moment: read at every call so that tests and tools may move it.
std::string currentRoot()
{
    const char* root = getenv(kRootVariable);
    return root != nullptr ? std::string(root) : std::string();
}

}  // namespace

const char* sensorRoot()
{
    const char* root = getenv(kRootVariable);
    return root != nullptr ? root : "";
}

std::string sensorPath(const std::string& cameraPath)
{
    return currentRoot() + cameraPath;
}

std::string sensorShellRoot()
{
    std::string root = currentRoot();
    if (root.empty()) {
        return root;
    }
    // Inside single quotes the shell interprets nothing; a quote itself is closed, escaped
    // and reopened.
    std::string quoted = "'";
    for (char c : root) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}
