// The benchmarks' device: the tests' clean-device fixture and sample-device
// installer, reused outside a test.
#include "BenchDevice.h"

#include "controller/ISensorController.h"
#include "platform/MachineInfo.h"
#include "sandbox.h"
#include "support/ControllerAccess.h"
#include "support/DeviceFs.h"

namespace bench {

namespace {

// DeviceFsTest's SetUp gives every test a clean device; the benchmarks use
// the same outside a test.
class CleanDevice : public DeviceFsTest {
public:
    void TestBody() override {}
    void clean() { SetUp(); }
};

}  // namespace

bool enterSandbox(std::string* error) { return sandbox::enter(testSandboxOptions(), error); }

void installDevice(const std::string& name) {
    CleanDevice device;
    device.clean();
    testfs::installDevice(name);
}

void setSwitchFile(bool present) {
    if (present) testfs::setDebugSwitch("1\n0\n");
    else testfs::removeDebugSwitch();
}

ModuleConfigure deviceModule() {
    MachineInfo info;
    SystemInfoParser::parseMachineInfo("/mnt/mtd/code/factory_setting/machineinfo.ini", info);
    std::vector<ModuleConfigure> modules;
    ModuleConfigureParser::parse("/hd1/moduleConfig/moduleConfig.xml", info.getHardwareModel(),
                                 info.getHardwareCode(), modules);
    return modules.empty() ? ModuleConfigure() : modules[0];
}

std::vector<KeyVal> keyTableRow() {
    typedef SensorControllerTestAccess A;
    ISensorController controller;
    prepareController(controller, std::vector<KeyVal>());
    std::vector<KeyVal> row;
    for (u32 i = 0; i < A::keyCmdNum(controller); ++i) {
        KeyVal entry = {A::keyCmdMap(controller)[i].key, 0};
        row.push_back(entry);
    }
    releasePrepared(controller);
    return row;
}

}  // namespace bench
