#pragma once
// A global Tcl variable that holds a boolean: what a menu's check entry or a
// check button ticks. The toolkit flips it before it runs the entry's command.
// UI thread only.
#include <string>

#include "tk/interp.hpp"

namespace tk {

class BoolVar {
 public:
  BoolVar(Interp& tk, std::string name) : tk_(&tk), name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // Throws TclError while the variable is unset or holds no boolean.
  bool get() const { return tk_->call({"set", name_}).as_bool(); }
  void set(bool value) const { tk_->call({"set", name_, Obj::boolean(value)}); }

 private:
  Interp* tk_;
  std::string name_;
};

}  // namespace tk
