// The sensorctl serve process the serve tests drive, and raw loopback connections to it.
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/common/SensorTestSupport.h"

#ifndef SENSORCTL_PATH
#error "the build passes the path of the sensorctl program in SENSORCTL_PATH"
#endif

namespace servetest {

// Every wait of these tests is bounded by this; a server slower than that has failed.
const int kWaitMilliseconds = 30000;

// One `sensorctl serve --port 0 --open` process on a scratch copy of a sample camera.
class ServeProcess {
public:
    explicit ServeProcess(const std::string& p_strScratch,
                          const std::vector<std::string>& p_vecExtra = {})
        : m_strErr(p_strScratch + "/serve-" + std::to_string(s_nStarted++) + ".err")
    {
        // --keep: the scratch copy stays for the test to read its files after the stop.
        std::vector<std::string> vecArgs = {SENSORCTL_PATH, "--quiet", "--keep", "serve",
                                            "--port",       "0",       "--open"};
        vecArgs.insert(vecArgs.end(), p_vecExtra.begin(), p_vecExtra.end());
        int anPipe[2];
        if (pipe(anPipe) != 0)
            return;
        std::vector<char*> vecArgv = execArgv(vecArgs);
        m_nPid = fork();
        if (m_nPid == 0) {
            setenv("TMPDIR", p_strScratch.c_str(), 1);
            dup2(anPipe[1], STDOUT_FILENO);
            int nErr = open(m_strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(nErr, STDERR_FILENO);
            close(anPipe[0]);
            execv(vecArgv[0], vecArgv.data());
            _exit(127);
        }
        close(anPipe[1]);
        m_nOut = anPipe[0];
        readUrl();
    }

    ~ServeProcess()
    {
        stop();
        if (m_nOut >= 0)
            close(m_nOut);
    }

    // SIGTERM (or the given signal) and the exit status; -1 when it did not exit normally.
    int stop(int p_nSignal = SIGTERM)
    {
        if (m_nPid <= 0)
            return m_nExit;
        kill(m_nPid, p_nSignal);
        int nStatus = 0;
        waitpid(m_nPid, &nStatus, 0);
        m_nPid = -1;
        m_nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
        return m_nExit;
    }

    // SIGTERM, then the exit status if the process ended within p_nMilliseconds; -2 when it
    // had not by then (it is then waited for without a bound).
    int stopWithin(int p_nMilliseconds)
    {
        if (m_nPid <= 0)
            return m_nExit;
        int nPidFd = static_cast<int>(syscall(SYS_pidfd_open, m_nPid, 0));
        kill(m_nPid, SIGTERM);
        struct pollfd stPoll = {nPidFd, POLLIN, 0};
        bool bInTime = nPidFd >= 0 && poll(&stPoll, 1, p_nMilliseconds) == 1;
        if (nPidFd >= 0)
            close(nPidFd);
        int nExit = stop();
        return bInTime ? nExit : -2;
    }

    // Waits for an exit the process takes by itself (a start-up failure).
    int waitExit()
    {
        int nStatus = 0;
        waitpid(m_nPid, &nStatus, 0);
        m_nPid = -1;
        m_nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
        return m_nExit;
    }

    int port() const { return m_nPort; }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_nPort); }
    std::string errors() const { return readTestFile(m_strErr); }
    std::string root() const
    {
        const std::string strMark = " copied to ";
        std::istringstream objIn(errors());
        std::string strLine;
        while (std::getline(objIn, strLine)) {
            size_t nAt = strLine.find(strMark);
            if (nAt != std::string::npos)
                return strLine.substr(nAt + strMark.size());
        }
        return std::string();
    }

private:
    // The URL line --open prints once the server listens; the port is read from it.
    void readUrl()
    {
        std::string strLine;
        char chNext = 0;
        while (strLine.find('\n') == std::string::npos) {
            struct pollfd stPoll = {m_nOut, POLLIN, 0};
            if (poll(&stPoll, 1, kWaitMilliseconds) <= 0 || read(m_nOut, &chNext, 1) != 1)
                return;
            strLine += chNext;
        }
        size_t nColon = strLine.rfind(':');
        if (strLine.rfind("http://127.0.0.1:", 0) == 0 && nColon != std::string::npos)
            m_nPort = std::atoi(strLine.c_str() + nColon + 1);
    }

    static int s_nStarted;
    std::string m_strErr;
    pid_t m_nPid = -1;
    int m_nOut = -1;
    int m_nPort = 0;
    int m_nExit = -1;
};

inline int ServeProcess::s_nStarted = 0;

// A connected loopback socket to the server's port, or -1.
inline int connectTo(int p_nPort)
{
    int nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (nSocket < 0)
        return -1;
    sockaddr_in stAddress = {};
    stAddress.sin_family = AF_INET;
    stAddress.sin_port = htons(static_cast<uint16_t>(p_nPort));
    inet_pton(AF_INET, "127.0.0.1", &stAddress.sin_addr);
    if (connect(nSocket, reinterpret_cast<sockaddr*>(&stAddress), sizeof(stAddress)) != 0) {
        close(nSocket);
        return -1;
    }
    return nSocket;
}

inline bool sendAll(int p_nSocket, const std::string& p_strBytes)
{
    size_t nSent = 0;
    while (nSent < p_strBytes.size()) {
        ssize_t nNow =
            send(p_nSocket, p_strBytes.data() + nSent, p_strBytes.size() - nSent, MSG_NOSIGNAL);
        if (nNow <= 0)
            return false;
        nSent += static_cast<size_t>(nNow);
    }
    return true;
}

// Everything the server sends until it closes the connection; p_bClosed tells whether it did
// within the wait (false: the wait ran out, the connection still open).
inline std::string readUntilClosed(int p_nSocket, bool& p_bClosed)
{
    std::string strRead;
    char achBuffer[4096];
    p_bClosed = false;
    for (;;) {
        struct pollfd stPoll = {p_nSocket, POLLIN, 0};
        if (poll(&stPoll, 1, kWaitMilliseconds) <= 0)
            return strRead;
        ssize_t nRead = recv(p_nSocket, achBuffer, sizeof(achBuffer), 0);
        if (nRead <= 0) {
            p_bClosed = true;
            return strRead;
        }
        strRead.append(achBuffer, static_cast<size_t>(nRead));
    }
}

// True while the server keeps the connection open and has sent nothing on it.
inline bool stillOpenAndSilent(int p_nSocket)
{
    char chByte = 0;
    ssize_t nRead = recv(p_nSocket, &chByte, 1, MSG_DONTWAIT | MSG_PEEK);
    return nRead < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace servetest
