// sensorctl serve --onvif: the channel's Device, Media and Imaging services beside the page,
// kept apart from the web server so that any transport hands requests to it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "onvif/SensorOnvifService.h"

class ISensorController;

namespace sensorctl {

struct OnvifServeOptions {
    bool bEnabled = false;     // --onvif
    std::string strUsersFile;  // --users FILE: lines user:password, mode 0600
};

// Reads the word at p_nAt of serve's line when it is one of --onvif and --users FILE (moving
// p_nAt past FILE): 1 when it was, 0 when the word is not ours, -1 after a one-line error.
int readOnvifServeOption(const std::vector<std::string>& p_vecWords, size_t& p_nAt,
                         OnvifServeOptions& p_stOptions);
// After the whole line: --onvif needs --users (there is no default password) naming a file
// loadOnvifUsers takes, and --users means nothing without --onvif. False after a one-line
// error.
bool checkOnvifServeOptions(const OnvifServeOptions& p_stOptions);

// Reads the users file: a regular file that only its owner may read or write (no group or
// other bits), lines "user:password" (the first ':' separates them; empty lines and lines
// starting with '#' are skipped), at least one user, no empty name or password and no name
// twice. False with the reason otherwise.
bool loadOnvifUsers(const std::string& p_strPath,
                    std::vector<sensoronvif::SensorOnvifUser>& p_vecUsers, std::string& p_strWhy);

// The services of one channel for a web server: start once, then hand every POST whose path
// starts with "/onvif/" to handle. handle is thread-safe.
class OnvifEndpoint {
public:
    // Loads the users and builds the services; false after a one-line error.
    bool start(const OnvifServeOptions& p_stOptions, ISensorController& p_objController,
               int p_nChannel, const std::string& p_strBaseUrl);
    // After a refused token the next requests are answered ter:NotAuthorized unread for the
    // failure delay (the server answers on one thread: a sleep would hold every client).
    sensoronvif::SensorOnvifHttpAnswer handle(const std::string& p_strPath,
                                              const std::string& p_strContentType,
                                              const std::string& p_strBody);

    typedef std::function<std::chrono::steady_clock::time_point()> HoldClock;
    // The clock the failure delay is measured on (the steady clock unless a test sets one).
    void setHoldClock(HoldClock p_fnNow) { m_fnNow = std::move(p_fnNow); }

private:
    // Until when requests are refused unread after a refused token (the failure delay).
    std::mutex m_objHoldMutex;
    std::chrono::steady_clock::time_point m_tHoldUntil;
    HoldClock m_fnNow = &std::chrono::steady_clock::now;
    std::unique_ptr<sensoronvif::SensorOnvifImaging> m_pImaging;
    std::unique_ptr<sensoronvif::SensorOnvifAuth> m_pAuth;
    std::unique_ptr<sensoronvif::SensorOnvifService> m_pService;
};

}  // namespace sensorctl
