// Parameter application and the text interface on a prepared controller
// (the 138 keys of the table in every scheme row, scheme 0 in force, no
// video module): one changed key, a 20-pair text, a 20-key read and the dump
// of the scheme in force. Beside the recorded mandated work, each floor takes
// the controller's lock as the operation is defined to (once; once per key
// for the key read), reads the texts it is given and writes the text it
// returns.
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "BenchCases.h"
#include "BenchDevice.h"
#include "controller/ISensorController.h"
#include "platform/StringHandler.h"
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

// The pairs of a pair text read into records, as the text's reader must.
void readPairText(const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    KeyVal records[20];
    size_t count = 0;
    while (p < end && count < 20) {
        int32_t key = 0;
        p = std::from_chars(p + 1, end, key).ptr;                       // "(" key
        p = std::from_chars(p + 1, end, records[count].value).ptr;      // "," value
        records[count++].key = static_cast<u32>(key);
        ++p;                                                            // ")"
    }
    keepValue(records[count - 1].key);
}

// Every call changes the value, so the key is applied.
BenchCase setParameterCase(const char* name, int key) {
    BenchCase c = makeCase(name, 1.2, [key] {
        Prepared& p = prepared();
        p.flip ^= 1;
        p.controller.setParameter(key, 10 + p.flip, true);
    }, 200, "a lock");
    c.floorExtra = lockOnce;
    return c;
}

const bool kPlain = addPrepared(setParameterCase("setParameter/plain", 34));
const bool kThreshold = addPrepared(setParameterCase("setParameter/dnThreshold", 145));

const std::string& pairTexts(int which) {
    static const std::string texts[2] = {pairText(100), pairText(200)};
    return texts[which];
}

const bool kPairs = addPrepared([] {
    BenchCase c = makeCase("setParameters/20pairs", 1.2, [] {
        Prepared& p = prepared();
        p.flip ^= 1;
        p.controller.setParameters(pairTexts(p.flip), true);
    }, 200, "a lock, the 20 pairs read");
    c.floorExtra = [] {
        lockOnce();
        readPairText(pairTexts(prepared().flip));
    };
    return c;
}());

// The key read's floor: the list's inside split at "," by the host's
// StringHandler::split, each key converted and read under the lock, the
// pieces written as the result text. The values are those the keys held
// when the case was prepared.
const std::string& keyList() {
    static const std::string keys = keyListText();
    return keys;
}

const bool kGetParameters = addPrepared([] {
    std::shared_ptr<std::vector<KeyVal> > read(new std::vector<KeyVal>);
    BenchCase c = makeCase("getParameters/20keys", 1.2, [] {
        std::string result;
        prepared().controller.getParameters(keyList(), result);
    }, 200, "the host's split, 20 keys converted, 20 locks, the result text");
    c.setUp = [read] {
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
        KeyVal pieces[20];
        size_t count = 0;
        for (size_t i = 0; i < items.size() && count < 20; ++i) {
            int32_t key = 0;
            std::from_chars(items[i].data(), items[i].data() + items[i].size(), key);
            lockOnce();
            pieces[count].key = static_cast<u32>(key);
            pieces[count].value = (*read)[count].value;
            ++count;
        }
        std::string result;
        appendPairText(result, pieces, count);
        keepValue(result.size());
    };
    return c;
}());

// The dump's floor: the lock, and the row in force (as corrected when the
// case was prepared) written as a pair text.
const bool kGetAll = addPrepared([] {
    std::shared_ptr<std::vector<KeyVal> > row(new std::vector<KeyVal>);
    BenchCase c = makeCase("getAllParameters", 1.2, [] {
        std::string text;
        prepared().controller.getAllParameters(text);
    }, 200, "a lock, the pair text of the 138 records");
    c.setUp = [row] {
        ISensorController& controller = prepared().controller;
        std::string text;
        controller.getAllParameters(text);
        const KeyVal* current = A::cache(controller)[A::curScheme(controller).load()];
        row->assign(current, current + A::keyValSum(controller));
    };
    c.floorExtra = [row] {
        lockOnce();
        std::string text;
        appendPairText(text, row->data(), row->size());
        keepValue(text.size());
    };
    return c;
}());

}  // namespace
