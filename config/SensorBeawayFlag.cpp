// The process-wide beaway display flag.
#include "config/SensorBeawayFlag.h"

// Shown until a controller finds that its device cannot carry the overlay.
std::atomic<bool> g_bShoWBeawayFalg{true};

void setshowBeawayFalg(bool p_bShow)
{
    g_bShoWBeawayFalg.store(p_bShow);
}

bool getshowBeawayFalg()
{
    return g_bShoWBeawayFalg.load();
}
