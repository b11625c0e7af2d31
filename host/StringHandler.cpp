// StringHandler: splitting a text at a separator.
#include "interfaces/StringHandler.h"

void StringHandler::split(const std::string& text, std::vector<std::string>& pieces,
                          const std::string& separator)
{
    // An empty text has no pieces; an empty separator leaves the text whole.
    if (text.empty())
        return;
    if (separator.empty()) {
        pieces.push_back(text);
        return;
    }
    size_t start = 0;
    for (;;) {
        size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}
