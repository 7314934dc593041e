// Parameter application and the text interface on a prepared controller
// (the 138 keys of the table in every scheme row, scheme 0 in force, no
// video module): one changed key, a 20-pair text, a 20-key read and the dump
// of the scheme in force.
#include <memory>
#include <string>

#include "BenchCases.h"
#include "BenchDevice.h"
#include "controller/ISensorController.h"
#include "support/ControllerAccess.h"

namespace {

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
    c.setUp = [] { prepared(); };
    return addBenchCase(c);
}

// Every call changes the value, so the key is applied.
BenchCase setParameterCase(const char* name, int key) {
    return makeCase(name, 1.2, [key] {
        Prepared& p = prepared();
        p.flip ^= 1;
        p.controller.setParameter(key, 10 + p.flip, true);
    });
}

const bool kPlain = addPrepared(setParameterCase("setParameter/plain", 34));
const bool kThreshold = addPrepared(setParameterCase("setParameter/dnThreshold", 145));

const bool kPairs = addPrepared(makeCase("setParameters/20pairs", 1.2, [] {
    static const std::string texts[2] = {pairText(100), pairText(200)};
    Prepared& p = prepared();
    p.flip ^= 1;
    p.controller.setParameters(texts[p.flip], true);
}));

const bool kGetParameters = addPrepared(makeCase("getParameters/20keys", 1.2, [] {
    static const std::string keys = keyListText();
    std::string result;
    prepared().controller.getParameters(keys, result);
}));

const bool kGetAll = addPrepared(makeCase("getAllParameters", 1.2, [] {
    std::string text;
    prepared().controller.getAllParameters(text);
}));

}  // namespace
