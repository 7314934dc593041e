// SensorZoomFocusParam: the host's zoom/focus settings; while the lock is on
// the library suppresses zoom and focus commands.
#ifndef TORVANE_PLATFORM_SENSORZOOMFOCUSPARAM_H
#define TORVANE_PLATFORM_SENSORZOOMFOCUSPARAM_H

class SensorZoomFocusParam {
public:
    SensorZoomFocusParam() : m_bLock(false) {}
    void setLockZoomFocusEnable(bool lock) { m_bLock = lock; }
    bool getLockZoomFocusEnable() const { return m_bLock; }

private:
    bool m_bLock;
};

#endif
