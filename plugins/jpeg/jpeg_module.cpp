// JPEG.ZPL: the image-decoder plug-in for JPEG photos.
#include "platform/types.h"
#include "plugins/jpeg/jpeg_decoder.h"

namespace {

// The extensions are separated by zero bytes, and the literal's own terminating zero ends the
// list, so the list reads JPG, JPEG, JPE and JFIF.
IDP_FormatInfo g_format = {jpegcodec::kFormatCode,
                           jpegcodec::kFormatCode,
                           "JPEG Photo",
                           "JPG",
                           "JPG\0JPEG\0JPE\0JFIF\0",
                           "JPG",
                           0,
                           0,
                           nullptr};
// Holds g_format by address; both have static storage, so the pointer stays valid as long as the
// module is loaded.
const IDP_PlugInInfo g_info = {0, IDP_INTERFACE_VERSION, "Corvantis JPEG", 0, 1, &g_format};

}  // namespace

// Pairs the plug-in information above with the JPEG codec, jpegcodec::kCodec, as what the module
// exports.
CV_PHOTO_DECODER_EXPORTS(g_info, jpegcodec::kCodec)
