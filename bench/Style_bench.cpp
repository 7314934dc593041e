// The style documents: getUIStyleFile on a controller whose configuration
// holds the merged camera style, and mergeStyle of the camera's style and
// diversity documents (the largest sample style). Beside the recorded
// mandated work (switch-file checks, ISP calls, console output), the floor of
// getUIStyleFile takes the controller's lock once and parses and prints the
// merged style with TinyXML; that of mergeStyle parses both documents, prints
// the style, writes the scratch file and copies the text for the caller.
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "BenchCases.h"
#include "BenchDevice.h"
#include "config/StyleMerge.h"
#include "config/sensor.h"
#include "controller/ISensorController.h"
#include "support/ControllerAccess.h"
#include "support/DeviceFs.h"

namespace {

typedef SensorControllerTestAccess A;

const char kStyleFile[] = "/hd1/moduleConfig/sensorConfig/style/Style.xml";
const char kDiversityFile[] = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";

struct Styled {
    ISensorController controller;
    Styled() {
        initSysConf(1, bench::deviceModule(), &A::sysConf(controller));
        prepareController(controller, bench::keyTableRow());
    }
    ~Styled() {
        releasePrepared(controller);
        uinitSysConf(&A::sysConf(controller));
    }
};

const bool kUIStyle = addBenchCase([] {
    std::shared_ptr<std::unique_ptr<Styled> > styled(new std::unique_ptr<Styled>);
    std::shared_ptr<std::string> merged(new std::string);
    BenchCase c = makeCase("getUIStyleFile", 1.5,
                           [styled] { keepValue((*styled)->controller.getUIStyleFile().size()); },
                           20, "a lock, TinyXML parse+print of the merged style");
    c.setUp = [styled, merged] {
        styled->reset(new Styled);
        *merged = A::sysConf((*styled)->controller).szUIStyle;
    };
    c.floorExtra = [merged] {
        lockOnce();
        parseXml(*merged, true);
    };
    return c;
}());

// The style and diversity texts as read from the device, and the module
// configuration as start-up copies it.
struct MergeInput {
    std::string style;
    std::string diversity;
    ModuleConfig module;
};

// The merge's floor: the style parsed and printed, the diversity document
// parsed, the merged text written to a scratch file and handed back in a
// heap buffer of its own.
const bool kMerge = addBenchCase([] {
    std::shared_ptr<MergeInput> in(new MergeInput);
    BenchCase c = makeCase("mergeStyle", 1.5, [in] {
        char* style = strdup(in->style.c_str());
        mergeStyle(&in->module, &style, &in->diversity[0]);
        free(style);
    }, 20, "TinyXML parse+print of the style, parse of the diversity document, "
           "the scratch file written, the text copied");
    c.setUp = [in] {
        in->style = testfs::readFile(kStyleFile);
        in->diversity = testfs::readFile(kDiversityFile);
        SysConfig conf;
        initSysConf(1, bench::deviceModule(), &conf);
        in->module = conf.moduleConfig;
        uinitSysConf(&conf);
    };
    c.floorExtra = [in] {
        std::string merged;
        parseXml(in->style, true, &merged);
        parseXml(in->diversity, false);
        writeWholeFile(kFloorScratchFile, merged);
        char* text = strdup(merged.c_str());
        keepValue(reinterpret_cast<size_t>(text));
        free(text);
    };
    return c;
}());

}  // namespace
