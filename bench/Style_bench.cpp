// The style documents: getUIStyleFile on a controller whose configuration
// holds the merged camera style, and mergeStyle of the camera's style and
// diversity documents (the largest sample style). Beside the recorded
// mandated work (switch-file checks, ISP calls, console output), the floor of
// getUIStyleFile takes the controller's lock once, parses the merged style,
// adjusts it to the ISP's dynamic lists and prints the adjusted document;
// that of mergeStyle parses both documents, applies the diversity rules,
// saves the style to a scratch file with TinyXML and reads it back into a
// heap buffer (the read-back's open trace is one more switch-file check).
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "BenchCases.h"
#include "BenchDevice.h"
#include "StyleFloor.h"
#include "config/StyleMerge.h"
#include "config/sensor.h"
#include "controller/ISensorController.h"
#include "storage/SensorFile.h"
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

// What the style floors read when they are prepared.
struct StyleInput {
    std::string merged;
    DynamicParams params;
    bool showWdr = false;
    bool showBeaway = false;
};

std::string adjustedText(const StyleInput& in) {
    TiXmlDocument document;
    document.Parse(in.merged.c_str(), NULL, TIXML_ENCODING_UTF8);
    adjustStyle(document, in.params, in.showWdr, in.showBeaway);
    return printXml(document);
}

const bool kUIStyle = addBenchCase([] {
    std::shared_ptr<std::unique_ptr<Styled> > styled(new std::unique_ptr<Styled>);
    std::shared_ptr<StyleInput> in(new StyleInput);
    BenchCase c = makeCase("getUIStyleFile", 1.5,
                           [styled] { keepValue((*styled)->controller.getUIStyleFile().size()); },
                           20, "a lock, TinyXML parse of the merged style, its adjustment, print");
    c.setUp = [styled, in] {
        styled->reset(new Styled);
        ISensorController& controller = (*styled)->controller;
        in->merged = A::sysConf(controller).szUIStyle;
        in->params = readDynamicParams(A::cameraId(controller) - 1);
        in->showWdr = A::showWdr(controller);
        in->showBeaway = getshowBeawayFalg();
        expectSameText("getUIStyleFile", "adjusted style", adjustedText(*in), controller.getUIStyleFile());
    };
    c.floorExtra = [in] {
        lockOnce();
        keepValue(adjustedText(*in).size());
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

const bool kMerge = addBenchCase([] {
    std::shared_ptr<MergeInput> in(new MergeInput);
    BenchCase c = makeCase("mergeStyle", 1.5, [in] {
        char* style = strdup(in->style.c_str());
        mergeStyle(&in->module, &style, &in->diversity[0]);
        free(style);
    }, 20, "TinyXML parses of both documents, the rules' edits, SaveFile, the read-back with "
           "its open trace's check");
    c.setUp = [in] {
        in->style = testfs::readFile(kStyleFile);
        in->diversity = testfs::readFile(kDiversityFile);
        SysConfig conf;
        initSysConf(1, bench::deviceModule(), &conf);
        in->module = conf.moduleConfig;
        uinitSysConf(&conf);
        char* merged = mergeFloor(in->style, in->diversity, in->module.szDetail);
        char* style = strdup(in->style.c_str());
        mergeStyle(&in->module, &style, &in->diversity[0]);
        expectSameText("mergeStyle", "merged style", merged ? merged : "", style);
        free(style);
        free(merged);
    };
    c.floorExtra = [in] { free(mergeFloor(in->style, in->diversity, in->module.szDetail)); };
    return c;
}());

}  // namespace
