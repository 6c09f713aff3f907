#include "tk/obj.hpp"

#include <cstring>

#include "tk/interp.hpp"

namespace tk {

namespace {

// Tcl's strings write U+0000 as the two bytes C0 80, and a raw zero byte
// ends a string in much of Tcl and Tk (a canvas text item shows only what
// comes before it). Text crosses in that form both ways, so a round trip is
// exact. A text without the character crosses as it is, without a copy.
constexpr char kNulLead = '\xc0', kNulTrail = '\x80';

Tcl_Obj* new_string(std::string_view s) {
  if (std::memchr(s.data(), '\0', s.size()) == nullptr) return Tcl_NewStringObj(s.data(), static_cast<int>(s.size()));
  std::string tcl;
  tcl.reserve(s.size() + 8);
  for (char c : s) {
    if (c == '\0') {
      tcl += kNulLead;
      tcl += kNulTrail;
    } else {
      tcl += c;
    }
  }
  return Tcl_NewStringObj(tcl.data(), static_cast<int>(tcl.size()));
}

std::string from_tcl(std::string_view tcl) {
  std::string s(tcl);
  size_t at = s.find(kNulLead);
  if (at == std::string::npos) return s;
  size_t out = at;
  for (size_t in = at; in < s.size(); ++in) {
    if (s[in] == kNulLead && in + 1 < s.size() && s[in + 1] == kNulTrail) {
      s[out++] = '\0';
      ++in;
    } else {
      s[out++] = s[in];
    }
  }
  s.resize(out);
  return s;
}

}  // namespace

Obj::Obj(Tcl_Obj* fresh) noexcept : obj_(fresh) {
  if (obj_) Tcl_IncrRefCount(obj_);
}
Obj::Obj(const char* s) : Obj(Tcl_NewStringObj(s, -1)) {}
Obj::Obj(std::string_view s) : Obj(new_string(s)) {}
Obj::Obj(const std::string& s) : Obj(std::string_view(s)) {}
Obj::Obj(int v) : Obj(Tcl_NewIntObj(v)) {}
Obj::Obj(long v) : Obj(Tcl_NewWideIntObj(v)) {}
Obj::Obj(long long v) : Obj(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(v))) {}
Obj::Obj(double v) : Obj(Tcl_NewDoubleObj(v)) {}

Obj Obj::boolean(bool b) { return Obj(Tcl_NewBooleanObj(b ? 1 : 0)); }

namespace {

template <class Items>
Tcl_Obj* new_list(const Items& items) {
  std::vector<Tcl_Obj*> raw;
  raw.reserve(items.size());
  for (const auto& o : items) raw.push_back(o.get() ? o.get() : Tcl_NewObj());
  return Tcl_NewListObj(static_cast<int>(raw.size()), raw.data());
}

}  // namespace

Obj Obj::list(std::initializer_list<Obj> items) { return Obj(new_list(items)); }

Obj Obj::list(const std::vector<Obj>& items) { return Obj(new_list(items)); }

Obj Obj::borrow(Tcl_Obj* o) { return Obj(o); }

Obj::Obj(const Obj& other) noexcept : Obj(other.obj_) {}
Obj::Obj(Obj&& other) noexcept : obj_(other.obj_) { other.obj_ = nullptr; }

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): the order below handles it.
Obj& Obj::operator=(const Obj& other) noexcept {
  // Take the new reference before dropping the old one: self-assignment and
  // aliasing stay safe.
  if (other.obj_) Tcl_IncrRefCount(other.obj_);
  if (obj_) Tcl_DecrRefCount(obj_);
  obj_ = other.obj_;
  return *this;
}

Obj& Obj::operator=(Obj&& other) noexcept {
  if (this != &other) {
    if (obj_) Tcl_DecrRefCount(obj_);
    obj_ = other.obj_;
    other.obj_ = nullptr;
  }
  return *this;
}

Obj::~Obj() {
  if (obj_) Tcl_DecrRefCount(obj_);
}

std::string Obj::str() const { return from_tcl(tcl_view()); }

std::string_view Obj::tcl_view() const {
  if (!obj_) return {};
  int len = 0;
  const char* s = Tcl_GetStringFromObj(obj_, &len);
  return {s, static_cast<size_t>(len)};
}

bool Obj::empty() const { return tcl_view().empty(); }

namespace {
[[noreturn]] void bad_kind(const char* kind, const Obj& o) {
  throw TclError("expected " + std::string(kind) + " but got \"" + o.str() + "\"");
}
}  // namespace

int Obj::as_int() const {
  int v = 0;
  if (!obj_ || Tcl_GetIntFromObj(nullptr, obj_, &v) != TCL_OK) bad_kind("integer", *this);
  return v;
}

double Obj::as_double() const {
  double v = 0;
  if (!obj_ || Tcl_GetDoubleFromObj(nullptr, obj_, &v) != TCL_OK) bad_kind("number", *this);
  return v;
}

bool Obj::as_bool() const {
  int v = 0;
  if (!obj_ || Tcl_GetBooleanFromObj(nullptr, obj_, &v) != TCL_OK) bad_kind("boolean", *this);
  return v != 0;
}

std::vector<Obj> Obj::elements() const {
  std::vector<Obj> out;
  if (!obj_) return out;
  int n = 0;
  Tcl_Obj** items = nullptr;
  if (Tcl_ListObjGetElements(nullptr, obj_, &n, &items) != TCL_OK) bad_kind("list", *this);
  out.reserve(n);
  for (int i = 0; i < n; ++i) out.push_back(Obj(items[i]));
  return out;
}

}  // namespace tk
