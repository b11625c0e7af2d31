// serve's route table: the page's files, the JSON API on the channel, the ONVIF services.
#pragma once

#include <vector>

#include "tools/SensorCtlOnvif.h"
#include "tools/SensorCtlServeHttp.h"
#include "tools/SensorCtlServePages.h"
#include "tools/SensorCtlServeState.h"

namespace sensorctl {

// The page's files (GET, never cached) and the API (/api/...) on p_objState. Each API route
// answers the library's reports of its request with it; a changing route reads its JSON body
// first. p_vecPage and p_objState must outlive the routes.
void addRoutes(HttpRoutes& p_objRoutes, ServeState& p_objState,
               const std::vector<PageFile>& p_vecPage);

// Each ONVIF service's SOAP requests handed to p_objOnvif, which checks their type and token
// itself. p_objOnvif must outlive the routes.
void addOnvifRoutes(HttpRoutes& p_objRoutes, OnvifEndpoint& p_objOnvif);

}  // namespace sensorctl
