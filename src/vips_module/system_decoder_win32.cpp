/*
 * Decodes BMP and ICO bytes held in memory into an sRGB image with four 8-bit bands, and leaves
 * other formats to libvips. Data passes from a stream over the caller's bytes through a decoder,
 * one frame and a format converter into a pixel buffer, which libvips then copies. Each step needs
 * the interface made by the one before, so the first failing step throws and the holders release
 * what was obtained so far.
 */
#include <windows.h>

#include <wincodec.h>

#include <string>
#include <vector>

#include "util/error.hpp"
#include "vips_module/system_decoder.hpp"

namespace orv::images::vipsmod {
namespace {

// Releases a COM interface when it goes.
template <typename T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p) p->Release();
  }
  // For an empty holder only: a pointer already held would be overwritten without being released.
  T** out() { return &p; }
  T* operator->() const { return p; }
};

// Success codes other than S_OK pass too, since FAILED looks only at the sign.
void check(HRESULT hr, const char* step) {
  if (FAILED(hr)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(hr));
    throw Error(std::string("the Windows Imaging Component cannot ") + step + " (" + code + ")");
  }
}

}  // namespace

std::optional<vips::VImage> decode_by_system(probe::Format format, std::string_view bytes, int frame) {
  // A PNG taken out of an icon arrives here as Png, so it goes to libvips as well.
  if (format != probe::Format::Bmp && format != probe::Format::Ico) return std::nullopt;
  // COM stays initialised on this (the UI) thread for the life of the
  // process; a thread that has it already is fine as it is.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  Com<IWICImagingFactory> factory;
  check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(factory.out())),
        "start");
  Com<IWICStream> stream;
  check(factory->CreateStream(stream.out()), "make a stream");
  // The stream reads the caller's memory in place, so `bytes` must stay alive until CopyPixels is
  // done.
  check(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                     static_cast<DWORD>(bytes.size())),
        "read the file");
  Com<IWICBitmapDecoder> decoder;
  check(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, decoder.out()),
        "decode the file");
  UINT frames = 0;
  check(decoder->GetFrameCount(&frames), "count the images");
  if (frames == 0) throw Error("the file holds no image");
  Com<IWICBitmapFrameDecode> image;
  // An index outside the file falls back to the first image: with 3 frames, 5 or -1 gives 0.
  check(decoder->GetFrame(frame >= 0 && static_cast<UINT>(frame) < frames ? static_cast<UINT>(frame) : 0, image.out()),
        "decode the image");
  Com<IWICFormatConverter> converter;
  check(factory->CreateFormatConverter(converter.out()), "convert the image");
  // Straight (not premultiplied) alpha, as libvips expects.
  check(converter->Initialize(image.p, GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                              WICBitmapPaletteTypeCustom),
        "convert the image");
  UINT w = 0, h = 0;
  check(converter->GetSize(&w, &h), "read the image size");
  if (w == 0 || h == 0) throw Error("the image is empty");
  // Rows are packed without padding: 48 x 48 pixels give a stride of 192 and 9216 bytes.
  const UINT stride = w * 4;
  std::vector<unsigned char> pixels(static_cast<size_t>(stride) * h);
  check(converter->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.size()), pixels.data()), "decode the pixels");
  // The copy is needed because `pixels` is freed on return, while libvips evaluates the image
  // later.
  return vips::VImage::new_from_memory_copy(pixels.data(), pixels.size(), static_cast<int>(w), static_cast<int>(h), 4,
                                            VIPS_FORMAT_UCHAR)
      .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

}  // namespace orv::images::vipsmod
