// PNG.ZPL: the image-decoder plug-in for PNG photos.
#include "platform/types.h"
#include "plugins/png/png_decoder.h"

namespace {

// The format code fills both leading fields, and the name appears in four spellings; g_info keeps
// this record's address, so it has static storage.
IDP_FormatInfo g_format = {pngcodec::kFormatCode,
                           pngcodec::kFormatCode,
                           "Portable Network Graphics",
                           "PNG",
                           "PNG\0",
                           "PNG",
                           0,
                           0,
                           nullptr};
// The record that points at g_format.
const IDP_PlugInInfo g_info = {0, IDP_INTERFACE_VERSION, "Corvantis PNG", 0, 1, &g_format};

}  // namespace

// Exports the plug-in entry points built from g_info and pngcodec::kCodec.
CV_PHOTO_DECODER_EXPORTS(g_info, pngcodec::kCodec)
