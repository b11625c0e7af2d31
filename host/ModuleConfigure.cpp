// ModuleConfigure and the parser of the XML module configuration file.
#include "interfaces/ModuleConfigure.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tinyxml.h>

namespace {

// Element and attribute names of the module configuration file (see host/README.md).
const char* const kRootElement = "moduleConfig";
const char* const kHardwareElement = "hardware";
const char* const kModuleElement = "module";
const char* const kModelAttribute = "model";
const char* const kCodeAttribute = "code";
const char* const kChannelAttribute = "channel";
const char* const kIdAttribute = "id";
const char* const kDetailAttribute = "detail";
const char* const kParametersAttribute = "parameters";
// Channels count from 1, as the host numbers its video channels.
const int kFirstChannel = 1;
// A module without an id attribute.
const int kDefaultModuleId = 0;
// TinyXML steps over a UTF-8 sequence by the length its lead byte announces, up to 4 bytes,
// without looking at what it skips: a file ending in a lone lead byte would take it past a
// single terminator. The text is parsed with this many NUL bytes after its end.
const size_t kParseSpareNuls = 8;

// The whole file with kParseSpareNuls NUL bytes after it; false when it cannot be read.
bool readPadded(const std::string& path, std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char chunk[4096];
    size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        text.append(chunk, count);
    bool whole = std::ferror(file) == 0;
    std::fclose(file);
    text.append(kParseSpareNuls, '\0');
    return whole;
}

struct ChannelModule {
    int nChannel;
    ModuleConfigure objModule;
};

bool wholeNumber(const char* text, int& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    errno = 0;
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

std::string attributeText(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value != nullptr ? std::string(value) : std::string();
}

// A hardware block applies when each of its model and code attributes is absent or equal.
bool hardwareMatches(const TiXmlElement* hardware, const std::string& model,
                     const std::string& code)
{
    const char* blockModel = hardware->Attribute(kModelAttribute);
    const char* blockCode = hardware->Attribute(kCodeAttribute);
    return (blockModel == nullptr || model == blockModel) &&
           (blockCode == nullptr || code == blockCode);
}

// A module entry; false (entry skipped) without a channel of at least 1 or with an id that
// is not a number.
bool readModule(const TiXmlElement* element, ChannelModule& entry)
{
    if (!wholeNumber(element->Attribute(kChannelAttribute), entry.nChannel) ||
        entry.nChannel < kFirstChannel)
        return false;
    int id = kDefaultModuleId;
    const char* idText = element->Attribute(kIdAttribute);
    if (idText != nullptr && !wholeNumber(idText, id))
        return false;
    entry.objModule.setModuleId(id);
    entry.objModule.setDetail(attributeText(element, kDetailAttribute));
    entry.objModule.setParameters(attributeText(element, kParametersAttribute));
    return true;
}

void collectModules(const TiXmlElement* hardware, std::vector<ChannelModule>& found)
{
    for (const TiXmlElement* element = hardware->FirstChildElement(kModuleElement);
         element != nullptr; element = element->NextSiblingElement(kModuleElement)) {
        ChannelModule entry;
        if (readModule(element, entry))
            found.push_back(entry);
    }
}

}  // namespace

ModuleConfigure::ModuleConfigure() : m_nModuleId(kDefaultModuleId) {}

bool ModuleConfigureParser::parse(const std::string& path, const std::string& hardwareModel,
                                  const std::string& hardwareCode,
                                  std::vector<ModuleConfigure>& modules)
{
    std::string text;
    if (!readPadded(path, text))
        return false;
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
        return false;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), kRootElement) != 0)
        return false;

    std::vector<ChannelModule> found;
    for (const TiXmlElement* hardware = root->FirstChildElement(kHardwareElement);
         hardware != nullptr; hardware = hardware->NextSiblingElement(kHardwareElement)) {
        if (hardwareMatches(hardware, hardwareModel, hardwareCode))
            collectModules(hardware, found);
    }
    // Channel order; entries of one channel keep their order in the file.
    std::stable_sort(
        found.begin(), found.end(),
        [](const ChannelModule& a, const ChannelModule& b) { return a.nChannel < b.nChannel; });
    for (const ChannelModule& entry : found)
        modules.push_back(entry.objModule);
    return true;
}
