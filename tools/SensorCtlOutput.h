// sensorctl's output: the result stream (text or one JSON document per command), one-line
// errors, progress notes and the trace stream.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "interfaces/SensorTypes.h"

namespace sensorctl {

// Results go to the process's original standard output through a descriptor of their own, so
// that standard output itself can be taken over for what the library prints.
void useResultStream();
FILE* resultStream();

// What to do when a write of the results fails because their reader went away (EPIPE, with
// SIGPIPE ignored): the handler runs in the writing thread, in no signal handler, and is not
// expected to return (sensorctl removes its scratch copy and ends).
void onResultsClosed(void (*p_pfnHandler)());

// --json: every command writes one JSON document (one line) instead of its text.
void setJsonOutput(bool p_bJson);
bool jsonOutput();
// The document of the command that is running; its fields are the command's results.
nlohmann::json& document();
// Starts the document of a command ("command": its name).
void beginDocument(const std::string& p_strCommand);
// Ends it with its outcome ("status": "ok", "failed" or "refused") and writes it (JSON only).
void endDocument(const char* p_szStatus);

// A result line (printf form, the caller ends it with "\n"). Under --json the text of a command
// without a JSON form of its own is kept in its document's "text" lines.
void result(const char* p_szFormat, ...) __attribute__((format(printf, 1, 2)));
// "sensorctl: <what>: <problem>" on standard error; also kept in the document's "errors".
void error(const std::string& p_strWhat, const char* p_szFormat, ...)
    __attribute__((format(printf, 2, 3)));
// "sensorctl: warning: <what>: <problem>" on standard error; kept in the document's "warnings".
void warning(const std::string& p_strWhat, const char* p_szFormat, ...)
    __attribute__((format(printf, 2, 3)));
// "sensorctl: <note>" on standard error, for a person who is waiting.
void progress(const char* p_szFormat, ...) __attribute__((format(printf, 1, 2)));

// Where --trace lines go: standard error for text, trace documents in the result stream for
// --json ({"trace": SOURCE, "text": LINE}). Never the text results.
FILE* traceStream();

// One record as a line: "(key,value)" padded to a column, then the key's name.
// With a note (a choice's label), it follows the name in double quotes.
void resultPair(const KeyVal& p_stKeyVal, const std::string& p_strNote = std::string());
void resultPairs(const KeyVal* p_pTable, u32 p_nRows);
// Records as JSON: [{"key": K, "name": "KEY_...", "value": V}, ...].
nlohmann::json pairsJson(const KeyVal* p_pTable, u32 p_nRows);

}  // namespace sensorctl
