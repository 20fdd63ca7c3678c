/*
 * Turns a request frame into an answer frame by way of a table of named handlers. handleFrame
 * parses the text with parseRequest, and handleRequest checks the envelope, has Bridge::call run
 * the handler and puts its result or error beside the request's id. Handlers read their arguments
 * through Args, whose getters return errors naming the method and the argument. The method table
 * is shared between threads under a reader-writer lock, which is released before a handler runs.
 */
#include "bridge/bridge.h"

#include <exception>

namespace kelvor::bridge {

Result<const nlohmann::json*> Args::at(size_t i, const char* want) const {
  if (!args_.is_array() || i >= args_.size()) {
    // Messages count arguments from 1: index 0 is reported as "argument 1".
    return Error{method_ + ": argument " + std::to_string(i + 1) + ": expected " + want};
  }
  // Points into the caller's JSON, which Args refers to and does not copy, so it must not outlive
  // the call.
  return &args_[i];
}

Error Args::argError(size_t i, const std::string& why) const {
  return Error{method_ + ": argument " + std::to_string(i + 1) + ": " + why};
}

Result<std::string> Args::string(size_t i) const {
  auto v = at(i, "string");
  if (!v) return std::move(v).takeError();
  if (!v.value()->is_string()) return argError(i, "expected string");
  return v.value()->get<std::string>();
}

Result<std::string> Args::path(size_t i) const {
  auto s = string(i);
  // A failed read skips this test and is returned below with its own error.
  if (s && s.value().find('\0') != std::string::npos) return argError(i, "contains a NUL character");
  return s;
}

Result<int64_t> Args::integer(size_t i) const {
  auto v = at(i, "integer");
  if (!v) return std::move(v).takeError();
  const auto& j = *v.value();
  if (j.is_number_integer()) return j.get<int64_t>();
  if (j.is_number_float()) {
    double d = j.get<double>();
    if (d == static_cast<double>(static_cast<int64_t>(d))) return static_cast<int64_t>(d);
  }
  return argError(i, "expected integer");
}

Result<bool> Args::boolean(size_t i) const {
  auto v = at(i, "boolean");
  if (!v) return std::move(v).takeError();
  if (!v.value()->is_boolean()) return argError(i, "expected boolean");
  return v.value()->get<bool>();
}

Result<std::vector<std::string>> Args::stringList(size_t i) const {
  auto v = at(i, "list of strings");
  if (!v) return std::move(v).takeError();
  const auto& j = *v.value();
  std::vector<std::string> out;
  if (j.is_null()) return out;
  if (!j.is_array()) return argError(i, "expected list of strings");
  for (const auto& e : j) {
    // One element of another type refuses the whole list, and the error names the list's position,
    // not the element's.
    if (!e.is_string()) return argError(i, "expected list of strings");
    out.push_back(e.get<std::string>());
  }
  return out;
}

Result<nlohmann::json> Args::object(size_t i) const {
  auto v = at(i, "object");
  if (!v) return std::move(v).takeError();
  if (!v.value()->is_object()) return argError(i, "expected object");
  return *v.value();
}

void Bridge::bind(const std::string& name, Handler h) {
  std::unique_lock lock(mu_);
  methods_[name] = std::move(h);
}

bool Bridge::has(const std::string& name) const {
  std::shared_lock lock(mu_);
  return methods_.count(name) != 0;
}

std::vector<std::string> Bridge::names() const {
  std::shared_lock lock(mu_);
  std::vector<std::string> out;
  out.reserve(methods_.size());
  for (const auto& [name, h] : methods_) out.push_back(name);
  return out;
}

Result<json> Bridge::call(const std::string& method, const nlohmann::json& args) const {
  Handler h;
  {
    std::shared_lock lock(mu_);
    auto it = methods_.find(method);
    if (it == methods_.end()) return Error{"unknown method: " + method};
    // The handler is copied so that it can run without the lock. A long call then does not hold up
    // bind, and a bind of the same name during the call leaves the running copy alone.
    h = it->second;
  }
  if (!args.is_array() && !args.is_null()) return Error{method + ": arguments must be a list"};
  // Static because Args keeps a reference to the list it is given.
  static const nlohmann::json kNoArgs = nlohmann::json::array();
  try {
    return h(Args(method, args.is_null() ? kNoArgs : args));
  } catch (const std::exception& e) {
    return Error{method + ": internal error: " + e.what()};
  }
}

namespace {

// The code unit of a "\uXXXX" escape starting at text[i], or -1.
int escapedUnit(const std::string& text, size_t i) {
  // Six characters must remain. An i at or past the end gives -1 as well, so a caller may ask
  // about the place after an escape without checking the length.
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int unit = 0;
  for (size_t k = i + 2; k < i + 6; k++) {
    char c = text[k];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

// The frame with every unpaired surrogate escape inside its strings replaced
// by "\ufffd"; other text is copied as it is.
std::string withoutLoneSurrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (!inString) {
      inString = c == '"';
      out += c;
      i++;
      continue;
    }
    if (c == '"') {
      inString = false;
      out += c;
      i++;
      continue;
    }
    if (c != '\\' || i + 1 >= text.size()) {
      out += c;
      i++;
      continue;
    }
    int unit = escapedUnit(text, i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      int next = escapedUnit(text, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 12;
      } else {
        out += "\\ufffd";
        i += 6;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      // A low surrogate that belongs to a pair was consumed with its high one above, so one met
      // here stands alone.
      out += "\\ufffd";
      i += 6;
    } else {
      out.append(text, i, 2);  // any other escape: its second character cannot end the string
      i += 2;
    }
  }
  return out;
}

// Parses text, leaving out every array or object that would sit deeper than
// kMaxFrameDepth; tooDeep tells whether one did. The parser keeps its own
// stack of open values, so reading a deep text does not recurse either.
nlohmann::json parseLimited(const std::string& text, bool& tooDeep) {
  using Event = nlohmann::json::parse_event_t;
  tooDeep = false;
  // depth: how many arrays and objects enclose the value (0 for the frame itself).
  auto keep = [&tooDeep](int depth, Event event, nlohmann::json&) {
    // With a limit of 64, depths 0 to 63 are kept, which makes 64 levels; an array or object
    // starting at depth 64 is dropped.
    if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxFrameDepth) {
      tooDeep = true;
      return false;
    }
    return true;
  };
  // The last argument turns exceptions off: broken text comes back as a discarded value.
  return nlohmann::json::parse(text, keep, false);
}

}  // namespace

nlohmann::json parseRequest(const std::string& frame, std::string* refused) {
  bool tooDeep = false;
  auto req = parseLimited(frame, tooDeep);
  if (req.is_discarded() && frame.find("\\u") != std::string::npos) req = parseLimited(withoutLoneSurrogates(frame), tooDeep);
  if (!tooDeep) return req;
  // What was kept is shallow, but a call nested this deep is not run: only
  // an id that a page could be waiting on is kept for the answer.
  nlohmann::json shallow = nlohmann::json::object();
  if (req.is_object()) {
    auto id = req.find("id");
    if (id != req.end() && (id->is_number() || id->is_string())) shallow["id"] = *id;
  }
  if (refused) *refused = "invalid request: nested deeper than " + std::to_string(kMaxFrameDepth) + " levels";
  return shallow;
}

json handleFrame(const Bridge& bridge, const std::string& frame) {
  std::string refused;
  auto req = parseRequest(frame, &refused);
  return handleRequest(bridge, req, refused);
}

json handleRequest(const Bridge& bridge, const nlohmann::json& req, const std::string& refused) {
  json answer = json::object();
  if (!refused.empty()) {
    auto id = req.is_object() ? req.find("id") : req.end();
    // The id is echoed even for a refused frame, so that the page can match the error to its call.
    answer["id"] = req.is_object() && id != req.end() ? *id : nlohmann::json(nullptr);
    answer["error"] = refused;
    return answer;
  }
  if (req.is_discarded() || !req.is_object()) {
    answer["id"] = nullptr;
    answer["error"] = "invalid request: not a JSON object";
    return answer;
  }
  auto id = req.find("id");
  // Set before the method is checked, so a request without one still gets its error under its own
  // id. A missing id becomes null and does not stop the call.
  answer["id"] = id == req.end() ? nlohmann::json(nullptr) : *id;
  auto method = req.find("method");
  if (method == req.end() || !method->is_string()) {
    answer["error"] = "invalid request: missing method";
    return answer;
  }
  auto args = req.find("args");
  // Missing args are passed as null, which Bridge::call takes as an empty list.
  auto r = bridge.call(method->get<std::string>(), args == req.end() ? nlohmann::json(nullptr) : *args);
  if (r) answer["result"] = std::move(r).value();
  else answer["error"] = r.error();
  return answer;
}

}  // namespace kelvor::bridge
