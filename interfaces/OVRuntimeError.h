// The library's exception class, raised only by misuse of the thread body's holder. The
// library exports it; it is declared here, beside the platform's SafePointer (GThread.h) that
// raises it, so that nothing of this folder includes a layer above it.
#pragma once

#include <exception>
#include <string>

#include "interfaces/SensorTypes.h"

class SENSOR_API OVRuntimeError : public std::exception {
public:
    explicit OVRuntimeError(const std::string& message) : m_strMessage(message) {}
    explicit OVRuntimeError(const char* const& message)
        : m_strMessage(message != nullptr ? message : "")
    {
    }
    ~OVRuntimeError() noexcept override {}

    const char* what() const noexcept override { return m_strMessage.c_str(); }

private:
    std::string m_strMessage;
};
