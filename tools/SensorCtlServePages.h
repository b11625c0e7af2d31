// What serve shows: the page's own files, and the channel's style and merge as the page reads
// them (JSON built from the documents, no HTTP).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sensorctl {

class ToolController;

// One file of the page as it is served.
struct PageFile {
    std::string strUrl;   // the path it is asked for
    std::string strType;  // its Content-Type
    std::string strContent;
};

// Reads the page's files from the data folder beside the samples (share/sensorctl/web), once at
// start, so that no request reaches the file system; false after a one-line error.
bool loadPage(std::vector<PageFile>& p_vecFiles);

// The page's description of a style: one tab per first-level element, its controls in order
// with their kind, range and choices.
nlohmann::json describeStyle(const std::string& p_strStyle);

// The merge view of the channel: the merged style before and after the adaptation, what the
// adaptation changed control by control, and why each diversity block of the style's family
// applies or not. Reads the camera's files; the caller holds the channel's lock.
nlohmann::json mergeView(ToolController& p_objController);

// The whole file as bytes; false when it cannot be opened.
bool readWholeFile(const std::string& p_strPath, std::string& p_strText);

}  // namespace sensorctl
