// ExplainCommands: why (the scheme due and the rule that chose it) and
// diff (what a switch between two schemes changes) on the selected channel,
// told by SchemeExplain with the world the emulator steers.
#include "camera/Handlers.h"
#include "camera/SchemeExplain.h"
#include "controller/SchemeView.h"
#include "ispsim.h"
#include "platform/KyDeviceTime.h"
#include "platform/ia_ioctrl.h"

namespace {

const char kFactoryWord[] = "factory";

// A scheme given as its number or as "factory" (the factory row).
bool readScheme(EmuSession& s, const std::string& token, int& scheme) {
    if (token == kFactoryWord) {
        scheme = static_cast<int>(SensorSchemeView::state(s.controller()).schemeSum);
        return true;
    }
    return readInt(s, token, "scheme", scheme);
}

}  // namespace

// The world of the selected channel: the device clock and its ISP channel's
// day/night state, read from the stand-ins without a call of the controller.
SchemeWorld emuWorld(EmuSession& s) {
    SchemeWorld world;
    KyTime now = KyDeviceTime::getCurrentTime();
    world.hour = now.hour;
    world.minute = now.minute;
    int32_t state = 0;
    ispsim::getValue(s.channel().ispChannel < 0 ? 0 : s.channel().ispChannel, IA_CMD_DN_STATE, state);
    world.dnState = state;
    return world;
}

void cmdWhy(EmuSession& s, const EmuArgs&) {
    SchemeExplanation e = explainScheme(s.controller(), emuWorld(s));
    s.say(e.text());
}

void cmdDiff(EmuSession& s, const EmuArgs& a) {
    int from = 0, to = 0;
    if (!readScheme(s, a[0], from) || !readScheme(s, a[1], to)) return;
    SchemeDiff diff;
    if (!diffSchemes(s.controller(), from, to, diff)) {
        s.fail(diff.error);
        return;
    }
    s.say(diff.text());
}
