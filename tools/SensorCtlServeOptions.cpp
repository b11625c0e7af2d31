// serve's own options, read when the command line is read, before any channel comes up (also
// where serve itself is not built).
#include <arpa/inet.h>
#include <netinet/in.h>

#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlServe.h"

namespace sensorctl {

namespace {

// The highest TCP port number.
const int kMaxPort = 65535;

// True for every spelling of the unspecified address ("0.0.0.0", "::", "::0", "::ffff:0.0.0.0",
// ...), each of which binds every interface of the machine.
bool isEveryAddress(const std::string& p_strAddress)
{
    in_addr stV4 = {};
    if (inet_pton(AF_INET, p_strAddress.c_str(), &stV4) == 1)
        return stV4.s_addr == INADDR_ANY;
    in6_addr stV6 = {};
    if (inet_pton(AF_INET6, p_strAddress.c_str(), &stV6) != 1)
        return false;
    if (IN6_IS_ADDR_UNSPECIFIED(&stV6))
        return true;
    // The last four bytes of a mapped address are the IPv4 address.
    return IN6_IS_ADDR_V4MAPPED(&stV6) && stV6.s6_addr[12] == 0 && stV6.s6_addr[13] == 0 &&
           stV6.s6_addr[14] == 0 && stV6.s6_addr[15] == 0;
}

}  // namespace

bool readServeOptions(const std::vector<std::string>& p_vecWords, ServeOptions& p_stOptions)
{
    for (size_t i = 0; i < p_vecWords.size(); ++i) {
        const std::string& strWord = p_vecWords[i];
        bool bHasValue = i + 1 < p_vecWords.size();
        const char* szValue = bHasValue ? p_vecWords[i + 1].c_str() : "";
        if (strWord == "--open") {
            p_stOptions.bOpen = true;
        } else if (strWord == "--port") {
            if (!bHasValue || !readInt(szValue, p_stOptions.nPort) || p_stOptions.nPort < 0 ||
                p_stOptions.nPort > kMaxPort) {
                error("serve", "bad --port '%s': a number from 0 to %d (0: any free port)", szValue,
                      kMaxPort);
                return false;
            }
            ++i;
        } else if (strWord == "--listen") {
            unsigned char achAddress[sizeof(struct in6_addr)];
            if (!bHasValue || (inet_pton(AF_INET, szValue, achAddress) != 1 &&
                               inet_pton(AF_INET6, szValue, achAddress) != 1)) {
                error("serve", "bad --listen '%s': a numeric IPv4 or IPv6 address", szValue);
                return false;
            }
            // The Host check needs the one address the page is reached at.
            if (isEveryAddress(szValue)) {
                error("serve",
                      "--listen %s: give the one address of this machine the page is opened "
                      "at, not every address (requests must name it as their Host)",
                      szValue);
                return false;
            }
            p_stOptions.strListen = p_vecWords[++i];
        } else if (int nOnvif = readOnvifServeOption(p_vecWords, i, p_stOptions.stOnvif)) {
            if (nOnvif < 0)
                return false;
        } else {
            error("serve",
                  "unknown word '%s' (usage: serve [--port N] [--listen ADDR] [--open] "
                  "[--onvif --users FILE])",
                  strWord.c_str());
            return false;
        }
    }
    return checkOnvifServeOptions(p_stOptions.stOnvif);
}

}  // namespace sensorctl
