// The style documents: getUIStyleFile on a controller whose configuration
// holds the merged camera style, and mergeStyle of the camera's style and
// diversity documents (the largest sample style). Their floor is one parse
// and one print of the same document by TinyXML, beside the recorded
// mandated work (switch-file checks, ISP calls, console output).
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
                           20, "TinyXML parse+print of the merged style");
    c.setUp = [styled, merged] {
        styled->reset(new Styled);
        *merged = A::sysConf((*styled)->controller).szUIStyle;
    };
    c.floorExtra = [merged] { parseXml(*merged, true); };
    return c;
}());

// The style and diversity texts as read from the device, and the module
// configuration as start-up copies it.
struct MergeInput {
    std::string style;
    std::string diversity;
    ModuleConfig module;
};

// The merge parses the diversity document too (about half the style's
// size); the second case puts that parse into the floor as well.
BenchCase mergeCase(const char* name, bool parseDiversity) {
    std::shared_ptr<MergeInput> in(new MergeInput);
    BenchCase c = makeCase(name, 1.5, [in] {
        char* style = strdup(in->style.c_str());
        mergeStyle(&in->module, &style, &in->diversity[0]);
        free(style);
    }, 20, parseDiversity ? "TinyXML parse+print of the style, parse of the diversity document"
                          : "TinyXML parse+print of the style");
    c.setUp = [in] {
        in->style = testfs::readFile(kStyleFile);
        in->diversity = testfs::readFile(kDiversityFile);
        SysConfig conf;
        initSysConf(1, bench::deviceModule(), &conf);
        in->module = conf.moduleConfig;
        uinitSysConf(&conf);
    };
    c.floorExtra = [in, parseDiversity] {
        parseXml(in->style, true);
        if (parseDiversity) parseXml(in->diversity, false);
    };
    return c;
}

const bool kMerge = addBenchCase(mergeCase("mergeStyle", false));
const bool kMergeDiversity = addBenchCase(mergeCase("mergeStyle/diversityInFloor", true));

}  // namespace
