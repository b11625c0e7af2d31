// The page's picture of the day: the simulated day the channel's current settings would give,
// drawn by the day command itself on a copy of the camera, so that the live channel is not
// touched and the page shows what `sensorctl day --plot` writes.
#pragma once

namespace sensorctl {

class Channel;
class HttpRoutes;
class Session;

// GET /api/day: {"svg": the plot, "flips", "switches", "quick_flips", "thresholds":
// {"day_to_night", "night_to_day", "delay"}, "oscillation": the warning or null}. The day runs
// from 00:00 over 24 h on the light curve, in a child sensorctl on a scratch copy of the root
// holding every scheme's table as the channel has it now (saved or not), the parameter mode
// and, while the host chooses, the current scheme. Runs on the server's polling thread like
// every route, and waits at most kDayRunSeconds for the child.
void addDayRoutes(HttpRoutes& p_objRoutes, Session& p_objSession, Channel& p_objChannel);

// A child that has not drawn the day by then is killed and the request answered 500: the day
// takes well under a second when the child's waits are scaled to nothing.
const int kDayRunSeconds = 20;

}  // namespace sensorctl
