// Identifiers and random bytes from the system's cryptographic source.
#pragma once

#include <cstddef>
#include <string>

#include "common/result.h"

namespace kelvor {

// A random version 4 UUID in canonical lower-case 36-character form.
std::string newUUID();

// n bytes from the cryptographic random source.
Result<std::string> randomBytes(std::size_t n);

// Lower-case hexadecimal text of the bytes.
std::string toHex(std::string_view bytes);

}  // namespace kelvor
