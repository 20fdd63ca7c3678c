// Owners for C library handles: Handle<T, Fn> is a unique_ptr that frees its
// pointer with Fn (ssh_free, EVP_PKEY_free, g_free, curl_easy_cleanup, ...).
#pragma once

#include <memory>

namespace kelvor {

template <auto Fn>
struct FreeWith {
  template <class P>
  void operator()(P* p) const noexcept {
    if (p != nullptr) Fn(p);
  }
};

template <class T, auto Fn>
using Handle = std::unique_ptr<T, FreeWith<Fn>>;

}  // namespace kelvor
