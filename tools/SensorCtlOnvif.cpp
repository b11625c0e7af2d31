// serve's ONVIF options, its users file and the services it hands requests to.
#include "tools/SensorCtlOnvif.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <set>
#include <sys/stat.h>

#include "controller/SensorVersion.h"
#include "tools/SensorCtlOutput.h"

namespace sensorctl {

// Takes serve's ONVIF options from the command line, checks them and runs the services that answer
// requests. The options are gathered word by word, judged as a whole by checkOnvifServeOptions and
// then given to OnvifEndpoint::start, which loads the users and builds the imaging, authentication
// and service objects. From then on handle passes requests to the service, so start must have
// returned true before the first call. The service's delay callback and handle share m_tHoldUntil
// under m_objHoldMutex: the callback sets the time, and handle turns requests away until it has
// passed.
int readOnvifServeOption(const std::vector<std::string>& p_vecWords, size_t& p_nAt,
                         OnvifServeOptions& p_stOptions)
{
    const std::string& strWord = p_vecWords[p_nAt];
    if (strWord == "--onvif") {
        p_stOptions.bEnabled = true;
        return 1;
    }
    if (strWord != "--users")
        return 0;
    if (p_nAt + 1 >= p_vecWords.size() || p_vecWords[p_nAt + 1].empty()) {
        error("serve", "--users needs a FILE of user:password lines (mode 0600)");
        return -1;
    }
    // p_nAt is left on FILE, not behind it, so the caller's own step leads to the next word. With
    // the words "--users", "u.txt" and p_nAt 0, the file is word 1 and p_nAt ends as 1. A second
    // --users replaces the first.
    p_stOptions.strUsersFile = p_vecWords[++p_nAt];
    return 1;
}

bool checkOnvifServeOptions(const OnvifServeOptions& p_stOptions)
{
    if (p_stOptions.bEnabled && p_stOptions.strUsersFile.empty()) {
        error("serve",
              "--onvif needs --users FILE (lines user:password, mode 0600): there is no default "
              "password");
        return false;
    }
    if (!p_stOptions.bEnabled && !p_stOptions.strUsersFile.empty()) {
        error("serve", "--users is for --onvif");
        return false;
    }
    // A file that will not do refuses the start before the channel comes up.
    std::vector<sensoronvif::SensorOnvifUser> vecUsers;
    std::string strWhy;
    // Only the verdict counts here: vecUsers is dropped, and start reads the file again and judges
    // it anew.
    if (p_stOptions.bEnabled && !loadOnvifUsers(p_stOptions.strUsersFile, vecUsers, strWhy)) {
        error("serve", "--users: %s", strWhy.c_str());
        return false;
    }
    return true;
}

bool loadOnvifUsers(const std::string& p_strPath,
                    std::vector<sensoronvif::SensorOnvifUser>& p_vecUsers, std::string& p_strWhy)
{
    // Use the list only after a true result: a failure further down leaves the users read up to
    // that line in it.
    p_vecUsers.clear();
    std::ifstream objIn(p_strPath, std::ios::binary);
    struct stat stInfo;
    // The mode of the file that was opened, not of whatever the name points to afterwards.
    if (!objIn || stat(p_strPath.c_str(), &stInfo) != 0) {
        p_strWhy = "cannot read " + p_strPath;
        return false;
    }
    if (!S_ISREG(stInfo.st_mode)) {
        p_strWhy = p_strPath + " is no regular file";
        return false;
    }
    // Mode 0640 leaves 0040 under this mask and is refused, while 0600 leaves 0. The owner's own
    // bits are not looked at, so 0700 passes as well.
    if ((stInfo.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        p_strWhy = p_strPath + " may be read by others: chmod 600 it";
        return false;
    }
    std::set<std::string> setNames;
    std::string strLine;
    int nLine = 0;
    while (std::getline(objIn, strLine)) {
        ++nLine;
        // getline removes the line feed only; without this, a file with CRLF line ends would give
        // passwords ending in a carriage return.
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        // The '#' counts only as the very first character. An indented comment falls through to
        // the check below, and no user name can start with '#'.
        if (strLine.empty() || strLine[0] == '#')
            continue;
        size_t nColon = strLine.find(':');
        // Turns away "bob" (no colon), ":pw" (colon at 0) and "bob:" (3 + 1 equals the size 4). In
        // "bob:a:b" the first colon separates, so the password is "a:b".
        if (nColon == std::string::npos || nColon == 0 || nColon + 1 == strLine.size()) {
            p_strWhy = p_strPath + " line " + std::to_string(nLine) + ": not user:password";
            return false;
        }
        std::string strName = strLine.substr(0, nColon);
        // insert reports false in second when the name is already in the set. Names are compared
        // exactly, so "Bob" and "bob" are two users.
        if (!setNames.insert(strName).second) {
            p_strWhy = p_strPath + " line " + std::to_string(nLine) + ": user '" + strName +
                       "' given twice";
            return false;
        }
        p_vecUsers.push_back({strName, strLine.substr(nColon + 1)});
    }
    // A file of nothing but comments and empty lines gets this far without an error.
    if (p_vecUsers.empty()) {
        p_strWhy = p_strPath + " names no user";
        return false;
    }
    return true;
}

bool OnvifEndpoint::start(const OnvifServeOptions& p_stOptions, ISensorController& p_objController,
                          int p_nChannel, const std::string& p_strBaseUrl)
{
    std::vector<sensoronvif::SensorOnvifUser> vecUsers;
    std::string strWhy;
    if (!loadOnvifUsers(p_stOptions.strUsersFile, vecUsers, strWhy)) {
        error("serve", "--users: %s", strWhy.c_str());
        return false;
    }
    auto fnClock = []() {
        return std::time(nullptr);
    };
    // serve answers every request on one thread: a sleep there would hold the page and every
    // other client too. The delay is kept as a time before which the next requests are
    // refused unread instead, which slows a guesser just as much.
    auto fnDelay = [this](unsigned p_nMilliseconds) {
        std::lock_guard<std::mutex> objLock(m_objHoldMutex);
        // The time is counted from the moment of the call: 500 holds requests for half a second
        // from now. A later call replaces the end of the hold and does not add to it.
        m_tHoldUntil = m_fnNow() + std::chrono::milliseconds(p_nMilliseconds);
    };
    sensoronvif::SensorOnvifDeviceInfo stDevice;
    stDevice.strFirmwareVersion = SENSOR_PROJECT_VERSION;
    m_pImaging.reset(new sensoronvif::SensorOnvifImaging(p_objController, p_nChannel));
    m_pAuth.reset(new sensoronvif::SensorOnvifAuth(std::move(vecUsers), fnClock));
    // Built last, as it needs the two objects above. It is given fnDelay, which captures this, so
    // the endpoint must stay at the same address while the service is in use.
    m_pService.reset(new sensoronvif::SensorOnvifService(*m_pImaging, *m_pAuth, stDevice,
                                                         p_strBaseUrl, fnClock, fnDelay));
    progress("ONVIF services at %s/onvif/device_service", p_strBaseUrl.c_str());
    return true;
}

sensoronvif::SensorOnvifHttpAnswer OnvifEndpoint::handle(const std::string& p_strPath,
                                                         const std::string& p_strContentType,
                                                         const std::string& p_strBody)
{
    {
        // The lock covers only the check and is released before handleHttp. The service can call
        // fnDelay while it handles a request, and fnDelay takes this same mutex, so holding it any
        // longer would deadlock.
        std::lock_guard<std::mutex> objLock(m_objHoldMutex);
        if (m_fnNow() < m_tHoldUntil) {
            sensoronvif::SensorOnvifHttpAnswer stAnswer;
            stAnswer.nStatus = 400;
            stAnswer.strContentType = "application/soap+xml; charset=utf-8";
            stAnswer.strBody = sensoronvif::sensorOnvifFaultEnvelope(
                {"Sender", "ter:NotAuthorized", "",
                 "too many refused tokens in a row: try again in a moment"});
            return stAnswer;
        }
    }
    return m_pService->handleHttp(p_strPath, p_strContentType, p_strBody);
}

}  // namespace sensorctl
