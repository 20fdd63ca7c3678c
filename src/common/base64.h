// Base64 through OpenSSL's encoder, in the standard and URL-safe alphabets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvor {

// Standard alphabet with "=" padding.
std::string base64Encode(std::string_view bytes);

// Strict decode of padded standard Base64; nullopt on any malformed input.
std::optional<std::string> base64Decode(std::string_view text);

// URL-safe alphabet ("-", "_") without padding.
std::string base64UrlEncodeUnpadded(std::string_view bytes);

}  // namespace kelvor
