// hostsim: the control panel of the host framework stand-in. Tests and the
// emulator steer the device clock and the sleeps through it and read how much
// the library slept. Every function is thread-safe, so it may be called while
// a GThread runs.
#ifndef TORVANE_HOSTSIM_HOSTSIM_H
#define TORVANE_HOSTSIM_HOSTSIM_H

namespace hostsim {

// Device clock back to the system clock, sleeps instant (scale 0), counters
// zeroed, stepped passes off. A process that never calls reset() sleeps in real time.
void reset();

// The device clock reads this fixed local time (with today's date) until it
// is changed again.
void setDeviceTime(int hour, int minute, int second = 0);
// The device clock follows the system clock again.
void useSystemClock();

// TavrelTime::wait sleeps the requested span times factor: 1 real time,
// 0 instant (the wait only yields the processor). Negative counts as 0.
void setSleepScale(double factor);

// Number of TavrelTime::wait calls so far.
unsigned long long sleepCount();
// Total span requested by those waits, unscaled, in microseconds.
unsigned long long sleptMicroseconds();

// Stepped passes. While on, a GThread calls its body only when a pass has
// been granted to it: runPasses(n) grants every GThread n more calls and
// returns, with the number of threads it granted, once each has made them
// (or stopped). No body runs between two runPasses, so a driver that only
// calls runPasses on the threads' behalf sees them act at exactly those
// points, whatever real time passes. Stopping a thread never waits for a
// grant. Off by default; turning it off lets every thread run freely again.
void setSteppedPasses(bool on);
bool steppedPasses();
int runPasses(int passes);

// The next GThread built cannot hold its body: its constructor reports and
// throws as the framework's reference-counted holder does when a copy finds
// its counter gone (KyRuntimeError "SafePointer Report:... Already destructed
// 1"), so a host sees the controller's constructor fail. Once; reset()
// withdraws it.
void failNextThreadBody();
// Answers sy_system in place of the shell: while set, every command is
// given to the responder, which returns true with the command's result in
// *result, and nothing runs. torvane retrace answers the shell commands as a
// trace says with it. NULL removes it; reset() too.
typedef bool (*SystemResponder)(const char* command, int* result);
void setSystemResponder(SystemResponder responder);
SystemResponder systemResponder();

// KyFile::open opens as a plain POSIX host framework may: in blocking mode
// and whatever the name holds, so a FIFO there waits for a writer and is then
// read. Tests use it to show that the library never leaves a name that may
// hold anything to the host's open. Off by default and after reset().
void setPlainFileOpens(bool on);

}  // namespace hostsim

#endif
