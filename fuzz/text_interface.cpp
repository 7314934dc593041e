// Fuzz target: the controller's text interface. One controller of the sample
// camera is prepared once (its factory set in every scheme row, no sensor
// thread); each input is given to setParameters as a pair text, to
// getParameters and parseSensorParameter as a key list and to SensorCheck as
// a check request, and the scheme in force is dumped. The cache goes back to
// the factory set before the next input.
#include <stdint.h>

#include <string>
#include <vector>

#include "PreparedController.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzdev::preparedCamera();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdev::PreparedController& prepared = fuzzdev::preparedCamera();
    ISensorController& c = prepared.get();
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

    prepared.restoreFactoryRows();
    return 0;
}
