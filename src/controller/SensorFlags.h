// SensorFlags: the controller's state bits. Every change of the word is one
// atomic operation, so a host thread and the sensor thread can never lose
// each other's updates (a lost clear would leave a busy bit set for ever).
#ifndef TORVANE_CONTROLLER_SENSORFLAGS_H
#define TORVANE_CONTROLLER_SENSORFLAGS_H

#include <atomic>

#include "platform/types.h"

class SensorFlags {
public:
    enum Bit {
        initializing_flag = 0x01,    // init is running
        uninitializing_flag = 0x02,  // uinit is running
        initialized_flag = 0x04,     // between the end of init and uinit
        resetting_flag = 0x08,       // factory reset
        reloading_flag = 0x10,       // reload of the saved scheme
        switching_flag = 0x20        // switch_to / LPR_switch_to
    };
    enum Mask {
        busy_mask = 0x38,            // a whole scheme is being applied
        user_command_mask = 0x39     // one-shot user commands are ignored
    };

    SensorFlags() : m_nWord(0) {}

    void set(u32 bits) { m_nWord.fetch_or(bits); }
    void clear(u32 bits) { m_nWord.fetch_and(~bits); }
    void clearAll() { m_nWord.store(0); }
    bool test(u32 bits) const { return (m_nWord.load() & bits) != 0; }
    u32 word() const { return m_nWord.load(); }

    // Sets bit in one step if no bit of mask is set; false (nothing changed)
    // otherwise. A whole-scheme application claims its busy bit this way
    // before it starts, so two of them never run at once.
    bool tryClaim(u32 bit, u32 mask = busy_mask) {
        u32 expected = m_nWord.load();
        while ((expected & mask) == 0) {
            if (m_nWord.compare_exchange_weak(expected, expected | bit)) return true;
        }
        return false;
    }

private:
    SensorFlags(const SensorFlags&);
    SensorFlags& operator=(const SensorFlags&);
    std::atomic<u32> m_nWord;
};

// Clears bits of a flag word when the scope ends, however it ends: the busy
// bits are held like the locks, so a host callback that throws in the middle
// of a switch, a reload or a reset leaves no bit set behind it (a bit left
// set would make every later switch, mode change and reset wait for ever).
class SensorFlagScope {
public:
    SensorFlagScope(SensorFlags& flags, u32 bits) : m_flags(flags), m_nBits(bits) {}
    ~SensorFlagScope() { m_flags.clear(m_nBits); }

private:
    SensorFlagScope(const SensorFlagScope&);
    SensorFlagScope& operator=(const SensorFlagScope&);
    SensorFlags& m_flags;
    u32 m_nBits;
};

#endif
