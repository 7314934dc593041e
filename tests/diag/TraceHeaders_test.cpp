// Trace headers name the operation whose trace it is, also where the library
// prints the trace from a helper that several operations share.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/StyleMerge.h"
#include "config/sensor.h"
#include "controller/ISensorController.h"
#include "hostsim.h"
#include "platform/ModuleConfigure.h"
#include "storage/SensorFile.h"
#include "support/ControllerAccess.h"
#include "support/DeviceFs.h"

namespace {

typedef SensorControllerTestAccess Access;

const char kBlockedScheme[] = "/mnt/mtd/code/config_file/sensor0.cfg";

// The function named by the header of the trace that contains `message`:
// the last "fun:" before it, up to the blank that starts " line:".
std::string headerFunction(const std::string& output, const std::string& message) {
    size_t at = output.find(message);
    if (at == std::string::npos) return "(message not printed)";
    size_t fun = output.rfind("fun:", at);
    if (fun == std::string::npos) return "(no header)";
    fun += 4;
    return output.substr(fun, output.find(' ', fun) - fun);
}

// A name where a staged file cannot be renamed onto: a folder that is not
// empty.
void blockRename(const std::string& path) {
    testfs::writeFile(path + "/keep", "x");
}

struct HeaderCase {
    const char* name;
    std::function<void()> operation;
    const char* message;   // a fragment of the trace's message or detail
    const char* function;  // the name its header must show
};

class TraceHeaders : public DeviceFsTest {};

TEST_F(TraceHeaders, NameTheOperationWhoseTraceItIs) {
    std::vector<KeyVal> row = {{8000, 1}, {8001, 8}, {8002, 0}, {8003, 18}, {8004, 0}, {34, 50}};
    KeyVal records[2] = {{34, 1}, {2337, 2}};
    u32 version = 8;
    const HeaderCase cases[] = {
        {"language file",
         [&] {
             ISensorController c;
             prepareController(c, row);
             c.getUILanguageFile(1);
             releasePrepared(c);
         },
         "LanguageId(1)", "getUILanguageFile"},
        {"common file",
         [&] {
             ISensorController c;
             prepareController(c, row);
             c.getUICommonFile(1);
             releasePrepared(c);
         },
         "LanguageId(1)", "getUICommonFile"},
        {"number-plate schedule pass",
         [&] {
             ISensorController c;
             prepareController(c, row);
             Access::lprDevice(c) = true;
             Access::scheduleSwitch(c) = true;
             hostsim::setDeviceTime(12, 0);
             c.sensorThread();
             releasePrepared(c);
         },
         "SCHEME: auto switch_to(1)", "sensorThread"},
        {"diversity rule",
         [&] {
             ModuleConfig module = {};
             snprintf(module.szDetail, sizeof(module.szDetail), "(lens=motor)");
             char* style = strdup("<style><tab key=\"a\"/></style>");
             char diversity[] = "<rule lens=\"fixed\"><Delete tab_key=\"a\"/></rule>";
             mergeStyle(&module, &style, diversity);
             free(style);
         },
         "modi_attr->Name()(lens), modi_attr->Value()(fixed) nVal(motor)", "mergeStyle"},
        {"scheme file not replaced",
         [&] {
             blockRename(kBlockedScheme);
             keyValToFile(const_cast<char*>(kBlockedScheme), records, 2);
         },
         "file_name(/mnt/mtd/code/config_file/sensor0.cfg)", "keyValToFile"},
        {"version file not replaced",
         [&] {
             blockRename("/mnt/mtd/code/config_file/snsversion.cfg");
             setVersion(version);
         },
         "file_name(/mnt/mtd/code/config_file/snsversion.cfg)", "saveToFile"},
        {"detail cut",
         [&] {
             testfs::installDevice("camera");
             ModuleConfigure configure;
             configure.setDetail("(max_scheme=4)" + std::string(600, 'x'));
             SysConfig conf;
             initSysConf(1, configure, &conf);
             uinitSysConf(&conf);
         },
         "detail cut", "initSysConf"},
    };
    for (const HeaderCase& k : cases) {
        SCOPED_TRACE(k.name);
        DeviceFsTest::SetUp();
        testfs::setDebugSwitch("6\n");
        std::string output = testfs::captureStdout(k.operation);
        testfs::removeDebugSwitch();
        EXPECT_EQ(k.function, headerFunction(output, k.message));
    }
}

}  // namespace
