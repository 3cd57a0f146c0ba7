// The image tool's entry points: the only symbols the module exports.
#include <new>

#include "framework/plugin_managers.h"
#include "tools/image/image_dialog.h"
#include "tools/image/image_tool.h"

namespace {
// The module's image areas open the Qt dialog for their properties.
const bool g_dialogInstalled =
    (CImageArea::SetPropertiesRunner(&imagedlg::RunImageProperties), true);
}  // namespace

CV_EXPORT CTemplateTool* NewTool() {
    try {
        return new CImageArea();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CV_EXPORT void DeleteTool(CTemplateTool* tool) {
    delete tool;
}
