// Start-up of a controller on the camera sample device with its scheme
// files in place (the usual boot), without the thread pass's one-second
// wait (the stand-in's sleeps are instant); uinit runs untimed between the
// operations. The floor, beside the recorded mandated work (switch-file
// checks, the ISP calls of the first switch and of the style adjustment,
// the console output), does what a start-up is defined to do with the files,
// the documents and the thread: the machine information parsed twice by the
// host's parser; the style and diversity documents read whole through KyFile
// (length, then contents), merged (parses, the rules' edits, the scratch
// file saved and read back), the merged style adjusted to the ISP's dynamic
// lists and printed, the adjusted text parsed for the factory set; the
// version file read and written, the four scheme files tested and read; the
// key-command table built; each key of the first switch looked up in it; and
// the sensor thread started (stopped untimed after each run).
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchCases.h"
#include "BenchDevice.h"
#include "StyleFloor.h"
#include "controller/ISensorController.h"
#include "controller/keycmd.h"
#include "platform/GThread.h"
#include "platform/KyFile.h"
#include "platform/MachineInfo.h"
#include "storage/SensorFile.h"
#include "support/ControllerAccess.h"

namespace {

typedef SensorControllerTestAccess A;

const char kMachineInfoFile[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char kStyleFile[] = "/hd1/moduleConfig/sensorConfig/style/Style.xml";
const char kDiversityFile[] = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";
const char kVersionFile[] = "/mnt/mtd/code/config_file/snsversion.cfg";
const char* const kSchemeFiles[] = {
    "/mnt/mtd/code/config_file/sensor0.cfg",
    "/mnt/mtd/code/config_file/sensor1.cfg",
    "/mnt/mtd/code/config_file/sensor2.cfg",
    "/mnt/mtd/code/config_file/sensor3.cfg",
};
// The floor's own copy of the version file.
const char kFloorVersion[] = "/mnt/mtd/code/bench_floor_version.cfg";
// The key-command table's first allocation.
const size_t kKeyCmdRows = 150;

// The floor thread's body: a short sleep, so that the thread idles until it
// is stopped.
int idleBody() {
    usleep(1000);
    return 0;
}

struct Startup {
    ISensorController controller;
    ModuleConfigure module = bench::deviceModule();
    std::string detail;
    DynamicParams params;
    std::vector<keycmd> table;
    u32 keyValSum = 0;
    std::unique_ptr<GThread> thread;
    Startup() {
        controller.setChannelID(1);
        // The first start-up lays the scheme files and the version file down.
        controller.init(module);
        detail = A::sysConf(controller).moduleConfig.szDetail;
        keyValSum = A::keyValSum(controller);
        params = readDynamicParams(A::cameraId(controller) - 1);
        // The floor's factory set holds the controller's keys in its order.
        std::string floorKeys, keys;
        for (const KeyVal& entry : factorySet()) floorKeys += std::to_string(entry.key) + " ";
        const KeyVal* factory = A::fctKeyVal(controller);
        for (u32 i = 0; i < keyValSum; ++i) keys += std::to_string(factory[i].key) + " ";
        expectSameText("init", "factory keys", floorKeys, keys);
        controller.uinit();
        table.resize(copyKeyCmdTable(NULL, 0));
        copyKeyCmdTable(table.data(), static_cast<u32>(table.size()));
        floorReset();
    }

    // The documents' part of the floor: read, merged, adjusted and printed,
    // and the factory set parsed from the adjusted text.
    std::vector<KeyVal> factorySet() const {
        char* style = readBack(kStyleFile);
        char* diversity = readBack(kDiversityFile);
        char* merged = mergeFloor(style ? style : "", diversity ? diversity : "", detail.c_str());
        free(style);
        free(diversity);

        TiXmlDocument adjusted;
        adjusted.Parse(merged ? merged : "", NULL, TIXML_ENCODING_UTF8);
        adjustStyle(adjusted, params, true, getshowBeawayFalg());
        std::string adjustedText = printXml(adjusted);
        free(merged);
        TiXmlDocument factory;
        factory.Parse(adjustedText.c_str(), NULL, TIXML_ENCODING_UTF8);
        std::vector<KeyVal> row(kKeyCmdRows);
        row.resize(styleKeyVals(factory, row.data(), row.size()));
        return row;
    }

    void floorExtra() {
        for (int i = 0; i < 2; ++i) {
            MachineInfo info;
            keepValue(SystemInfoParser::parseMachineInfo(kMachineInfoFile, info));
        }
        keepValue(factorySet().size());

        u32 version = 0;
        {
            KyFile file;
            if (file.open(kVersionFile)) keepValue(static_cast<size_t>(file.read(&version, sizeof(version))));
        }
        std::vector<KeyVal> scheme(keyValSum);
        for (const char* path : kSchemeFiles) {
            keepValue(static_cast<size_t>(access(path, F_OK)));
            KyFile file;
            if (file.open(path))
                keepValue(static_cast<size_t>(file.read(scheme.data(), static_cast<u32>(scheme.size() * sizeof(KeyVal)))));
        }
        {
            KyFile file;
            file.open(kFloorVersion, KyFile::modeWrite | KyFile::modeTruncate);
            keepValue(static_cast<size_t>(file.write(&version, sizeof(version))));
        }

        keycmd* built = static_cast<keycmd*>(calloc(kKeyCmdRows, sizeof(keycmd)));
        for (size_t i = 0; i < table.size(); ++i) {
            built[i].key = table[i].key;
            built[i].ia_cmd = table[i].ia_cmd;
            built[i].handler = table[i].handler;
            strcpy(built[i].key_name, table[i].key_name);
            strcpy(built[i].handler_name, table[i].handler_name);
        }
        free(built);

        // The first switch: no scheme to compare with, every key applied.
        for (const KeyVal& entry : scheme) lookUpKeyCmd(entry.key);

        keepValue(thread->start());
    }
    // The floor's thread is made (as the controller's is made with the
    // controller) and stopped outside the measured runs.
    void floorReset() {
        if (thread) thread->stop();
        thread.reset(new GThread(function<int>(&idleBody), "FloorThread", function<int>(&GThread::emptyFun),
                                 function<int>(&GThread::emptyFun)));
    }
};

const bool kInit = addBenchCase([] {
    std::shared_ptr<std::unique_ptr<Startup> > s(new std::unique_ptr<Startup>);
    BenchCase c = makeCase("init", 1.1, [s] { (*s)->controller.init((*s)->module); }, 5,
                           "the machine information parsed twice, the documents read, merged, "
                           "adjusted and printed, the factory set parsed, the version and scheme "
                           "files, the key table, the first switch's look-ups, the thread started");
    c.setUp = [s] { s->reset(new Startup); };
    c.reset = [s] { (*s)->controller.uinit(); };
    c.floorExtra = [s] { (*s)->floorExtra(); };
    c.floorReset = [s] { (*s)->floorReset(); };
    return c;
}());

}  // namespace
