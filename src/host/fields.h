// The fields of the host and forward records, each listed once: the member,
// its JSON key, the column that keeps it and when it is left out of the JSON
// written. A field's type is its member's (text, 64-bit integer or flag) and
// its default is the member's initial value (empty, 0 or false): what a
// missing JSON key and a NULL column read as. The bridge JSON, the manager's
// SQL and the export file all walk these tables, in their order.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <variant>

#include "common/json_fields.h"
#include "host/types.h"

namespace kelvor::host {

// When a field is left out of the JSON written: never, or while it holds its
// default.
enum class Omit { Never, AtDefault };

template <class R>
using Member = std::variant<std::string R::*, int64_t R::*, bool R::*>;

template <class R>
struct Field {
  const char* key;     // JSON key on the bridge
  const char* column;  // column of the record's table
  Member<R> member;
  Omit omit = Omit::Never;
  // Key in the export file; none when the field is not exported.
  const char* exportKey = nullptr;
  Omit exportOmit = omit;
  // Kept encrypted in the table; in the export file only when secrets are asked for.
  bool secret = false;
  // Set when the row is first written; a later save leaves the column alone.
  bool fixed = false;
  // A column added to the table after its first layout. Such columns are read
  // after the timestamps, so that the timestamps keep their column indexes.
  bool added = false;
};

// clang-format off
inline constexpr std::array<Field<HostConfig>, 19> kHostFields = {{
    // Always in the export file: the file's entries name their jump hosts by it.
    {.key = "id", .column = "id", .member = &HostConfig::id, .omit = Omit::AtDefault,
     .exportKey = "exported_id", .exportOmit = Omit::Never, .fixed = true},
    {.key = "name", .column = "name", .member = &HostConfig::name, .exportKey = "name"},
    {.key = "host", .column = "host", .member = &HostConfig::host, .exportKey = "host"},
    {.key = "port", .column = "port", .member = &HostConfig::port, .exportKey = "port"},
    {.key = "username", .column = "username", .member = &HostConfig::username, .exportKey = "username"},
    {.key = "auth_type", .column = "auth_type", .member = &HostConfig::authType, .exportKey = "auth_type"},
    {.key = "password", .column = "password", .member = &HostConfig::password, .omit = Omit::AtDefault,
     .exportKey = "password", .secret = true},
    {.key = "key_file", .column = "key_file", .member = &HostConfig::keyFile, .omit = Omit::AtDefault,
     .exportKey = "key_file"},
    {.key = "key_passphrase", .column = "key_passphrase", .member = &HostConfig::keyPassphrase,
     .omit = Omit::AtDefault, .exportKey = "key_passphrase", .secret = true},
    {.key = "cert_file", .column = "cert_file", .member = &HostConfig::certFile, .omit = Omit::AtDefault,
     .exportKey = "cert_file"},
    // The export file names the jump host by its exported id.
    {.key = "jump_host_id", .column = "jump_host_id", .member = &HostConfig::jumpHostId, .omit = Omit::AtDefault,
     .exportKey = "jump_host_exported_id"},
    {.key = "color", .column = "color", .member = &HostConfig::color, .omit = Omit::AtDefault, .exportKey = "color"},
    {.key = "group", .column = "group_name", .member = &HostConfig::group, .omit = Omit::AtDefault,
     .exportKey = "group"},
    {.key = "favorite", .column = "favorite", .member = &HostConfig::favorite, .exportKey = "favorite"},
    {.key = "sort_order", .column = "sort_order", .member = &HostConfig::sortOrder, .exportKey = "sort_order"},
    {.key = "locked", .column = "locked", .member = &HostConfig::locked},
    {.key = "tmux_auto_attach", .column = "tmux_auto_attach", .member = &HostConfig::tmuxAutoAttach, .added = true},
    {.key = "tmux_session_name", .column = "tmux_session_name", .member = &HostConfig::tmuxSessionName,
     .omit = Omit::AtDefault, .added = true},
    // Beyond the record's first keys: written only when on, so a record
    // without it reads exactly as before.
    {.key = "auto_reconnect", .column = "auto_reconnect", .member = &HostConfig::autoReconnect,
     .omit = Omit::AtDefault, .added = true},
}};

inline constexpr std::array<Field<ForwardConfig>, 9> kForwardFields = {{
    {.key = "id", .column = "id", .member = &ForwardConfig::id, .omit = Omit::AtDefault, .fixed = true},
    // A definition never moves to another host.
    {.key = "host_id", .column = "host_id", .member = &ForwardConfig::hostId, .fixed = true},
    {.key = "label", .column = "label", .member = &ForwardConfig::label, .omit = Omit::AtDefault},
    {.key = "direction", .column = "direction", .member = &ForwardConfig::direction},
    {.key = "local_host", .column = "local_host", .member = &ForwardConfig::localHost, .omit = Omit::AtDefault},
    {.key = "local_port", .column = "local_port", .member = &ForwardConfig::localPort},
    {.key = "remote_host", .column = "remote_host", .member = &ForwardConfig::remoteHost},
    {.key = "remote_port", .column = "remote_port", .member = &ForwardConfig::remotePort},
    {.key = "auto_start", .column = "auto_start", .member = &ForwardConfig::autoStart},
}};
// clang-format on

// The helpers below take a record of R or of a type derived from it (a Host
// for a HostConfig field).

// Whether the field of rec holds its default.
template <class R>
bool atDefault(const Field<R>& f, const std::type_identity_t<R>& rec) {
  return std::visit(
      [&](auto m) {
        using T = std::remove_cvref_t<decltype(rec.*m)>;
        return rec.*m == T{};
      },
      f.member);
}

// Writes one field under key unless omit says to leave it out.
template <class R>
void writeField(nlohmann::ordered_json& j, const char* key, Omit omit, const Field<R>& f,
                const std::type_identity_t<R>& rec) {
  if (omit == Omit::AtDefault && atDefault(f, rec)) return;
  std::visit([&](auto m) { j[key] = rec.*m; }, f.member);
}

// Reads one field from key; a missing or null key leaves the member as it is,
// a key of the wrong type is recorded in in.error().
template <class R>
void readField(JsonFields& in, const char* key, const Field<R>& f, std::type_identity_t<R>& rec) {
  std::visit(
      [&](auto m) {
        auto& v = rec.*m;
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          in.text(key, v);
        } else if constexpr (std::is_same_v<T, bool>) {
          in.boolean(key, v);
        } else {
          in.integer(key, v);
        }
      },
      f.member);
}

// The record as the bridge writes it, in table order.
template <class R, size_t N>
nlohmann::ordered_json fieldsToJson(const std::array<Field<R>, N>& fields, const R& rec) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& f : fields) writeField(j, f.key, f.omit, f, rec);
  return j;
}

// The record as the bridge reads it; the first key of the wrong type, in
// table order, is the error.
template <class R, size_t N>
Result<R> fieldsFromJson(const std::array<Field<R>, N>& fields, const nlohmann::json& j) {
  if (!j.is_object()) return Error{"expected object"};
  R rec;
  JsonFields in(j);
  for (const auto& f : fields) readField(in, f.key, f, rec);
  if (!in.error().empty()) return Error{in.error()};
  return rec;
}

}  // namespace kelvor::host
