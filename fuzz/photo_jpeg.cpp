// Fuzz target: JPEG.ZPL's codec (see photo_fuzz.h). The input is a JPEG file.
#include "fuzz/photo_fuzz.h"
#include "plugins/jpeg/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    photofuzz::Run(jpegcodec::kCodec, data, size);
    return 0;
}
