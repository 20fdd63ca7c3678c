// Reads optional members of a JSON object into plain fields: a missing or null
// member leaves the field as it is; a member of the wrong type is recorded as
// "field <key>: expected <type>" (the first one only).
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace kelvor {

class JsonFields {
 public:
  explicit JsonFields(const nlohmann::json& j) : j_(j) {}

  void text(const char* key, std::string& out) {
    if (const auto* v = find(key)) {
      if (v->is_string()) out = v->get<std::string>();
      else fail(key, "string");
    }
  }
  // Whole numbers that fit in 64 bits; fractions are refused.
  void integer(const char* key, int64_t& out) {
    if (const auto* v = find(key)) {
      if (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
        fail(key, "integer");
      } else if (v->is_number_integer()) {
        out = v->get<int64_t>();
      } else {
        fail(key, "integer");
      }
    }
  }
  void boolean(const char* key, bool& out) {
    if (const auto* v = find(key)) {
      if (v->is_boolean()) out = v->get<bool>();
      else fail(key, "boolean");
    }
  }
  // Empty when every member read so far had the right type.
  const std::string& error() const { return error_; }

 private:
  const nlohmann::json* find(const char* key) const {
    auto it = j_.find(key);
    return it == j_.end() || it->is_null() ? nullptr : &*it;
  }
  void fail(const char* key, const char* want) {
    if (error_.empty()) error_ = std::string("field ") + key + ": expected " + want;
  }
  const nlohmann::json& j_;
  std::string error_;
};

}  // namespace kelvor
