// Host zoom/focus parameters; while the lock is on, the controller skips lens commands.
#pragma once

#include "interfaces/SensorTypes.h"

class OV_HOST_API SensorZoomFocusParam {
public:
    SensorZoomFocusParam() : m_bLockZoomFocusEnable(false) {}

    bool getLockZoomFocusEnable() const { return m_bLockZoomFocusEnable; }
    void setLockZoomFocusEnable(bool enable) { m_bLockZoomFocusEnable = enable; }

private:
    bool m_bLockZoomFocusEnable;
};
