// The served form: the token check, hostile requests, and that nothing refused touches the
// channel's files.
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <tinyxml.h>

#include "config/SensorKeys.h"
#include "tests/onvif/OnvifTestSupport.h"
#include "tools/SensorCtlOnvif.h"

#ifndef SENSORCTL_PATH
#error "the build passes the path of the sensorctl program in SENSORCTL_PATH"
#endif

namespace {

using namespace onviftest;
using sensoronvif::SensorOnvifHttpAnswer;
using sensoronvif::SensorOnvifService;

// Sends SOAP requests to the ONVIF service and judges it by HTTP status, fault text, the
// brightness key and the saved scheme. OnvifServed stacks a SensorOnvifAuth and a
// SensorOnvifService on the simulated channel; imaging wraps header and body in an envelope and
// post hands the result to handleHttp, so no socket is involved. Clock and delay are callbacks: a
// test moves m_nClock instead of waiting, and finds the delays in m_vecDelays. A token is good for
// one request, so each request that should pass needs a new one. The remaining tests cover the
// served endpoint, the time parser and the sensorctl program's start.
const char* const kSoapType = "application/soap+xml; charset=utf-8";
// Changes nothing on the channel, so it serves where only the treatment of the token matters.
const std::string kGetSettings =
    "<timg:GetImagingSettings><timg:VideoSourceToken>VideoSource_1</timg:VideoSourceToken>"
    "</timg:GetImagingSettings>";

// gmtime_r keeps the time in UTC, as the trailing Z states; local time would shift Created by the
// zone's offset and could push it out of the accepted window. The text takes 20 characters and its
// terminator.
std::string created(time_t p_nTime)
{
    char szText[32];
    struct tm stUtc;
    gmtime_r(&p_nTime, &stUtc);
    std::strftime(szText, sizeof(szText), "%Y-%m-%dT%H:%M:%SZ", &stUtc);
    return szText;
}

// Persistence is always requested, so a request that goes through shows in the saved scheme and
// not just in the live key. The value is not checked here, which lets a test send 101.
std::string setBrightness(int p_nValue)
{
    return "<timg:SetImagingSettings><timg:VideoSourceToken>VideoSource_1</timg:VideoSourceToken>"
           "<timg:ImagingSettings><tt:Brightness>" +
           std::to_string(p_nValue) +
           "</tt:Brightness></timg:ImagingSettings><timg:ForcePersistence>true"
           "</timg:ForcePersistence></timg:SetImagingSettings>";
}

class OnvifServed : public OnvifChannel {
protected:
    // A token with a fresh nonce, created at the server's time.
    std::string token(const std::string& p_strPassword = kPassword)
    {
        // The counter gives each call a nonce of its own. It is a plain int, so tokens have to be
        // made on one thread.
        return securityHeader("nonce-" + std::to_string(m_nNonce++), created(m_nClock),
                              p_strPassword);
    }
    SensorOnvifHttpAnswer post(const std::string& p_strPath, const std::string& p_strBody,
                               const std::string& p_strType = kSoapType)
    {
        return m_objService.handleHttp(p_strPath, p_strType, p_strBody);
    }
    SensorOnvifHttpAnswer imaging(const std::string& p_strHeader, const std::string& p_strBody)
    {
        return post(SensorOnvifService::kImagingPath, envelope(p_strHeader, p_strBody));
    }

    // Stands still unless a test adds to it. The auth object and the service read it through their
    // callbacks, so both see the same time.
    time_t m_nClock = kNow;
    int m_nNonce = 0;
    std::vector<unsigned> m_vecDelays;
    // The second user lets a test offer one user's password under the other's name. This member
    // stands before m_objService because members are initialised in declaration order and the
    // service is built with it.
    sensoronvif::SensorOnvifAuth m_objAuth{{{kUser, kPassword}, {"viewer", "other"}}, [this]() {
                                               return m_nClock;
                                           }};
    // The last callback notes the requested delay in milliseconds instead of sleeping, which keeps
    // the tests fast and lets them compare the lengths.
    SensorOnvifService m_objService{m_objImaging,
                                    m_objAuth,
                                    sensoronvif::SensorOnvifDeviceInfo(),
                                    "http://127.0.0.1:8765",
                                    [this]() { return m_nClock; },
                                    [this](unsigned p_nMs) {
                                        m_vecDelays.push_back(p_nMs);
                                    }};
};

TEST_F(OnvifServed, AValidTokenSetsAndTheFileHoldsIt)
{
    SensorOnvifHttpAnswer stAnswer = imaging(token(), setBrightness(77));
    ASSERT_EQ(200, stAnswer.nStatus) << stAnswer.strBody;
    EXPECT_NE(std::string::npos, stAnswer.strBody.find("SetImagingSettingsResponse"));
    EXPECT_EQ(77, value(KEY_BRIGHTNESS));
    // The file, read back by a fresh channel on the same root.
    m_objController.uinit();
    ISensorController objAgain;
    SimVideoStreamModule objVideo;
    objAgain.setChannelID(1);
    objAgain.setVideoStreamModule(&objVideo);
    ModuleConfigure objModule;
    objModule.setModuleId(1);
    objModule.setDetail(kZoomDetail);
    ASSERT_TRUE(objAgain.init(objModule));
    int nValue = 0;
    ASSERT_TRUE(objAgain.getParameter(KEY_BRIGHTNESS, nValue));
    EXPECT_EQ(77, nValue);
    objAgain.uinit();
    // Brings the fixture's own controller up again, as the test found it; the second one has been
    // shut down by then, so the two are never up together on the same root.
    ASSERT_TRUE(m_objController.init(objModule));
}

TEST_F(OnvifServed, RefusedRequestsLeaveTheFilesAsTheyWere)
{
    // Nothing may be left to write, or a late write could make the scheme differ from strBefore
    // without any request being at fault.
    ASSERT_EQ(0, m_objController.flush());
    std::string strBefore = scheme0();
    // This header is spent on a successful request before the table is built, so the replay case
    // sends a nonce that has already been accepted once.
    std::string strReplayed = token();
    ASSERT_EQ(200, imaging(strReplayed, kGetSettings).nStatus);
    std::string strDeep;
    for (int i = 0; i < 100; ++i)
        strDeep += "<tt:A>";
    // One request with the answer it must get. szWhat goes into the failure messages, since the
    // cases share the same checks.
    struct Case {
        const char* szWhat;
        std::string strPath;
        std::string strType;
        std::string strBody;
        int nStatus;
        const char* szFault;  // in the body; nullptr: not a SOAP answer
    };
    const std::string strImaging = SensorOnvifService::kImagingPath;
    // The cases that send brightness 5 use a valid value that differs from the current 50, so only
    // the named flaw can refuse them and a request that slipped through would show. The tokens are
    // made while the table is built; as the clock stands still, they are just as fresh when their
    // turn comes. Created is moved by 301 seconds to test both ends of the window.
    const Case astCases[] = {
        {"no token", strImaging, kSoapType, envelope("", setBrightness(5)), 400,
         "ter:NotAuthorized"},
        {"wrong password", strImaging, kSoapType, envelope(token("guess"), setBrightness(5)), 400,
         "ter:NotAuthorized"},
        {"another user's password", strImaging, kSoapType,
         envelope(securityHeader("n-x", created(m_nClock), "other", kUser), setBrightness(5)), 400,
         "ter:NotAuthorized"},
        {"replayed nonce", strImaging, kSoapType, envelope(strReplayed, setBrightness(5)), 400,
         "ter:NotAuthorized"},
        {"created too early", strImaging, kSoapType,
         envelope(securityHeader("n-early", created(m_nClock - 301)), setBrightness(5)), 400,
         "ter:NotAuthorized"},
        {"created too late", strImaging, kSoapType,
         envelope(securityHeader("n-late", created(m_nClock + 301)), setBrightness(5)), 400,
         "ter:NotAuthorized"},
        {"value outside the options", strImaging, kSoapType, envelope(token(), setBrightness(101)),
         400, "ter:SettingsInvalid"},
        {"malformed", strImaging, kSoapType, "<s:Envelope xmlns:s=", 400, "ter:WellFormed"},
        {"not an envelope", strImaging, kSoapType, "<a/>", 400, "VersionMismatch"},
        {"SOAP 1.1 envelope", strImaging, kSoapType,
         "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body/></e:Envelope>",
         400, "VersionMismatch"},
        {"two requests", strImaging, kSoapType, envelope(token(), kGetSettings + kGetSettings), 400,
         "ter:Tag"},
        {"doctype", strImaging, kSoapType,
         "<!DOCTYPE s [<!ENTITY x \"y\">]>" + envelope(token(), setBrightness(5)), 400,
         "ter:WellFormed"},
        {"entity inside", strImaging, kSoapType,
         envelope(token(), "<!ENTITY x SYSTEM \"file:///etc/passwd\">" + setBrightness(5)), 400,
         "ter:WellFormed"},
        {"deep nesting", strImaging, kSoapType, envelope(token(), strDeep), 400, "ter:WellFormed"},
        {"10 MB body", strImaging, kSoapType,
         envelope(token(), setBrightness(5) + std::string(10 * 1024 * 1024, ' ')), 413, nullptr},
        {"SOAP 1.1 content type", strImaging, "text/xml", envelope(token(), setBrightness(5)), 415,
         nullptr},
        {"no content type", strImaging, "", envelope(token(), setBrightness(5)), 415, nullptr},
        {"a path that is no service", "/onvif/../../etc/passwd", kSoapType,
         envelope(token(), setBrightness(5)), 404, nullptr},
        {"imaging request at the device path", SensorOnvifService::kDevicePath, kSoapType,
         envelope(token(), setBrightness(5)), 500, "ter:ActionNotSupported"},
    };
    for (const Case& stCase : astCases) {
        SensorOnvifHttpAnswer stAnswer = post(stCase.strPath, stCase.strBody, stCase.strType);
        EXPECT_EQ(stCase.nStatus, stAnswer.nStatus) << stCase.szWhat << ": " << stAnswer.strBody;
        // The 413, 415 and 404 answers are plain HTTP refusals, so there is no fault to look for
        // in their bodies.
        if (stCase.szFault != nullptr) {
            EXPECT_NE(std::string::npos, stAnswer.strBody.find(stCase.szFault))
                << stCase.szWhat << ": " << stAnswer.strBody;
        }
        // Checked after every case and not once at the end, so that a failure names the request
        // that got through.
        EXPECT_EQ(50, value(KEY_BRIGHTNESS)) << stCase.szWhat;
        EXPECT_EQ(strBefore, scheme0()) << stCase.szWhat;
    }
    // Still answering.
    EXPECT_EQ(200, imaging(token(), kGetSettings).nStatus);
}

// An unknown operation's name comes back in the fault: bytes that are no XML character must
// not make the answer a document no client can parse.
TEST_F(OnvifServed, AnAnswerThatRepeatsTheRequestStaysWellFormed)
{
    // The names hold a three-byte lead followed by plain letters, a control character that is
    // valid UTF-8 but not allowed in XML, a two-byte lead with nothing fitting behind it, and an
    // encoded surrogate.
    for (const std::string& strName : {std::string("Get\xEFtX"), std::string("Get\x01X"),
                                       std::string("Get\xC3"), std::string("Get\xED\xA0\x80X")}) {
        SensorOnvifHttpAnswer stAnswer = imaging(token(), "<timg:" + strName + "/>");
        // Parsing the answer takes the client's part. Status and fault do not matter here, only
        // that the document can be read.
        TiXmlDocument objDoc;
        objDoc.Parse(stAnswer.strBody.c_str(), nullptr, TIXML_ENCODING_UTF8);
        EXPECT_FALSE(objDoc.Error()) << stAnswer.strBody;
    }
}

// TinyXML steps over a character by its lead byte: a broken sequence never reaches it.
TEST_F(OnvifServed, ARequestThatIsNotUtf8IsRefusedUnparsed)
{
    const std::string strBefore = scheme0();
    // F0 announces three continuation bytes and gets another lead byte instead, C3 is followed by
    // the tag's end, and FF occurs nowhere in UTF-8.
    for (const std::string& strName :
         {std::string("Get\xF0\xF0\xF0\xF0"), std::string("Get\xC3"), std::string("G\xFFt")}) {
        SensorOnvifHttpAnswer stAnswer = imaging(token(), "<timg:" + strName + "/>");
        EXPECT_EQ(400, stAnswer.nStatus);
        // The token is valid and many refusals share status 400, so the text is what shows that
        // the encoding check made the decision.
        EXPECT_NE(std::string::npos, stAnswer.strBody.find("not well-formed UTF-8"));
    }
    EXPECT_EQ(strBefore, scheme0());
}

TEST_F(OnvifServed, EveryOperationButTheClockNeedsAToken)
{
    struct Operation {
        const char* szPath;
        std::string strBody;
    };
    const std::string strSource = "<timg:VideoSourceToken>VideoSource_1</timg:VideoSourceToken>";
    const Operation astOperations[] = {
        {SensorOnvifService::kDevicePath, "<tds:GetCapabilities/>"},
        {SensorOnvifService::kDevicePath, "<tds:GetServices/>"},
        {SensorOnvifService::kDevicePath, "<tds:GetDeviceInformation/>"},
        {SensorOnvifService::kMediaPath, "<trt:GetProfiles/>"},
        {SensorOnvifService::kMediaPath, "<trt:GetVideoSources/>"},
        {SensorOnvifService::kImagingPath, kGetSettings},
        {SensorOnvifService::kImagingPath, "<timg:GetOptions>" + strSource + "</timg:GetOptions>"},
        {SensorOnvifService::kImagingPath, setBrightness(40)},
        {SensorOnvifService::kImagingPath,
         "<timg:GetMoveOptions>" + strSource + "</timg:GetMoveOptions>"},
        {SensorOnvifService::kImagingPath,
         "<timg:Move>" + strSource +
             "<timg:Focus><tt:Absolute><tt:Position>900</tt:Position></tt:Absolute></timg:Focus>"
             "</timg:Move>"},
        {SensorOnvifService::kImagingPath, "<timg:Stop>" + strSource + "</timg:Stop>"},
        {SensorOnvifService::kImagingPath, "<timg:GetStatus>" + strSource + "</timg:GetStatus>"},
    };
    // Each body is sent twice, first without a token and then with one. The second round proves
    // that the first was refused for the missing token and not for something in the body.
    for (const Operation& stOperation : astOperations) {
        SensorOnvifHttpAnswer stRefused =
            post(stOperation.szPath, envelope("", stOperation.strBody));
        EXPECT_EQ(400, stRefused.nStatus) << stOperation.strBody;
        EXPECT_NE(std::string::npos, stRefused.strBody.find("ter:NotAuthorized"))
            << stOperation.strBody;
        SensorOnvifHttpAnswer stAnswer =
            post(stOperation.szPath, envelope(token(), stOperation.strBody));
        EXPECT_EQ(200, stAnswer.nStatus) << stOperation.strBody << ": " << stAnswer.strBody;
    }
    // The 40 comes from the accepted round of the table.
    EXPECT_EQ(40, value(KEY_BRIGHTNESS));
    // A client needs the device's time to make a Created value the device accepts, so this request
    // has to work without a token. The year and hour expected below come from m_nClock, not from
    // the machine's clock.
    SensorOnvifHttpAnswer stClock =
        post(SensorOnvifService::kDevicePath, envelope("", "<tds:GetSystemDateAndTime/>"));
    EXPECT_EQ(200, stClock.nStatus);
    EXPECT_NE(std::string::npos, stClock.strBody.find("<tt:Year>2027</tt:Year>"));
    EXPECT_NE(std::string::npos, stClock.strBody.find("<tt:Hour>12</tt:Hour>"));
}

TEST_F(OnvifServed, FailuresInARowAreSlowedAndASuccessEndsIt)
{
    // Each failure uses a fresh nonce and a current time, so the wrong password is the only reason
    // for it.
    for (int i = 0; i < 10; ++i)
        imaging(token("guess"), kGetSettings);
    ASSERT_EQ(10u, m_vecDelays.size());
    // The first failure costs one step, the second more than that, and by the ninth the delay has
    // stopped growing.
    EXPECT_EQ(sensoronvif::SensorOnvifAuth::kDelayStepMs, m_vecDelays[0]);
    EXPECT_LT(m_vecDelays[0], m_vecDelays[1]);
    EXPECT_EQ(m_vecDelays[8], m_vecDelays[9]) << "the delay is bounded";
    ASSERT_EQ(200, imaging(token(), kGetSettings).nStatus);
    EXPECT_EQ(10u, m_vecDelays.size()) << "a success is not delayed";
    // The eleventh failure comes after a success, so it is charged a single step again instead of
    // the upper bound.
    imaging(token("guess"), kGetSettings);
    EXPECT_EQ(sensoronvif::SensorOnvifAuth::kDelayStepMs, m_vecDelays.back());
}

// serve's one thread must not sleep out the delay: it refuses unread until the delay is over.
TEST_F(OnvifServed, TheServedFormHoldsOffAfterARefusedTokenInsteadOfSleeping)
{
    // One name:password line. The mode is narrowed to the owner before start is called, because a
    // users file that others can read is refused.
    std::string strUsers = m_objRoot.path("/users");
    writeTestFile(strUsers, std::string(kUser) + ":" + kPassword + "\n");
    chmod(strUsers.c_str(), 0600);
    sensorctl::OnvifServeOptions stOptions;
    stOptions.bEnabled = true;
    stOptions.strUsersFile = strUsers;
    sensorctl::OnvifEndpoint objEndpoint;
    // Captured by reference below, so adding to tNow moves the endpoint's hold clock. It is
    // separate from the real clock that decides whether a token's Created is acceptable.
    auto tNow = std::chrono::steady_clock::time_point();
    objEndpoint.setHoldClock([&tNow]() { return tNow; });
    ASSERT_TRUE(objEndpoint.start(stOptions, m_objController, 1, "http://127.0.0.1:8765"));
    // Tokens at the real clock: the endpoint's service reads it for the Created window.
    auto fnToken = [this](const std::string& p_strPassword) {
        return securityHeader("hold-" + std::to_string(m_nNonce++), created(std::time(nullptr)),
                              p_strPassword);
    };
    auto fnPost = [&objEndpoint](const std::string& p_strHeader) {
        return objEndpoint.handle(SensorOnvifService::kImagingPath, kSoapType,
                                  envelope(p_strHeader, kGetSettings));
    };
    SensorOnvifHttpAnswer stRefused = fnPost(fnToken("guess"));
    EXPECT_NE(std::string::npos, stRefused.strBody.find("ter:NotAuthorized"));
    // The nonce is new and the password right, so only the hold left by the previous refusal can
    // turn this request away; the text "try again" confirms it.
    SensorOnvifHttpAnswer stHeld = fnPost(fnToken(kPassword));
    EXPECT_EQ(400, stHeld.nStatus) << "the right password within the delay is held off too";
    EXPECT_NE(std::string::npos, stHeld.strBody.find("try again"));
    // One failure costs exactly one step, so this lands on the very end of the hold, where
    // requests have to be served again.
    tNow += std::chrono::milliseconds(sensoronvif::SensorOnvifAuth::kDelayStepMs);
    SensorOnvifHttpAnswer stServed = fnPost(fnToken(kPassword));
    EXPECT_EQ(200, stServed.nStatus) << "served again once the delay is over: " << stServed.strBody;
}

TEST_F(OnvifServed, ANonceCountsOnceWithinTheWindow)
{
    std::string strHeader = securityHeader("once", created(m_nClock));
    EXPECT_EQ(200, imaging(strHeader, kGetSettings).nStatus);
    // After 200 seconds the first token's time is still acceptable, so the nonce is what refuses
    // it.
    m_nClock += 200;
    EXPECT_EQ(400, imaging(strHeader, kGetSettings).nStatus) << "the same token again";
    // A new Created makes a new digest; the nonce stays refused while a token with it may
    // still be inside the window.
    EXPECT_EQ(400, imaging(securityHeader("once", created(m_nClock)), kGetSettings).nStatus);
    // Once the first token's time has left the window, the window refuses that token and the
    // nonce may come again with a new time.
    m_nClock += 400;
    // The first token is now 600 seconds old. Its refusal must name Created, which shows that the
    // time window and no longer the remembered nonce keeps it out.
    SensorOnvifHttpAnswer stLate = imaging(strHeader, kGetSettings);
    EXPECT_EQ(400, stLate.nStatus);
    EXPECT_NE(std::string::npos, stLate.strBody.find("Created"));
    EXPECT_EQ(200, imaging(securityHeader("once", created(m_nClock)), kGetSettings).nStatus);
}

TEST_F(OnvifServed, ConcurrentRequestsAreAnsweredEachOnItsOwn)
{
    // Several server threads at once, each setting its own brightness and reading it back
    // within the same request stream: every answer is whole and every set went through.
    const int kThreads = 4;
    const int kRounds = 10;
    // Made in advance on this thread because token() increments a counter without a lock. Each
    // round needs one header for the set and one for the get, 4 * 10 * 2 = 80 in all.
    std::vector<std::string> vecHeaders;
    for (int i = 0; i < kThreads * kRounds * 2; ++i)
        vecHeaders.push_back(token());
    std::atomic<int> nGood{0};
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, since the loop changes it while the threads run; everything else
        // is shared by reference.
        vecThreads.emplace_back([&, t]() {
            for (int r = 0; r < kRounds; ++r) {
                // Gives every round its own pair of headers, so no nonce is used twice. Thread 1
                // in round 2 takes (1 * 10 + 2) * 2 = 24 and 25.
                size_t nAt = static_cast<size_t>((t * kRounds + r) * 2);
                SensorOnvifHttpAnswer stSet = imaging(vecHeaders[nAt], setBrightness(10 + t));
                // Another thread may set its value between these two calls, so the check below
                // asks only that a brightness is in the answer, not which one.
                SensorOnvifHttpAnswer stGet = imaging(vecHeaders[nAt + 1], kGetSettings);
                if (stSet.nStatus == 200 && stGet.nStatus == 200 &&
                    stGet.strBody.find("<tt:Brightness>") != std::string::npos)
                    ++nGood;
            }
        });
    }
    // All threads have to be finished before the count and the key are read.
    for (std::thread& objThread : vecThreads)
        objThread.join();
    EXPECT_EQ(kThreads * kRounds, nGood.load());
    int nBrightness = value(KEY_BRIGHTNESS);
    // Which thread wrote last is open, so any value from 10 to 13 is right.
    EXPECT_TRUE(nBrightness >= 10 && nBrightness < 10 + kThreads) << nBrightness;
}

TEST(OnvifTime, CreatedTimesAreReadWithTheirOffset)
{
    time_t nTime = 0;
    ASSERT_TRUE(sensoronvif::readSensorOnvifTime("2027-01-01T12:00:00Z", nTime));
    EXPECT_EQ(kNow, nTime);
    // The fraction is accepted but dropped from the result, which counts whole seconds.
    ASSERT_TRUE(sensoronvif::readSensorOnvifTime("2027-01-01T12:00:00.123Z", nTime));
    EXPECT_EQ(kNow, nTime);
    // 13:30 at an offset of +01:30 is 12:00 UTC, so the offset has to be subtracted.
    ASSERT_TRUE(sensoronvif::readSensorOnvifTime("2027-01-01T13:30:00+01:30", nTime));
    EXPECT_EQ(kNow, nTime);
    // Refused in turn: empty text, no zone, month 13, a blank in place of the T, a point without
    // digits, and no time at all.
    for (const char* szBad : {"", "2027-01-01T12:00:00", "2027-13-01T12:00:00Z",
                              "2027-01-01 12:00:00Z", "2027-01-01T12:00:00.Z", "yesterday"})
        EXPECT_FALSE(sensoronvif::readSensorOnvifTime(szBad, nTime)) << szBad;
}

// Runs the sensorctl program as a process of its own, because the refusal to start is visible only
// in its exit code.
class OnvifUsersFile : public ::testing::Test {
protected:
    // Returns the program's exit code, or -1 if the shell did not end normally. When the time runs
    // out, timeout itself exits with 124, so a serve that started cannot be taken for the expected
    // 2. Port 0 lets the system pick a free port, which avoids a clash with other processes.
    int serveExit(const std::string& p_strArgs)
    {
        // Bounded: a serve that did start is stopped by timeout and fails the check.
        std::string strCommand = "SENSOR_ROOT= timeout 30 " + std::string(SENSORCTL_PATH) +
                                 " --quiet serve --port 0 " + p_strArgs + " >/dev/null 2>&1";
        int nStatus = std::system(strCommand.c_str());
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    ScratchRoot m_objRoot;
};

TEST_F(OnvifUsersFile, ServeRefusesToStartWithoutAPrivateUsersFile)
{
    // The content is valid, so in the run that names this file together with --onvif the mode 0644
    // alone must cause the refusal.
    std::string strUsers = m_objRoot.path("/users");
    writeTestFile(strUsers, "admin:secret\n");
    chmod(strUsers.c_str(), 0644);
    // Refused before the channel comes up, as a bad option is.
    EXPECT_EQ(2, serveExit("--onvif"));
    EXPECT_EQ(2, serveExit("--onvif --users " + strUsers));
    EXPECT_EQ(2, serveExit("--onvif --users " + m_objRoot.path("/missing")));
    // A users file without --onvif is refused as well.
    EXPECT_EQ(2, serveExit("--users " + strUsers));
    // From here on the mode is the private one, which leaves the content as the reason for the
    // refusal.
    writeTestFile(strUsers, "admin\n");
    chmod(strUsers.c_str(), 0600);
    EXPECT_EQ(2, serveExit("--onvif --users " + strUsers)) << "a line without ':'";
    // A comment and a blank line are no users, and a service nobody could log in to must not
    // start.
    writeTestFile(strUsers, "# nobody\n\n");
    EXPECT_EQ(2, serveExit("--onvif --users " + strUsers)) << "no user";
}

}  // namespace
