// Helpers every test area uses: captured standard output, KeyVal rows that compare and print,
// and XML documents compared by structure.
#pragma once

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <tinyxml.h>

#include "interfaces/SensorTypes.h"

// Rows compare and print by key and value; both live beside KeyVal so that lookup finds them.
inline bool operator==(const KeyVal& a, const KeyVal& b)
{
    return a.key == b.key && a.value == b.value;
}

inline std::ostream& operator<<(std::ostream& out, const KeyVal& row)
{
    return out << "(" << row.key << "," << row.value << ")";
}

// Runs body with standard output captured and returns what it printed.
template <typename Body>
std::string captureStdout(Body body)
{
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
}

namespace sensortest {

// The text of a document as TinyXML itself prints it, so documents compare by structure and
// not by the whitespace a test happened to type.
inline std::string canonical(const std::string& p_strXml)
{
    TiXmlDocument objDoc;
    objDoc.Parse(p_strXml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    TiXmlPrinter objPrinter;
    objDoc.Accept(&objPrinter);
    return objPrinter.Str();
}

}  // namespace sensortest
