// sensorctl serve where the tool was built without its HTTP server (the camera's armhf build).
#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlOutput.h"

namespace sensorctl {

Outcome cmdServe(Session&, Channel&, const Invocation&)
{
    error("serve",
          "this sensorctl was built without its web server (the armhf build); run serve "
          "from the PC build");
    return Outcome::Failed;
}

}  // namespace sensorctl
