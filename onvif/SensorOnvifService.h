// The served form of the mapping: SOAP 1.2 requests of the Device, Media and Imaging services
// read and answered as texts, with the WS-Security UsernameToken every operation but the
// clock needs. Transport-agnostic: a web server hands over the path, content type and body.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "onvif/SensorOnvifImaging.h"

class TiXmlElement;

namespace sensoronvif {

// Requests above this are refused before they are read: the largest request a client sends
// here (SetImagingSettings with every element) is a few kilobytes.
const size_t kSensorOnvifMaxRequestBytes = 64 * 1024;
// Elements deeper than this are refused before the parser sees them (its recursion follows
// the nesting); the deepest request element is 9 levels down.
const int kSensorOnvifMaxDepth = 32;
// How far a token's Created time may lie from the server's clock, either way.
const long kSensorOnvifCreatedWindowSeconds = 300;

struct SensorOnvifUser {
    std::string strName;
    std::string strPassword;
};

struct SensorOnvifHttpAnswer {
    int nStatus = 200;
    std::string strContentType;
    std::string strBody;
};

// What GetDeviceInformation tells.
struct SensorOnvifDeviceInfo {
    std::string strManufacturer = "sensorparam";
    std::string strModel = "sensorctl";
    std::string strFirmwareVersion;
    std::string strSerialNumber = "0";
    std::string strHardwareId = "sim";
};

// UsernameToken with PasswordDigest: the digest, the Created window, each nonce once within
// it, and a delay that grows with consecutive failures. Thread-safe (own mutex).
class SensorOnvifAuth {
public:
    typedef std::function<time_t()> Clock;

    SensorOnvifAuth(std::vector<SensorOnvifUser> p_vecUsers, Clock p_fnClock);

    // Checks the Security header (nullptr: none). True when it carries a valid token whose
    // nonce was not seen before; p_strWhy names the refusal otherwise.
    bool check(const TiXmlElement* p_pSecurity, std::string& p_strWhy);
    // The delay, in milliseconds, before the answer to a refused token goes out: grows with
    // each failure in a row, back to 0 after a success.
    unsigned failureDelayMs() const;

    // Each step of the delay, and the most steps: a guesser gets about two tries a second at
    // worst while a mistyped password costs its user a fraction of a second.
    static constexpr unsigned kDelayStepMs = 250;
    static constexpr unsigned kMaxDelaySteps = 8;
    // Nonces remembered at most: a full cache refuses new tokens rather than forget a nonce
    // still inside the window.
    static constexpr size_t kMaxNonces = 16384;

private:
    bool checkLocked(const TiXmlElement* p_pSecurity, std::string& p_strWhy);

    std::vector<SensorOnvifUser> m_vecUsers;
    Clock m_fnClock;
    mutable std::mutex m_objMutex;
    std::map<std::string, time_t> m_mapNonces;  // nonce -> when it stops mattering
    unsigned m_nFailures = 0;
};

// "2027-01-01T22:00:05Z" (fraction and offset allowed) as seconds since 1970; false when the
// text is no such time.
bool readSensorOnvifTime(const std::string& p_strText, time_t& p_nTime);

// The three services of one channel. Thread-safe: requests are answered one at a time; the
// failure delay is waited outside the lock.
class SensorOnvifService {
public:
    typedef std::function<void(unsigned p_nMilliseconds)> Delay;

    // p_strBaseUrl: "http://127.0.0.1:8765", what the service addresses are built from.
    SensorOnvifService(SensorOnvifImaging& p_objImaging, SensorOnvifAuth& p_objAuth,
                       const SensorOnvifDeviceInfo& p_stDevice, const std::string& p_strBaseUrl,
                       SensorOnvifAuth::Clock p_fnClock, Delay p_fnDelay);

    // One HTTP POST: 404 for a path that is no service (no path reaches any file), 415 for a
    // content type other than SOAP 1.2's, 413 above the size bound, otherwise a SOAP answer
    // (200, or 400/500 with a fault).
    SensorOnvifHttpAnswer handleHttp(const std::string& p_strPath,
                                     const std::string& p_strContentType,
                                     const std::string& p_strBody);

    // The paths served.
    static const char* const kDevicePath;
    static const char* const kMediaPath;
    static const char* const kImagingPath;

private:
    SensorOnvifHttpAnswer answer(const std::string& p_strPath, const std::string& p_strBody,
                                 bool& p_bAuthFailed);
    std::string device(const std::string& p_strOperation, const TiXmlElement* p_pRequest,
                       SensorOnvifFault& p_stFault);
    std::string media(const std::string& p_strOperation, const TiXmlElement* p_pRequest,
                      SensorOnvifFault& p_stFault);
    std::string imaging(const std::string& p_strOperation, const TiXmlElement* p_pRequest,
                        SensorOnvifFault& p_stFault);

    SensorOnvifImaging& m_objImaging;
    SensorOnvifAuth& m_objAuth;
    SensorOnvifDeviceInfo m_stDevice;
    std::string m_strBaseUrl;
    SensorOnvifAuth::Clock m_fnClock;
    Delay m_fnDelay;
    std::mutex m_objMutex;
};

// The SOAP 1.2 fault envelope of a fault.
std::string sensorOnvifFaultEnvelope(const SensorOnvifFault& p_stFault);
// Checks a request text before it is parsed: no declaration of any kind ("<!": DOCTYPE,
// ENTITY, CDATA, comments), no NUL, nesting within kSensorOnvifMaxDepth. False with the reason.
bool screenSensorOnvifRequest(const std::string& p_strBody, std::string& p_strWhy);

}  // namespace sensoronvif
