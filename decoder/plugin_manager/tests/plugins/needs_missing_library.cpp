// A decoder-shaped module that needs a library the loader cannot find.
#include <cstdint>

#include "platform/types.h"

extern "C" int cv_pim_absent_value();

CV_EXPORT int32_t IDP_Init(const void*) {
    return cv_pim_absent_value() == 42 ? 0 : -1;
}
