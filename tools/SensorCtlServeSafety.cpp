// The Host and Origin checks of serve: a page of another site must not reach the API.
#include "tools/SensorCtlServeSafety.h"

#include "tools/SensorCtlServeJson.h"

namespace sensorctl {

const char* const kOnvifPathPrefix = "/onvif/";

namespace {

// Requests must name this server as the browser reached it: a page of another site that a
// DNS name re-pointed at this address sends its own name and is refused.
bool hostAllowed(const HttpRequest& p_objRequest, const std::string& p_strHost)
{
    return p_objRequest.hasHeader("host") && p_objRequest.header("host") == p_strHost;
}

// A browser names the page a request comes from; only this server's own page may use the API.
bool originAllowed(const HttpRequest& p_objRequest, const std::string& p_strHost)
{
    return !p_objRequest.hasHeader("origin") ||
           p_objRequest.header("origin") == "http://" + p_strHost;
}

}  // namespace

std::string hostPart(const std::string& p_strAddress)
{
    return p_strAddress.find(':') != std::string::npos ? "[" + p_strAddress + "]" : p_strAddress;
}

bool admitRequest(const HttpRequest& p_objRequest, HttpResponse& p_objResponse,
                  const std::string& p_strHost)
{
    // ONVIF clients name the host without the port; those requests carry their own password
    // digest, which a page of another site cannot make.
    const bool bOnvif = p_objRequest.strPath.rfind(kOnvifPathPrefix, 0) == 0;
    if (!bOnvif && !hostAllowed(p_objRequest, p_strHost)) {
        refuse(p_objResponse, 403,
               "Host must be " + p_strHost + ": open http://" + p_strHost + "/");
        return false;
    }
    if (!originAllowed(p_objRequest, p_strHost)) {
        refuse(
            p_objResponse, 403,
            "requests from other pages are refused (Origin " + p_objRequest.header("origin") + ")");
        return false;
    }
    return true;
}

}  // namespace sensorctl
