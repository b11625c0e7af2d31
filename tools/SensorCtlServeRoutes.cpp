// serve's routes: which path reaches which operation, and how its body is read.
#include "tools/SensorCtlServeRoutes.h"

#include <functional>
#include <string>
#include <utility>

#include "tools/SensorCtlServeJson.h"

using nlohmann::json;

namespace sensorctl {

namespace {

// The services a client finds the imaging service and the video source through, and that one.
const char* const kOnvifServicePaths[] = {"/onvif/device_service", "/onvif/media_service",
                                          "/onvif/imaging_service"};

}  // namespace

// Registers the page's files, the reading operations and the changing ones. The handlers run long
// after this method has returned, so they refer only to the page vector and the state, and copy
// whatever comes from the local tables.
void addRoutes(HttpRoutes& p_objRoutes, ServeState& p_objState,
               const std::vector<PageFile>& p_vecPage)
{
    for (const PageFile& stFile : p_vecPage) {
        // The handler keeps a reference to the vector's element, not a copy. Adding to the vector
        // or clearing it after this point would leave the handler with a dangling reference.
        p_objRoutes.add("GET", stFile.strUrl,
                        [&stFile](const HttpRequest&, HttpResponse& p_objResponse) {
                            p_objResponse.vecHeaders.emplace_back("Cache-Control", "no-store");
                            p_objResponse.strType = stFile.strType;
                            p_objResponse.strBody = stFile.strContent;
                        });
    }
    typedef void (ServeState::*ReadOperation)(HttpResponse&);
    const std::vector<std::pair<const char*, ReadOperation>> vecReadOperations = {
        {"/api/style", &ServeState::style},
        {"/api/values", &ServeState::values},
        {"/api/status", &ServeState::status},
        {"/api/merge", &ServeState::merge},
    };
    for (const auto& stOperation : vecReadOperations) {
        // Copied out of the table because the table is gone once addRoutes returns; the handler
        // captures the pointer by value.
        ReadOperation pOperation = stOperation.second;
        p_objRoutes.add("GET", stOperation.first,
                        [&p_objState, pOperation](const HttpRequest& p_objRequest,
                                                  HttpResponse& p_objResponse) {
                            (p_objState.*pOperation)(p_objResponse);
                            // Runs after the operation, when the answer's body exists and the
                            // operation has released the state's mutex. attachReports locks that
                            // mutex itself, so calling it from inside an operation would deadlock.
                            p_objState.attachReports(p_objRequest, p_objResponse);
                        });
    }

    // POST operations: the body is read (an empty one as {}) before each runs; flush and last
    // take nothing from it.
    typedef std::function<void(ServeState&, const json&, HttpResponse&)> PostOperation;
    // Wraps an operation that takes only a response into the shape of the others, so that one
    // table and one loop serve both kinds.
    auto fnIgnoringBody = [](void (ServeState::*p_pOperation)(HttpResponse&)) {
        return PostOperation(
            [p_pOperation](ServeState& p_objOn, const json&, HttpResponse& p_objResponse) {
                (p_objOn.*p_pOperation)(p_objResponse);
            });
    };
    // The operations with a body convert straight to PostOperation: the function object calls the
    // member on the state it is passed as first argument.
    const std::vector<std::pair<const char*, PostOperation>> vecPostOperations = {
        {"/api/set", &ServeState::set},
        {"/api/scheme", &ServeState::scheme},
        {"/api/mode", &ServeState::mode},
        {"/api/restore", &ServeState::restore},
        {"/api/reset", &ServeState::reset},
        {"/api/clock", &ServeState::clock},
        {"/api/daynight", &ServeState::dayNight},
        {"/api/lux", &ServeState::lux},
        {"/api/flush", fnIgnoringBody(&ServeState::flush)},
        {"/api/last", fnIgnoringBody(&ServeState::last)},
    };
    for (const auto& stOperation : vecPostOperations) {
        PostOperation fnOperation = stOperation.second;
        p_objRoutes.add("POST", stOperation.first,
                        [&p_objState, fnOperation](const HttpRequest& p_objRequest,
                                                   HttpResponse& p_objResponse) {
                            json objBody;
                            std::string strWhy;
                            // A body that cannot be read ends the request with 400 before the
                            // operation runs, so the channel is untouched and there are no reports
                            // of it to attach.
                            if (!readBody(p_objRequest, objBody, strWhy))
                                return refuse(p_objResponse, 400, strWhy);
                            fnOperation(p_objState, objBody, p_objResponse);
                            p_objState.attachReports(p_objRequest, p_objResponse);
                        });
    }
}

// All the service paths share one handler. The request's path goes along to handle, so the
// endpoint can tell which service was asked. Status, type and body are taken over from its answer
// as they are, and no library reports are added, since the body is not the API's JSON.
void addOnvifRoutes(HttpRoutes& p_objRoutes, OnvifEndpoint& p_objOnvif)
{
    for (const char* szPath : kOnvifServicePaths)
        p_objRoutes.add("POST", szPath,
                        [&p_objOnvif](const HttpRequest& p_stRequest, HttpResponse& p_stResponse) {
                            const sensoronvif::SensorOnvifHttpAnswer stAnswer = p_objOnvif.handle(
                                p_stRequest.strPath, p_stRequest.header("content-type"),
                                p_stRequest.strBody);
                            p_stResponse.nStatus = stAnswer.nStatus;
                            p_stResponse.strType = stAnswer.strContentType;
                            p_stResponse.strBody = stAnswer.strBody;
                        });
}

}  // namespace sensorctl
