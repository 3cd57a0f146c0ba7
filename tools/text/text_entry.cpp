// The text tool's entry points: the only symbols the module exports.
#include <new>

#include "framework/plugin_managers.h"
#include "tools/text/text_dialogs.h"
#include "tools/text/text_tool.h"

namespace {
// The module's text areas open the Qt dialogs for their properties.
const bool g_dialogsInstalled = (CTextTool::SetPropertiesRunner(&textdlg::RunTextProperties), true);
}  // namespace

CV_EXPORT CTemplateTool* NewTool() {
    try {
        return new CTextTool();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CV_EXPORT void DeleteTool(CTemplateTool* tool) {
    delete tool;
}
