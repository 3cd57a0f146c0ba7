// A library the "needs a missing library" test plug-in links against; it is
// built into a folder the plug-in's run path does not name, so loading the
// plug-in fails.
#include "platform/types.h"

CV_EXPORT int cv_pim_absent_value() {
    return 42;
}
