// sensorctl serve's HTTP transport: a route table of our own over Debian's libmicrohttpd.
//
// The routes know nothing of the server library: a handler takes an HttpRequest (method, path,
// headers, the whole body) and fills an HttpResponse. To add a route, add a row to the
// HttpRoutes the server is built with (see addRoutes in SensorCtlServeRoutes.cpp, or a function of
// your own file taking HttpRoutes& and called from there):
//
//     p_objRoutes.add("POST", "/onvif/device_service",
//                     [&](const HttpRequest& p_stRequest, HttpResponse& p_stResponse) {
//                         p_stResponse.strType = "application/soap+xml; charset=utf-8";
//                         p_stResponse.strBody = answerOf(p_stRequest.strBody);
//                     });
//
// Paths match exactly (no patterns, the query is not part of the path); GET routes answer HEAD
// too. Before any route runs the server has refused what no route may see: a request over the
// limits below, duplicate Content-Length, Host or Transfer-Encoding headers, an unknown
// Transfer-Encoding, and whatever the HttpGate (the Host and Origin checks) refuses. A route
// checks its own Content-Type. Handlers run on the server's one polling thread, one at a time.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct MHD_Daemon;

namespace sensorctl {

// Largest request body: a (key,value) text of every row of a table is far below this. A bigger
// body is read and dropped (413), so the client sees the answer; one that declares far more
// is answered before it is read and loses its connection.
const size_t kHttpMaxBodyBytes = 64 * 1024;
// A declared body beyond this is not read at all: the client would only spend the time.
const size_t kHttpMaxDrainedBytes = 1024 * 1024;
// Memory each connection may use for its request line, its headers and its read buffer: a
// browser's request needs a few KiB; a larger header block is refused (431) and the memory is
// the connection's, given back when it closes.
const size_t kHttpConnectionMemoryBytes = 32 * 1024;
// Connections open at once. A browser opens at most six per server and the page needs two;
// the bound keeps the server's memory under kHttpMaxConnections * kHttpConnectionMemoryBytes
// whatever clients do, and a flood of idle connections is refused instead of queued.
const unsigned kHttpMaxConnections = 64;
// A client that sends nothing for this long loses its connection, between requests too.
const unsigned kHttpIdleSeconds = 5;

struct HttpRequest {
    std::string strMethod;  // "GET", "POST", ... as sent
    std::string strPath;    // without the query
    // In the order sent; names in lower case (HTTP header names are case-insensitive).
    std::vector<std::pair<std::string, std::string>> vecHeaders;
    std::string strBody;

    // The first value of a header (p_szName in lower case), or "" when it is absent.
    std::string header(const char* p_szName) const;
    bool hasHeader(const char* p_szName) const;
};

struct HttpResponse {
    int nStatus = 200;
    std::string strType = "application/json";
    std::string strBody;
    std::vector<std::pair<std::string, std::string>> vecHeaders;  // besides the type
};

typedef std::function<void(const HttpRequest&, HttpResponse&)> HttpHandler;

struct HttpRoute {
    std::string strMethod;
    std::string strPath;
    HttpHandler fnHandler;
};

// The routes of one server, added before it starts; read-only while it runs.
class HttpRoutes {
public:
    void add(const std::string& p_strMethod, const std::string& p_strPath, HttpHandler p_fnHandler);
    // The route of a method and path (a GET route for HEAD), or nullptr.
    const HttpRoute* find(const std::string& p_strMethod, const std::string& p_strPath) const;

private:
    std::vector<HttpRoute> m_vecRoutes;
};

// Runs before the routes on every request: true lets it through; false sends p_stResponse.
typedef std::function<bool(const HttpRequest&, HttpResponse&)> HttpGate;
// The answer to a request no route takes, and to the server's own refusals: the status and a
// one-line reason, written in the form the routes answer in.
typedef std::function<void(int p_nStatus, const std::string& p_strWhy, HttpResponse&)> HttpRefusal;

// An HTTP/1.1 server on one address. Slow or silent clients hold a connection each, never a
// thread: one polling thread reads every connection as its bytes come, and a connection
// idle for kHttpIdleSeconds is closed. At most kHttpMaxConnections connections are open at
// once; a further one is answered 503 and closed at once. Pipelined requests are answered in
// order. Threads: start and stop from one thread; the handlers run on the polling thread.
class HttpServer {
public:
    HttpServer(const HttpRoutes& p_objRoutes, HttpGate p_fnGate, HttpRefusal p_fnRefusal);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds a numeric IPv4 or IPv6 address and port (0: any free port) and listens; false
    // when the address cannot be bound. Connections wait in the queue until start.
    bool listen(const std::string& p_strAddress, int p_nPort);
    // The port listened on, once listening.
    int port() const { return m_nPort; }
    // Serves from here on, on the server's own threads; false when they could not start.
    bool start();
    // Closes every connection and ends the threads; a request being handled is finished first.
    void stop();

    // The server's own refusals and routing, for the library's callbacks (not for routes).
    void dispatch(HttpRequest& p_stRequest, HttpResponse& p_stResponse) const;
    void refuse(int p_nStatus, const std::string& p_strWhy, HttpResponse& p_stResponse) const;

private:
    void acceptLoop();

    const HttpRoutes& m_objRoutes;
    HttpGate m_fnGate;
    HttpRefusal m_fnRefusal;
    MHD_Daemon* m_pDaemon = nullptr;
    int m_nListen = -1;
    int m_anWake[2] = {-1, -1};  // stop wakes the accept thread through this pipe
    int m_nPort = 0;
    // Connections handed to the library and not yet closed (signed: a miscount cannot wrap).
    std::atomic<int> m_nOpen{0};
    std::thread m_objAcceptThread;
};

}  // namespace sensorctl
