// The table of bound methods the page calls by name with positional JSON
// arguments, and the checking of those arguments.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <string>
#include <vector>

#include "common/result.h"

namespace kelvor::bridge {

using json = nlohmann::ordered_json;

// Positional arguments of one call; each getter checks presence and type and
// fails with "<Method>: argument N: expected <type>".
class Args {
 public:
  Args(std::string method, const nlohmann::json& args) : method_(std::move(method)), args_(args) {}

  Result<std::string> string(size_t i) const;
  // A string that names a file or goes into a command line: a NUL inside is
  // refused, since the file system and the shell would end the text there.
  Result<std::string> path(size_t i) const;
  Result<int64_t> integer(size_t i) const;
  Result<bool> boolean(size_t i) const;
  // A list of strings; null reads as an empty list.
  Result<std::vector<std::string>> stringList(size_t i) const;
  // Any JSON object; null is refused.
  Result<nlohmann::json> object(size_t i) const;
  // Wraps a conversion failure of argument i ("<Method>: argument N: <why>").
  Error argError(size_t i, const std::string& why) const;

 private:
  Result<const nlohmann::json*> at(size_t i, const char* want) const;
  std::string method_;
  const nlohmann::json& args_;
};

using Handler = std::function<Result<json>(const Args&)>;

class Bridge {
 public:
  // Registers a method; a later bind of the same name replaces it.
  void bind(const std::string& name, Handler h);
  // Runs one call on the calling thread. Never throws: an unknown method, a
  // malformed argument list or an exception inside the handler become error texts.
  Result<json> call(const std::string& method, const nlohmann::json& args) const;
  bool has(const std::string& name) const;
  // Every bound name, in name order.
  std::vector<std::string> names() const;

 private:
  mutable std::shared_mutex mu_;
  std::map<std::string, Handler> methods_;
};

// Frames nested deeper than this (arrays and objects within each other) are
// refused while they are read: no call nests anywhere near it, and a tree
// thousands of levels deep would exhaust the stack of whatever walks it
// (copying, comparing, printing).
inline constexpr int kMaxFrameDepth = 64;

// Parses one request frame; discarded when it is not JSON. A lone UTF-16
// surrogate escape (what JSON.stringify writes for a string cut inside a
// character) reads as U+FFFD instead of failing the whole frame, whose call
// would otherwise go unanswered. A frame nested deeper than kMaxFrameDepth is
// never built: what comes back holds at most its "id", when that is a number
// or a text, and refused (when given) is set to the answer's error text.
nlohmann::json parseRequest(const std::string& frame, std::string* refused = nullptr);

// Turns one request frame into its answer frame, e.g. {"id":1,"result":...}.
// A frame that is not valid JSON is answered with id null and an error.
json handleFrame(const Bridge& bridge, const std::string& frame);
// The same for a request already parsed (a discarded parse is not an object);
// a request parseRequest refused is answered with that error.
json handleRequest(const Bridge& bridge, const nlohmann::json& req, const std::string& refused = "");

}  // namespace kelvor::bridge
