// The JSON of serve's API: bodies read strictly, answers that never throw.
#include "tools/SensorCtlServeJson.h"

#include <algorithm>
#include <climits>

using nlohmann::json;

namespace sensorctl {

const char* const kServeJsonType = "application/json";

// A request's JSON body as an object; false (with the reason) for anything else. An empty body
// reads as an empty object, for the operations that take no fields.
bool readBody(const HttpRequest& p_objRequest, json& p_objBody, std::string& p_strWhy)
{
    // A page of another site may post a plain-text form to this address without asking; a
    // JSON body needs the browser's permission first, which this server never gives.
    std::string strType = p_objRequest.header("content-type");
    strType = strType.substr(0, strType.find(';'));
    if (strType != kServeJsonType) {
        p_strWhy = "the body must be sent as Content-Type: application/json";
        return false;
    }
    if (p_objRequest.strBody.empty()) {
        p_objBody = json::object();
        return true;
    }
    p_objBody = json::parse(p_objRequest.strBody, nullptr, false);
    if (p_objBody.is_discarded()) {
        p_strWhy = "the body is not JSON";
        return false;
    }
    if (!p_objBody.is_object()) {
        p_strWhy = "the body is not a JSON object";
        return false;
    }
    return true;
}

// A whole number field within int's range; false (with the reason) otherwise.
bool intField(const json& p_objBody, const char* p_szName, int& p_nValue, std::string& p_strWhy)
{
    auto found = p_objBody.find(p_szName);
    if (found == p_objBody.end()) {
        p_strWhy = std::string("missing field \"") + p_szName + "\"";
        return false;
    }
    if (!found->is_number_integer()) {
        p_strWhy = std::string("field \"") + p_szName + "\" is not a whole number";
        return false;
    }
    long long nValue = found->is_number_unsigned()
                           ? static_cast<long long>(std::min<unsigned long long>(
                                 found->get<unsigned long long>(), 1ULL << 40))
                           : found->get<long long>();
    if (nValue < INT_MIN || nValue > INT_MAX) {
        p_strWhy = std::string("field \"") + p_szName + "\" is out of range";
        return false;
    }
    p_nValue = static_cast<int>(nValue);
    return true;
}

bool boolField(const json& p_objBody, const char* p_szName, bool& p_bValue, std::string& p_strWhy)
{
    auto found = p_objBody.find(p_szName);
    if (found == p_objBody.end() || !found->is_boolean()) {
        p_strWhy = std::string("field \"") + p_szName + "\" must be true or false";
        return false;
    }
    p_bValue = found->get<bool>();
    return true;
}

void reply(HttpResponse& p_objResponse, int p_nStatus, const json& p_objBody)
{
    p_objResponse.nStatus = p_nStatus;
    p_objResponse.strType = kServeJsonType;
    // Invalid UTF-8 in a style label must not turn the answer into an exception.
    p_objResponse.strBody = p_objBody.dump(-1, ' ', false, json::error_handler_t::replace);
}

void refuse(HttpResponse& p_objResponse, int p_nStatus, const std::string& p_strWhy)
{
    reply(p_objResponse, p_nStatus, json{{"error", p_strWhy}});
}

}  // namespace sensorctl
