// BMP.ZPL: the image-decoder plug-in for Windows and OS/2 bitmaps.
#include "platform/types.h"
#include "plugins/bmp/bmp_decoder.h"

namespace {

IDP_FormatInfo g_format = {
    bmp::kFormatCode, bmp::kFormatCode, "Windows Bitmap", "BMP", "BMP\0DIB\0", "BMP", 0, 0,
    nullptr};
const IDP_PlugInInfo g_info = {0, IDP_INTERFACE_VERSION, "Corvantis BMP", 0, 1, &g_format};

}  // namespace

CV_PHOTO_DECODER_EXPORTS(g_info, bmp::kCodec)
