// Bound methods written as ordinary typed functions. The binder reads the
// positional JSON arguments into the parameter types, in order, and fails on
// the first one that is missing or of the wrong type with the text of Args
// ("<Method>: argument N: expected <type>"). The function's result becomes
// the answer: nothing (void, a successful Status) is null, an Expected value
// or a plain one is turned into JSON (through toJson where the type has one),
// and an error is passed on as it is.
//
//   bridge::Binder on(b);
//   on.bind("TrustHost", this, &App::trustHost);             // (string, integer)
//   on.bind("LocalMkDir", [this](bridge::Path p) { return localMkDir(p); });
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "bridge/bridge.h"

namespace kelvor::bridge {

// A text argument that names a file or goes into a command line: a NUL
// inside is refused (Args::path).
struct Path {
  std::string value;
  operator const std::string&() const { return value; }  // NOLINT: used as the text it is
};

// How one parameter type is read from argument i. Records of other layers
// add their own specialisations beside their conversions.
template <class T>
struct ArgReader;

template <>
struct ArgReader<std::string> {
  static Result<std::string> read(const Args& a, size_t i) { return a.string(i); }
};
template <>
struct ArgReader<Path> {
  static Result<Path> read(const Args& a, size_t i) {
    auto s = a.path(i);
    if (!s) return std::move(s).takeError();
    return Path{std::move(s).value()};
  }
};
template <>
struct ArgReader<int64_t> {
  static Result<int64_t> read(const Args& a, size_t i) { return a.integer(i); }
};
// Terminal sizes and the like: an integer, cut to int as the callee takes it.
template <>
struct ArgReader<int> {
  static Result<int> read(const Args& a, size_t i) {
    auto n = a.integer(i);
    if (!n) return std::move(n).takeError();
    return static_cast<int>(n.value());
  }
};
// File modes: an integer that fits 32 bits without sign.
template <>
struct ArgReader<uint32_t> {
  static Result<uint32_t> read(const Args& a, size_t i) {
    auto n = a.integer(i);
    if (!n) return std::move(n).takeError();
    if (n.value() < 0 || n.value() > 0xFFFFFFFFLL) return a.argError(i, "expected unsigned 32-bit integer");
    return static_cast<uint32_t>(n.value());
  }
};
template <>
struct ArgReader<bool> {
  static Result<bool> read(const Args& a, size_t i) { return a.boolean(i); }
};
template <>
struct ArgReader<std::vector<std::string>> {
  static Result<std::vector<std::string>> read(const Args& a, size_t i) { return a.stringList(i); }
};
// Any JSON object, for a callee that reads it itself.
template <>
struct ArgReader<nlohmann::json> {
  static Result<nlohmann::json> read(const Args& a, size_t i) { return a.object(i); }
};

// Reads an object argument into a record with its own conversion; a record
// the conversion refuses fails as "<Method>: argument N: <why>".
template <class T, Result<T> (*Convert)(const nlohmann::json&)>
struct RecordReader {
  static Result<T> read(const Args& a, size_t i) {
    auto obj = a.object(i);
    if (!obj) return std::move(obj).takeError();
    auto rec = Convert(obj.value());
    if (!rec) return a.argError(i, rec.error());
    return rec;
  }
};

namespace detail {

template <class T, class = void>
struct HasToJson : std::false_type {};
template <class T>
struct HasToJson<T, std::void_t<decltype(toJson(std::declval<const T&>()))>> : std::true_type {};

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {
  using Item = T;
};

template <class T>
json valueJson(T v) {
  if constexpr (HasToJson<T>::value) {
    return toJson(v);
  } else if constexpr (IsList<T>::value) {
    if constexpr (HasToJson<typename IsList<T>::Item>::value) {
      json out = json::array();
      for (const auto& item : v) out.push_back(toJson(item));
      return out;
    } else {
      return json(std::move(v));
    }
  } else {
    return json(std::move(v));
  }
}

}  // namespace detail

// The answer for what a bound function returned.
inline Result<json> answer(Status st) {
  if (!st) return std::move(st).takeError();
  return json(nullptr);
}
inline Result<json> answer(json j) { return j; }
template <class T>
Result<json> answer(Result<T> r) {
  if (!r) return std::move(r).takeError();
  if constexpr (std::is_same_v<T, json>) {
    return std::move(r).value();
  } else {
    return detail::valueJson(std::move(r).value());
  }
}
template <class T>
Result<json> answer(T v) {
  return detail::valueJson(std::move(v));
}

namespace detail {

template <class... P>
struct Params {};

template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) const> {
  using Params = detail::Params<std::decay_t<P>...>;
};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...)> {
  using Params = detail::Params<std::decay_t<P>...>;
};

// Reads parameters P... from arguments from, from+1, …, stopping at the first failure.
template <class... P, size_t... I>
Result<std::tuple<P...>> readArgs(const Args& a, size_t from, std::index_sequence<I...>) {
  if constexpr (sizeof...(P) == 0) {
    (void)a;
    (void)from;
    return std::tuple<>{};
  } else {
  std::tuple<std::optional<P>...> read;
  std::optional<Error> failed;
  auto one = [&](auto index) {
    constexpr size_t k = decltype(index)::value;
    using T = std::tuple_element_t<k, std::tuple<P...>>;
    if (failed) return;
    auto r = ArgReader<T>::read(a, from + k);
    if (!r) {
      failed = std::move(r).takeError();
      return;
    }
    std::get<k>(read).emplace(std::move(r).value());
  };
  (one(std::integral_constant<size_t, I>{}), ...);
  if (failed) return std::move(*failed);
  return std::tuple<P...>(std::move(*std::get<I>(read))...);
  }
}

template <class F, class... P>
Result<json> callWith(F& f, std::tuple<P...>&& args) {
  using R = decltype(std::apply(f, std::move(args)));
  if constexpr (std::is_void_v<R>) {
    std::apply(f, std::move(args));
    return json(nullptr);
  } else {
    return answer(std::apply(f, std::move(args)));
  }
}

template <class F, class... P>
Handler makeHandler(F f, size_t from, Params<P...>) {
  return [f = std::move(f), from](const Args& a) mutable -> Result<json> {
    auto args = readArgs<P...>(a, from, std::index_sequence_for<P...>{});
    if (!args) return std::move(args).takeError();
    return callWith(f, std::move(args).value());
  };
}

template <class Open, class F, class C, class... P>
Handler makeAfter(Open open, size_t from, F f, Params<C, P...>) {
  return [open = std::move(open), f = std::move(f), from](const Args& a) mutable -> Result<json> {
    Result<C> ctx = open(a);
    if (!ctx) return std::move(ctx).takeError();
    auto args = readArgs<P...>(a, from, std::index_sequence_for<P...>{});
    if (!args) return std::move(args).takeError();
    return callWith(f, std::tuple_cat(std::tuple<C>(std::move(ctx).value()), std::move(args).value()));
  };
}

}  // namespace detail

// The decayed parameter types of a callable, for wrappers that keep them.
template <class... P>
using ParamList = detail::Params<P...>;
template <class F>
using ParamsOf = typename detail::Signature<F>::Params;

// A handler for f, whose parameters are read from the arguments starting at `from`.
template <class F>
Handler typed(F f, size_t from = 0) {
  return detail::makeHandler(std::move(f), from, typename detail::Signature<F>::Params{});
}

// A handler that first makes f's first parameter from the arguments before
// `from` with open (say, the session of the host id in argument 1), then
// reads f's other parameters from `from` on. A failure of open is the answer.
template <class Open, class F>
Handler typedAfter(Open open, size_t from, F f) {
  return detail::makeAfter(std::move(open), from, std::move(f), typename detail::Signature<F>::Params{});
}

// A handler for a member function of obj.
template <class C, class R, class... P>
Handler typed(C* obj, R (C::*method)(P...)) {
  return typed([obj, method](std::decay_t<P>... p) -> R { return (obj->*method)(std::move(p)...); });
}

// Registers typed handlers on a bridge.
class Binder {
 public:
  explicit Binder(Bridge& b) : b_(b) {}
  template <class F>
  void bind(const std::string& name, F f) {
    b_.bind(name, typed(std::move(f)));
  }
  template <class C, class R, class... P>
  void bind(const std::string& name, C* obj, R (C::*method)(P...)) {
    b_.bind(name, typed(obj, method));
  }
  // A ready handler, for the few methods that read their arguments themselves.
  void bindHandler(const std::string& name, Handler h) { b_.bind(name, std::move(h)); }

 private:
  Bridge& b_;
};

}  // namespace kelvor::bridge
