// Fuzz target: the controller's text interface. One controller of the sample
// camera is prepared once (its factory set in every scheme row, no sensor
// thread); each input is given to setParameters as a pair text, to
// getParameters and parseSensorParameter as a key list and to SensorCheck as
// a check request, and the scheme in force is dumped. The cache goes back to
// the factory set before the next input.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "FuzzDevice.h"
#include "config/FactoryDefaults.h"
#include "config/sensor.h"
#include "ispsim.h"
#include "support/ControllerAccess.h"

namespace {

typedef SensorControllerTestAccess Access;

fuzzdev::QuietVideoModule g_video;
ISensorController* g_pController = NULL;
std::vector<KeyVal> g_factoryRow;

// The factory set that start-up would derive for the installed device.
std::vector<KeyVal> factoryRow() {
    SysConfig conf;
    initSysConf(1, fuzzdev::deviceModule(), &conf);
    std::vector<KeyVal> row(FCT_KEYVAL_CAPACITY_DEFAULT);
    u32 count = 0;
    getFctData(1, conf.szUIStyle, row.data(), &count, true);
    uinitSysConf(&conf);
    row.resize(count);
    return row;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzdev::enterDevice();
    fuzzdev::installDevice("camera");
    g_factoryRow = factoryRow();
    g_pController = new ISensorController();
    g_pController->setChannelID(1);
    g_pController->setVideoStreamModule(&g_video);
    prepareController(*g_pController, g_factoryRow);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ISensorController& c = *g_pController;
    std::string text(reinterpret_cast<const char*>(data), size);

    c.setParameters(text, size % 2 == 0);
    std::string result = "untouched";
    c.getParameters(text, result);
    std::vector<std::string> items;
    c.parseSensorParameter(text, items);
    std::string request = text;
    c.SensorCheck(request);
    std::string dump;
    c.getAllParameters(dump);

    // Back to the factory set in every row, scheme 0 in force.
    const u32 schemeSum = Access::sysConf(c).nSchemeSum;
    const size_t rowBytes = g_factoryRow.size() * sizeof(KeyVal);
    for (u32 s = 0; s <= schemeSum && rowBytes; ++s)
        memcpy(Access::cache(c)[s], g_factoryRow.data(), rowBytes);
    Access::curScheme(c) = 0;
    // The ISP's call log is freed within the input, so that libFuzzer's leak
    // check does not run after every input.
    ispsim::clearLog();
    return 0;
}
