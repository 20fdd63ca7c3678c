// The password that unlocks the window in secure mode, kept as a bcrypt hash
// in the "secure_password" setting (empty = no password).
#pragma once

#include <string>

#include "common/result.h"
#include "settings/service.h"

namespace kelvor::services {

// bcrypt reads at most this many bytes; longer passwords are refused rather than cut.
inline constexpr std::size_t kMaxLockPasswordBytes = 72;

// Empty pw clears the password. Otherwise stores a fresh $2a$ cost-10 hash;
// longer than 72 bytes → "bcrypt: password length exceeds 72 bytes", nothing stored.
Status setSecurePassword(settings::Service& settings, const std::string& pw);

// Never fails: true when no password is set or pw matches the stored hash;
// false for any other text and for a stored value that is not a valid hash.
bool verifySecurePassword(settings::Service& settings, const std::string& pw);

}  // namespace kelvor::services
