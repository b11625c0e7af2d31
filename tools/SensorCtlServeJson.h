// The JSON of serve's API: request bodies and their fields, answers and refusals.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tools/SensorCtlServeHttp.h"

namespace sensorctl {

// The type of every API body, asked and answered.
extern const char* const kServeJsonType;

// A request's JSON body as an object; false (with the reason) for anything else. An empty body
// reads as an empty object, for the operations that take no fields.
bool readBody(const HttpRequest& p_objRequest, nlohmann::json& p_objBody, std::string& p_strWhy);

// A whole number field within int's range; false (with the reason) otherwise.
bool intField(const nlohmann::json& p_objBody, const char* p_szName, int& p_nValue,
              std::string& p_strWhy);

// A field that is true or false; false (with the reason) otherwise.
bool boolField(const nlohmann::json& p_objBody, const char* p_szName, bool& p_bValue,
               std::string& p_strWhy);

// Answers p_objBody with the status; text that is not UTF-8 is replaced, never thrown.
void reply(HttpResponse& p_objResponse, int p_nStatus, const nlohmann::json& p_objBody);

// Answers {"error": p_strWhy} with the status.
void refuse(HttpResponse& p_objResponse, int p_nStatus, const std::string& p_strWhy);

}  // namespace sensorctl
