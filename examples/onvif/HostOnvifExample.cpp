// A host with its own SOAP stack (gSOAP, for example) answering the Imaging service through the
// mapping component instead of sensorctl's served form. Its stack has parsed the request into
// its own structures; the mapping gives and takes the settings as element paths and values,
// and names the ter: fault codes for the stack to send. The structures below stand in for the
// stack's generated ones (gSOAP's tt__ImagingSettings20 has the same optional members).
// Run it in a camera tree: SENSOR_ROOT names the directory that stands for the camera's files.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controller/ISensorController.h"
#include "onvif/SensorOnvifImaging.h"

namespace {

const int kChannel = 1;

// What the host's stack makes of an ImagingSettings20 element: optional members.
struct HostImagingSettings {
    std::unique_ptr<float> pBrightness;
    std::unique_ptr<std::string> pIrCutFilter;
    std::unique_ptr<float> pMaxExposureTime;  // Exposure/MaxExposureTime, microseconds
};

// The host's video module of the channel, as small as the library lets it be.
class ExampleVideoModule : public VideoStreamModule {
public:
    int getAllStreamParam(std::vector<AVStreamParam>& streams) override
    {
        streams.push_back(AVStreamParam());
        return 0;
    }
    int notifySensorParam(int, int, int) override { return 0; }
    int getLimitedFramesWDRModeParam(int, LimitedFramesWDRModeParam&) override { return 0; }
    int isBusy() override { return 0; }
};

// GetImagingSettings: the mapping's paths into the stack's structure.
HostImagingSettings toHost(const std::vector<sensoronvif::SensorOnvifSetting>& p_vecSettings)
{
    HostImagingSettings stHost;
    for (const sensoronvif::SensorOnvifSetting& stSetting : p_vecSettings) {
        if (stSetting.strPath == "Brightness")
            stHost.pBrightness.reset(new float(std::strtof(stSetting.strValue.c_str(), nullptr)));
        else if (stSetting.strPath == "IrCutFilter")
            stHost.pIrCutFilter.reset(new std::string(stSetting.strValue));
        else if (stSetting.strPath == "Exposure/MaxExposureTime")
            stHost.pMaxExposureTime.reset(
                new float(std::strtof(stSetting.strValue.c_str(), nullptr)));
    }
    return stHost;
}

// SetImagingSettings: the members the client sent, as paths for the mapping.
std::vector<sensoronvif::SensorOnvifSetting> fromHost(const HostImagingSettings& p_stHost)
{
    std::vector<sensoronvif::SensorOnvifSetting> vecSettings;
    if (p_stHost.pBrightness)
        vecSettings.push_back({"Brightness", std::to_string(*p_stHost.pBrightness)});
    if (p_stHost.pIrCutFilter)
        vecSettings.push_back({"IrCutFilter", *p_stHost.pIrCutFilter});
    if (p_stHost.pMaxExposureTime)
        vecSettings.push_back(
            {"Exposure/MaxExposureTime", std::to_string(*p_stHost.pMaxExposureTime)});
    return vecSettings;
}

// What the stack sends for a refusal: SOAP code and the two ter: subcodes.
void printFault(const sensoronvif::SensorOnvifFault& p_stFault)
{
    std::printf("fault %s %s %s: %s\n", p_stFault.strCode.c_str(), p_stFault.strSubcode.c_str(),
                p_stFault.strDetailCode.c_str(), p_stFault.strReason.c_str());
}

int fail(const char* p_szWhat)
{
    std::fprintf(stderr, "host-onvif-example: %s\n", p_szWhat);
    return 1;
}

}  // namespace

int main()
{
    const char* szRoot = std::getenv("SENSOR_ROOT");
    if (szRoot == nullptr || *szRoot == '\0')
        return fail("set SENSOR_ROOT to a camera tree; this example never writes to /");
    ModuleConfigure objModule;
    objModule.setModuleId(1);
    objModule.setDetail("(max_scheme=4)(lensId=1)(sensor=IMX327)(light=IR)");
    ExampleVideoModule objVideo;
    ISensorController objController;
    objController.setChannelID(kChannel);
    objController.setVideoStreamModule(&objVideo);
    if (!objController.init(objModule))
        return fail("init failed");

    int nExit = 0;
    {
        // One per channel, for as long as the channel is up; the host's stack serialises calls.
        sensoronvif::SensorOnvifImaging objImaging(objController, kChannel);
        const std::string& strToken = objImaging.videoSourceToken();

        std::vector<sensoronvif::SensorOnvifOption> vecOptions;
        objImaging.getOptions(strToken, vecOptions);
        for (const sensoronvif::SensorOnvifOption& stOption : vecOptions) {
            if (stOption.strPath == "Brightness")
                std::printf("brightness options %g..%g\n", stOption.dMin, stOption.dMax);
        }

        // A client's SetImagingSettings as the stack parsed it, ForcePersistence true.
        HostImagingSettings stRequest;
        stRequest.pBrightness.reset(new float(65));
        stRequest.pIrCutFilter.reset(new std::string("OFF"));
        sensoronvif::SensorOnvifFault stFault =
            objImaging.setImagingSettings(strToken, fromHost(stRequest), true);
        if (stFault.failed()) {
            printFault(stFault);
            nExit = 1;
        }

        std::vector<sensoronvif::SensorOnvifSetting> vecSettings;
        objImaging.getImagingSettings(strToken, vecSettings);
        HostImagingSettings stAnswer = toHost(vecSettings);
        if (stAnswer.pBrightness && stAnswer.pIrCutFilter && stAnswer.pMaxExposureTime)
            std::printf("brightness %g ir-cut %s longest shutter %g us\n", *stAnswer.pBrightness,
                        stAnswer.pIrCutFilter->c_str(), *stAnswer.pMaxExposureTime);
        else
            nExit = 1;

        // A value outside the options: the stack sends the fault, nothing was changed.
        HostImagingSettings stOutside;
        stOutside.pBrightness.reset(new float(150));
        printFault(objImaging.setImagingSettings(strToken, fromHost(stOutside), true));
    }
    objController.uinit();
    objController.setVideoStreamModule(nullptr);
    std::printf(nExit == 0 ? "done\n" : "failed\n");
    return nExit;
}
