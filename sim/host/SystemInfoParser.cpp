// SystemInfoParser: reads the machine information INI file
//   [machine]
//   deviceType=1
//   hardwareModel=...
//   hardwareCode=...
// Absent keys keep the record's values; other sections and keys are ignored;
// a deviceType that is not an integer is a parse error, and a name that does
// not hold a regular file cannot be parsed.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>

#include <ini.h>

#include "RegularFileOpen.h"
#include "platform/MachineInfo.h"

namespace {

const char* const kSection = "machine";

bool parseInt(const char* text, int& value) {
    char* end = NULL;
    errno = 0;
    long number = strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

// inih handler: non-zero to go on, zero for a bad line.
int takeField(void* user, const char* section, const char* name, const char* value) {
    MachineInfo& info = *static_cast<MachineInfo*>(user);
    if (strcasecmp(section, kSection) != 0) return 1;
    if (strcasecmp(name, "deviceType") == 0) {
        int type = 0;
        if (!parseInt(value, type)) return 0;
        info.setDeviceType(type);
    } else if (strcasecmp(name, "hardwareModel") == 0) {
        info.setHardwareModel(value);
    } else if (strcasecmp(name, "hardwareCode") == 0) {
        info.setHardwareCode(value);
    }
    return 1;
}

}  // namespace

// The record changes only when the whole file is read without error.
bool SystemInfoParser::parseMachineInfo(const std::string& path, MachineInfo& info) {
    MachineInfo read = info;
    FILE* stream = hostsim::openRegularStream(path.c_str());
    if (stream == NULL) return false;
    int status = ini_parse_file(stream, &takeField, &read);
    fclose(stream);
    if (status != 0) return false;
    info = read;
    return true;
}
