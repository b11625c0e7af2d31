// What serve checks of every request before a route sees it: that it names this server as its
// Host, and that a browser sends it from this server's own page.
#pragma once

#include <string>

#include "tools/SensorCtlServeHttp.h"

namespace sensorctl {

// Where the ONVIF services answer: every path of theirs starts so. Their clients name the host
// without the port, and each request carries its own password digest.
extern const char* const kOnvifPathPrefix;

// The address as a Host header names it: an IPv6 address in brackets.
std::string hostPart(const std::string& p_strAddress);

// The server's gate: true for a request the routes may see; false after a 403 naming why (a
// Host other than p_strHost, "address:port" as the server listens, outside the ONVIF paths; an
// Origin other than this server's page). Runs on the server's thread.
bool admitRequest(const HttpRequest& p_objRequest, HttpResponse& p_objResponse,
                  const std::string& p_strHost);

}  // namespace sensorctl
