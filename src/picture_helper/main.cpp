// orvanta-picture PATH WIDTH HEIGHT EXACT ADDRESS_SPACE_BYTES
// Decodes one content picture scaled as images::PictureFit says (EXACT 1:
// exactly WIDTH x HEIGHT) and writes it in the form of wire.hpp. Its address
// space is capped before libvips starts, so a hostile file fails here with
// an allocation error instead of taking the machine's memory; the program
// that runs it ends it at its time budget.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "images/engine.hpp"
#include "picture_helper/wire.hpp"
#include "vips_module/operations.hpp"

namespace {

using orv::images::wire::Header;

bool write_all(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int fail(orv::images::wire::Status status, const std::string& what) {
  const std::string text = what.substr(0, orv::images::wire::kMaxErrorBytes);
  const Header h{status, static_cast<int32_t>(text.size()), 0, 0, 0};
  return write_all(&h, sizeof h) && write_all(text.data(), text.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return fail(orv::images::wire::kFailed, "orvanta-picture: wrong arguments");
  const unsigned long long address_space = std::strtoull(argv[5], nullptr, 10);
  // AddressSanitizer reserves terabytes of address space for its shadow
  // memory before main: under it the cap cannot apply.
#ifndef __SANITIZE_ADDRESS__
  const bool capped = address_space > 0;
#else
  const bool capped = false;
#endif
  if (capped) {
    const rlimit limit{address_space, address_space};
    setrlimit(RLIMIT_AS, &limit);
  }
  orv::images::PictureFit fit;
  fit.width = std::atoi(argv[2]);
  fit.height = std::atoi(argv[3]);
  fit.exact = std::strcmp(argv[4], "1") == 0;
  try {
    orv::images::PictureSize source;
    const orv::images::Rgba picture = orv::images::vipsmod::load_picture(argv[1], fit, &source);
    const Header h{orv::images::wire::kDecoded, picture.width, picture.height, source.width, source.height};
    return write_all(&h, sizeof h) && write_all(picture.pixels.data(), picture.pixels.size()) ? 0 : 1;
  } catch (const orv::images::Unsupported& e) {
    return fail(orv::images::wire::kUnsupported, e.what());
  } catch (const std::bad_alloc&) {
    return fail(orv::images::wire::kFailed, "out of memory");
  } catch (const std::exception& e) {
    return fail(orv::images::wire::kFailed, e.what());
  }
}
