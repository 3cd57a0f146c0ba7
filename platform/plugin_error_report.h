// Reporting an error caught inside a plug-in. A host with a user interface
// installs a hook that shows the plug-in error dialog (the plug-in's path, a
// text, an icon, a "remember" check box, OK and Cancel) and returns the
// answer; the Designer installs a Qt dialog, tests a scripted one. Without a
// hook the report goes to the debug output and counts as OK without the box.
//
// The hook may be called from any thread that called into a plug-in.
#pragma once

#include <functional>
#include <string>

#include "platform/message_box.h"

namespace platform {

struct PluginErrorReport {
    std::string pluginPath;    // the plug-in module's full path
    std::string text;          // what happened and what the buttons do
    std::string caption;       // the dialog's title
    std::string rememberText;  // the check box's text
    void* icon = nullptr;      // the plug-in's large icon, or null for the host's warning icon
};

struct PluginErrorAnswer {
    int button = IDOK;      // IDOK (stop using the plug-in) or IDCANCEL
    bool remember = false;  // the check box was ticked
};

using PluginErrorHook = std::function<PluginErrorAnswer(const PluginErrorReport&)>;

// Installs the hook for the process; returns the previous one. An empty hook
// removes it.
PluginErrorHook SetPluginErrorHook(PluginErrorHook hook);
bool HasPluginErrorHook();

// Shows the report through the hook (an answer other than IDCANCEL counts as
// IDOK). Without a hook: a debug message, and IDOK without the box.
PluginErrorAnswer ReportPluginError(const PluginErrorReport& report);

}  // namespace platform
