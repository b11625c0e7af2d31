// One channel brought up on the host's services in a scratch camera tree: init, sets, flush, a
// scheme switch, the whole set as text, uinit, and a second start that finds what was stored.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sensorparam/controller/ISensorController.h>
#include <string>
#include <vector>

#include "conformance/ConformanceReport.h"

namespace conformance {

namespace {

const char* const kService = "channel";
// Brightness and contrast, two keys every style has, set to values the factory table lacks.
const int kKeyBrightness = 34;
const int kKeyContrast = 2353;
const char* const kSets = "(34,37)(2353,61)";
// The first channel, and the scheme the switch goes to (the sample configuration has four).
const int kChannel = 1;
const int kOtherScheme = 1;

// The channel's video module: the kit's own, one 1080p stream, never busy, every
// notification accepted. A host's video module is checked by its own tests.
class ConformanceVideoModule : public VideoStreamModule {
public:
    int getAllStreamParam(std::vector<AVStreamParam>& streams) override
    {
        AVStreamParam stream;
        stream.setVideoEncoderType(1);
        stream.setVideoHeight(1080);
        streams.push_back(stream);
        return 0;
    }
    int notifySensorParam(int, int, int) override { return 0; }
    int getLimitedFramesWDRModeParam(int, LimitedFramesWDRModeParam&) override { return 0; }
    int isBusy() override { return 0; }
};

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when the little-endian parameter file holds the record {key, value}.
bool fileHolds(const std::string& path, u32 key, int value)
{
    std::string bytes = readAll(path);
    for (std::size_t at = 0; at + sizeof(KeyVal) <= bytes.size(); at += sizeof(KeyVal)) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        u32 k = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
        u32 v = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<u32>(p[7]) << 24);
        if (k == key && static_cast<int>(v) == value)
            return true;
    }
    return false;
}

ModuleConfigure channelModule()
{
    ModuleConfigure objModule;
    objModule.setModuleId(kChannel);
    objModule.setDetail("(max_scheme=4)(lensId=1)(sensor=IMX327)(light=IR)");
    return objModule;
}

}  // namespace

void checkChannel(const std::string& p_strScratch, const std::string& p_strData)
{
    // The library roots every camera path under SENSOR_ROOT: the scratch tree, a copy of the
    // kit's sample camera (machine file, module configuration, style documents).
    const std::string strRoot = p_strScratch + "/camera";
    std::string strCopy =
        "mkdir -p '" + strRoot + "' && cp -R '" + p_strData + "/.' '" + strRoot + "/'";
    if (!check(std::system(strCopy.c_str()) == 0, kService, "sample camera tree copied"))
        return;
    ::setenv("SENSOR_ROOT", strRoot.c_str(), 1);
    const std::string strScheme0 = strRoot + "/mnt/mtd/code/config_file/sensor1_0.cfg";

    ConformanceVideoModule objVideo;
    {
        ISensorController controller;
        controller.setChannelID(kChannel);
        controller.setVideoStreamModule(&objVideo);
        if (!check(controller.init(channelModule()), kService, "init brings the channel up"))
            return;
        controller.setParamMode(0);  // the host chooses schemes: the thread must not switch
        check(controller.setParameters(kSets, true) == 0, kService,
              "setParameters " + std::string(kSets));
        int nBrightness = 0;
        int nContrast = 0;
        check(controller.getParameter(kKeyBrightness, nBrightness) && nBrightness == 37 &&
                  controller.getParameter(kKeyContrast, nContrast) && nContrast == 61,
              kService, "getParameter gives what was set");
        check(controller.flush() == 0 && fileHolds(strScheme0, kKeyBrightness, 37), kService,
              "flush writes the current scheme to its parameter file");

        int nScheme = -1;
        check(controller.setParamScheme(kOtherScheme) && controller.getParamScheme(nScheme) &&
                  nScheme == kOtherScheme,
              kService, "setParamScheme switches to another scheme");
        int nOther = 0;
        check(controller.getParameter(kKeyBrightness, nOther) && nOther != 37, kService,
              "the other scheme keeps its own brightness");
        check(controller.setParamScheme(0) && controller.getParameter(kKeyBrightness, nOther) &&
                  nOther == 37,
              kService, "switching back brings scheme 0's values again");

        std::string strAll;
        check(controller.getAllParameters(strAll) && strAll.find("(34,37)") != std::string::npos &&
                  strAll.find("(2353,61)") != std::string::npos,
              kService, "getAllParameters gives the current scheme as text");
        check(!controller.getUIStyleFile().empty(), kService,
              "getUIStyleFile gives the adapted style");
        controller.uinit();
    }
    // A second controller of the channel starts from what the first one stored.
    ISensorController controller;
    controller.setChannelID(kChannel);
    controller.setVideoStreamModule(&objVideo);
    int nBrightness = 0;
    check(controller.init(channelModule()) &&
              controller.getParameter(kKeyBrightness, nBrightness) && nBrightness == 37,
          kService, "uinit, then init again finds the stored value");
    controller.uinit();
    controller.setVideoStreamModule(nullptr);
}

}  // namespace conformance
