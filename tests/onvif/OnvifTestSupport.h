// A channel of the sample zoom camera on a scratch root, with its Imaging mapping and the
// served form on an injected clock and failure delay.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controller/ISensorController.h"
#include "host/HostTestControls.h"
#include "onvif/SensorOnvifDigest.h"
#include "onvif/SensorOnvifImaging.h"
#include "onvif/SensorOnvifService.h"
#include "sim/SimIa.h"
#include "sim/SimVideoStreamModule.h"
#include "tests/common/SensorTestSupport.h"

namespace onviftest {

// Brings one controller up on a scratch copy of the sample camera, with a simulated video module
// behind it, and builds the SOAP text a test sends to the service. The fixture's SetUp lays out
// the files before init, and TearDown takes the channel down before it clears the simulated state.
// The text builders need no fixture: the result of securityHeader goes into envelope as its
// header.
const char* const kZoomDetail = "(max_scheme=4)(lensId=1)(sensor=IMX327)(light=IR)";
const char* const kScheme0File = "/mnt/mtd/code/config_file/sensor1_0.cfg";
const char* const kToken = "VideoSource_1";
const char* const kUser = "admin";
const char* const kPassword = "s3cret";
// A fixed server clock: 2027-01-01T12:00:00Z.
const time_t kNow = 1798804800;

class OnvifChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::reset();
        hosttest::setClock(10, 0);
        m_objRoot.copyTree(std::string(SENSOR_SAMPLE_DIR) + "/cameras/ipc-zoom");
        // This runs after copyTree because a recursive copy creates the last directory of the
        // target but not its parents. It throws if a file already exists there.
        std::filesystem::copy(std::string(SENSOR_SAMPLE_DIR) + "/sensorConfig",
                              m_objRoot.path("/hd1/moduleConfig/sensorConfig"),
                              std::filesystem::copy_options::recursive);
        m_objController.setChannelID(1);
        // The controller gets a plain pointer, so m_objVideo is declared before it and is
        // destroyed after it.
        m_objController.setVideoStreamModule(&m_objVideo);
        ModuleConfigure objModule;
        objModule.setModuleId(1);
        objModule.setDetail(kZoomDetail);
        // A failure here skips the test body, but TearDown still runs and calls uinit.
        ASSERT_TRUE(m_objController.init(objModule));
    }
    void TearDown() override
    {
        m_objController.uinit();
        hosttest::clearAll();
        sim::reset();
    }

    int value(int p_nKey)
    {
        // A failed read doesn't end the test, so a caller may get this number back if the call
        // leaves nValue untouched.
        int nValue = -12345;
        EXPECT_TRUE(m_objController.getParameter(p_nKey, nValue)) << "key " << p_nKey;
        return nValue;
    }
    std::string scheme0() const { return m_objRoot.readFile(kScheme0File); }

    ScratchRoot m_objRoot;
    SimVideoStreamModule m_objVideo;
    ISensorController m_objController;
    // Built from the controller before SetUp has run init, so it must stay declared after
    // m_objController.
    sensoronvif::SensorOnvifImaging m_objImaging{m_objController, 1};
};

// The WS-Security header of a token built the way a client builds it.
inline std::string securityHeader(const std::string& p_strNonce, const std::string& p_strCreated,
                                  const std::string& p_strPassword = kPassword,
                                  const std::string& p_strUser = kUser)
{
    // The digest takes the raw nonce, while the header carries it in Base64. Pass the nonce
    // unencoded, or it's encoded twice.
    std::string strDigest =
        sensoronvif::base64Encode(sensoronvif::sha1(p_strNonce + p_strCreated + p_strPassword));
    return "<s:Header><wsse:Security xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-wssecurity-secext-1.0.xsd\" xmlns:wsu=\"http://docs.oasis-open.org/"
           "wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\"><wsse:UsernameToken>"
           "<wsse:Username>" +
           p_strUser +
           "</wsse:Username><wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
           strDigest + "</wsse:Password><wsse:Nonce>" + sensoronvif::base64Encode(p_strNonce) +
           "</wsse:Nonce><wsu:Created>" + p_strCreated +
           "</wsu:Created></wsse:UsernameToken></wsse:Security></s:Header>";
}

// The root declares the prefixes, including the "s" that securityHeader uses without declaring it.
// An empty header leaves just the body.
inline std::string envelope(const std::string& p_strHeader, const std::string& p_strBody)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope "
           "xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
           "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
           "xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\">" +
           p_strHeader + "<s:Body>" + p_strBody + "</s:Body></s:Envelope>";
}

}  // namespace onviftest
