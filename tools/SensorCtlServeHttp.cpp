// sensorctl serve's HTTP transport over libmicrohttpd: limits, the server's own refusals, the
// route table and the accepting thread.
#include "tools/SensorCtlServeHttp.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sensorctl {

namespace {

// How long the accepting thread waits before it tries again when the process has no file
// descriptor left for a new connection (it would otherwise spin on the waiting one).
const int kAcceptBackoffMilliseconds = 100;

// The library's own bound on connections, a little above ours: it counts a closed connection
// out a little after reporting the close, when ours already let the next one in.
const unsigned kLimitSlack = 8;

// The answer to a connection over the limit, written before it is closed: a client that reads
// it knows to try again instead of seeing a reset.
const char kBusyAnswer[] =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nConnection: close\r\n"
    "Content-Length: 53\r\n\r\n{\"error\": \"too many connections: try again shortly\"}\n";

// One request on its way in: the library calls the handler for the headers, for each piece of
// the body, and once more at its end.
struct Pending {
    HttpRequest stRequest;
    size_t nDropped = 0;     // body bytes beyond kHttpMaxBodyBytes, read and dropped
    bool bAnswered = false;  // refused at its headers: the rest is not looked at
};

std::string lowerCase(const char* p_szText)
{
    std::string strText = p_szText != nullptr ? p_szText : "";
    for (char& chLetter : strText) {
        if (chLetter >= 'A' && chLetter <= 'Z')
            chLetter = static_cast<char>(chLetter - 'A' + 'a');
    }
    return strText;
}

MHD_Result collectHeader(void* p_pRequest, MHD_ValueKind, const char* p_szName,
                         const char* p_szValue)
{
    static_cast<HttpRequest*>(p_pRequest)
        ->vecHeaders.emplace_back(lowerCase(p_szName), p_szValue != nullptr ? p_szValue : "");
    return MHD_YES;
}

size_t headerCount(const HttpRequest& p_stRequest, const char* p_szName)
{
    size_t nCount = 0;
    for (const auto& stHeader : p_stRequest.vecHeaders)
        nCount += stHeader.first == p_szName ? 1 : 0;
    return nCount;
}

// What the headers alone refuse: framing that two readers could take two ways (a proxy in
// front and this server would see different requests), and a body too large to read. 0 when
// nothing is wrong; else the status, with the reason.
int headerFault(const HttpRequest& p_stRequest, std::string& p_strWhy)
{
    for (const char* szName : {"content-length", "host", "transfer-encoding"}) {
        if (headerCount(p_stRequest, szName) > 1) {
            p_strWhy = std::string("more than one ") + szName + " header";
            return MHD_HTTP_BAD_REQUEST;
        }
    }
    if (p_stRequest.hasHeader("transfer-encoding")) {
        std::string strCoding = lowerCase(p_stRequest.header("transfer-encoding").c_str());
        if (strCoding != "chunked") {
            p_strWhy = "Transfer-Encoding '" + strCoding + "' is not supported (only chunked)";
            return MHD_HTTP_BAD_REQUEST;
        }
        if (p_stRequest.hasHeader("content-length")) {
            p_strWhy = "both Transfer-Encoding and Content-Length";
            return MHD_HTTP_BAD_REQUEST;
        }
    }
    if (p_stRequest.hasHeader("content-length")) {
        std::string strLength = p_stRequest.header("content-length");
        if (strLength.empty() || strLength.size() > 12 ||
            strLength.find_first_not_of("0123456789") != std::string::npos) {
            p_strWhy = "Content-Length '" + strLength + "' is not a length";
            return MHD_HTTP_BAD_REQUEST;
        }
        if (std::stoull(strLength) > kHttpMaxDrainedBytes) {
            p_strWhy = "the body is larger than " + std::to_string(kHttpMaxBodyBytes) + " bytes";
            return MHD_HTTP_CONTENT_TOO_LARGE;
        }
    }
    return 0;
}

MHD_Result sendResponse(MHD_Connection* p_pConnection, const HttpResponse& p_stResponse)
{
    MHD_Response* pResponse = MHD_create_response_from_buffer(
        p_stResponse.strBody.size(), const_cast<char*>(p_stResponse.strBody.data()),
        MHD_RESPMEM_MUST_COPY);
    if (pResponse == nullptr)
        return MHD_NO;
    MHD_add_response_header(pResponse, MHD_HTTP_HEADER_CONTENT_TYPE, p_stResponse.strType.c_str());
    for (const auto& stHeader : p_stResponse.vecHeaders)
        MHD_add_response_header(pResponse, stHeader.first.c_str(), stHeader.second.c_str());
    MHD_Result eQueued =
        MHD_queue_response(p_pConnection, static_cast<unsigned>(p_stResponse.nStatus), pResponse);
    MHD_destroy_response(pResponse);
    return eQueued;
}

MHD_Result onRequest(void* p_pServer, MHD_Connection* p_pConnection, const char* p_szUrl,
                     const char* p_szMethod, const char*, const char* p_pData, size_t* p_pnSize,
                     void** p_ppPending)
{
    const HttpServer& objServer = *static_cast<const HttpServer*>(p_pServer);
    Pending* pPending = static_cast<Pending*>(*p_ppPending);
    if (pPending == nullptr) {
        // The headers are in; the body (if any) comes with the next calls.
        pPending = new Pending;
        *p_ppPending = pPending;
        pPending->stRequest.strMethod = p_szMethod;
        pPending->stRequest.strPath = p_szUrl;
        MHD_get_connection_values(p_pConnection, MHD_HEADER_KIND, collectHeader,
                                  &pPending->stRequest);
        std::string strWhy;
        int nStatus = headerFault(pPending->stRequest, strWhy);
        if (nStatus == 0)
            return MHD_YES;
        pPending->bAnswered = true;
        HttpResponse stResponse;
        objServer.refuse(nStatus, strWhy, stResponse);
        // The body was not read: the connection cannot carry another request.
        stResponse.vecHeaders.emplace_back(MHD_HTTP_HEADER_CONNECTION, "close");
        return sendResponse(p_pConnection, stResponse);
    }
    if (*p_pnSize != 0) {
        std::string& strBody = pPending->stRequest.strBody;
        if (pPending->nDropped == 0 && strBody.size() + *p_pnSize <= kHttpMaxBodyBytes) {
            strBody.append(p_pData, *p_pnSize);
        } else {
            // Dropped as it comes, so that a body too large costs no memory.
            pPending->nDropped += strBody.size() + *p_pnSize;
            strBody.clear();
            strBody.shrink_to_fit();
        }
        *p_pnSize = 0;
        return pPending->nDropped > kHttpMaxDrainedBytes ? MHD_NO : MHD_YES;
    }
    if (pPending->bAnswered)
        return MHD_YES;
    HttpResponse stResponse;
    if (pPending->nDropped != 0)
        objServer.refuse(MHD_HTTP_CONTENT_TOO_LARGE,
                         "the body is larger than " + std::to_string(kHttpMaxBodyBytes) + " bytes",
                         stResponse);
    else
        objServer.dispatch(pPending->stRequest, stResponse);
    return sendResponse(p_pConnection, stResponse);
}

void onCompleted(void*, MHD_Connection*, void** p_ppPending, MHD_RequestTerminationCode)
{
    delete static_cast<Pending*>(*p_ppPending);
    *p_ppPending = nullptr;
}

// Marks a connection the library took, so that its close is counted once.
char g_chTaken = 0;

// The accepting thread counts a connection as it hands it over; the library's close of a
// connection it took counts it out.
void onConnection(void* p_pOpen, MHD_Connection*, void** p_ppSocket,
                  MHD_ConnectionNotificationCode p_eCode)
{
    if (p_eCode == MHD_CONNECTION_NOTIFY_STARTED) {
        *p_ppSocket = &g_chTaken;
    } else if (p_eCode == MHD_CONNECTION_NOTIFY_CLOSED && *p_ppSocket == &g_chTaken) {
        *p_ppSocket = nullptr;
        --*static_cast<std::atomic<int>*>(p_pOpen);
    }
}

}  // namespace

std::string HttpRequest::header(const char* p_szName) const
{
    for (const auto& stHeader : vecHeaders) {
        if (stHeader.first == p_szName)
            return stHeader.second;
    }
    return std::string();
}

bool HttpRequest::hasHeader(const char* p_szName) const
{
    for (const auto& stHeader : vecHeaders) {
        if (stHeader.first == p_szName)
            return true;
    }
    return false;
}

void HttpRoutes::add(const std::string& p_strMethod, const std::string& p_strPath,
                     HttpHandler p_fnHandler)
{
    m_vecRoutes.push_back(HttpRoute{p_strMethod, p_strPath, std::move(p_fnHandler)});
}

const HttpRoute* HttpRoutes::find(const std::string& p_strMethod,
                                  const std::string& p_strPath) const
{
    const std::string strMethod = p_strMethod == "HEAD" ? "GET" : p_strMethod;
    for (const HttpRoute& stRoute : m_vecRoutes) {
        if (stRoute.strMethod == strMethod && stRoute.strPath == p_strPath)
            return &stRoute;
    }
    return nullptr;
}

HttpServer::HttpServer(const HttpRoutes& p_objRoutes, HttpGate p_fnGate, HttpRefusal p_fnRefusal)
    : m_objRoutes(p_objRoutes), m_fnGate(std::move(p_fnGate)), m_fnRefusal(std::move(p_fnRefusal))
{
}

HttpServer::~HttpServer()
{
    stop();
}

bool HttpServer::listen(const std::string& p_strAddress, int p_nPort)
{
    sockaddr_storage stAddress = {};
    socklen_t nLength = 0;
    auto* pV4 = reinterpret_cast<sockaddr_in*>(&stAddress);
    auto* pV6 = reinterpret_cast<sockaddr_in6*>(&stAddress);
    if (inet_pton(AF_INET, p_strAddress.c_str(), &pV4->sin_addr) == 1) {
        pV4->sin_family = AF_INET;
        pV4->sin_port = htons(static_cast<uint16_t>(p_nPort));
        nLength = sizeof(*pV4);
    } else if (inet_pton(AF_INET6, p_strAddress.c_str(), &pV6->sin6_addr) == 1) {
        pV6->sin6_family = AF_INET6;
        pV6->sin6_port = htons(static_cast<uint16_t>(p_nPort));
        nLength = sizeof(*pV6);
    } else {
        errno = EINVAL;
        return false;
    }
    m_nListen = socket(stAddress.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nListen < 0)
        return false;
    // Only a quick restart after the last serve ended may take the port again; no option that
    // would let a second listener share it (and silently take half of the requests).
    int nYes = 1;
    setsockopt(m_nListen, SOL_SOCKET, SO_REUSEADDR, &nYes, sizeof(nYes));
    sockaddr_storage stBound = {};
    socklen_t nBound = sizeof(stBound);
    if (bind(m_nListen, reinterpret_cast<sockaddr*>(&stAddress), nLength) != 0 ||
        ::listen(m_nListen, SOMAXCONN) != 0 ||
        getsockname(m_nListen, reinterpret_cast<sockaddr*>(&stBound), &nBound) != 0) {
        int nError = errno;
        close(m_nListen);
        m_nListen = -1;
        errno = nError;
        return false;
    }
    m_nPort =
        ntohs(stBound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&stBound)->sin_port
                                           : reinterpret_cast<sockaddr_in6*>(&stBound)->sin6_port);
    return true;
}

bool HttpServer::start()
{
    if (m_nListen < 0 || pipe2(m_anWake, O_CLOEXEC) != 0)
        return false;
    // The server's own listening socket is not used: the accepting thread below hands each
    // connection over, and answers the ones over the limit itself. poll, not epoll: in its
    // epoll mode the library misses a client's half-close after an answer and keeps the
    // connection until the idle timeout.
    m_pDaemon = MHD_start_daemon(
        MHD_USE_POLL_INTERNAL_THREAD | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC, 0, nullptr, nullptr,
        onRequest, this, MHD_OPTION_CONNECTION_LIMIT, kHttpMaxConnections + kLimitSlack,
        MHD_OPTION_CONNECTION_TIMEOUT, kHttpIdleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        kHttpConnectionMemoryBytes, MHD_OPTION_NOTIFY_COMPLETED, onCompleted, nullptr,
        MHD_OPTION_NOTIFY_CONNECTION, onConnection, &m_nOpen, MHD_OPTION_END);
    if (m_pDaemon == nullptr)
        return false;
    m_objAcceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void HttpServer::stop()
{
    if (m_objAcceptThread.joinable()) {
        char chWake = 0;
        ssize_t nWritten = write(m_anWake[1], &chWake, 1);
        (void)nWritten;
        m_objAcceptThread.join();
    }
    if (m_pDaemon != nullptr) {
        MHD_stop_daemon(m_pDaemon);
        m_pDaemon = nullptr;
    }
    for (int* pnSocket : {&m_nListen, &m_anWake[0], &m_anWake[1]}) {
        if (*pnSocket >= 0)
            close(*pnSocket);
        *pnSocket = -1;
    }
}

void HttpServer::acceptLoop()
{
    for (;;) {
        struct pollfd astWait[2] = {{m_anWake[0], POLLIN, 0}, {m_nListen, POLLIN, 0}};
        if (poll(astWait, 2, -1) < 0 && errno != EINTR)
            return;
        if (astWait[0].revents != 0)
            return;
        if ((astWait[1].revents & POLLIN) == 0)
            continue;
        sockaddr_storage stPeer = {};
        socklen_t nPeer = sizeof(stPeer);
        int nSocket =
            accept4(m_nListen, reinterpret_cast<sockaddr*>(&stPeer), &nPeer, SOCK_CLOEXEC);
        if (nSocket < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                poll(astWait, 1, kAcceptBackoffMilliseconds);
            continue;
        }
        // Answers go out at once instead of waiting for the client's delayed acknowledgement.
        int nYes = 1;
        setsockopt(nSocket, IPPROTO_TCP, TCP_NODELAY, &nYes, sizeof(nYes));
        // Refused here, before the library sees it: a flood of refusals costs its polling
        // thread nothing, so it goes on closing the connections that end.
        if (m_nOpen.load() >= static_cast<int>(kHttpMaxConnections)) {
            ssize_t nSent =
                send(nSocket, kBusyAnswer, sizeof(kBusyAnswer) - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
            (void)nSent;
            close(nSocket);
            continue;
        }
        // Counted before the library sees it, so the next accept knows. The library closes the
        // socket when it cannot take it (it then never reported the connection started).
        ++m_nOpen;
        if (MHD_add_connection(m_pDaemon, nSocket, reinterpret_cast<sockaddr*>(&stPeer), nPeer) !=
            MHD_YES)
            --m_nOpen;
    }
}

void HttpServer::dispatch(HttpRequest& p_stRequest, HttpResponse& p_stResponse) const
{
    if (!m_fnGate(p_stRequest, p_stResponse))
        return;
    const HttpRoute* pRoute = m_objRoutes.find(p_stRequest.strMethod, p_stRequest.strPath);
    if (pRoute == nullptr)
        return refuse(404, "no such resource: " + p_stRequest.strMethod + " " + p_stRequest.strPath,
                      p_stResponse);
    try {
        pRoute->fnHandler(p_stRequest, p_stResponse);
    } catch (...) {
        p_stResponse = HttpResponse();
        refuse(500, "the request failed inside the server", p_stResponse);
    }
}

void HttpServer::refuse(int p_nStatus, const std::string& p_strWhy,
                        HttpResponse& p_stResponse) const
{
    p_stResponse.nStatus = p_nStatus;
    m_fnRefusal(p_nStatus, p_strWhy, p_stResponse);
}

}  // namespace sensorctl
