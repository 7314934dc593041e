// A minimal host of libtorvane, built against the installed package only.
// It does what a camera's main application does with the library: read the
// machine information and the module configuration with the host framework,
// create one controller per camera channel, set and read a parameter, and
// shut the controllers down.
//
//   torvane-example-host [CHANNEL...]     channels, default 1
//
// It reads the device files at their camera paths ("/mnt/mtd/...",
// "/hd1/..."); on a PC they come from a sample device of torvane-tools
// (/usr/share/torvane/device/camera) and the ISP and host framework from
// torvane-sim. Exit status 0 when every channel started and kept the value.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <torvane/controller/ISensorController.h>

namespace {

const char kMachineInfo[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char kModuleConfig[] = "/hd1/moduleConfig/moduleConfig.xml";
const int kBrightness = 34;  // KEY_BRIGHTNESS
const int kValue = 50;

// The host's video module: told of the keys that belong to the video
// pipeline. Called with the controller's locks held, so it only records.
class PrintingVideoModule : public VideoStreamModule {
public:
    int getAVStreamParams(std::vector<AVStreamParam>& streams) {
        AVStreamParam main;
        main.setFrameRate(25);
        main.setVideoEncoderType(0);
        main.setVideoHeight(1080);
        streams.push_back(main);
        return 0;
    }
    int notifySensorParam(int channel, int key, int value) {
        printf("video: channel %d key %d = %d\n", channel, key, value);
        return 0;
    }
};

// The module configuration of this machine: the first module of the
// document that applies to its hardware model and code.
ModuleConfigure readModuleConfigure() {
    MachineInfo info;
    SystemInfoParser::parseMachineInfo(kMachineInfo, info);
    std::vector<ModuleConfigure> modules;
    ModuleConfigureParser::parse(kModuleConfig, info.getHardwareModel(), info.getHardwareCode(),
                                 modules);
    return modules.empty() ? ModuleConfigure() : modules[0];
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> channels;
    for (int i = 1; i < argc; ++i) {
        char* end = NULL;
        long channel = strtol(argv[i], &end, 10);
        if (*argv[i] == '\0' || *end != '\0' || channel < 1 || channel > 8) {
            fprintf(stderr, "torvane-example-host: '%s' is not a channel (1 to 8)\n", argv[i]);
            return 2;
        }
        channels.push_back(static_cast<int>(channel));
    }
    if (channels.empty()) channels.push_back(1);

    const ModuleConfigure configure = readModuleConfigure();
    PrintingVideoModule video;
    std::vector<ISensorController*> controllers;
    int failures = 0;
    for (size_t i = 0; i < channels.size(); ++i) {
        ISensorController* controller = new ISensorController;
        controller->setChannelID(channels[i]);
        controller->setVideoStreamModule(&video);
        controller->init(configure);
        controllers.push_back(controller);
        if (controller->getSensorStatus() != 1) {
            printf("channel %d: not started\n", channels[i]);
            ++failures;
            continue;
        }
        int status = controller->setParameter(kBrightness, kValue, true);
        int value = -1;
        bool read = controller->getParameter(kBrightness, value);
        printf("channel %d: set brightness %d (status %d), read %d\n", channels[i], kValue, status,
               read ? value : -1);
        if (status != 0 || !read || value != kValue) ++failures;
    }
    for (size_t i = 0; i < controllers.size(); ++i) {
        controllers[i]->uinit();
        delete controllers[i];
    }
    printf("%s\n", failures == 0 ? "done" : "failed");
    return failures == 0 ? 0 : 1;
}
