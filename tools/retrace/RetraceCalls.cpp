// RetraceCalls: the table of host calls and the readers of their arguments.
#include "retrace/RetraceCalls.h"

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <tuple>
#include <type_traits>

#include "controller/ISensorController.h"
#include "diag/TraceItem.h"

namespace {

// Turns a traced call, a name and a list of text tokens, back into a real member call on
// ISensorController. The name picks an Invoker from a table, or by token count for setParameters,
// and the Invoker reads the tokens into typed values before it touches the controller. The readArg
// overloads are chosen by parameter type and share an index that moves past each token they use,
// so they must run in parameter order. Tokens left over count as a failed read, just as missing
// ones do. Results and out-values of the calls are dropped here.
typedef std::vector<std::string> Tokens;

// Accepts a text only if strtoll uses all of it: "12" gives 12, while "12x" stops at the x and
// fails. The empty text needs its own test, since strtoll would stop at the terminator there and
// it would pass as 0.
bool readLong(const std::string& text, long long& value) {
    if (text.empty()) return false;
    char* end = NULL;
    value = strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}

// The index moves on even when the token is not a number. That is harmless because the first false
// ends the whole read, and no caller uses the index after it.
bool readArg(const Tokens& t, size_t& i, int& out) {
    long long n = 0;
    if (i >= t.size() || !readLong(t[i++], n)) return false;
    out = static_cast<int>(n);
    return true;
}
// Reading through long long keeps the upper half of the unsigned range: 4294967295 arrives whole,
// and -1 wraps to the same value.
bool readArg(const Tokens& t, size_t& i, unsigned& out) {
    long long n = 0;
    if (i >= t.size() || !readLong(t[i++], n)) return false;
    out = static_cast<unsigned>(n);
    return true;
}
bool readArg(const Tokens& t, size_t& i, bool& out) {
    if (i >= t.size() || (t[i] != "0" && t[i] != "1")) return false;
    out = t[i++] == "1";
    return true;
}
bool readArg(const Tokens& t, size_t& i, std::string& out) {
    if (i >= t.size()) return false;
    out = t[i++];
    return true;
}
// A list of texts is an out-value in every host call that has one.
bool readArg(const Tokens& t, size_t& i, std::vector<std::string>& out) {
    // Only the opening bracket is checked and the traced contents are ignored, so the call starts
    // with an empty list to fill. An empty token fails too, because index 0 of an empty
    // std::string is the null character.
    out.clear();
    return i < t.size() && t[i++][0] == '[';
}
// Reads KEY=VALUE in decimal, split at the first equals sign: "12=-5" gives key 12 and value -5. A
// second equals sign falls into the value part, which readLong then refuses.
bool readArg(const Tokens& t, size_t& i, KeyVal& out) {
    long long key = 0, value = 0;
    if (i >= t.size()) return false;
    const std::string& text = t[i++];
    size_t eq = text.find('=');
    if (eq == std::string::npos || !readLong(text.substr(0, eq), key) || !readLong(text.substr(eq + 1), value))
        return false;
    out.key = static_cast<u32>(key);
    out.value = static_cast<int32_t>(value);
    return true;
}
bool readArg(const Tokens& t, size_t& i, SensorZoomFocusParam& out) {
    if (i >= t.size() || (t[i] != "lock=0" && t[i] != "lock=1")) return false;
    out.setLockZoomFocusEnable(t[i++] == "lock=1");
    return true;
}
bool readArg(const Tokens& t, size_t& i, ModuleConfigure& out) {
    int id = 0;
    // One ModuleConfigure takes three tokens. Once the id is read, two more must remain: with
    // three tokens the index is 1, and 1 + 2 does not exceed 3.
    if (!readArg(t, i, id) || i + 2 > t.size()) return false;
    out.setModuleId(id);
    out.setParameters(t[i++]);
    out.setDetail(t[i++]);
    return true;
}

// Reads the arguments and, given a controller, makes the call.
typedef std::function<bool(ISensorController*, const Tokens&)> Invoker;

// Builds the Invoker of a method from its signature alone. A parameter type without a readArg
// overload stops the build, so a new kind of argument needs its reader first.
template <class R, class... P>
Invoker invoker(R (ISensorController::*fn)(P...)) {
    return [fn](ISensorController* c, const Tokens& t) {
        // decay strips references and const, so the tuple owns a plain value for each parameter,
        // and a method that writes through a reference writes into the tuple.
        std::tuple<typename std::decay<P>::type...> args;
        size_t i = 0;
        // The fold runs from left to right and stops at the first failure, which keeps tokens and
        // parameters in step. For a method without parameters it is simply true, and the size test
        // below then demands an empty token list.
        bool ok = std::apply([&](auto&... a) { return (true && ... && readArg(t, i, a)); }, args);
        if (!ok || i != t.size()) return false;
        if (c) std::apply([&](auto&... a) { (c->*fn)(a...); }, args);
        return true;
    };
}

// An ISP entry point: the data rebuilt from its words.
Invoker ispInvoker(int (ISensorController::*fn)(u32, u32, void*)) {
    return [fn](ISensorController* c, const Tokens& t) {
        unsigned cmd = 0, dir = 0;
        size_t i = 0;
        std::vector<int32_t> words;
        if (!readArg(t, i, cmd) || !readArg(t, i, dir) || t.size() != 3 || !traceitem::splitWords(t[2], words))
            return false;
        // Large enough for every data layout the ISP knows.
        std::vector<int32_t> data(512, 0);
        // Runs with a null controller too; only the call itself is skipped then. The buffer lives
        // until this lambda returns, so whatever the call writes into it is discarded.
        traceitem::storeIspWords(cmd, static_cast<int>(dir), &data[0], words);
        if (c) (c->*fn)(cmd, dir, &data[0]);
        return true;
    };
}

// The list form of setParameters: "K=V,K=V" (or - for none), count, incremental.
bool callList(ISensorController* c, const Tokens& t) {
    if (t.size() != 3) return false;
    std::vector<KeyVal> list;
    if (t[0] != "-" && t[0] != "null") {
        size_t from = 0;
        // For "3=1,7=20" the first comma is at 3, so the first piece is "3=1" and the next starts
        // at 4; no further comma makes "7=20" the last. A trailing comma leaves an empty piece,
        // which the KeyVal reader refuses.
        for (;;) {
            size_t comma = t[0].find(',', from);
            Tokens one(1, t[0].substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            size_t at = 0;
            KeyVal entry;
            if (!readArg(one, at, entry)) return false;
            list.push_back(entry);
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    }
    unsigned count = 0;
    bool incremental = false;
    size_t i = 1;
    // Reading resumes at token 1, after the list. The traced count must equal the entries parsed,
    // since the callee receives a bare pointer and relies on that count.
    if (!readArg(t, i, count) || !readArg(t, i, incremental) || count != list.size()) return false;
    // An empty vector has no element 0 to point at, so NULL is passed with a count of 0.
    if (c) c->setParameters(list.empty() ? NULL : &list[0], count, incremental);
    return true;
}

// Built once, on first use. An overloaded method cannot be listed by its bare address, which is
// why setParameters holds an empty Invoker. makeTracedCall must handle that name before the
// lookup: running the empty entry would throw std::bad_function_call, which its catch would count
// as a finished call.
const std::map<std::string, Invoker>& table() {
    typedef ISensorController C;
    static const std::map<std::string, Invoker> calls = {
        {"init", invoker(&C::init)},
        {"uinit", invoker(&C::uinit)},
        {"doIaCmd", ispInvoker(&C::doIaCmd)},
        {"doIaCmd_User", ispInvoker(&C::doIaCmd_User)},
        {"doMirror", ispInvoker(&C::doMirror)},
        {"doBeaway", ispInvoker(&C::doBeaway)},
        {"doDNThr", ispInvoker(&C::doDNThr)},
        {"doDNTime", ispInvoker(&C::doDNTime)},
        {"doHwdr", ispInvoker(&C::doHwdr)},
        {"doImageAdjust", ispInvoker(&C::doImageAdjust)},
        {"doDIS", ispInvoker(&C::doDIS)},
        {"doIaCmd_PanoTuning", ispInvoker(&C::doIaCmd_PanoTuning)},
        {"notifyToVideo", invoker(&C::notifyToVideo)},
        {"getSensorType", invoker(&C::getSensorType)},
        {"getSensorStatus", invoker(&C::getSensorStatus)},
        {"printDebugMsg", invoker(&C::printDebugMsg)},
        {"setShowWDRFalg", invoker(&C::setShowWDRFalg)},
        {"getShowWDRFalg", invoker(&C::getShowWDRFalg)},
        {"setShowBeawayFalg", invoker(&C::setShowBeawayFalg)},
        {"getShowBeawayFalg", invoker(&C::getShowBeawayFalg)},
        {"getSensorZoomFocusParam", invoker(&C::getSensorZoomFocusParam)},
        {"setSensorZoomFocusParam", invoker(&C::setSensorZoomFocusParam)},
        {"setParameter", invoker(&C::setParameter)},
        {"isKeyValSame", invoker(&C::isKeyValSame)},
        {"setKeyValToCache", invoker(&C::setKeyValToCache)},
        {"getKeyValFromCache", invoker(&C::getKeyValFromCache)},
        {"flush", invoker(&C::flush)},
        {"getParameters", invoker(&C::getParameters)},
        {"getParameter", invoker(&C::getParameter)},
        {"getAllParameters", invoker(&C::getAllParameters)},
        {"parseSensorParameter", invoker(&C::parseSensorParameter)},
        {"getCmdExecStatus", invoker(&C::getCmdExecStatus)},
        {"SensorCheck", invoker(&C::SensorCheck)},
        {"switch_to", invoker(&C::switch_to)},
        {"setParamScheme", invoker(&C::setParamScheme)},
        {"getParamScheme", invoker(&C::getParamScheme)},
        {"setParamMode", invoker(&C::setParamMode)},
        {"getParamMode", invoker(&C::getParamMode)},
        {"judgeCurScheme", invoker(&C::judgeCurScheme)},
        {"LPR_switch_to", invoker(&C::LPR_switch_to)},
        {"getBeaway", invoker(&C::getBeaway)},
        {"getMirrorValue", invoker(&C::getMirrorValue)},
        {"setMirrorMode", invoker(&C::setMirrorMode)},
        {"getDNMode", invoker(&C::getDNMode)},
        {"setDNMode", invoker(&C::setDNMode)},
        {"getDNState", invoker(&C::getDNState)},
        {"restore", invoker(&C::restore)},
        {"restoreAeMode", invoker(&C::restoreAeMode)},
        {"resetToLastParameters", invoker(&C::resetToLastParameters)},
        {"resetParameters", invoker(&C::resetParameters)},
        {"paramCheck", invoker(&C::paramCheck)},
        {"focusFar", invoker(&C::focusFar)},
        {"focusNear", invoker(&C::focusNear)},
        {"zoomIn", invoker(&C::zoomIn)},
        {"zoomOut", invoker(&C::zoomOut)},
        {"setZoomValue", invoker(&C::setZoomValue)},
        {"getZoomValue", invoker(&C::getZoomValue)},
        {"setFocusValue", invoker(&C::setFocusValue)},
        {"getFocusValue", invoker(&C::getFocusValue)},
        {"setFocusMode", invoker(&C::setFocusMode)},
        {"getFocusMode", invoker(&C::getFocusMode)},
        {"getAFStatistic", invoker(&C::getAFStatistic)},
        {"setPTZRunState", invoker(&C::setPTZRunState)},
        {"getWDR", invoker(&C::getWDR)},
        {"getCameraVerInf", invoker(&C::getCameraVerInf)},
        {"irisUp", invoker(&C::irisUp)},
        {"irisDown", invoker(&C::irisDown)},
        {"getIrisValue", invoker(&C::getIrisValue)},
        {"setIrisValue", invoker(&C::setIrisValue)},
        {"getIRSwitch", invoker(&C::getIRSwitch)},
        {"getWhiteSwitch", invoker(&C::getWhiteSwitch)},
        {"getWhiteMode", invoker(&C::getWhiteMode)},
        {"setIRSwitch", invoker(&C::setIRSwitch)},
        {"setWhiteSwitch", invoker(&C::setWhiteSwitch)},
        {"setWhiteMode", invoker(&C::setWhiteMode)},
        {"getShutterValue", invoker(&C::getShutterValue)},
        {"setShutterValue", invoker(&C::setShutterValue)},
        {"shutterUp", invoker(&C::shutterUp)},
        {"shutterDown", invoker(&C::shutterDown)},
        {"getSensorParamRange", invoker(&C::getSensorParamRange)},
        {"getUIStyleFile", invoker(&C::getUIStyleFile)},
        {"getUILanguageFile", invoker(&C::getUILanguageFile)},
        {"getUICommonFile", invoker(&C::getUICommonFile)},
        {"setParameters", nullptr},   // two forms, told apart by their arguments
    };
    return calls;
}

}  // namespace

bool makeTracedCall(ISensorController* controller, const std::string& name, const Tokens& args, std::string* error) {
    Invoker call;
    if (name == "setParameters") {
        // Three tokens mean the list form. Any other number goes to the string and bool form,
        // which accepts exactly two, and the cast selects that overload.
        call = args.size() == 3 ? Invoker(callList)
                                : invoker(static_cast<int (ISensorController::*)(const std::string&, bool)>(
                                      &ISensorController::setParameters));
    } else {
        std::map<std::string, Invoker>::const_iterator it = table().find(name);
        if (it == table().end()) {
            if (error) *error = "\"" + name + "\" is not a host call of the library";
            return false;
        }
        call = it->second;
    }
    bool ok = false;
    // A call that the video module's exception left (on the camera the host
    // caught it) ends there, and the retrace goes on.
    try {
        ok = call(controller, args);
    } catch (const std::exception&) {
        // ok is still false when an exception arrives here, and leaving it so would report
        // unreadable arguments. Exceptions not derived from std::exception pass on to the caller.
        ok = true;
    }
    if (!ok && error) *error = "the arguments of " + name + " do not read as its parameters";
    return ok;
}
