// The two small codecs the password digest of a UsernameToken needs: SHA-1 and base64.
#pragma once

#include <string>

namespace sensoronvif {

// The 20-byte SHA-1 digest of p_strData (as raw bytes).
std::string sha1(const std::string& p_strData);

// Standard base64 with padding.
std::string base64Encode(const std::string& p_strData);
// Decodes standard base64; white space is skipped. False for any other character, for a
// length that is not a whole number of groups, or for padding in the middle.
bool base64Decode(const std::string& p_strText, std::string& p_strData);

// True when both texts are equal, in a time that depends on their lengths only.
bool equalConstantTime(const std::string& p_strA, const std::string& p_strB);

}  // namespace sensoronvif
