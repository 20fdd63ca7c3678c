#include "host/types.h"

#include "common/json_fields.h"

namespace kelvor::host {
namespace {

using ojson = nlohmann::ordered_json;

void putIfSet(ojson& j, const char* key, const std::string& v) {
  if (!v.empty()) j[key] = v;
}


}  // namespace

ojson toJson(const HostConfig& h) {
  ojson j = ojson::object();
  putIfSet(j, "id", h.id);
  j["name"] = h.name;
  j["host"] = h.host;
  j["port"] = h.port;
  j["username"] = h.username;
  j["auth_type"] = h.authType;
  putIfSet(j, "password", h.password);
  putIfSet(j, "key_file", h.keyFile);
  putIfSet(j, "key_passphrase", h.keyPassphrase);
  putIfSet(j, "cert_file", h.certFile);
  putIfSet(j, "jump_host_id", h.jumpHostId);
  putIfSet(j, "color", h.color);
  putIfSet(j, "group", h.group);
  j["favorite"] = h.favorite;
  j["sort_order"] = h.sortOrder;
  j["locked"] = h.locked;
  j["tmux_auto_attach"] = h.tmuxAutoAttach;
  putIfSet(j, "tmux_session_name", h.tmuxSessionName);
  // Beyond the record's original keys: written only when on, so a record
  // without it reads exactly as before.
  if (h.autoReconnect) j["auto_reconnect"] = true;
  return j;
}

ojson toJson(const Host& h) {
  ojson j = toJson(static_cast<const HostConfig&>(h));
  j["created_at"] = formatRfc3339(h.createdAt);
  j["updated_at"] = formatRfc3339(h.updatedAt);
  return j;
}

ojson toJson(const ForwardConfig& f) {
  ojson j = ojson::object();
  putIfSet(j, "id", f.id);
  j["host_id"] = f.hostId;
  putIfSet(j, "label", f.label);
  j["direction"] = f.direction;
  putIfSet(j, "local_host", f.localHost);
  j["local_port"] = f.localPort;
  j["remote_host"] = f.remoteHost;
  j["remote_port"] = f.remotePort;
  j["auto_start"] = f.autoStart;
  return j;
}

Result<HostConfig> hostConfigFromJson(const nlohmann::json& j) {
  if (!j.is_object()) return Error{"expected object"};
  HostConfig h;
  JsonFields r(j);
  r.text("id", h.id);
  r.text("name", h.name);
  r.text("host", h.host);
  r.integer("port", h.port);
  r.text("username", h.username);
  r.text("auth_type", h.authType);
  r.text("password", h.password);
  r.text("key_file", h.keyFile);
  r.text("key_passphrase", h.keyPassphrase);
  r.text("cert_file", h.certFile);
  r.text("jump_host_id", h.jumpHostId);
  r.text("color", h.color);
  r.text("group", h.group);
  r.boolean("favorite", h.favorite);
  r.integer("sort_order", h.sortOrder);
  r.boolean("locked", h.locked);
  r.boolean("tmux_auto_attach", h.tmuxAutoAttach);
  r.text("tmux_session_name", h.tmuxSessionName);
  r.boolean("auto_reconnect", h.autoReconnect);
  if (!r.error().empty()) return Error{r.error()};
  return h;
}

Result<ForwardConfig> forwardConfigFromJson(const nlohmann::json& j) {
  if (!j.is_object()) return Error{"expected object"};
  ForwardConfig f;
  JsonFields r(j);
  r.text("id", f.id);
  r.text("host_id", f.hostId);
  r.text("label", f.label);
  r.text("direction", f.direction);
  r.text("local_host", f.localHost);
  r.integer("local_port", f.localPort);
  r.text("remote_host", f.remoteHost);
  r.integer("remote_port", f.remotePort);
  r.boolean("auto_start", f.autoStart);
  if (!r.error().empty()) return Error{r.error()};
  return f;
}

}  // namespace kelvor::host
