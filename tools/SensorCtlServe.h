// sensorctl serve: the camera's image-settings page on a local web server, and its JSON API.
#pragma once

#include <string>
#include <vector>

namespace sensorctl {

class Session;

// A fixed port, so that a bookmark keeps working; documented in docs/serve.md.
#define SENSORCTL_SERVE_DEFAULT_PORT 8765
// Loopback only unless --listen says otherwise: the page can change and reset the channel.
#define SENSORCTL_SERVE_DEFAULT_ADDRESS "127.0.0.1"
// The command word.
#define SENSORCTL_SERVE_COMMAND "serve"

struct ServeOptions {
    std::string strListen = SENSORCTL_SERVE_DEFAULT_ADDRESS;  // --listen ADDR
    int nPort = SENSORCTL_SERVE_DEFAULT_PORT;                 // --port N (0: any free port)
    bool bOpen = false;  // --open: print the page's URL on standard output
};

// True when the command words are the serve command (it takes the rest of the line).
bool isServeCommand(const std::vector<std::string>& p_vecWords);
// Reads "serve [--port N] [--listen ADDR] [--open]"; false after a one-line error.
bool readServeOptions(const std::vector<std::string>& p_vecWords, ServeOptions& p_stOptions);
// The help lines of the command, for sensorctl --help.
const char* serveHelp();

// Brings the session's channel up, serves the page and the API until SIGINT or SIGTERM, then
// takes the channel down with uinit. Returns the exit status: 0 after a signal, 1 when the
// channel did not come up or the address could not be bound.
// Threads: blocks SIGINT and SIGTERM in the calling thread (so in every thread it starts,
// the library's sensor thread included) and waits for them on a thread of its own.
int runServe(Session& p_objSession, const ServeOptions& p_stOptions);

}  // namespace sensorctl
