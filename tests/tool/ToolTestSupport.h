// Running the built sensorctl as a process against scratch copies of the sample cameras.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/common/SensorTestSupport.h"

#ifndef SENSORCTL_PATH
#error "the build passes the path of the sensorctl program in SENSORCTL_PATH"
#endif

// What one run of sensorctl left behind.
struct ToolRun {
    int nExit = -1;
    std::string strOut;
    std::string strErr;

    std::vector<std::string> outLines() const { return lines(strOut); }
    std::vector<std::string> errLines() const { return lines(strErr); }
    static std::vector<std::string> lines(const std::string& p_strText)
    {
        std::vector<std::string> vecLines;
        std::istringstream objIn(p_strText);
        std::string strLine;
        while (std::getline(objIn, strLine))
            vecLines.push_back(strLine);
        return vecLines;
    }
};

// Little-endian bytes of (key,value) records, as a parameter file holds them.
inline std::string recordBytes(const std::vector<std::pair<unsigned, int>>& p_vecPairs)
{
    std::string strBytes;
    for (const auto& stPair : p_vecPairs) {
        unsigned anWords[2] = {stPair.first, static_cast<unsigned>(stPair.second)};
        for (unsigned nWord : anWords)
            for (int nByte = 0; nByte < 4; ++nByte)
                strBytes.push_back(static_cast<char>((nWord >> (8 * nByte)) & 0xff));
    }
    return strBytes;
}

// The "(key,value)" pairs that start the lines of a result text (pair lines of decode, all,
// get, defaults), in order.
inline std::vector<std::pair<unsigned, int>> pairsOf(const std::string& p_strText)
{
    std::vector<std::pair<unsigned, int>> vecPairs;
    for (const std::string& strLine : ToolRun::lines(p_strText)) {
        unsigned nKey = 0;
        int nValue = 0;
        if (std::sscanf(strLine.c_str(), "(%u,%d)", &nKey, &nValue) == 2)
            vecPairs.emplace_back(nKey, nValue);
    }
    return vecPairs;
}

// A scratch directory that holds the tool's scratch copies (TMPDIR) and its own files.
class ToolTest : public ::testing::Test {
protected:
    ToolTest() { setenv("TMPDIR", m_objScratch.root().c_str(), 1); }

    // Runs sensorctl with the words; p_strInput is its standard input.
    ToolRun run(const std::vector<std::string>& p_vecArgs, const std::string& p_strInput = "")
    {
        std::string strOut = scratch("run.out");
        std::string strErr = scratch("run.err");
        std::string strIn = scratch("run.in");
        std::ofstream(strIn, std::ios::binary) << p_strInput;
        std::vector<std::string> vecArgs = {SENSORCTL_PATH};
        vecArgs.insert(vecArgs.end(), p_vecArgs.begin(), p_vecArgs.end());
        std::vector<char*> vecArgv = execArgv(vecArgs);

        ToolRun stRun;
        pid_t nChild = fork();
        if (nChild == 0) {
            redirect(strIn, O_RDONLY, STDIN_FILENO);
            redirect(strOut, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
            redirect(strErr, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
            execv(vecArgv[0], vecArgv.data());
            _exit(127);
        }
        int nStatus = 0;
        if (nChild > 0 && waitpid(nChild, &nStatus, 0) == nChild && WIFEXITED(nStatus))
            stRun.nExit = WEXITSTATUS(nStatus);
        stRun.strOut = readTestFile(strOut);
        stRun.strErr = readTestFile(strErr);
        return stRun;
    }

    // The scratch copy a run without --root reported on standard error.
    static std::string copiedRoot(const ToolRun& p_stRun)
    {
        const std::string strMark = " copied to ";
        for (const std::string& strLine : p_stRun.errLines()) {
            size_t nAt = strLine.find(strMark);
            if (nAt != std::string::npos)
                return strLine.substr(nAt + strMark.size());
        }
        return std::string();
    }

    // A fresh scratch copy of a sample camera, made by the tool itself so that the test uses
    // the copy a user gets; only an offline command runs, so no channel has touched it.
    std::string freshRoot(const std::string& p_strCamera = "ipc-zoom")
    {
        ToolRun stRun =
            run({"--keep", "--camera", p_strCamera, "encode", "(34,50)", scratch("seed.cfg")});
        return copiedRoot(stRun);
    }

    std::string scratch(const std::string& p_strName) const
    {
        return m_objScratch.root() + "/" + p_strName;
    }

private:
    static void redirect(const std::string& p_strPath, int p_nFlags, int p_nFd)
    {
        int nFd = open(p_strPath.c_str(), p_nFlags, 0644);
        if (nFd >= 0) {
            dup2(nFd, p_nFd);
            close(nFd);
        }
    }

    SavedEnv m_objSavedTmpDir{"TMPDIR"};  // the caller's TMPDIR comes back after the test
    ScratchRoot m_objScratch;
};

// Sample style documents of the repository.
inline std::string sampleDocument(const std::string& p_strName)
{
    return std::string(SENSOR_SAMPLE_DIR) + "/sensorConfig/" + p_strName;
}
