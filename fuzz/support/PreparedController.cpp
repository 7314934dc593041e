// Fuzz support: the prepared controller (see PreparedController.h).
#include "PreparedController.h"

#include <string.h>

#include "FuzzDevice.h"
#include "config/FactoryDefaults.h"
#include "config/sensor.h"
#include "support/ControllerAccess.h"

namespace fuzzdev {

namespace {

// Builds one controller from the installed device's factory set and keeps it for the whole
// process. preparedCamera installs the device before constructing it, because the factory row is
// derived from the device's module. That same row prepares the controller and later overwrites its
// cache between inputs.
typedef SensorControllerTestAccess Access;

std::vector<KeyVal> deviceFactoryRow() {
    SysConfig conf;
    initSysConf(1, deviceModule(), &conf);
    // Sized to full capacity because getFctData fills it through a bare pointer; the resize below
    // cuts it to the records counted.
    std::vector<KeyVal> row(FCT_KEYVAL_CAPACITY_DEFAULT);
    u32 count = 0;
    getFctData(1, conf.szUIStyle, row.data(), &count, true);
    uinitSysConf(&conf);
    row.resize(count);
    return row;
}

}  // namespace

PreparedController::PreparedController(const VideoStreamModule* video)
    : m_factoryRow(deviceFactoryRow()) {
    m_controller.setChannelID(1);
    m_controller.setVideoStreamModule(video);
    prepareController(m_controller, m_factoryRow);
}

PreparedController::~PreparedController() { releasePrepared(m_controller); }

PreparedController& preparedCamera() {
    static QuietVideoModule* video = NULL;
    static PreparedController* prepared = NULL;
    if (prepared == NULL) {
        enterDevice();
        installDevice("camera");
        video = new QuietVideoModule();
        prepared = new PreparedController(video);
    }
    return *prepared;
}

void PreparedController::restoreFactoryRows() {
    const u32 schemeSum = Access::sysConf(m_controller).nSchemeSum;
    const size_t rowBytes = m_factoryRow.size() * sizeof(KeyVal);
    // The bound is inclusive: with nSchemeSum 3, rows 0 to 3 are restored. An empty factory set
    // copies nothing.
    for (u32 s = 0; s <= schemeSum && rowBytes; ++s)
        memcpy(Access::cache(m_controller)[s], m_factoryRow.data(), rowBytes);
    Access::curScheme(m_controller) = 0;
}

}  // namespace fuzzdev
