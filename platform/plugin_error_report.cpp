/*
 * Keeps one process-wide plug-in error hook behind a mutex. SetPluginErrorHook and
 * HasPluginErrorHook touch it only under the lock. ReportPluginError copies the hook under the
 * lock, then calls the copy outside it, or writes a debug message when none is installed.
 */
#include "platform/plugin_error_report.h"

#include <mutex>

#include "platform/debug_output.h"

namespace platform {
namespace {

// Function-local statics are built on first use, with thread-safe initialisation.
std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}

PluginErrorHook& Hook() {
    static PluginErrorHook h;
    return h;
}

}  // namespace

PluginErrorHook SetPluginErrorHook(PluginErrorHook hook) {
    std::lock_guard<std::mutex> lock(HookMutex());
    PluginErrorHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

bool HasPluginErrorHook() {
    std::lock_guard<std::mutex> lock(HookMutex());
    return static_cast<bool>(Hook());
}

PluginErrorAnswer ReportPluginError(const PluginErrorReport& report) {
    // The hook runs without the lock: a dialog may take long, and several
    // threads may report at once.
    PluginErrorHook hook;
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        hook = Hook();
    }
    if (!hook) {
        DebugOutput::Write(report.caption + ": " + report.pluginPath + ": " + report.text);
        return PluginErrorAnswer{};
    }
    PluginErrorAnswer answer = hook(report);
    // Any answer but IDCANCEL becomes IDOK, for example IDYES; the remember flag passes through
    // unchanged.
    if (answer.button != IDCANCEL)
        answer.button = IDOK;
    return answer;
}

}  // namespace platform
