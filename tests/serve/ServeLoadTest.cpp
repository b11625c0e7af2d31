// sensorctl serve against slow, greedy and ambiguous clients on loopback: each limit holds and
// the page goes on being served. Bounded: a few hundred connections, a few MiB.
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <vector>

#include "tests/serve/ServeTestSupport.h"
#include "tools/SensorCtlServeHttp.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using servetest::connectTo;
using servetest::kWaitMilliseconds;
using servetest::readUntilClosed;
using servetest::sendAll;
using servetest::ServeProcess;
using servetest::stillOpenAndSilent;

// More clients than a server with a thread per connection would have threads.
const int kSlowClients = 40;
// Header lines of the flood: as many and as long as a client could send, far beyond any limit.
const int kFloodLines = 50000;
const size_t kFloodLineBytes = 8 * 1024;
// What a server that stops reading at its limit can have taken before the client's writes
// fail: the loopback socket buffers of both ends are a few MiB.
const size_t kMostBytesTakenByBuffers = 32 * 1024 * 1024;
// A request a slow client begins and never ends.
const char* const kUnfinishedRequest = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1:";

std::string chunkSize(const std::string& p_strChunk)
{
    char szSize[16];
    std::snprintf(szSize, sizeof(szSize), "%zx", p_strChunk.size());
    return szSize;
}

class ServeLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pServer.reset(new ServeProcess(m_objScratch.root()));
        ASSERT_GT(m_pServer->port(), 0) << m_pServer->errors();
    }

    void TearDown() override
    {
        for (int nSocket : m_vecSockets)
            close(nSocket);
        if (m_pServer != nullptr && m_pServer->port() != 0) {
            EXPECT_EQ(0, m_pServer->stop()) << m_pServer->errors();
        }
    }

    // A connection closed at the end of the test.
    int open()
    {
        int nSocket = connectTo(m_pServer->port());
        if (nSocket >= 0)
            m_vecSockets.push_back(nSocket);
        return nSocket;
    }

    std::string request(const std::string& p_strMethod, const std::string& p_strPath,
                        const std::string& p_strHeaders = "", const std::string& p_strBody = "")
    {
        return p_strMethod + " " + p_strPath + " HTTP/1.1\r\nHost: " + m_pServer->host() + "\r\n" +
               p_strHeaders + "\r\n" + p_strBody;
    }

    // One request on a connection of its own, the server asked to close it after the answer;
    // everything it sent.
    std::string exchange(const std::string& p_strRequest)
    {
        int nSocket = connectTo(m_pServer->port());
        if (nSocket < 0)
            return std::string();
        bool bClosed = false;
        std::string strAnswer = sendAll(nSocket, p_strRequest)
                                    ? servetest::readUntilClosed(nSocket, bClosed)
                                    : std::string();
        close(nSocket);
        return strAnswer;
    }

    std::string get(const std::string& p_strPath)
    {
        return exchange(request("GET", p_strPath, "Connection: close\r\n"));
    }

    ScratchRoot m_objScratch;
    std::unique_ptr<ServeProcess> m_pServer;
    std::vector<int> m_vecSockets;
};

}  // namespace

// Clients that begin a request and send no more hold a connection each, not the server: every
// other request is answered while all of them are still connected and waiting.
TEST_F(ServeLoadTest, SlowClientsDoNotStallOtherRequests)
{
    std::vector<int> vecSlow;
    for (int i = 0; i < kSlowClients; ++i) {
        int nSocket = open();
        ASSERT_GE(nSocket, 0);
        ASSERT_TRUE(sendAll(nSocket, kUnfinishedRequest));
        vecSlow.push_back(nSocket);
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_THAT(get(i % 2 == 0 ? "/api/status" : "/"), StartsWith("HTTP/1.1 200")) << i;
    // Answered before any slow client timed out: none was dropped to make room.
    for (int nSocket : vecSlow)
        EXPECT_TRUE(stillOpenAndSilent(nSocket));
}

// Idle connections up to the limit are held; one more is refused at once (503, or closed)
// instead of waiting for a free one, and once they go the server takes requests again.
TEST_F(ServeLoadTest, ConnectionsBeyondTheLimitAreRefusedAtOnce)
{
    std::vector<int> vecIdle;
    for (unsigned i = 0; i < sensorctl::kHttpMaxConnections; ++i) {
        int nSocket = open();
        ASSERT_GE(nSocket, 0);
        vecIdle.push_back(nSocket);
    }
    // The held ones were taken in order, so every one past them meets the limit.
    for (int i = 0; i < 20; ++i) {
        int nSocket = open();
        ASSERT_GE(nSocket, 0);
        bool bClosed = false;
        std::string strAnswer = readUntilClosed(nSocket, bClosed);
        EXPECT_TRUE(bClosed) << i;
        if (!strAnswer.empty()) {
            EXPECT_THAT(strAnswer, StartsWith("HTTP/1.1 503")) << i;
        }
    }
    for (int nSocket : vecIdle)
        EXPECT_TRUE(stillOpenAndSilent(nSocket));

    for (int nSocket : vecIdle)
        shutdown(nSocket, SHUT_RDWR);
    // The server sees the closes as they come; a request may still meet the limit meanwhile.
    std::string strAnswer;
    for (int nTry = 0; nTry < 1000 && strAnswer.find("HTTP/1.1 200") != 0; ++nTry)
        strAnswer = get("/api/status");
    EXPECT_THAT(strAnswer, StartsWith("HTTP/1.1 200"));
}

// SIGTERM stops the server at once, closing a slow client's connection, instead of waiting
// for the client to finish or to time out.
TEST_F(ServeLoadTest, TermStopsAtOnceWhileASlowClientIsConnected)
{
    int nSlow = open();
    ASSERT_GE(nSlow, 0);
    ASSERT_TRUE(sendAll(nSlow, kUnfinishedRequest));
    int nIdle = open();
    ASSERT_GE(nIdle, 0);
    ASSERT_THAT(get("/api/status"), StartsWith("HTTP/1.1 200"));
    // Well before the slow client's idle timeout: a stop that waited for it takes longer.
    EXPECT_EQ(0, m_pServer->stopWithin(static_cast<int>(sensorctl::kHttpIdleSeconds) * 1000))
        << m_pServer->errors();
    EXPECT_THAT(m_pServer->errors(), HasSubstr("serve: stopped (terminated), channel 1 down"));
    bool bClosed = false;
    readUntilClosed(nSlow, bClosed);
    EXPECT_TRUE(bClosed);
}

// A flood of header lines is refused at the connection's limit: the server stops reading, so
// the client cannot send more than the socket buffers hold, and the server goes on.
TEST_F(ServeLoadTest, HeaderFloodsAreRefusedWithoutBeingRead)
{
    int nSocket = open();
    ASSERT_GE(nSocket, 0);
    struct timeval stTimeout = {kWaitMilliseconds / 1000, 0};
    setsockopt(nSocket, SOL_SOCKET, SO_SNDTIMEO, &stTimeout, sizeof(stTimeout));
    const std::string strLine = "X-Flood: " + std::string(kFloodLineBytes - 11, 'a') + "\r\n";
    size_t nSent = 0;
    bool bRefused = !sendAll(nSocket, "GET /api/status HTTP/1.1\r\n");
    for (int i = 0; i < kFloodLines && !bRefused; ++i) {
        bRefused = !sendAll(nSocket, strLine);
        nSent += bRefused ? 0 : strLine.size();
    }
    EXPECT_TRUE(bRefused) << "the server read " << nSent << " bytes of headers";
    EXPECT_LT(nSent, kMostBytesTakenByBuffers);

    // Many small lines: the same limit, and its answer.
    std::string strLines;
    for (int i = 0; i < 10000; ++i)
        strLines += "X-Line-" + std::to_string(i) + ": y\r\n";
    EXPECT_THAT(exchange(request("GET", "/api/status", strLines + "Connection: close\r\n")),
                StartsWith("HTTP/1.1 431"));
    EXPECT_THAT(get("/api/status"), StartsWith("HTTP/1.1 200"));
}

// Framing two readers could take two ways (a proxy in front and this server) is refused before
// any route sees it, and nothing of such a request is applied.
TEST_F(ServeLoadTest, AmbiguousFramingIsRefused)
{
    const std::string strJson = "Content-Type: application/json\r\nConnection: close\r\n";
    const std::string strSet = R"J({"text":"(34,77)"})J";
    const std::string strLength = "Content-Length: " + std::to_string(strSet.size()) + "\r\n";
    struct Case {
        std::string strHeaders;
        const char* szReason;
    };
    const Case astCases[] = {
        {strLength + strLength, "more than one content-length header"},
        {strLength + "Content-Length: 4\r\n", "more than one content-length header"},
        {"Host: evil.example\r\n" + strLength, "more than one host header"},
        {"Transfer-Encoding: gzip\r\n" + strLength, "Transfer-Encoding 'gzip' is not supported"},
        {"Transfer-Encoding: identity\r\n" + strLength, "'identity' is not supported"},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
         "more than one transfer-encoding header"},
        {"Transfer-Encoding: chunked\r\n" + strLength, "both Transfer-Encoding and Content-Length"},
    };
    for (const Case& stCase : astCases) {
        std::string strAnswer =
            exchange(request("POST", "/api/set", strJson + stCase.strHeaders, strSet));
        EXPECT_THAT(strAnswer, StartsWith("HTTP/1.1 400")) << stCase.strHeaders;
        EXPECT_THAT(strAnswer, HasSubstr(stCase.szReason)) << stCase.strHeaders;
    }
    EXPECT_THAT(get("/api/values"), HasSubstr("\"34\":50"));
    // A chunked body alone is framing enough.
    std::string strChunked = request("POST", "/api/set", strJson + "Transfer-Encoding: chunked\r\n",
                                     chunkSize(strSet) + "\r\n" + strSet + "\r\n0\r\n\r\n");
    EXPECT_THAT(exchange(strChunked), StartsWith("HTTP/1.1 200"));
    EXPECT_THAT(get("/api/values"), HasSubstr("\"34\":77"));
}

// Requests sent back to back on one connection are each answered, in the order sent.
TEST_F(ServeLoadTest, PipelinedRequestsAreAnsweredInOrder)
{
    const std::string strSet = R"J({"text":"(34,61)"})J";
    std::string strRequests = request("GET", "/api/status") +
                              request("POST", "/api/set",
                                      "Content-Type: application/json\r\nContent-Length: " +
                                          std::to_string(strSet.size()) + "\r\n",
                                      strSet) +
                              request("GET", "/api/values") +
                              request("GET", "/nope", "Connection: close\r\n");
    std::string strAnswers = exchange(strRequests);
    size_t nStatus = strAnswers.find("\"channel\":1");
    size_t nSet = strAnswers.find("\"sent\":\"(34,61)\"");
    size_t nValues = strAnswers.find("\"34\":61");
    size_t nMissing = strAnswers.find("no such resource: GET /nope");
    ASSERT_NE(std::string::npos, nStatus) << strAnswers;
    ASSERT_NE(std::string::npos, nSet) << strAnswers;
    ASSERT_NE(std::string::npos, nValues) << strAnswers;
    ASSERT_NE(std::string::npos, nMissing) << strAnswers;
    EXPECT_LT(nStatus, nSet);
    EXPECT_LT(nSet, nValues);
    EXPECT_LT(nValues, nMissing);
}
