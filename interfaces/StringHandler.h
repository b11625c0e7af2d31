// Host string helpers: splitting at a separator and stream-style number parsing.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "interfaces/SensorTypes.h"

class OV_HOST_API StringHandler {
public:
    // Appends the pieces of text between separators, empty pieces included; an empty text has
    // none.
    static void split(const std::string& text, std::vector<std::string>& pieces,
                      const std::string& separator);

    // Reads a value as stream extraction does; a text without a number gives T().
    template <typename T>
    static T str2type(const std::string& text)
    {
        std::istringstream in(text);
        T value = T();
        in >> value;
        return value;
    }
};
