// Handlers: the handlers of the emulator's commands, grouped by the
// source that defines them, and the argument readers they share.
#ifndef TORVANE_TOOLS_CAMERA_HANDLERS_H
#define TORVANE_TOOLS_CAMERA_HANDLERS_H

#include <string>

#include "camera/CommandTable.h"
#include "camera/Session.h"
#include "camera/SchemeExplain.h"
#include "ispsim.h"

// --- argument readers (CommandTable.cpp); each reports its own error ---
// True when token is a whole decimal number (blanks before it, an optional
// sign, digits and nothing after) that fits 32 bits; no report.
bool wholeNumber(const std::string& token, int& value);
// A whole decimal number that fits 32 bits; `what` names it in the error.
bool readInt(EmuSession& s, const std::string& token, const char* what, int& value);
// A key number or name ("34", "KEY_BRIGHTNESS", "brightness").
bool readKey(EmuSession& s, const std::string& token, u32& key);
// "on"/"off" or 1/0.
bool readSwitch(EmuSession& s, const std::string& token, bool& on);

// --- the controller's operations (HostCommands.cpp) ---
void cmdSet(EmuSession& s, const EmuArgs& a);
void cmdApply(EmuSession& s, const EmuArgs& a);
void cmdGet(EmuSession& s, const EmuArgs& a);
void cmdDump(EmuSession& s, const EmuArgs& a);
void cmdFlush(EmuSession& s, const EmuArgs& a);
void cmdRestore(EmuSession& s, const EmuArgs& a);
void cmdReload(EmuSession& s, const EmuArgs& a);
void cmdFactoryReset(EmuSession& s, const EmuArgs& a);
void cmdExecStatus(EmuSession& s, const EmuArgs& a);
void cmdSensorCheck(EmuSession& s, const EmuArgs& a);
void cmdScheme(EmuSession& s, const EmuArgs& a);
void cmdMode(EmuSession& s, const EmuArgs& a);
void cmdWindow(EmuSession& s, const EmuArgs& a);
void cmdMirror(EmuSession& s, const EmuArgs& a);
void cmdBeaway(EmuSession& s, const EmuArgs& a);
void cmdDnMode(EmuSession& s, const EmuArgs& a);
void cmdDnState(EmuSession& s, const EmuArgs& a);
void cmdWdr(EmuSession& s, const EmuArgs& a);
void cmdFlags(EmuSession& s, const EmuArgs& a);
void cmdStyle(EmuSession& s, const EmuArgs& a);
void cmdUi(EmuSession& s, const EmuArgs& a);
void cmdRange(EmuSession& s, const EmuArgs& a);
void cmdVersion(EmuSession& s, const EmuArgs& a);
void cmdZoom(EmuSession& s, const EmuArgs& a);
void cmdFocus(EmuSession& s, const EmuArgs& a);
void cmdFocusMode(EmuSession& s, const EmuArgs& a);
void cmdAfStat(EmuSession& s, const EmuArgs& a);
void cmdLock(EmuSession& s, const EmuArgs& a);
void cmdPtz(EmuSession& s, const EmuArgs& a);
void cmdIris(EmuSession& s, const EmuArgs& a);
void cmdShutter(EmuSession& s, const EmuArgs& a);
void cmdIr(EmuSession& s, const EmuArgs& a);
void cmdWhite(EmuSession& s, const EmuArgs& a);
void cmdWhiteMode(EmuSession& s, const EmuArgs& a);
void cmdIa(EmuSession& s, const EmuArgs& a);
void cmdNotify(EmuSession& s, const EmuArgs& a);

// --- explaining schemes (ExplainCommands.cpp) ---
void cmdWhy(EmuSession& s, const EmuArgs& a);
void cmdDiff(EmuSession& s, const EmuArgs& a);
// The world of the selected channel as SchemeExplain takes it: the device
// clock and the ISP's day/night state, read without a call of the controller.
SchemeWorld emuWorld(EmuSession& s);

// --- the world around the camera and the session (WorldCommands.cpp) ---
void cmdDayNight(EmuSession& s, const EmuArgs& a);
void cmdClock(EmuSession& s, const EmuArgs& a);
void cmdSpeed(EmuSession& s, const EmuArgs& a);
void cmdWait(EmuSession& s, const EmuArgs& a);
void cmdDebug(EmuSession& s, const EmuArgs& a);
void cmdErrLog(EmuSession& s, const EmuArgs& a);
void cmdIspLog(EmuSession& s, const EmuArgs& a);
void cmdFail(EmuSession& s, const EmuArgs& a);
void cmdVideo(EmuSession& s, const EmuArgs& a);
void cmdChannel(EmuSession& s, const EmuArgs& a);
void cmdStatus(EmuSession& s, const EmuArgs& a);
void cmdRestart(EmuSession& s, const EmuArgs& a);
void cmdEcho(EmuSession& s, const EmuArgs& a);
void cmdHelp(EmuSession& s, const EmuArgs& a);

// A time of day "HH:MM" or "HH:MM:SS"; false for anything else.
bool parseClockText(const std::string& text, int& hour, int& minute, int& second);

// One ISP call as the ISP log shows it: "ch0 34 KEY_BRIGHTNESS set 50 -> 0"
// (named), or as a recording holds it: "ch0 34 set 50 -> 0", "-" for no
// words. At most maxWords words, then ",...".
std::string describeIspCall(const ispsim::Call& call, bool named, size_t maxWords);

// The help text: every command by group, or one command in detail.
void printHelp(EmuSession& s, const std::string& topic);

#endif
