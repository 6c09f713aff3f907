#pragma once
// Closed sets of values (directions, modes, kinds) are enums inside the
// program and text only at the settings file and the menu. A hand-edited
// settings file may hold a text outside the set: Closed<E> keeps it as it
// stands, so that the program can treat it as "none of the set" and the next
// save writes it back unchanged.
//
// Each enum declares its names once, next to it, as a function found by
// argument-dependent lookup:
//   constexpr std::span<const Named<E>> names_of(E);
// Pure rules take std::optional<E>: nullopt is a value outside the set.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace orv {

template <class E>
struct Named {
  E value;
  std::string_view name;
};

// The name of `value` in its set.
template <class E>
constexpr std::string_view name_of(E value) {
  for (const Named<E>& n : names_of(E{}))
    if (n.value == value) return n.name;
  return {};
}

// The value that `text` names exactly, or nullopt.
template <class E>
constexpr std::optional<E> value_named(std::string_view text) {
  for (const Named<E>& n : names_of(E{}))
    if (n.name == text) return n.value;
  return std::nullopt;
}

template <class E>
class Closed {
 public:
  constexpr Closed(E value) : value_(value) {}  // NOLINT: a known value is a Closed
  // The value `text` names, or `text` kept as it stands.
  static Closed from_text(std::string_view text) {
    if (std::optional<E> v = value_named<E>(text)) return Closed(*v);
    return Closed(std::string(text));
  }

  // The value, or nullopt for a text outside the set.
  constexpr std::optional<E> known() const {
    if (const E* v = std::get_if<E>(&value_)) return *v;
    return std::nullopt;
  }
  // The value's name, or the text outside the set as it was read.
  std::string_view text() const {
    if (const E* v = std::get_if<E>(&value_)) return name_of(*v);
    return std::get<std::string>(value_);
  }

  bool operator==(const Closed&) const = default;
  friend constexpr bool operator==(const Closed& c, E value) { return c.known() == value; }

 private:
  explicit Closed(std::string text) : value_(std::move(text)) {}
  std::variant<E, std::string> value_;
};

}  // namespace orv
