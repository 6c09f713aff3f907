/*
 * Creates an empty Tk image under a name Tk picks; each put() looks that name up afresh, resizes
 * the image and overwrites its pixels.
 */
#include "tk/photo.hpp"

#include <tk.h>

namespace tk {

Photo::Photo(Interp& tk) : tk_(tk) { name_ = tk_.call({"image", "create", "photo"}); }

Photo::~Photo() {
  if (name_) tk_.try_call({"image", "delete", name_});
}

void Photo::put(const uint8_t* rgba, int width, int height, int stride) {
  Tk_PhotoHandle handle = Tk_FindPhoto(tk_.raw(), name_.str().c_str());
  if (!handle) throw TclError("image \"" + name_.str() + "\" does not exist");
  Tk_PhotoImageBlock block;
  block.pixelPtr = const_cast<unsigned char*>(rgba);
  block.width = width;
  block.height = height;
  block.pitch = stride;
  block.pixelSize = 4;
  // Offsets 0,1,2,3 take Tk's fast copy path.
  block.offset[0] = 0;
  block.offset[1] = 1;
  block.offset[2] = 2;
  block.offset[3] = 3;
  // Resizing first drops what a larger earlier picture would leave at the edges; SET replaces
  // pixels, alpha included, instead of blending.
  if (Tk_PhotoSetSize(tk_.raw(), handle, width, height) != TCL_OK ||
      Tk_PhotoPutBlock(tk_.raw(), handle, &block, 0, 0, width, height, TK_PHOTO_COMPOSITE_SET) != TCL_OK) {
    throw TclError(Tcl_GetStringResult(tk_.raw()));
  }
  // Reached only on success, so a throw keeps the old size.
  width_ = width;
  height_ = height;
}

}  // namespace tk
