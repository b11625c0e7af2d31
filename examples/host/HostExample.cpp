// A host application in miniature: one channel of the sensor parameter library brought up with
// its own video module and module configuration, a few parameters set, read and stored, then
// taken down again. Run it in a camera tree: SENSOR_ROOT names the directory that stands for
// the camera's file system (machine file, style documents, parameter-file directory).
#include <cstdio>
#include <cstdlib>
#include <sensorparam/controller/ISensorController.h>
#include <sensorparam/controller/SensorVersion.h>
#include <string>
#include <vector>

namespace {

// Key of the brightness and of the contrast parameter.
const int kKeyBrightness = 34;
const int kKeyContrast = 2353;
// The camera's first channel.
const int kChannel = 1;

// The host's video module of the channel: one 1080p H.264 stream, no limited-frame WDR mode,
// always ready for style requests, and every notified parameter accepted and counted.
class ExampleVideoModule : public VideoStreamModule {
public:
    int getAllStreamParam(std::vector<AVStreamParam>& streams) override
    {
        AVStreamParam stream;
        stream.setVideoEncoderType(kEncoderH264);
        stream.setVideoHeight(kStreamHeight);
        streams.push_back(stream);
        return 0;
    }
    int notifySensorParam(int, int, int) override
    {
        ++m_nNotified;
        return 0;
    }
    int getLimitedFramesWDRModeParam(int, LimitedFramesWDRModeParam&) override { return 0; }
    int isBusy() override { return 0; }

    int notified() const { return m_nNotified; }

private:
    static const int kEncoderH264 = 1;
    static const int kStreamHeight = 1080;
    int m_nNotified = 0;
};

int fail(const char* what)
{
    std::fprintf(stderr, "host-example: %s\n", what);
    return 1;
}

}  // namespace

int main()
{
    const char* szRoot = std::getenv("SENSOR_ROOT");
    if (szRoot == nullptr || *szRoot == '\0')
        return fail("set SENSOR_ROOT to a camera tree; this example never writes to /");
    std::printf("sensorparam %s\n", SENSOR_PROJECT_VERSION);

    // What the host's module configuration gives for the channel.
    ModuleConfigure objModule;
    objModule.setModuleId(1);
    objModule.setDetail("(max_scheme=4)(lensId=1)(sensor=IMX327)(light=IR)");

    ExampleVideoModule objVideo;
    ISensorController controller;  // reads the machine file; thread created, not started
    controller.setChannelID(kChannel);
    controller.setVideoStreamModule(&objVideo);  // the host keeps ownership
    if (!controller.init(objModule))
        return fail("init failed");

    if (controller.setParameters("(34,50)(2353,60)", true) != 0)
        return fail("setParameters refused a key");
    int nBrightness = 0;
    int nContrast = 0;
    if (!controller.getParameter(kKeyBrightness, nBrightness) ||
        !controller.getParameter(kKeyContrast, nContrast))
        return fail("getParameter failed");
    std::printf("brightness %d contrast %d\n", nBrightness, nContrast);

    if (controller.flush() != 0)  // the current scheme to its parameter file
        return fail("flush failed");
    std::string strAll;
    if (!controller.getAllParameters(strAll))  // read back from that file
        return fail("getAllParameters failed");
    bool bStored = strAll.find("(34,50)") != std::string::npos &&
                   strAll.find("(2353,60)") != std::string::npos;
    std::printf("stored in the scheme file: %s\n", bStored ? "yes" : "no");

    std::string strStyle = controller.getUIStyleFile();
    std::printf("style for the web page: %zu bytes\n", strStyle.size());
    std::printf("video module notified: %s\n", objVideo.notified() > 0 ? "yes" : "no");

    controller.uinit();  // stops the thread, releases the tables
    controller.setVideoStreamModule(nullptr);
    if (!bStored || strStyle.empty())
        return fail("the channel did not keep what was set");
    std::printf("done\n");
    return 0;
}
