// Start-up of a controller on the camera sample device with its scheme
// files in place (the usual boot), without the thread pass's one-second
// wait (the stand-in's sleeps are instant); uinit runs untimed between the
// operations. The floor, beside the recorded mandated work (switch-file
// checks, the ISP calls of the first switch and of the style adjustment,
// the console output), does the parses, prints, file reads and file writes
// of a start-up with TinyXML and POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchCases.h"
#include "BenchDevice.h"
#include "controller/ISensorController.h"
#include "support/ControllerAccess.h"
#include "support/DeviceFs.h"

namespace {

typedef SensorControllerTestAccess A;

const char* const kReadFiles[] = {
    "/mnt/mtd/code/factory_setting/machineinfo.ini",
    "/hd1/moduleConfig/sensorConfig/style/Style.xml",
    "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml",
    "/mnt/mtd/code/config_file/snsversion.cfg",
    "/mnt/mtd/code/config_file/sensor0.cfg",
    "/mnt/mtd/code/config_file/sensor1.cfg",
    "/mnt/mtd/code/config_file/sensor2.cfg",
    "/mnt/mtd/code/config_file/sensor3.cfg",
};
const int kSchemeFiles = 4;
// The floor's own copy of the version file.
const char kFloorVersion[] = "/mnt/mtd/code/bench_floor_version.cfg";

void readWhole(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) == 0) {
        std::vector<char> data(static_cast<size_t>(info.st_size));
        if (!data.empty()) keepValue(static_cast<size_t>(read(fd, &data[0], data.size())));
    }
    close(fd);
}

struct Startup {
    ISensorController controller;
    ModuleConfigure module = bench::deviceModule();
    std::string style, diversity, merged, adjusted;
    Startup() {
        controller.setChannelID(1);
        // The first start-up lays the scheme files and the version file down.
        controller.init(module);
        merged = A::sysConf(controller).szUIStyle;
        adjusted = controller.getUIStyleFile();
        controller.uinit();
        style = testfs::readFile(kReadFiles[1]);
        diversity = testfs::readFile(kReadFiles[2]);
    }
    // Style and diversity parsed, the merged style printed; the merged
    // style parsed and the adjusted one printed; the adjusted one parsed for
    // the factory set. Every file read whole; the scratch and version files
    // written; the scheme files tested for existence.
    void floorExtra() {
        parseXml(style, true);
        parseXml(diversity, false);
        parseXml(merged, true);
        parseXml(adjusted, false);
        for (const char* path : kReadFiles) readWhole(path);
        for (int s = 0; s < kSchemeFiles; ++s) keepValue(access(kReadFiles[4 + s], F_OK));
        writeWholeFile(kFloorScratchFile, merged);
        writeWholeFile(kFloorVersion, std::string(4, '\0'));
    }
};

const bool kInit = addBenchCase([] {
    std::shared_ptr<std::unique_ptr<Startup> > s(new std::unique_ptr<Startup>);
    BenchCase c = makeCase("init", 2.0, [s] { (*s)->controller.init((*s)->module); }, 5,
                           "4 TinyXML parses, 2 prints, 8 whole-file reads, 2 writes, "
                           "4 existence tests");
    c.setUp = [s] { s->reset(new Startup); };
    c.reset = [s] { (*s)->controller.uinit(); };
    c.floorExtra = [s] { (*s)->floorExtra(); };
    return c;
}());

}  // namespace
