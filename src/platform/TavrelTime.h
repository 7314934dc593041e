// TavrelTime: a time span and a blocking wait for it.
#ifndef TORVANE_PLATFORM_TAVRELTIME_H
#define TORVANE_PLATFORM_TAVRELTIME_H

class TavrelTime {
public:
    TavrelTime(long seconds, long microseconds) : m_nSeconds(seconds), m_nMicroseconds(microseconds) {}
    // Blocks for the span.
    void wait() const;
    long getSeconds() const { return m_nSeconds; }
    long getMicroseconds() const { return m_nMicroseconds; }

private:
    long m_nSeconds;
    long m_nMicroseconds;
};

#endif
