// Fuzz target: BMP.ZPL's codec (see photo_fuzz.h). The input is a BMP file.
#include "fuzz/photo_fuzz.h"
#include "plugins/bmp/bmp_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    photofuzz::Run(bmp::kCodec, data, size);
    return 0;
}
