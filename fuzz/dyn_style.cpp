// Fuzz target: the dynamic-parameter style and the factory defaults. The
// input is a header of ISP answers, a separator line "%%" and a style
// document. This target answers ia_ioctrl_v2 itself (its definition takes
// the place of the ISP stand-in's), so the command list and the value records
// can hold anything a faulty ISP might deliver, counts beyond the records'
// capacity included. Header lines:
//   cmds STATUS COUNT CMD...                   the command list (at most 16 CMDs kept)
//   range CMD STATUS TYPE DEFAULT COUNT ITEM... a command's value record (64 ITEMs kept)
//   wdr 0|1, beaway 0|1                        the two display flags
//   capacity N                                 entries of the factory list (at most 200)
// The adjusted style is built with getDnaStyle, then the factory list with
// getFctData, which must never write past the capacity it is given.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzDevice.h"
#include "support/GuardedText.h"
#include "config/DnaStyle.h"
#include "config/FactoryDefaults.h"
#include "platform/ia_ioctrl.h"
#include "storage/SensorFile.h"

namespace {

const u32 kCapacityMax = 200;
const int32_t kNotListed = -2;

struct IspAnswers {
    int32_t listStatus;
    ia_dynamic_params_cmds_st list;
    std::map<uint32_t, std::pair<int32_t, ia_dynamic_params_attr_st> > ranges;
};

IspAnswers g_answers;

// Reads the header into g_answers and the flags; unknown lines are skipped.
void readHeader(const std::string& header, bool& wdr, bool& beaway, u32& capacity) {
    std::istringstream lines(header);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "cmds") {
            words >> g_answers.listStatus >> g_answers.list.cmd_cnt;
            for (u32 i = 0; i < IA_DYNAMIC_CMDS_MAX && (words >> g_answers.list.cmd_list[i]); ++i) {
            }
        } else if (keyword == "range") {
            uint32_t cmd = 0;
            int32_t status = 0;
            ia_dynamic_params_attr_st attr;
            memset(&attr, 0, sizeof(attr));
            words >> cmd >> status >> attr.type >> attr.def_val >> attr.items_cnt;
            for (u32 i = 0; i < IA_DYNAMIC_ITEMS_MAX && (words >> attr.item[i]); ++i) {
            }
            g_answers.ranges[cmd] = std::make_pair(status, attr);
        } else if (keyword == "wdr") {
            words >> wdr;
        } else if (keyword == "beaway") {
            words >> beaway;
        } else if (keyword == "capacity") {
            words >> capacity;
            if (capacity > kCapacityMax) capacity = kCapacityMax;
        }
    }
}

}  // namespace

// The ISP as the header describes it. A failed call leaves the data as the
// library passed it, as a real ISP may not.
extern "C" int32_t ia_ioctrl_v2(int32_t, ia_cmd_e cmd, ia_cmd_opt_e opt, void* data) {
    if (data == NULL) return -1;
    if (cmd == IA_CMD_DYNAMIC_PARAMS_CMDS_GET && opt == IA_CMD_OPT_GET) {
        if (g_answers.listStatus == 0) memcpy(data, &g_answers.list, sizeof(g_answers.list));
        return g_answers.listStatus;
    }
    if (opt == IA_CMD_OPT_GET_PARAM_RNAGE) {
        std::map<uint32_t, std::pair<int32_t, ia_dynamic_params_attr_st> >::const_iterator it =
            g_answers.ranges.find(cmd);
        if (it == g_answers.ranges.end()) return kNotListed;
        if (it->second.first == 0) memcpy(data, &it->second.second, sizeof(it->second.second));
        return it->second.first;
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzdev::enterDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = fuzzdev::splitInput(data, size, fuzzdev::kPartSeparator, 2);
    g_answers.listStatus = 0;
    memset(&g_answers.list, 0, sizeof(g_answers.list));
    g_answers.ranges.clear();
    bool wdr = false;
    bool beaway = false;
    u32 capacity = FCT_KEYVAL_CAPACITY_DEFAULT;
    readHeader(parts[0], wdr, beaway, capacity);
    setshowBeawayFalg(beaway);

    // The style ends at a guard page, so that a parser reading past it faults.
    GuardedText style(parts[1]);
    std::string adjusted;
    getDnaStyle(1, style.get(), adjusted, wdr);

    // Exactly `capacity` entries on the heap: one more is an overflow.
    KeyVal* list = static_cast<KeyVal*>(malloc((capacity ? capacity : 1) * sizeof(KeyVal)));
    u32 count = 0;
    getFctData(1, style.get(), list, &count, wdr, capacity);
    if (count > capacity) abort();
    free(list);
    return 0;
}
