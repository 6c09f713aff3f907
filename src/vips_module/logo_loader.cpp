// Opening a logo file and scaling it to the strip's height.
//
// The file is read whole and checked before any decoder sees it: only PNG,
// JPEG, BMP and ICO signatures are accepted (so ImageMagick, which libvips
// uses for BMP and ICO, is never handed anything else), and the header's size
// must be affordable. Then libvips' thumbnail path scales it: JPEG shrinks
// while decoding and PNG streams, so a photo of 6000 x 4000 never exists
// full-size in memory; the rest is a Lanczos resize.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "images/engine.hpp"
#include "util/file_open.hpp"
#include "util/path_text.hpp"
#include "util/unique_fd.hpp"
#include "vips_module/image_probe.hpp"
#include "vips_module/operations.hpp"
#include "vips_module/system_decoder.hpp"
#include "vips_module/vips_support.hpp"

namespace orv::images::vipsmod {
namespace {

using vips::VImage;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string read_whole_file(const std::string& path) {
  UniqueFd file(open_for_reading(path_from_utf8(path)));  // a FIFO must not block the UI
  const int fd = file.get();
  if (fd < 0) throw_errno("cannot open " + quoted(path), errno);
  FileFacts st;
  if (!file_facts(fd, st)) throw_errno("cannot read " + quoted(path), errno);
  if (!st.regular) throw Error(quoted(path) + " is not a regular file");
  if (static_cast<std::uintmax_t>(st.size) > kMaxLogoFileBytes) {
    throw Error(quoted(path) + " is too large to be a logo (" + std::to_string(st.size >> 20) + " MiB; the limit is " +
                std::to_string(kMaxLogoFileBytes >> 20) + " MiB)");
  }
  std::string data(static_cast<size_t>(st.size), '\0');
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_errno("cannot read " + quoted(path), errno);
    if (n == 0) break;  // shrank while reading
    done += static_cast<size_t>(n);
  }
  data.resize(done);
  return data;
}

// What goes to the decoder: the whole file, or for an icon whose best entry
// is a PNG, just that PNG.
struct Source {
  std::string_view bytes;
  std::string loader_options;
  probe::Facts facts;
  bool pdf = false;
  probe::Format format = probe::Format::Unknown;
  int frame = 0;  // an icon's entry
};

[[noreturn]] void refuse_size(const std::string& path, const probe::Facts& f) {
  throw Error(quoted(path) + " is too large to open (" + std::to_string(f.width) + " x " + std::to_string(f.height) +
              " pixels)");
}

bool pdf_supported() {
  static const bool supported = vips_type_find("VipsOperation", "pdfload_buffer") != 0;
  return supported;
}

// A PDF's first page: its size at 72 dpi from the document's header, the same
// limits as any picture.
Source pdf_source(std::string_view data, const std::string& path) {
  if (!pdf_supported()) throw Unsupported("PDF support is not available (libvips was built without pdfload)");
  Source src{data, "", {}, true};
  guarded("cannot read PDF file " + quoted(path), [&] {
    VImage header = VImage::new_from_buffer(data.data(), data.size(), "");
    src.facts.width = header.width();
    src.facts.height = header.height();
    return 0;
  });
  if (!probe::affordable(src.facts)) refuse_size(path, src.facts);
  return src;
}

Source choose_source(std::string_view data, const std::string& path, bool allow_pdf) {
  if (allow_pdf && data.substr(0, 5) == "%PDF-") return pdf_source(data, path);
  auto require = [&](std::optional<probe::Facts> facts, const char* kind) {
    if (!facts) throw Error(quoted(path) + " is not a valid " + kind + " file");
    return *facts;
  };
  Source src{data, "", {}};
  src.format = probe::sniff(data);
  switch (src.format) {
    case probe::Format::Png: src.facts = require(probe::png_facts(data), "PNG"); break;
    case probe::Format::Jpeg: src.facts = require(probe::jpeg_facts(data), "JPEG"); break;
    case probe::Format::Bmp: src.facts = require(probe::bmp_facts(data), "BMP"); break;
    case probe::Format::Ico: {
      const std::vector<probe::IconEntry> entries = probe::icon_entries(data);
      const probe::IconEntry* best = probe::largest_icon(entries);
      if (!best) throw Error(quoted(path) + " is not a valid ICO file");
      src.frame = best->index;
      if (best->png) {
        src.bytes = best->bytes;
        src.format = probe::Format::Png;
        src.facts = require(probe::png_facts(best->bytes), "ICO");
      } else {
        // ImageMagick may decode every entry on the way to the one asked for.
        for (const probe::IconEntry& e : entries) {
          if (!probe::affordable(e.facts)) refuse_size(path, e.facts);
        }
        src.facts = best->facts;
        src.loader_options = "page=" + std::to_string(best->index);
      }
      break;
    }
    case probe::Format::Unknown: throw Error(quoted(path) + " is not a PNG, JPEG, BMP or ICO image");
  }
  if (!probe::affordable(src.facts)) refuse_size(path, src.facts);
  return src;
}

// Any pixel layout the decoders produce (grey, palette, 16-bit, CMYK, with or
// without alpha) as 8-bit sRGB with alpha; no alpha becomes opaque.
VImage to_rgba8(VImage img) {
  if (img.interpretation() != VIPS_INTERPRETATION_sRGB || img.format() != VIPS_FORMAT_UCHAR) {
    if (vips_colourspace_issupported(img.get_image())) img = img.colourspace(VIPS_INTERPRETATION_sRGB);
  }
  if (img.format() != VIPS_FORMAT_UCHAR) img = img.cast(VIPS_FORMAT_UCHAR);
  switch (img.bands()) {
    case 1: return VImage::bandjoin({img, img, img}).bandjoin_const({255});
    case 2: {
      VImage grey = img.extract_band(0);
      return VImage::bandjoin({grey, grey, grey, img.extract_band(1)});
    }
    case 3: return img.bandjoin_const({255});
    case 4: return img;
    default: return img.extract_band(0, VImage::option()->set("n", 4));
  }
}

// The file's bytes through libvips' own loader, scaled on the way (JPEG
// shrinks while decoding, PNG streams).
VImage load_and_scale(const Source& src, int w, vips::VOption* scale) {
  std::unique_ptr<VipsBlob, void (*)(VipsBlob*)> blob(vips_blob_new(nullptr, src.bytes.data(), src.bytes.size()),
                                                      [](VipsBlob* b) { vips_area_unref(VIPS_AREA(b)); });
  std::string options = src.pdf ? "" : "fail_on=truncated";  // a cut-off file is an error, not a half-grey picture
  if (!src.loader_options.empty()) options += "," + src.loader_options;
  return VImage::thumbnail_buffer(blob.get(), w, scale->set("option_string", options.c_str()));
}

// Decodes `src` scaled to exactly w x h as 8-bit RGBA.
Rgba scale_source(const std::string& path, const Source& src, int w, int h) {
  return guarded("cannot read image file " + quoted(path), [&] {
    auto scale = VImage::option()
                     ->set("height", h)
                     ->set("size", VIPS_SIZE_FORCE)
                     // The size rules use the stored size, so the stored
                     // orientation it is.
                     ->set("auto_rotate", false);
    VImage img;
    if (auto decoded = decode_by_system(src.format, src.bytes, src.frame)) {
      img = to_rgba8(decoded->thumbnail_image(w, scale));
    } else {
      img = to_rgba8(load_and_scale(src, w, scale));
    }
    // The resize rounds each axis on its own; a pixel short or over is
    // filled from the edge or cut, so the picture is exactly w x h.
    if (img.width() != w || img.height() != h) {
      img = img.embed(0, 0, w, h, VImage::option()->set("extend", VIPS_EXTEND_COPY));
    }
    Rgba out;
    out.width = w;
    out.height = h;
    out.pixels = pixels_of(img);
    return out;
  });
}

}  // namespace

Rgba load_logo(const std::string& path, int height) {
  if (height < 1 || height > kMaxLogoSide) {
    throw Error("cannot scale a logo to " + std::to_string(height) + " pixels high");
  }
  start_vips();
  const std::string data = read_whole_file(path);
  const Source src = choose_source(data, path, false);

  // Exact integer arithmetic: height * w / h, truncated.
  const int64_t width = static_cast<int64_t>(height) * src.facts.width / src.facts.height;
  const std::string size = std::to_string(src.facts.width) + " x " + std::to_string(src.facts.height);
  if (width == 0) {
    throw Error(quoted(path) + " is too narrow for its height (" + size + " pixels): at " + std::to_string(height) +
                " pixels high it would be 0 pixels wide");
  }
  if (width > kMaxLogoSide) {
    throw Error(quoted(path) + " is too wide for its height (" + size + " pixels): at " + std::to_string(height) +
                " pixels high it would be " + std::to_string(width) + " pixels wide, more than " +
                std::to_string(kMaxLogoSide));
  }
  return scale_source(path, src, static_cast<int>(width), height);
}

PictureSize picture_size(const std::string& path) {
  start_vips();
  const std::string data = read_whole_file(path);
  const Source src = choose_source(data, path, true);
  return {static_cast<int>(src.facts.width), static_cast<int>(src.facts.height)};
}

Rgba load_picture(const std::string& path, const PictureFit& fit, PictureSize* source) {
  if (fit.width < 1 || fit.height < 1 || fit.width > kMaxLogoSide || fit.height > kMaxLogoSide) {
    throw Error("cannot scale a picture to " + std::to_string(fit.width) + " x " + std::to_string(fit.height) +
                " pixels");
  }
  start_vips();
  const std::string data = read_whole_file(path);
  const Source src = choose_source(data, path, true);
  if (source) *source = {static_cast<int>(src.facts.width), static_cast<int>(src.facts.height)};
  images::PictureSize shown{fit.width, fit.height};
  if (!fit.exact) shown = images::shrunk_to(src.facts.width, src.facts.height, fit);
  return scale_source(path, src, shown.width, shown.height);
}

}  // namespace orv::images::vipsmod
