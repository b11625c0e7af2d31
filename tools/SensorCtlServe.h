// sensorctl serve: the camera's image-settings page on a local web server, and its JSON API.
#pragma once

#include <string>
#include <vector>

#include "tools/SensorCtlOnvif.h"

namespace sensorctl {

class Channel;
class Session;

// A fixed port, so that a bookmark keeps working; documented in docs/serve.md.
#define SENSORCTL_SERVE_DEFAULT_PORT 8765
// Loopback only unless --listen says otherwise: the page can change and reset the channel.
#define SENSORCTL_SERVE_DEFAULT_ADDRESS "127.0.0.1"

struct ServeOptions {
    std::string strListen = SENSORCTL_SERVE_DEFAULT_ADDRESS;  // --listen ADDR
    int nPort = SENSORCTL_SERVE_DEFAULT_PORT;                 // --port N (0: any free port)
    bool bOpen = false;         // --open: print the page's URL on standard output
    OnvifServeOptions stOnvif;  // --onvif --users FILE
};

// Reads serve's words (the rest of its line); false after a one-line error. Refuses the
// unspecified address in every spelling: requests must name the address as their Host.
// Called when the command line is read (SensorCtlServeOptions.cpp, in every build).
bool readServeOptions(const std::vector<std::string>& p_vecWords, ServeOptions& p_stOptions);

// Serves the page and the API of the session's running channel until SIGINT or SIGTERM, then
// takes the channel down with uinit. 0 after a signal; 1 when the address could not be bound.
// Threads: the signals are caught (on whichever thread receives them) for the time of the call
// and turned into a stop; the handlers that were installed before come back afterwards.
int runServe(Session& p_objSession, Channel& p_objChannel, const ServeOptions& p_stOptions);

}  // namespace sensorctl
