// Fuzz target: the SOAP requests of the ONVIF services and the mapping behind them, on a live
// channel. The first byte picks the service path; the rest is the body. A body may hold the
// mark "@TOKEN@", which is replaced by a valid WS-Security header with a fresh nonce, so that
// inputs reach the operations behind the token check as well as the check itself.
#include <cstdlib>
#include <cstring>
#include <string>
#include <tinyxml.h>

#include "fuzz/FuzzSupport.h"
#include "onvif/SensorOnvifDigest.h"
#include "onvif/SensorOnvifService.h"

namespace {

const char* const kTokenMark = "@TOKEN@";
const char* const kPassword = "fuzz";
// The service's clock stands still: every token is created at this time.
const time_t kClock = 1798804800;  // 2027-01-01T12:00:00Z
const char* const kCreated = "2027-01-01T12:00:00Z";

struct Served {
    ISensorController objController;
    sensoronvif::SensorOnvifImaging objImaging{objController, 1};
    sensoronvif::SensorOnvifAuth objAuth{{{"admin", kPassword}}, [] {
                                             return kClock;
                                         }};
    sensoronvif::SensorOnvifService objService{objImaging,
                                               objAuth,
                                               sensoronvif::SensorOnvifDeviceInfo(),
                                               "http://127.0.0.1:1",
                                               [] { return kClock; },
                                               [](unsigned) {
                                               }};
};

Served& served()
{
    static Served* s_pServed = [] {
        fuzzsupport::scratchRoot();
        fuzzsupport::installSampleCamera();
        Served* pServed = new Served();
        pServed->objController.setChannelID(1);
        if (!pServed->objController.init(fuzzsupport::sampleModule()))
            abort();
        return pServed;
    }();
    return *s_pServed;
}

std::string validHeader()
{
    // A nonce the fuzzer never repeats: the replay check would refuse it otherwise.
    static unsigned long long s_nNonce = 0;
    std::string strNonce = "fuzz-nonce-" + std::to_string(++s_nNonce);
    std::string strDigest =
        sensoronvif::base64Encode(sensoronvif::sha1(strNonce + kCreated + kPassword));
    return "<s:Header xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><wsse:Security "
           "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-wssecurity-secext-1.0.xsd\" xmlns:wsu=\"http://docs.oasis-open.org/"
           "wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\"><wsse:UsernameToken>"
           "<wsse:Username>admin</wsse:Username><wsse:Password Type=\"http://docs.oasis-open.org/"
           "wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
           strDigest + "</wsse:Password><wsse:Nonce>" + sensoronvif::base64Encode(strNonce) +
           "</wsse:Nonce><wsu:Created>" + kCreated +
           "</wsu:Created></wsse:UsernameToken></wsse:Security></s:Header>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    if (p_nSize == 0)
        return 0;
    Served& objServed = served();
    const char* const aszPaths[] = {sensoronvif::SensorOnvifService::kDevicePath,
                                    sensoronvif::SensorOnvifService::kMediaPath,
                                    sensoronvif::SensorOnvifService::kImagingPath, "/onvif/other"};
    const char* szPath = aszPaths[p_pData[0] % 4];
    std::string strBody(reinterpret_cast<const char*>(p_pData + 1), p_nSize - 1);
    size_t nMark = strBody.find(kTokenMark);
    if (nMark != std::string::npos)
        strBody.replace(nMark, std::strlen(kTokenMark), validHeader());
    sensoronvif::SensorOnvifHttpAnswer stAnswer =
        objServed.objService.handleHttp(szPath, "application/soap+xml", strBody);
    switch (stAnswer.nStatus) {
    case 200:
    case 400:
    case 500: {
        // Every SOAP answer, a fault too, is a well-formed document whatever the request held.
        TiXmlDocument objDoc;
        objDoc.Parse(stAnswer.strBody.c_str(), nullptr, TIXML_ENCODING_UTF8);
        if (objDoc.Error() || objDoc.RootElement() == nullptr)
            abort();
        break;
    }
    case 404:
    case 413:
        break;
    default:
        abort();
    }
    return 0;
}
