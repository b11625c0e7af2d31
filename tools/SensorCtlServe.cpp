// sensorctl serve: the image-settings page of the channel on a local web server, and its JSON
// API, until a signal stops it. The routes, the channel behind them, the request checks and
// the page's views each have their own file (SensorCtlServeRoutes, -State, -Safety, -Pages).
#include "tools/SensorCtlServe.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlServeDay.h"
#include "tools/SensorCtlServeHttp.h"
#include "tools/SensorCtlServeJson.h"
#include "tools/SensorCtlServePages.h"
#include "tools/SensorCtlServeRoutes.h"
#include "tools/SensorCtlServeSafety.h"
#include "tools/SensorCtlServeState.h"
#include "tools/SensorCtlSession.h"

namespace sensorctl {

namespace {

// Write end of the pipe the signal handler wakes the waiting thread through.
int g_nStopPipe = -1;

void onStopSignal(int p_nSignal)
{
    char chSignal = static_cast<char>(p_nSignal);
    // Only what is async-signal-safe: one byte into the pipe.
    ssize_t nWritten = write(g_nStopPipe, &chSignal, 1);
    (void)nWritten;
}

// Catches SIGINT and SIGTERM for its lifetime, whichever thread receives them (the library's
// sensor thread was started before the server), and gives the earlier handlers back at the end.
class SignalWait {
public:
    SignalWait()
    {
        if (pipe2(m_anPipe, O_CLOEXEC) != 0)
            return;
        g_nStopPipe = m_anPipe[1];
        struct sigaction stAction;
        std::memset(&stAction, 0, sizeof(stAction));
        stAction.sa_handler = onStopSignal;
        sigemptyset(&stAction.sa_mask);
        sigaction(SIGINT, &stAction, &m_stOldInt);
        sigaction(SIGTERM, &stAction, &m_stOldTerm);
    }

    ~SignalWait()
    {
        if (m_anPipe[0] < 0)
            return;
        sigaction(SIGINT, &m_stOldInt, nullptr);
        sigaction(SIGTERM, &m_stOldTerm, nullptr);
        g_nStopPipe = -1;
        close(m_anPipe[0]);
        close(m_anPipe[1]);
    }

    // Blocks until one of the signals arrives (one that came since the construction counts);
    // the signal, or 0 when none can be caught.
    int wait()
    {
        char chSignal = 0;
        if (m_anPipe[0] < 0)
            return 0;
        while (read(m_anPipe[0], &chSignal, 1) < 0 && errno == EINTR) {
        }
        return chSignal;
    }

private:
    int m_anPipe[2] = {-1, -1};
    struct sigaction m_stOldInt;
    struct sigaction m_stOldTerm;
};

}  // namespace

int runServe(Session& p_objSession, Channel& p_objChannel, const ServeOptions& p_stOptions)
{
    std::vector<PageFile> vecPage;
    if (!loadPage(vecPage))
        return 1;
    std::signal(SIGPIPE, SIG_IGN);
    ServeState objState(p_objSession, p_objChannel);
    HttpRoutes objRoutes;
    addRoutes(objRoutes, objState, vecPage);
    addDayRoutes(objRoutes, p_objSession, p_objChannel);
    // Started once the address is known (the services name it); its routes are there only
    // with --onvif.
    OnvifEndpoint objOnvif;
    if (p_stOptions.stOnvif.bEnabled)
        addOnvifRoutes(objRoutes, objOnvif);
    std::string strHost;
    HttpServer objServer(
        objRoutes,
        [&strHost](const HttpRequest& p_objRequest, HttpResponse& p_objResponse) {
            return admitRequest(p_objRequest, p_objResponse, strHost);
        },
        [](int p_nStatus, const std::string& p_strWhy, HttpResponse& p_objResponse) {
            refuse(p_objResponse, p_nStatus, p_strWhy);
        });
    // Caught from here on: a signal while the server starts still stops it.
    SignalWait objSignals;
    int nSignal = 0;
    bool bServed = objServer.listen(p_stOptions.strListen, p_stOptions.nPort);
    if (!bServed) {
        error("serve", "cannot listen on %s port %d (in use, or not an address of this machine)",
              p_stOptions.strListen.c_str(), p_stOptions.nPort);
    } else {
        // All said before the server's thread runs (the gate reads the host, the handlers
        // write to the same output): connections wait in the listening queue meanwhile.
        strHost = hostPart(p_stOptions.strListen) + ":" + std::to_string(objServer.port());
        if (p_stOptions.stOnvif.bEnabled)
            bServed = objOnvif.start(p_stOptions.stOnvif, p_objChannel.controller(),
                                     p_objChannel.controller().channel(), "http://" + strHost);
    }
    if (bServed) {
        std::string strUrl = "http://" + strHost + "/";
        progress("serving channel %d on %s (Ctrl-C stops)", p_objChannel.controller().channel(),
                 strUrl.c_str());
        if (p_stOptions.bOpen)
            result("%s\n", strUrl.c_str());
        std::fflush(resultStream());
        bServed = objServer.start();
        if (!bServed)
            error("serve", "the web server did not start");
    }
    if (bServed)
        nSignal = objSignals.wait();
    // Every connection closed, slow ones too; a request being handled ends first.
    objServer.stop();
    int nChannel = p_objChannel.controller().channel();
    p_objSession.closeChannel();
    progress("serve: stopped%s, channel %d down",
             nSignal == SIGINT    ? " (interrupt)"
             : nSignal == SIGTERM ? " (terminated)"
                                  : "",
             nChannel);
    return bServed && nSignal != 0 ? 0 : 1;
}

Outcome cmdServe(Session& p_objSession, Channel& p_objChannel, const Invocation& p_stCall)
{
    ServeOptions stOptions;
    if (!readServeOptions(p_stCall.vecArgs, stOptions))
        return Outcome::Refused;
    return runServe(p_objSession, p_objChannel, stOptions) == 0 ? Outcome::Ok : Outcome::Failed;
}

}  // namespace sensorctl
