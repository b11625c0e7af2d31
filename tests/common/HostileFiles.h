// What a local user can place at a path the library reads or writes, none of it a regular file:
// the cases of the tests that the library neither blocks on nor writes through such a thing.
#pragma once

#include <climits>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sensortest {

// Things a local user can place at a path the library reads or writes, none a regular file.
struct Hostile {
    const char* szName;
    // Makes it at the path; false when it could not be made.
    bool (*make)(const std::string& path);
};

// A listening Unix socket at path; the name is bound relative to its directory, since a
// scratch path may be longer than a socket address holds.
inline bool makeSocket(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    std::string dir = path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof(cwd)) == nullptr || chdir(dir.c_str()) != 0)
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof(address.sun_path), "%s", name.c_str());
    bool made = fd >= 0 &&
                ::bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) == 0 &&
                ::listen(fd, 1) == 0;
    // The socket file stays after the descriptor is closed; nothing may connect to it.
    if (fd >= 0)
        ::close(fd);
    return chdir(cwd) == 0 && made;
}

inline const Hostile kHostiles[] = {
    {"Fifo",
     [](const std::string& path) {
         return mkfifo(path.c_str(), 0666) == 0;
     }},
    {"Socket", makeSocket},
    {"Directory",
     [](const std::string& path) {
         return ::mkdir(path.c_str(), 0755) == 0;
     }},
};

}  // namespace sensortest
