// Fuzz support: a controller of the installed sample device prepared once as
// start-up would leave it (the factory set in every scheme row, the
// key-command table, scheme 0 in force) but without the sensor thread, so
// that each input meets the same state and nothing runs beside it.
#ifndef TORVANE_FUZZ_PREPAREDCONTROLLER_H
#define TORVANE_FUZZ_PREPAREDCONTROLLER_H

#include <vector>

#include "controller/ISensorController.h"
#include "keyval/KeyVal.h"

namespace fuzzdev {

class PreparedController {
public:
    // Channel 1 of the installed device (installDevice first), with video.
    explicit PreparedController(const VideoStreamModule* video);
    ~PreparedController();

    ISensorController& get() { return m_controller; }
    // The factory set that start-up derives for the installed device.
    const std::vector<KeyVal>& factoryRow() const { return m_factoryRow; }
    // Back to the factory set in every row, scheme 0 in force.
    void restoreFactoryRows();

private:
    PreparedController(const PreparedController&);
    PreparedController& operator=(const PreparedController&);

    std::vector<KeyVal> m_factoryRow;
    ISensorController m_controller;
};

// The sample camera's prepared controller, made on the first call, which
// enters the device (enterDevice, installDevice("camera")) and so must come
// from LLVMFuzzerInitialize; later calls return the same controller.
PreparedController& preparedCamera();

}  // namespace fuzzdev

#endif
