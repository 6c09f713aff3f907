#pragma once
// A Tcl value held by reference count: copying shares the value, destruction
// lets it go. Every word of every Tk call is one of these, so text that comes
// from outside (a ticker text, a file name, a colour) always travels as data
// and is never parsed as a script.
#include <tcl.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

class Obj {
 public:
  Obj() noexcept = default;
  Obj(const char* s);
  Obj(std::string_view s);
  Obj(const std::string& s);
  Obj(int v);
  Obj(long v);
  Obj(long long v);
  Obj(double v);
  Obj(bool) = delete;  // use Obj::boolean, so a stray bool never becomes 0/1 text by accident
  static Obj boolean(bool b);
  static Obj list(std::initializer_list<Obj> items);
  static Obj list(const std::vector<Obj>& items);
  // Shares a value Tcl gave us (a result, an argument).
  static Obj borrow(Tcl_Obj* o);

  Obj(const Obj& other) noexcept;
  Obj(Obj&& other) noexcept;
  Obj& operator=(const Obj& other) noexcept;
  Obj& operator=(Obj&& other) noexcept;
  ~Obj();

  Tcl_Obj* get() const noexcept { return obj_; }
  explicit operator bool() const noexcept { return obj_ != nullptr; }

  // The text, with U+0000 as the zero byte (as it was given).
  std::string str() const;
  bool empty() const;  // no value, or the empty string
  // Typed reads; each throws tk::TclError when the value has another kind.
  int as_int() const;
  double as_double() const;
  bool as_bool() const;
  std::vector<Obj> elements() const;

 private:
  // Tcl's own bytes, valid while the value is unchanged: U+0000 is C0 80.
  std::string_view tcl_view() const;
  explicit Obj(Tcl_Obj* fresh) noexcept;  // takes a new reference
  Tcl_Obj* obj_ = nullptr;
};

}  // namespace tk
