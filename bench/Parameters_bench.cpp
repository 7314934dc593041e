// Parameter application and the text interface on a prepared controller
// (the 138 keys of the table in every scheme row, scheme 0 in force, no
// video module): one changed key, a 20-pair text, a 20-key read and the dump
// of the scheme in force. Beside the recorded mandated work, each floor takes
// the controller's lock as the operation is defined to (once; once per key
// for the key read), finds each key as defined (the key-command table
// scanned, the row searched from its start, on a copy of the row in force),
// reads the texts it is given with sscanf and atoi and writes the text it
// returns with "(%d,%d)".
#include <stdio.h>
#include <stdlib.h>

#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BenchCases.h"
#include "BenchDevice.h"
#include "controller/ISensorController.h"
#include "platform/StringHandler.h"
#include "platform/ia_ioctrl.h"
#include "support/ControllerAccess.h"

namespace {

typedef SensorControllerTestAccess A;

// Twenty keys with the plain handler (doIaCmd).
const int kPlainKeys[20] = {34,  2337, 2353, 2321, 96,  16,  49,  50,  65,  66,
                            80,  81,   82,   83,   768, 770, 771, 144, 147, 2304};

struct Prepared {
    ISensorController controller;
    int flip = 0;
    Prepared() { prepareController(controller, bench::keyTableRow()); }
    ~Prepared() { releasePrepared(controller); }
};

// One controller for all the cases of this file; made once the device is
// there, kept to the end.
Prepared& prepared() {
    static std::unique_ptr<Prepared> p(new Prepared);
    return *p;
}

// The pair text of the twenty keys with values base + position.
std::string pairText(int base) {
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "(" + std::to_string(kPlainKeys[i]) + "," + std::to_string(base + i) + ")";
    return text;
}

std::string keyListText() {
    std::string text = "(";
    for (int i = 0; i < 20; ++i) text += (i ? "," : "") + std::to_string(kPlainKeys[i]);
    return text + ")";
}

// A case on the prepared controller, made before the floor is recorded.
bool addPrepared(BenchCase c) {
    std::function<void()> own = c.setUp;
    c.setUp = [own] {
        prepared();
        if (own) own();
    };
    return addBenchCase(c);
}

// The floors' copy of the row in force, taken when the cases are prepared.
std::vector<KeyVal>& floorRow() {
    static std::vector<KeyVal> row;
    if (row.empty()) {
        ISensorController& controller = prepared().controller;
        const KeyVal* current = A::cache(controller)[A::curScheme(controller).load()];
        row.assign(current, current + A::keyValSum(controller));
    }
    return row;
}

// Every call changes the value, so the key is applied.
BenchCase setParameterCase(const char* name, int key) {
    BenchCase c = makeCase(name, 1.5, [key] {
        Prepared& p = prepared();
        p.flip ^= 1;
        p.controller.setParameter(key, 10 + p.flip, true);
    }, 200, "a lock, the key's look-ups");
    c.setUp = [] { floorRow(); };
    c.floorExtra = [key] {
        lockOnce();
        std::vector<KeyVal>& row = floorRow();
        KeyVal entry = {static_cast<u32>(key), 10 + prepared().flip};
        applyKeyLookups(row.data(), row.size(), entry);
    };
    return c;
}

const bool kPlain = addPrepared(setParameterCase("setParameter/plain", 34));
const bool kThreshold = addPrepared(setParameterCase("setParameter/dnThreshold", 145));

const std::string& pairTexts(int which) {
    static const std::string texts[2] = {pairText(100), pairText(200)};
    return texts[which];
}

const bool kPairs = addPrepared([] {
    BenchCase c = makeCase("setParameters/20pairs", 1.5, [] {
        Prepared& p = prepared();
        p.flip ^= 1;
        p.controller.setParameters(pairTexts(p.flip), true);
    }, 200, "a lock, the 20 pairs read, their look-ups");
    c.setUp = [] { floorRow(); };
    c.floorExtra = [] {
        lockOnce();
        KeyVal records[20];
        size_t count = readPairText(pairTexts(prepared().flip), records, 20);
        std::vector<KeyVal>& row = floorRow();
        for (size_t i = 0; i < count; ++i) applyKeyLookups(row.data(), row.size(), records[i]);
    };
    return c;
}());

// The key read's floor: the list's inside split at "," by the host's
// StringHandler::split, each key converted with atoi and found in the row
// under the lock, the pieces written as the result text, and the result line
// printed. The values are those the keys held when the case was prepared.
const std::string& keyList() {
    static const std::string keys = keyListText();
    return keys;
}

const bool kGetParameters = addPrepared([] {
    std::shared_ptr<std::vector<KeyVal> > read(new std::vector<KeyVal>);
    BenchCase c = makeCase("getParameters/20keys", 1.5, [] {
        std::string result;
        prepared().controller.getParameters(keyList(), result);
    }, 200, "the host's split, 20 keys converted and found, 20 locks, the result text and line");
    c.floorPrints = true;
    c.setUp = [read] {
        floorRow();
        read->clear();
        for (int key : kPlainKeys) {
            int value = 0;
            prepared().controller.getParameter(key, value);
            KeyVal pair = {static_cast<u32>(key), value};
            read->push_back(pair);
        }
    };
    c.floorExtra = [read] {
        const std::string& keys = keyList();
        std::vector<std::string> items;
        StringHandler::split(keys.substr(1, keys.size() - 2), items, ",");
        const std::vector<KeyVal>& row = floorRow();
        std::string result;
        for (size_t i = 0; i < items.size() && i < 20; ++i) {
            int key = atoi(items[i].c_str());
            lockOnce();
            keepValue(static_cast<size_t>(findInRow(row.data(), row.size(), static_cast<u32>(key))));
            KeyVal piece = {static_cast<u32>(key), (*read)[i].value};
            appendPairText(result, &piece, 1);
        }
        printf("@@ out_Parameters = %s @@\n", result.c_str());
    };
    return c;
}());

// The dump's floor: the lock, each of the ISP's listed commands searched in
// the row from its start (the correction's calls are recorded), and the row
// in force (as corrected when the case was prepared) written as a pair text.
const bool kGetAll = addPrepared([] {
    std::shared_ptr<std::vector<KeyVal> > row(new std::vector<KeyVal>);
    std::shared_ptr<std::vector<u32> > listed(new std::vector<u32>);
    BenchCase c = makeCase("getAllParameters", 1.5, [] {
        std::string text;
        prepared().controller.getAllParameters(text);
    }, 200, "a lock, the listed commands searched in the row, the pair text of the 138 records");
    c.setUp = [row, listed] {
        ISensorController& controller = prepared().controller;
        std::string text;
        controller.getAllParameters(text);
        const KeyVal* current = A::cache(controller)[A::curScheme(controller).load()];
        row->assign(current, current + A::keyValSum(controller));
        ia_dynamic_params_cmds_st list;
        memset(&list, 0, sizeof(list));
        ia_ioctrl_v2(A::cameraId(controller) - 1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list);
        listed->assign(list.cmd_list, list.cmd_list + std::min<u32>(list.cmd_cnt, IA_DYNAMIC_CMDS_MAX));
    };
    c.floorExtra = [row, listed] {
        lockOnce();
        for (u32 cmd : *listed) keepValue(static_cast<size_t>(findInRow(row->data(), row->size(), cmd)));
        std::string text;
        appendPairText(text, row->data(), row->size());
        keepValue(text.size());
    };
    return c;
}());

}  // namespace
