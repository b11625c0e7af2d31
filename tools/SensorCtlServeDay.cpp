// serve's picture of the day: the day command run in a child on a copy of the camera.
#include "tools/SensorCtlServeDay.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlRoot.h"
#include "tools/SensorCtlServeHttp.h"
#include "tools/SensorCtlSession.h"

extern char** environ;

namespace sensorctl {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The child's waits take no time (the sensor thread's first pass included), and its scene
// follows the light curve on its own clock, whatever this server's scene and clock are held at.
const char* const kChildWaitScale = "SENSOR_WAIT_SCALE=0";
const char* const kDroppedVariables[] = {"SENSOR_WAIT_SCALE", "SENSOR_SIM_LUX", "SENSOR_CLOCK",
                                         "SENSOR_ROOT"};
// The simulated day starts at midnight and lasts a whole day.
const char* const kDayStart = "00:00";
const char* const kPlotName = "/day.svg";
// What the child may write on its standard error before it is no longer read: its one-line
// errors, not its library's console output (--quiet).
const size_t kChildErrorBytes = 16 * 1024;
// A parameter file row: key and value, each a little-endian 32-bit word.
const size_t kRowBytes = 8;

void answer(HttpResponse& p_objResponse, int p_nStatus, const json& p_objBody)
{
    p_objResponse.nStatus = p_nStatus;
    p_objResponse.strType = "application/json";
    p_objResponse.vecHeaders.emplace_back("Cache-Control", "no-store");
    p_objResponse.strBody = p_objBody.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Removes the scratch copy when the request is done, whichever way it ends.
class ScratchCopy {
public:
    ScratchCopy() : m_strRoot(makeEmptyScratchRoot()) {}
    ~ScratchCopy()
    {
        if (!m_strRoot.empty())
            removeScratchRoot(m_strRoot);
    }
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;
    const std::string& root() const { return m_strRoot; }

private:
    std::string m_strRoot;
};

std::string tableBytes(const KeyVal* p_pTable, u32 p_nRows)
{
    std::string strBytes;
    strBytes.reserve(p_nRows * kRowBytes);
    for (u32 i = 0; i < p_nRows; ++i) {
        for (u32 nWord : {p_pTable[i].key, static_cast<u32>(p_pTable[i].value)})
            for (int nByte = 0; nByte < 4; ++nByte)
                strBytes.push_back(static_cast<char>((nWord >> (8 * nByte)) & 0xffu));
    }
    return strBytes;
}

// The live root copied into the scratch root, then every user scheme's table as the channel
// holds it now written over its file: the child comes up with the settings the page shows,
// saved or not. False with the reason.
bool copyCamera(Channel& p_objChannel, const std::string& p_strCopy, std::string& p_strWhy)
{
    const char* szRoot = std::getenv("SENSOR_ROOT");
    if (szRoot == nullptr || *szRoot == '\0') {
        p_strWhy = "the channel's root is not known";
        return false;
    }
    std::error_code objError;
    // A root that holds the scratch folder would be copied into itself without end.
    fs::path objRoot = fs::weakly_canonical(szRoot, objError);
    fs::path objCopy = fs::weakly_canonical(p_strCopy, objError);
    auto itMismatch = std::mismatch(objRoot.begin(), objRoot.end(), objCopy.begin(), objCopy.end());
    if (objError || itMismatch.first == objRoot.end()) {
        p_strWhy = "the camera cannot be copied into " + p_strCopy;
        return false;
    }
    // Links are followed: the copy holds files of its own, and writing one of them never
    // reaches a file of the live camera.
    fs::copy(objRoot, objCopy, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
             objError);
    if (objError) {
        p_strWhy = "the camera could not be copied: " + objError.message();
        return false;
    }
    ToolController& objController = p_objChannel.controller();
    for (u32 nScheme = 0; nScheme < objController.schemeSum(); ++nScheme) {
        const KeyVal* pTable = objController.table(static_cast<int>(nScheme));
        if (pTable == nullptr)
            continue;
        fs::path objFile =
            objCopy / fs::path(p_objChannel.schemeFile(static_cast<int>(nScheme))).relative_path();
        fs::create_directories(objFile.parent_path(), objError);
        std::string strBytes = tableBytes(pTable, objController.rows());
        std::ofstream objOut(objFile, std::ios::binary | std::ios::trunc);
        objOut.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
        objOut.close();
        if (!objOut) {
            p_strWhy = "the scheme tables could not be copied to " + objFile.string();
            return false;
        }
    }
    return true;
}

std::vector<std::string> dayCommandLine(const std::string& p_strProgram,
                                        const std::string& p_strCopy, const Session& p_objSession,
                                        Channel& p_objChannel)
{
    ToolController& objController = p_objChannel.controller();
    std::vector<std::string> vecArgs = {
        p_strProgram, "--root",  p_strCopy, "--channel", std::to_string(objController.channel()),
        "--time",     kDayStart, "--quiet", "--json"};
    if (!p_objSession.options().strProfile.empty()) {
        vecArgs.push_back("--profile");
        vecArgs.push_back(p_objSession.options().strProfile);
    }
    int nMode = 0;
    if (objController.getParamMode(nMode)) {
        vecArgs.push_back("mode");
        vecArgs.push_back(std::to_string(nMode));
    }
    // While the host chooses, the scheme it chose is the one the day runs in.
    int nScheme = objController.currentScheme();
    if (nMode == 0 && nScheme >= 0 && static_cast<u32>(nScheme) < objController.schemeSum()) {
        vecArgs.push_back("scheme");
        vecArgs.push_back(std::to_string(nScheme));
    }
    vecArgs.push_back("day");
    vecArgs.push_back("--plot");
    vecArgs.push_back(p_strCopy + kPlotName);
    return vecArgs;
}

std::vector<std::string> childEnvironment()
{
    std::vector<std::string> vecEnvironment;
    for (char** ppEntry = environ; ppEntry != nullptr && *ppEntry != nullptr; ++ppEntry) {
        std::string strEntry = *ppEntry;
        bool bDropped = false;
        for (const char* szName : kDroppedVariables)
            bDropped = bDropped || strEntry.rfind(std::string(szName) + "=", 0) == 0;
        if (!bDropped)
            vecEnvironment.push_back(strEntry);
    }
    vecEnvironment.push_back(kChildWaitScale);
    return vecEnvironment;
}

std::vector<char*> pointers(std::vector<std::string>& p_vecWords)
{
    std::vector<char*> vecPointers;
    for (std::string& strWord : p_vecWords)
        vecPointers.push_back(&strWord[0]);
    vecPointers.push_back(nullptr);
    return vecPointers;
}

// Both ends of a pipe, closed when it goes out of scope.
struct Pipe {
    int anEnds[2] = {-1, -1};
    ~Pipe()
    {
        for (int nEnd : anEnds)
            if (nEnd >= 0)
                close(nEnd);
    }
    void closeEnd(int p_nWhich)
    {
        close(anEnds[p_nWhich]);
        anEnds[p_nWhich] = -1;
    }
};

// Runs the program (no shell: every word is passed as it is), reading its standard output and
// error until it ends or kDayRunSeconds have passed (then it is killed). True when it ran and
// exited with 0.
bool runChild(std::vector<std::string> p_vecArgs, std::string& p_strOut, std::string& p_strErr)
{
    Pipe objOut;
    Pipe objErr;
    if (pipe2(objOut.anEnds, O_CLOEXEC) != 0 || pipe2(objErr.anEnds, O_CLOEXEC) != 0) {
        p_strErr = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t stActions;
    posix_spawn_file_actions_init(&stActions);
    posix_spawn_file_actions_addopen(&stActions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&stActions, objOut.anEnds[1], 1);
    posix_spawn_file_actions_adddup2(&stActions, objErr.anEnds[1], 2);
    std::vector<std::string> vecEnvironment = childEnvironment();
    std::vector<char*> vecArgv = pointers(p_vecArgs);
    std::vector<char*> vecEnvp = pointers(vecEnvironment);
    pid_t nChild = -1;
    int nSpawn =
        posix_spawn(&nChild, vecArgv[0], &stActions, nullptr, vecArgv.data(), vecEnvp.data());
    posix_spawn_file_actions_destroy(&stActions);
    if (nSpawn != 0) {
        p_strErr = std::strerror(nSpawn);
        return false;
    }
    objOut.closeEnd(1);
    objErr.closeEnd(1);
    const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDayRunSeconds);
    bool bTimedOut = false;
    struct pollfd astPoll[2] = {{objOut.anEnds[0], POLLIN, 0}, {objErr.anEnds[0], POLLIN, 0}};
    std::string* apTexts[2] = {&p_strOut, &p_strErr};
    while (astPoll[0].fd >= 0 || astPoll[1].fd >= 0) {
        auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
                         tDeadline - std::chrono::steady_clock::now())
                         .count();
        if (nLeft <= 0) {
            bTimedOut = true;
            break;
        }
        int nReady = poll(astPoll, 2, static_cast<int>(nLeft));
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (astPoll[i].fd < 0 || astPoll[i].revents == 0)
                continue;
            char achBuffer[4096];
            ssize_t nRead = read(astPoll[i].fd, achBuffer, sizeof(achBuffer));
            if (nRead < 0 && errno == EINTR)
                continue;
            if (nRead <= 0) {
                astPoll[i].fd = -1;
                continue;
            }
            if (i == 0 || apTexts[i]->size() < kChildErrorBytes)
                apTexts[i]->append(achBuffer, static_cast<size_t>(nRead));
        }
    }
    if (bTimedOut)
        kill(nChild, SIGKILL);
    int nStatus = 0;
    while (waitpid(nChild, &nStatus, 0) < 0 && errno == EINTR) {
    }
    if (bTimedOut) {
        p_strErr = "the day took longer than " + std::to_string(kDayRunSeconds) + " s";
        return false;
    }
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

// The last line of a text that is not empty, without its newline.
std::string lastLine(const std::string& p_strText)
{
    size_t nEnd = p_strText.find_last_not_of('\n');
    if (nEnd == std::string::npos)
        return std::string();
    size_t nStart = p_strText.rfind('\n', nEnd);
    nStart = nStart == std::string::npos ? 0 : nStart + 1;
    return p_strText.substr(nStart, nEnd + 1 - nStart);
}

std::string ownProgram()
{
    std::error_code objError;
    fs::path objPath = fs::read_symlink("/proc/self/exe", objError);
    return objError ? std::string() : objPath.string();
}

void drawDay(Session& p_objSession, Channel& p_objChannel, HttpResponse& p_objResponse)
{
    std::string strProgram = ownProgram();
    if (strProgram.empty())
        return answer(p_objResponse, 500, {{"error", "sensorctl cannot find its own program"}});
    ScratchCopy objCopy;
    if (objCopy.root().empty())
        return answer(p_objResponse, 500, {{"error", "no scratch copy for the day"}});
    std::string strWhy;
    if (!copyCamera(p_objChannel, objCopy.root(), strWhy))
        return answer(p_objResponse, 500, {{"error", strWhy}});
    std::string strOut;
    std::string strErr;
    bool bRan = runChild(dayCommandLine(strProgram, objCopy.root(), p_objSession, p_objChannel),
                         strOut, strErr);
    // The day's document comes last, after those of the commands that set its scene.
    json objDay = json::parse(lastLine(strOut), nullptr, false);
    std::string strSvg;
    if (!bRan || !objDay.is_object() || objDay.value("command", "") != "day" ||
        !readTextFile("serve", objCopy.root() + kPlotName, strSvg)) {
        // Its progress notes come first; what ended it is its last line.
        std::string strLine = lastLine(strErr);
        return answer(p_objResponse, 500,
                      {{"error", "the day could not be drawn" +
                                     (strLine.empty() ? std::string() : ": " + strLine)}});
    }
    json objAnswer = {{"svg", strSvg},
                      {"start", kDayStart},
                      {"seconds", objDay.value("seconds", 0)},
                      {"flips", objDay.value("flips", 0)},
                      {"switches", objDay.value("switches", 0)},
                      {"quick_flips", objDay.value("quick_flips", 0)},
                      {"thresholds", objDay.value("thresholds", json::object())},
                      {"oscillation", objDay.value("oscillation", json())}};
    answer(p_objResponse, 200, objAnswer);
}

}  // namespace

void addDayRoutes(HttpRoutes& p_objRoutes, Session& p_objSession, Channel& p_objChannel)
{
    p_objRoutes.add(
        "GET", "/api/day",
        [&p_objSession, &p_objChannel](const HttpRequest&, HttpResponse& p_objResponse) {
            drawDay(p_objSession, p_objChannel, p_objResponse);
        });
}

}  // namespace sensorctl
