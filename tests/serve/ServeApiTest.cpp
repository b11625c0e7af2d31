// The JSON API of sensorctl serve, run as a process on a free loopback port of this machine.
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "diag/SensorPaths.h"
#include "tests/serve/ServeTestSupport.h"

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using servetest::kWaitMilliseconds;
using servetest::ServeProcess;

const char* const kScheme0File = "/mnt/mtd/code/config_file/sensor1_0.cfg";

struct Answer {
    int nStatus = 0;
    json objBody;
};

class ServeApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pServer.reset(new ServeProcess(m_objScratch.root()));
        ASSERT_GT(m_pServer->port(), 0) << m_pServer->errors();
    }

    // Whatever a test sent, the server stops cleanly at SIGTERM (under the sanitizers a report
    // of theirs would change the exit status).
    void TearDown() override
    {
        if (m_pServer == nullptr || m_pServer->port() == 0)
            return;
        int nExit = m_pServer->stop();
        EXPECT_EQ(0, nExit) << m_pServer->errors();
        EXPECT_THAT(m_pServer->errors(), HasSubstr("channel 1 down"));
    }

    httplib::Client client() const
    {
        httplib::Client objClient("127.0.0.1", m_pServer->port());
        objClient.set_read_timeout(kWaitMilliseconds / 1000, 0);
        objClient.set_tcp_nodelay(true);
        return objClient;
    }

    static Answer answerOf(const httplib::Result& p_objResult)
    {
        Answer stAnswer;
        if (!p_objResult)
            return stAnswer;
        stAnswer.nStatus = p_objResult->status;
        stAnswer.objBody = json::parse(p_objResult->body, nullptr, false);
        return stAnswer;
    }

    Answer get(const std::string& p_strPath) const
    {
        return answerOf(client().Get(p_strPath.c_str()));
    }
    Answer post(const std::string& p_strPath, const std::string& p_strBody) const
    {
        return answerOf(client().Post(p_strPath.c_str(), p_strBody, "application/json"));
    }
    Answer post(const std::string& p_strPath, const json& p_objBody) const
    {
        return post(p_strPath, p_objBody.dump());
    }

    json values() const { return get("/api/values").objBody["values"]; }

    // The records of a parameter file under the server's camera root, as (key, value) pairs.
    std::vector<std::pair<unsigned, int>> fileRecords(const std::string& p_strCameraPath) const
    {
        std::string strBytes = readTestFile(m_pServer->root() + p_strCameraPath);
        std::vector<std::pair<unsigned, int>> vecRecords;
        for (size_t i = 0; i + 8 <= strBytes.size(); i += 8) {
            unsigned anWords[2] = {0, 0};
            std::memcpy(anWords, strBytes.data() + i, 8);
            vecRecords.emplace_back(anWords[0], static_cast<int>(anWords[1]));
        }
        return vecRecords;
    }

    // The current parameter set as the file would hold it, in table order.
    std::vector<std::pair<unsigned, int>> tableOf(const std::string& p_strText) const
    {
        std::vector<std::pair<unsigned, int>> vecPairs;
        unsigned nKey = 0;
        int nValue = 0;
        int nUsed = 0;
        const char* szText = p_strText.c_str();
        while (std::sscanf(szText, "(%u,%d)%n", &nKey, &nValue, &nUsed) == 2) {
            vecPairs.emplace_back(nKey, nValue);
            szText += nUsed;
        }
        return vecPairs;
    }

    ScratchRoot m_objScratch;
    std::unique_ptr<ServeProcess> m_pServer;
};

}  // namespace

// The read endpoints give the page what it draws: the adapted style's tabs and controls, the
// current values, the channel's state and the merge with what the sensor changed.
TEST_F(ServeApiTest, ReadEndpointsDescribeTheChannel)
{
    Answer stStyle = get("/api/style");
    ASSERT_EQ(200, stStyle.nStatus);
    const json& vecTabs = stStyle.objBody["tabs"];
    ASSERT_FALSE(vecTabs.empty());
    EXPECT_EQ("scheme", vecTabs[0]["key"]);
    json objBrightness;
    json objFrameRate;
    for (const json& objTab : vecTabs) {
        for (const json& objControl : objTab["controls"]) {
            if (objControl["id"] == 34)
                objBrightness = objControl;
            if (objControl["id"] == 2497)
                objFrameRate = objControl;
        }
    }
    EXPECT_EQ("slider", objBrightness["kind"]);
    EXPECT_EQ("Brightness", objBrightness["label"]);
    EXPECT_EQ(0, objBrightness["min"]);
    EXPECT_EQ(100, objBrightness["max"]);
    EXPECT_EQ(1, objBrightness["step"]);
    EXPECT_EQ("combo", objFrameRate["kind"]);
    EXPECT_EQ(2u, objFrameRate["choices"].size());

    Answer stValues = get("/api/values");
    ASSERT_EQ(200, stValues.nStatus);
    EXPECT_EQ(50, stValues.objBody["values"]["34"]);
    EXPECT_EQ(0, stValues.objBody["scheme"]);
    EXPECT_EQ(stValues.objBody["values"].size(), tableOf(stValues.objBody["text"]).size());

    Answer stStatus = get("/api/status");
    ASSERT_EQ(200, stStatus.nStatus);
    EXPECT_EQ(1, stStatus.objBody["channel"]);
    EXPECT_EQ(4, stStatus.objBody["schemes"]);
    EXPECT_EQ(true, stStatus.objBody["up"]);
    EXPECT_EQ(m_pServer->root(), stStatus.objBody["root"]);

    Answer stMerge = get("/api/merge");
    ASSERT_EQ(200, stMerge.nStatus);
    std::map<std::string, bool> mapApplied;
    for (const json& objBlock : stMerge.objBody["blocks"])
        mapApplied[objBlock["name"]] = objBlock["applies"];
    EXPECT_TRUE(mapApplied["StarlightSensor"]);
    EXPECT_TRUE(mapApplied["MotorisedLens"]);
    // Listed, and not applied: a missing block would read as false all the same.
    EXPECT_EQ(1u, mapApplied.count("FixedLens"));
    EXPECT_FALSE(mapApplied["FixedLens"]);
    EXPECT_EQ("/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml",
              stMerge.objBody["diversity"]);
    bool bShutterChoiceRemoved = false;
    for (const json& objChange : stMerge.objBody["changes"])
        bShutterChoiceRemoved =
            bShutterChoiceRemoved ||
            (objChange["id"] == 49 && objChange["change"].get<std::string>().find(
                                          "choices removed: 66667") != std::string::npos);
    EXPECT_TRUE(bShutterChoiceRemoved);
    EXPECT_THAT(stMerge.objBody["before"].get<std::string>(),
                HasSubstr("index=\"66667\" label=\"1/15\""));
    // The page's choices of the longest shutter are the adapted ones: 66667 is not offered.
    json objShutter;
    for (const json& objTab : vecTabs)
        for (const json& objControl : objTab["controls"])
            if (objControl["id"] == 49)
                objShutter = objControl;
    ASSERT_FALSE(objShutter["choices"].empty());
    for (const json& objChoice : objShutter["choices"])
        EXPECT_NE(66667, objChoice["index"]);

    // The page itself: three fixed files, nothing else of the file system.
    httplib::Client objClient = client();
    auto objPage = objClient.Get("/");
    ASSERT_TRUE(objPage);
    EXPECT_EQ(200, objPage->status);
    EXPECT_THAT(objPage->get_header_value("Content-Type"), HasSubstr("text/html"));
    EXPECT_THAT(objPage->body, HasSubstr("/app.js"));
    for (const char* szPath : {"/app.js", "/app.css"}) {
        auto objFile = objClient.Get(szPath);
        ASSERT_TRUE(objFile);
        EXPECT_EQ(200, objFile->status) << szPath;
    }
    for (const char* szPath : {"/index.html", "/../README.md", "/web/app.js",
                               "/api/style/../../etc/passwd", "/etc/passwd"}) {
        auto objFile = objClient.Get(szPath);
        ASSERT_TRUE(objFile);
        EXPECT_EQ(404, objFile->status) << szPath;
    }
}

// The merge view reads the camera's generic styles itself. One damaged on the camera (nested
// past any real style, as the parser recurses per level) is passed over as the library passes
// it over, and the server goes on serving.
TEST_F(ServeApiTest, DamagedGenericStyleLeavesTheMergeViewStanding)
{
    std::string strDeep = "<SensorStyle family=\"ipc\">";
    for (int i = 0; i < 300000; ++i)
        strDeep += "<a>";
    writeTestFile(m_pServer->root() + SENSOR_STYLE_FILE, strDeep);
    Answer stMerge = get("/api/merge");
    ASSERT_EQ(200, stMerge.nStatus);
    EXPECT_FALSE(stMerge.objBody.contains("style")) << stMerge.objBody["style"];
    EXPECT_TRUE(stMerge.objBody["blocks"].empty());
    EXPECT_EQ(200, get("/api/status").nStatus);
}

// A set sends the (key,value) text as given, and answers with the calls that reached the
// simulated pipeline and the value stored in the scheme.
TEST_F(ServeApiTest, SetSendsTheTextAndShowsTheCallsAndTheStoredValues)
{
    json objSaved = values();
    Answer stSet = post("/api/set", json{{"text", "(34,60)(2353,55)"}});
    ASSERT_EQ(200, stSet.nStatus) << stSet.objBody.dump();
    EXPECT_EQ("(34,60)(2353,55)", stSet.objBody["sent"]);
    EXPECT_EQ(0, stSet.objBody["result"]);
    EXPECT_EQ(
        (json{"ia ch=0 cmd=34 opt=set value=60 -> 0", "ia ch=0 cmd=2353 opt=set value=55 -> 0"}),
        stSet.objBody["calls"]);
    EXPECT_EQ((json{{"34", 60}, {"2353", 55}}), stSet.objBody["stored"]);
    EXPECT_EQ(60, values()["34"]);
    EXPECT_EQ(55, values()["2353"]);
    EXPECT_EQ(true, stSet.objBody["unsaved"]);

    // The key/value form is the same text; a value equal to the stored one reaches nothing.
    Answer stSame = post("/api/set", json{{"key", 34}, {"value", 60}});
    ASSERT_EQ(200, stSame.nStatus);
    EXPECT_EQ("(34,60)", stSame.objBody["sent"]);
    EXPECT_TRUE(stSame.objBody["calls"].empty());
    EXPECT_EQ(60, stSame.objBody["stored"]["34"]);

    // Mirror is carried out through the video module.
    Answer stMirror = post("/api/set", json{{"text", "(2384,1)"}});
    ASSERT_EQ(200, stMirror.nStatus) << stMirror.objBody.dump();
    EXPECT_EQ(1, stMirror.objBody["stored"]["2384"]);
    EXPECT_FALSE(stMirror.objBody["calls"].empty() && stMirror.objBody["video"].empty());

    // Every value set back to the file's: the answer says nothing is left to save.
    std::string strBack;
    for (const char* szKey : {"34", "2353", "2384"})
        strBack +=
            "(" + std::string(szKey) + "," + std::to_string(objSaved[szKey].get<int>()) + ")";
    Answer stBack = post("/api/set", json{{"text", strBack}});
    ASSERT_EQ(200, stBack.nStatus) << stBack.objBody.dump();
    EXPECT_EQ(false, stBack.objBody["unsaved"]);
}

// Every refusal answers with its status and a reason, and none of them changes a value.
TEST_F(ServeApiTest, RefusalsNameTheirReasonAndChangeNothing)
{
    json objBefore = get("/api/values").objBody;
    ASSERT_FALSE(objBefore["values"].empty());
    // The library reads at most one group per row of the table and answers 0 all the same.
    const unsigned nRows = get("/api/status").objBody["rows"];
    ASSERT_GT(nRows, 0u);
    std::string strPastTheTable;
    for (unsigned i = 0; i < nRows; ++i)
        strPastTheTable += "(34,50)";
    strPastTheTable += "(2353,60)";
    struct Case {
        const char* szPath;
        std::string strBody;
        int nStatus;
        const char* szReason;
    };
    const Case astCases[] = {
        {"/api/set", R"J({"text":"(34,101)"})J", 400, "101 is outside 0..100"},
        {"/api/set", R"J({"text":"(34,-1)"})J", 400, "outside 0..100"},
        {"/api/set", R"J({"text":"(2497,60)"})J", 400, "60 is not one of"},
        {"/api/set", R"J({"text":"(49,66667)"})J", 400, "66667 is not one of"},
        {"/api/set", R"J({"text":"(99999,1)"})J", 400, "no key 99999"},
        // One bad group refuses the whole text: nothing of it is applied.
        {"/api/set", R"J({"text":"(34,70)(2353,500)"})J", 400, "500 is outside 0..100"},
        // Rules between two values, judged with the other value of the set or the table's
        // (the sample holds 145 = 30, 146 = 60 and a window ending at 20:00).
        {"/api/set", R"J({"text":"(145,90)(146,10)"})J", 400,
         "the day to night threshold (90) must be below the night to day threshold (10)"},
        {"/api/set", R"J({"key":146,"value":20})J", 400,
         "the day to night threshold (30) must be below the night to day threshold (20)"},
        {"/api/set", R"J({"text":"(8001,24)(8002,5)"})J", 400,
         "the schedule's start is past 24:00"},
        {"/api/set", R"J({"text":"(8004,30)(8003,24)"})J", 400, "the schedule's end is past 24:00"},
        {"/api/set", R"J({"text":"(34,)"})J", 400, "expected (key,value) groups"},
        {"/api/set", R"J({"text":"34,50"})J", 400, "expected (key,value) groups"},
        {"/api/set", R"J({"text":""})J", 400, "expected (key,value) groups"},
        // The library's decoder repeats the group before one it cannot read, so a piece that
        // is not a plain number would store a value nobody checked (-7 as brightness here).
        {"/api/set", R"J({"text":"(8240,-7)(34,\u0000)"})J", 400, "NUL"},
        {"/api/set", R"J({"text":"(8240,-7)(34,\u00005)"})J", 400, "NUL"},
        {"/api/set", R"J({"text":"(8240,-7)(34, 5)"})J", 400, "expected (key,value) groups"},
        {"/api/set", R"J({"text":"(8240,-7)(34,\u000b5)"})J", 400, "expected (key,value) groups"},
        {"/api/set", R"J({"text":"(8240,-7)(34,5x)"})J", 400, "expected (key,value) groups"},
        {"/api/set", R"J({"text":"(8240,-7)(34,0x5)"})J", 400, "expected (key,value) groups"},
        {"/api/set", R"J({"text":"(34,50)junk(2353,60)"})J", 400, "expected (key,value) groups"},
        {"/api/set", R"J({"text":34})J", 400, "is not a string"},
        {"/api/set", R"J({"key":34})J", 400, "missing field \"value\""},
        {"/api/set", R"J({"key":34,"value":"50"})J", 400, "not a whole number"},
        {"/api/set", R"J({"key":34,"value":50.5})J", 400, "not a whole number"},
        {"/api/set", R"J({"key":34,"value":99999999999})J", 400, "out of range"},
        {"/api/set", "{bad", 400, "not JSON"},
        {"/api/set", "[1,2]", 400, "not a JSON object"},
        {"/api/set", std::string(30000, '['), 400, "not JSON"},
        {"/api/set", "{\"text\":\"(34,60)\"", 400, "not JSON"},
        {"/api/set", "{\"text\":\"\xff\xfe\"}", 400, "not JSON"},
        {"/api/set", "\"(34,60)\"", 400, "not a JSON object"},
        {"/api/set", json{{"text", strPastTheTable}}.dump(), 400, "groups, and the table has"},
        {"/api/scheme", R"J({"scheme":9})J", 400, "no scheme 9"},
        {"/api/scheme", R"J({"scheme":-1})J", 400, "no scheme -1"},
        {"/api/mode", R"J({"mode":2})J", 400, "mode must be 0"},
        {"/api/restore", R"J({"key":99999})J", 400, "not in the current scheme"},
        {"/api/restore", R"J({})J", 400, "missing field \"key\""},
        {"/api/reset", R"J({})J", 400, "confirm"},
        {"/api/reset", R"J({"confirm":false})J", 400, "confirm"},
        {"/api/clock", R"J({"time":"25:00"})J", 400, "HH:MM"},
        {"/api/clock", R"J({})J", 400, "missing field \"time\""},
        {"/api/daynight", R"J({"night":"yes"})J", 400, "true, false or null"},
        {"/api/daynight", R"J({})J", 400, "true, false or null"},
        {"/api/lux", R"J({"lux":-5})J", 400, "whole number from 0"},
        {"/api/lux", R"J({"lux":"dark"})J", 400, "whole number from 0"},
        {"/api/flush", "{bad", 400, "not JSON"},
        {"/api/unknown", "{}", 404, "no such resource"},
        {"/api/style", "{}", 404, "no such resource"},
    };
    for (const Case& stCase : astCases) {
        Answer stAnswer = post(stCase.szPath, stCase.strBody);
        EXPECT_EQ(stCase.nStatus, stAnswer.nStatus) << stCase.szPath << " " << stCase.strBody;
        ASSERT_TRUE(stAnswer.objBody.is_object()) << stCase.szPath << " " << stCase.strBody;
        EXPECT_THAT(stAnswer.objBody.value("error", std::string()), HasSubstr(stCase.szReason))
            << stCase.szPath << " " << stCase.strBody;
    }
    EXPECT_EQ(objBefore, get("/api/values").objBody);
    Answer stStatus = get("/api/status");
    EXPECT_EQ(200, stStatus.nStatus);
    EXPECT_EQ(0, stStatus.objBody["scheme"]);
    EXPECT_EQ(1, stStatus.objBody["mode"]);
}

// Only requests that name the server as listening (address and port) are served, so a page of
// another site whose name was re-pointed at 127.0.0.1 cannot use the API.
TEST_F(ServeApiTest, RequestsNamingAnotherHostAreRefused)
{
    httplib::Client objClient = client();
    const std::string strPort = std::to_string(m_pServer->port());
    for (const std::string& strHost :
         {std::string("evil.example:") + strPort, std::string("127.0.0.1"),
          std::string("localhost:") + strPort, std::string("127.0.0.1:1"),
          std::string("127.0.0.1:") + strPort + ".evil.example"}) {
        auto objGet = objClient.Get("/api/values", httplib::Headers{{"Host", strHost}});
        ASSERT_TRUE(objGet) << strHost;
        EXPECT_EQ(403, objGet->status) << strHost;
        EXPECT_THAT(objGet->body, HasSubstr("Host must be " + m_pServer->host())) << strHost;
        auto objPage = objClient.Get("/", httplib::Headers{{"Host", strHost}});
        ASSERT_TRUE(objPage);
        EXPECT_EQ(403, objPage->status) << strHost;
        auto objSet = objClient.Post("/api/set", httplib::Headers{{"Host", strHost}},
                                     R"J({"text":"(34,10)"})J", "application/json");
        ASSERT_TRUE(objSet);
        EXPECT_EQ(403, objSet->status) << strHost;
    }
    // The right Host, but a page of another site: refused; a form post without a JSON type is
    // refused too (a browser sends those without asking the server first).
    for (const std::string& strOrigin : {std::string("http://evil.example"), std::string("null"),
                                         "http://" + m_pServer->host() + ".evil.example"}) {
        auto objCross = objClient.Post("/api/set", httplib::Headers{{"Origin", strOrigin}},
                                       R"J({"text":"(34,11)"})J", "application/json");
        ASSERT_TRUE(objCross);
        EXPECT_EQ(403, objCross->status) << strOrigin;
        EXPECT_THAT(objCross->body, HasSubstr("other pages")) << strOrigin;
    }
    for (const char* szType :
         {"text/plain", "application/x-www-form-urlencoded", "multipart/form-data"}) {
        auto objForm = objClient.Post("/api/reset", R"J({"confirm":true})J", szType);
        ASSERT_TRUE(objForm);
        EXPECT_EQ(400, objForm->status) << szType;
        EXPECT_THAT(objForm->body, HasSubstr("Content-Type: application/json")) << szType;
    }
    EXPECT_EQ(50, values()["34"]);
    auto objSameOrigin =
        objClient.Post("/api/set", httplib::Headers{{"Origin", "http://" + m_pServer->host()}},
                       R"J({"text":"(34,12)"})J", "application/json");
    ASSERT_TRUE(objSameOrigin);
    EXPECT_EQ(200, objSameOrigin->status);
    EXPECT_EQ(12, values()["34"]);
    auto objRight = objClient.Get("/api/values", httplib::Headers{{"Host", m_pServer->host()}});
    ASSERT_TRUE(objRight);
    EXPECT_EQ(200, objRight->status);
}

// Bytes that are no HTTP request, a request cut off, a body beyond the limit: each gets its
// answer or its connection closed, and the server goes on serving.
TEST_F(ServeApiTest, MalformedRequestsNeverStopTheServer)
{
    const std::string strHost = "Host: " + m_pServer->host() + "\r\n";
    const std::string astRaw[] = {
        "GARBAGE\r\n\r\n",
        "\x01\x02\x03\xff\xfe\r\n\r\n",
        "GET /api/values HTTP/1.1\r\n" + strHost + "Content-Length: -5\r\n\r\n",
        "POST /api/set HTTP/1.1\r\n" + strHost +
            "Content-Length: 100\r\n\r\n{\"text\":",  // cut off
        "POST /api/set HTTP/1.1\r\n" + strHost + "Transfer-Encoding: chunked\r\n\r\nzz\r\n",
        "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n" + strHost + "\r\n",
        "GET /api/values HTTP/1.1\r\n" + std::string(10000, 'X') + ": y\r\n" + strHost + "\r\n",
    };
    for (const std::string& strRaw : astRaw) {
        int nSocket = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(nSocket, 0);
        sockaddr_in stAddress = {};
        stAddress.sin_family = AF_INET;
        stAddress.sin_port = htons(static_cast<uint16_t>(m_pServer->port()));
        inet_pton(AF_INET, "127.0.0.1", &stAddress.sin_addr);
        ASSERT_EQ(0, connect(nSocket, reinterpret_cast<sockaddr*>(&stAddress), sizeof(stAddress)));
        ASSERT_EQ(static_cast<ssize_t>(strRaw.size()),
                  send(nSocket, strRaw.data(), strRaw.size(), MSG_NOSIGNAL));
        shutdown(nSocket, SHUT_WR);
        char achBuffer[4096];
        struct pollfd stPoll = {nSocket, POLLIN, 0};
        // The server answers and closes, or just closes; the read ends at the close. A server
        // that leaves the connection hanging lets the wait run out instead.
        int nReady = 0;
        while ((nReady = poll(&stPoll, 1, kWaitMilliseconds)) > 0 &&
               recv(nSocket, achBuffer, sizeof(achBuffer), 0) > 0) {
        }
        close(nSocket);
        EXPECT_GT(nReady, 0) << "neither answered nor closed: " << strRaw.substr(0, 40);
        EXPECT_EQ(200, get("/api/status").nStatus) << "after " << strRaw.substr(0, 40);
    }
    Answer stLarge =
        post("/api/set", std::string("{\"text\":\"") + std::string(70 * 1024, '(') + "\"}");
    EXPECT_EQ(413, stLarge.nStatus);
    EXPECT_EQ(50, values()["34"]);
}

// A POST without a body (curl -X POST with no -d sends no length at all) reads as {}.
TEST_F(ServeApiTest, PostWithoutABodyReadsAsAnEmptyObject)
{
    int nSocket = servetest::connectTo(m_pServer->port());
    ASSERT_GE(nSocket, 0);
    ASSERT_TRUE(
        servetest::sendAll(nSocket, "POST /api/flush HTTP/1.1\r\nHost: " + m_pServer->host() +
                                        "\r\nContent-Type: application/json\r\n"
                                        "Connection: close\r\n\r\n"));
    bool bClosed = false;
    std::string strAnswer = servetest::readUntilClosed(nSocket, bClosed);
    close(nSocket);
    EXPECT_THAT(strAnswer, ::testing::StartsWith("HTTP/1.1 200"));
    EXPECT_THAT(strAnswer, HasSubstr("\"written\":true"));
    EXPECT_EQ(tableOf(get("/api/values").objBody["text"]), fileRecords(kScheme0File));
}

// The toolbar's operations: flush writes the scheme's file, last returns to it, restore applies
// the stored value again, schemes switch, and a confirmed reset brings the factory values.
TEST_F(ServeApiTest, FlushLastRestoreSchemeAndReset)
{
    ASSERT_EQ(200, post("/api/set", json{{"text", "(34,70)"}}).nStatus);
    Answer stFlush = post("/api/flush", json::object());
    ASSERT_EQ(200, stFlush.nStatus) << stFlush.objBody.dump();
    EXPECT_EQ(kScheme0File, stFlush.objBody["file"]);
    EXPECT_EQ(true, stFlush.objBody["written"]);
    json objValues = get("/api/values").objBody;
    EXPECT_EQ(tableOf(objValues["text"]), fileRecords(kScheme0File));

    ASSERT_EQ(200, post("/api/set", json{{"text", "(34,20)"}}).nStatus);
    Answer stLast = post("/api/last", json::object());
    ASSERT_EQ(200, stLast.nStatus) << stLast.objBody.dump();
    EXPECT_EQ(70, stLast.objBody["values"]["34"]);

    Answer stRestore = post("/api/restore", json{{"key", 34}});
    ASSERT_EQ(200, stRestore.nStatus) << stRestore.objBody.dump();
    EXPECT_EQ(json{"ia ch=0 cmd=34 opt=set value=70 -> 0"}, stRestore.objBody["calls"]);
    EXPECT_EQ(70, stRestore.objBody["stored"]["34"]);

    Answer stMode = post("/api/mode", json{{"mode", 0}});
    ASSERT_EQ(200, stMode.nStatus);
    EXPECT_EQ(0, stMode.objBody["mode"]);
    Answer stScheme = post("/api/scheme", json{{"scheme", 1}});
    ASSERT_EQ(200, stScheme.nStatus) << stScheme.objBody.dump();
    EXPECT_EQ(1, stScheme.objBody["scheme"]);
    EXPECT_EQ(50, values()["34"]);
    // The factory table is current: a set would reach the pipeline and be stored nowhere.
    const int nFactory = get("/api/status").objBody["schemes"];
    ASSERT_EQ(200, post("/api/scheme", json{{"scheme", nFactory}}).nStatus);
    const json objFactory = values();
    Answer stFactorySet = post("/api/set", json{{"text", "(34,40)"}});
    EXPECT_EQ(409, stFactorySet.nStatus);
    EXPECT_THAT(stFactorySet.objBody.value("error", std::string()),
                HasSubstr("is the factory table, which is not stored"));
    EXPECT_EQ(objFactory, values());
    ASSERT_EQ(200, post("/api/scheme", json{{"scheme", 0}}).nStatus);
    EXPECT_EQ(70, values()["34"]);

    Answer stReset = post("/api/reset", json{{"confirm", true}});
    ASSERT_EQ(200, stReset.nStatus) << stReset.objBody.dump();
    EXPECT_EQ(50, stReset.objBody["values"]["34"]);
    EXPECT_EQ(50, values()["34"]);
    // The channel after the reset is checked and set as before.
    EXPECT_EQ(400, post("/api/set", json{{"text", "(34,101)"}}).nStatus);
    EXPECT_EQ(200, post("/api/set", json{{"text", "(34,65)"}}).nStatus);
    EXPECT_EQ(65, values()["34"]);
}

// The simulated camera's clock and light, as the page's panel sets them.
TEST_F(ServeApiTest, ClockAndDayNightPanel)
{
    Answer stClock = post("/api/clock", json{{"time", "20:15"}});
    ASSERT_EQ(200, stClock.nStatus) << stClock.objBody.dump();
    EXPECT_EQ("20:15", stClock.objBody["clock"]);
    EXPECT_EQ("20:15", get("/api/status").objBody["clock"]);
    // The scene the sensor sees follows that clock.
    EXPECT_EQ(20 * 3600 + 15 * 60, stClock.objBody["scene"]["second"]);
    Answer stReal = post("/api/clock", json{{"time", nullptr}});
    ASSERT_EQ(200, stReal.nStatus);
    EXPECT_TRUE(stReal.objBody["clock"].is_null());

    // Held at night, the sensor reports night whatever the light; held at day, day.
    Answer stNight = post("/api/daynight", json{{"night", true}});
    ASSERT_EQ(200, stNight.nStatus);
    EXPECT_EQ("night", stNight.objBody["daynight"]);
    EXPECT_EQ(true, stNight.objBody["night"]);
    EXPECT_EQ(1, get("/api/status").objBody["scene"]["state"]);
    Answer stDay = post("/api/daynight", json{{"night", false}});
    EXPECT_EQ("day", stDay.objBody["daynight"]);
    EXPECT_EQ(false, stDay.objBody["night"]);

    // The scene's light: a fixed lux is what the sensor sees; null returns to the curve.
    Answer stLux = post("/api/lux", json{{"lux", 5}});
    ASSERT_EQ(200, stLux.nStatus) << stLux.objBody.dump();
    EXPECT_EQ(5, stLux.objBody["lux"]);
    EXPECT_DOUBLE_EQ(5.0, stLux.objBody["scene"]["lux"].get<double>());
    Answer stBright = post("/api/lux", json{{"lux", 20000}});
    EXPECT_DOUBLE_EQ(20000.0, stBright.objBody["scene"]["lux"].get<double>());
    EXPECT_GT(stBright.objBody["scene"]["level"].get<double>(),
              stLux.objBody["scene"]["level"].get<double>());
    Answer stCurve = post("/api/lux", json{{"lux", nullptr}});
    ASSERT_EQ(200, stCurve.nStatus);
    EXPECT_TRUE(stCurve.objBody["lux"].is_null());
    EXPECT_EQ("scene", post("/api/daynight", json{{"night", nullptr}}).objBody["daynight"]);
}

// Several clients at once, a few thousand requests: every answer is the one its request should
// get, each client's key ends at its last value, and the flushed file holds the table.
TEST_F(ServeApiTest, RequestStormLeavesTheChannelConsistent)
{
    const unsigned anKeys[] = {34, 2353, 2337, 2321};
    const int nRequests = 600;
    std::atomic<int> nWrong{0};
    std::atomic<int> nForeign{0};
    std::vector<std::thread> vecClients;
    for (unsigned nKey : anKeys) {
        vecClients.emplace_back([this, nKey, &nWrong, &nForeign] {
            httplib::Client objClient = client();
            objClient.set_keep_alive(true);
            for (int i = 0; i < nRequests; ++i) {
                int nExpected = 200;
                std::string strSet =
                    "{\"text\":\"(" + std::to_string(nKey) + "," + std::to_string(i % 101) + ")\"}";
                std::string strBad = "{\"text\":\"(" + std::to_string(nKey) + ",500)\"}";
                auto send = [&]() -> httplib::Result {
                    switch (i % 6) {
                    case 0:
                        return objClient.Get("/api/values");
                    case 1:
                        nExpected = 400;
                        return objClient.Post("/api/set", strBad, "application/json");
                    case 2:
                        nExpected = 400;
                        return objClient.Post("/api/set", "{broken", "application/json");
                    case 3:
                        return objClient.Get(i % 60 == 3 ? "/api/style" : "/api/status");
                    default:
                        return objClient.Post("/api/set", strSet, "application/json");
                    }
                };
                httplib::Result objResult = send();
                if (!objResult || objResult->status != nExpected) {
                    ++nWrong;
                    continue;
                }
                if (i % 6 < 4)
                    continue;
                // A set's answer holds its own text, value and calls, none of another client's.
                const int nValue = i % 101;
                const std::string strCall = "ia ch=0 cmd=" + std::to_string(nKey) +
                                            " opt=set value=" + std::to_string(nValue) + " -> 0";
                json objBody = json::parse(objResult->body, nullptr, false);
                bool bOwn = objBody.is_object() &&
                            objBody.value("sent", std::string()) ==
                                "(" + std::to_string(nKey) + "," + std::to_string(nValue) + ")" &&
                            objBody["stored"] == json{{std::to_string(nKey), nValue}} &&
                            objBody["calls"].is_array();
                for (const json& objCall : bOwn ? objBody["calls"] : json::array())
                    bOwn = bOwn && objCall == strCall;
                if (!bOwn)
                    ++nForeign;
            }
        });
    }
    for (std::thread& objClient : vecClients)
        objClient.join();
    EXPECT_EQ(0, nWrong.load()) << "answers with another status than their request's";
    EXPECT_EQ(0, nForeign.load()) << "set answers that were not their own request's";

    // The last set of each client: i = 599 (599 % 6 == 5), value 599 % 101.
    json objValues = values();
    for (unsigned nKey : anKeys)
        EXPECT_EQ((nRequests - 1) % 101, objValues[std::to_string(nKey)]) << nKey;
    Answer stFlush = post("/api/flush", json::object());
    ASSERT_EQ(200, stFlush.nStatus) << stFlush.objBody.dump();
    EXPECT_EQ(tableOf(get("/api/values").objBody["text"]), fileRecords(kScheme0File));
    EXPECT_EQ(true, get("/api/status").objBody["up"]);
}

// Ctrl-C takes the channel down with uinit and the server exits 0; the flushed file is whole.
TEST_F(ServeApiTest, InterruptTakesTheChannelDownAndLeavesTheFilesWhole)
{
    ASSERT_EQ(200, post("/api/set", json{{"text", "(34,33)"}}).nStatus);
    ASSERT_EQ(200, post("/api/flush", json::object()).nStatus);
    std::vector<std::pair<unsigned, int>> vecTable = tableOf(get("/api/values").objBody["text"]);
    EXPECT_EQ(0, m_pServer->stop(SIGINT));
    EXPECT_THAT(m_pServer->errors(), HasSubstr("serve: stopped (interrupt), channel 1 down"));
    EXPECT_EQ(vecTable, fileRecords(kScheme0File));
}

// Bad options are usage errors (nothing runs); a port already taken fails the start.
TEST(ServeOptionsTest, BadOptionsAndTakenPortsAreRefused)
{
    ScratchRoot objScratch;
    struct Case {
        std::vector<std::string> vecExtra;
        int nExit;
        const char* szError;
    };
    const Case astCases[] = {
        {{"--port", "70000"}, 2, "bad --port '70000'"},
        {{"--port", "-1"}, 2, "bad --port '-1'"},
        {{"--port"}, 2, "bad --port ''"},
        {{"--listen"}, 2, "bad --listen ''"},
        {{"--listen", "256.1.1.1"}, 2, "bad --listen '256.1.1.1'"},
        {{"--listen", "example.com"}, 2, "bad --listen 'example.com'"},
        {{"--bogus"}, 2, "unknown word '--bogus'"},
        {{"status"}, 2, "unknown word 'status'"},
        {{"--listen", "0.0.0.0"}, 2, "not every address"},
        {{"--listen", "::"}, 2, "not every address"},
        {{"--listen", "::0"}, 2, "not every address"},
        {{"--listen", "0:0:0:0:0:0:0:0"}, 2, "not every address"},
        {{"--listen", "::ffff:0.0.0.0"}, 2, "not every address"},
    };
    for (const Case& stCase : astCases) {
        ServeProcess objServe(objScratch.root(), stCase.vecExtra);
        EXPECT_EQ(0, objServe.port());
        EXPECT_EQ(stCase.nExit, objServe.waitExit()) << stCase.szError;
        EXPECT_THAT(objServe.errors(), HasSubstr(stCase.szError));
        // Refused as the command line is read: no channel was brought up.
        EXPECT_THAT(objServe.errors(), Not(HasSubstr("channel 1"))) << stCase.szError;
    }

    ServeProcess objFirst(objScratch.root());
    ASSERT_GT(objFirst.port(), 0) << objFirst.errors();
    ServeProcess objSecond(objScratch.root(), {"--port", std::to_string(objFirst.port())});
    EXPECT_EQ(1, objSecond.waitExit());
    EXPECT_THAT(objSecond.errors(),
                HasSubstr("cannot listen on 127.0.0.1 port " + std::to_string(objFirst.port())));
    EXPECT_THAT(objSecond.errors(), HasSubstr("channel 1 down"));
    EXPECT_EQ(0, objFirst.stop());
}
