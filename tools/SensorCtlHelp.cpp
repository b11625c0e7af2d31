// sensorctl's help texts, its version and the list of sample cameras.
#include <algorithm>
#include <cstdlib>

#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlRoot.h"

// The project's one version (CMake's project(VERSION)), passed by the build.
#ifndef SENSOR_PROJECT_VERSION
#error "the build passes the project's version in SENSOR_PROJECT_VERSION"
#endif

namespace sensorctl {

namespace {

// Called twice over the same table, once for each kind. A row passes the test in exactly one of
// the two calls, so it is listed once, and each list keeps the table's order. The column is a
// minimum width: printf pads a shorter usage but never cuts a longer one.
void printCommands(FILE* p_pOut, bool p_bChannel, int p_nUsageColumn)
{
    for (const CommandSpec& stSpec : commandTable()) {
        if (stSpec.needsChannel() == p_bChannel)
            std::fprintf(p_pOut, "  %-*s%s\n", p_nUsageColumn, usageOf(stSpec).c_str(),
                         stSpec.szHelp);
    }
}

}  // namespace

// Used for --help and, through cmdHelp, for the help command, so it writes only to the stream it
// is given.
void printHelp(FILE* p_pOut)
{
    // The default camera and the sample names fill the two %s of the --camera line, in that order.
    // The string from sampleCameraNames() lives until the call ends, so its c_str() stays valid
    // for the printing.
    std::fprintf(
        p_pOut,
        "usage: sensorctl [OPTIONS] COMMAND [ARGS]... [COMMAND [ARGS]...]...\n"
        "\n"
        "Runs a camera channel of the sensor parameter library on a PC (simulated image\n"
        "pipeline and video module) and offers the tools around its files and styles.\n"
        "Commands run in order in one process; the channel is brought up with init before\n"
        "the first channel command and taken down with uinit after the last. Options may\n"
        "stand anywhere on the line; after '--' every word is a command word.\n"
        "\n"
        "options:\n"
        "  --root DIR      work on this camera tree as it stands (default: a scratch copy of a\n"
        "                  sample camera, removed at exit)\n"
        "  --camera NAME   the sample camera to copy (default %s; samples: %s);\n"
        "                  --camera list shows them with where they were found\n"
        "  --keep          leave the scratch copy behind (its path is printed)\n"
        "  --channel N     the channel to bring up (default 1)\n"
        "  --profile FILE  sensor profile of the simulated image-algorithm library\n"
        "  --time HH:MM    fix the clock at this time of day; 'wait' moves it on\n"
        "  --night         the simulated sensor reports night (day/night state 1)\n"
        "  --lux N         the simulated scene's brightness fixed at N lux\n"
        "  --force         send values the check refuses (each with a warning)\n"
        "  --all           list shows the layout placeholders too\n"
        "  --json          one JSON document per command on standard output\n"
        "  --trace         every call reaching the image pipeline and the video module, on\n"
        "                  standard error (as trace documents with --json)\n"
        "  --quiet         leave out the library's console output (failed checks it reports\n"
        "                  are still named, one line each)\n"
        "  -h, --help      this text (help COMMAND: one command)\n"
        "  --version       sensorctl's version\n"
        "\n"
        "channel commands:\n",
        SENSORCTL_DEFAULT_CAMERA, sampleCameraNames().c_str());
    // The help column starts after the longest usage, so no usage runs into its text.
    size_t nLongest = 0;
    // Measured over all rows and not per list, so that the channel and the offline commands share
    // one column.
    for (const CommandSpec& stSpec : commandTable())
        nLongest = std::max(nLongest, usageOf(stSpec).size());
    // Two blanks separate the longest usage from its help: a longest usage of 30 characters gives
    // column 32. The cast is needed because printf takes a '*' width as int.
    const int nUsageColumn = static_cast<int>(nLongest) + 2;
    printCommands(p_pOut, true, nUsageColumn);
    std::fprintf(p_pOut, "\noffline commands (no channel):\n");
    printCommands(p_pOut, false, nUsageColumn);
    // "-" isn't printed from the table, so its line is written by hand here, padded to the same
    // column to line up with the offline commands above it.
    std::fprintf(
        p_pOut,
        "  %-*s%s\n"
        "\n"
        "exit status: 0 when every command succeeded; 1 when one failed or the library reported a\n"
        "failed check while it ran; 2 for a bad command line or camera root (then nothing runs) "
        "or\n"
        "a value, key or argument a command refused (it sent nothing).\n"
        "More in the manual: man sensorctl.\n",
        nUsageColumn, "-", "read commands from standard input, one per line ('quit' ends)");
}

// The format adds the full stop after szHelp, so a table row's help line should end without one.
void printCommandHelp(FILE* p_pOut, const CommandSpec& p_stSpec)
{
    std::fprintf(
        p_pOut, "usage: sensorctl %s\n%s%s.\n", usageOf(p_stSpec).c_str(),
        p_stSpec.needsChannel() ? "channel command: " : "offline command: ", p_stSpec.szHelp);
    // The first character is read without a null test, so a row without more to say must hold ""
    // and not a null pointer.
    if (*p_stSpec.szDetail != '\0')
        std::fprintf(p_pOut, "%s\n", p_stSpec.szDetail);
}

void printVersion(FILE* p_pOut)
{
    // The macro has to expand to a quoted string, since it is printed with %s.
    std::fprintf(p_pOut, "sensorctl %s\n", SENSOR_PROJECT_VERSION);
}

void printCameras(FILE* p_pOut)
{
    // An empty directory name stands for "no samples found"; the text then names the places
    // searched, so that the user can tell why.
    std::string strDir = sampleDataDirectory();
    if (strDir.empty()) {
        std::fprintf(p_pOut, "no sample cameras found (looked in: %s)\n",
                     sampleSearchText().c_str());
        return;
    }
    std::fprintf(p_pOut, "sample cameras in %s/cameras:\n", strDir.c_str());
    // The comparison is between a std::string and the macro's text, so it compares characters, not
    // addresses. If the default camera isn't among the samples, no line is marked.
    for (const std::string& strName : sampleCameras())
        std::fprintf(p_pOut, "  %s%s\n", strName.c_str(),
                     strName == SENSORCTL_DEFAULT_CAMERA ? " (default)" : "");
}

Outcome cmdHelp(Session&, const Invocation& p_stCall)
{
    // Written through result(), so that under --json the text lands in the document.
    char* szText = nullptr;
    // open_memstream fills in both variables. The buffer grows as needed, so the length of the
    // help text has no limit here, and the printers that want a FILE* can be used unchanged.
    size_t nSize = 0;
    FILE* pText = open_memstream(&szText, &nSize);
    if (pText == nullptr) {
        error("help", "no memory for the text");
        return Outcome::Failed;
    }
    // The result of findCommand is dereferenced untested, so the argument must already be known as
    // a command name, which is what ArgKind::Command is checked for before a command runs.
    if (p_stCall.hasArg(0))
        printCommandHelp(pText, *findCommand(p_stCall.vecArgs[0]));
    else
        printHelp(pText);
    // Closing flushes the stream and settles szText, so it has to come before the text is read.
    std::fclose(pText);
    // Passed as an argument and not as the format, so percent signs in the text print as they are.
    result("%s", szText);
    // The buffer belongs to the caller and outlives the stream; it is freed only after result()
    // has used it.
    std::free(szText);
    return Outcome::Ok;
}

}  // namespace sensorctl
