// Scheme switches between two schemes of the 138 table keys that differ in
// 0, 10 or all 138 keys, and one pass of the sensor thread in the day/night
// mode (sleeps instant).
#include <memory>
#include <vector>

#include "BenchCases.h"
#include "BenchDevice.h"
#include "controller/ISensorController.h"
#include "ispsim.h"
#include "support/ControllerAccess.h"

namespace {

typedef SensorControllerTestAccess A;

const u32 kKeySchemeMode = 8000;
const int kOtherFixedMode = 3;  // neither the schedule (1) nor the day/night (2) mode

// A controller whose schemes 0 and 1 differ in `differing` keys: the first
// keys of the table in row order, or all of them (the scheme mode key moves
// between two fixed modes).
struct SwitchPair {
    ISensorController controller;
    explicit SwitchPair(size_t differing) {
        std::vector<KeyVal> row = bench::keyTableRow();
        prepareController(controller, row);
        KeyVal* night = A::cache(controller)[1];
        size_t changed = 0;
        for (size_t i = 0; i < row.size() && changed < differing; ++i) {
            if (differing < row.size() && row[i].key == kKeySchemeMode) continue;
            night[i].value = row[i].key == kKeySchemeMode ? kOtherFixedMode : row[i].value + 1;
            ++changed;
        }
    }
    ~SwitchPair() { releasePrepared(controller); }
    void flip() { controller.switch_to(A::curScheme(controller) == 0 ? 1 : 0, false); }
};

BenchCase switchCase(const char* name, size_t differing) {
    std::shared_ptr<std::unique_ptr<SwitchPair> > pair(new std::unique_ptr<SwitchPair>);
    BenchCase c = makeCase(name, 1.2, [pair] { (*pair)->flip(); }, 50);
    c.setUp = [pair, differing] { pair->reset(new SwitchPair(differing)); };
    return c;
}

const bool kSame = addBenchCase(switchCase("switch_to/differ0", 0));
const bool kTen = addBenchCase(switchCase("switch_to/differ10", 10));
const bool kAll = addBenchCase(switchCase("switch_to/differ138", 138));

// Day/night mode, scheme 0 in force; the ISP reports day, so the pass only
// reads the state. The second case flips the ISP's state before each pass,
// so every pass switches (schemes 0 and 1 differ in 10 keys).
struct DayNight {
    SwitchPair pair{10};
    int state = 0;
    DayNight() {
        A::dnSwitch(pair.controller) = true;
        ispsim::setDNState(0, 0);
    }
};

BenchCase passCase(const char* name, bool switching) {
    std::shared_ptr<std::unique_ptr<DayNight> > dn(new std::unique_ptr<DayNight>);
    BenchCase c = makeCase(name, 0, [dn, switching] {
        DayNight& d = **dn;
        if (switching) {
            d.state ^= 1;
            ispsim::setDNState(0, d.state);
        }
        d.pair.controller.sensorThread();
    }, 50);
    c.setUp = [dn] { dn->reset(new DayNight); };
    return c;
}

const bool kPass = addBenchCase(passCase("sensorThread/dayNight", false));
const bool kPassSwitch = addBenchCase(passCase("sensorThread/dayNightSwitching", true));

}  // namespace
