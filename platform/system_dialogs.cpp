// The process-wide choosers and dialog runner.
#include "platform/system_dialogs.h"

#include "platform/debug_output.h"

namespace platform {

namespace {
// This file never deletes the installed implementation, so whoever installs it keeps it alive
// while it is installed.
SystemDialogs* g_dialogs = nullptr;
}  // namespace

// Returning the previous implementation lets a test restore it afterwards.
SystemDialogs* SetSystemDialogs(SystemDialogs* dialogs) {
    SystemDialogs* old = g_dialogs;
    g_dialogs = dialogs;
    return old;
}

SystemDialogs* GetSystemDialogs() {
    return g_dialogs;
}

// Without an implementation, choice is left untouched and a debug line is written.
bool ChooseColor(void* ownerWidget, ColorChoice& choice) {
    if (g_dialogs == nullptr) {
        DebugOutput::Write("ChooseColor without system dialogs");
        return false;
    }
    return g_dialogs->ChooseColor(ownerWidget, choice);
}

bool ChooseFont(void* ownerWidget, FontChoice& choice) {
    if (g_dialogs == nullptr) {
        DebugOutput::Write("ChooseFont without system dialogs");
        return false;
    }
    return g_dialogs->ChooseFont(ownerWidget, choice);
}

// A null dialog or run returns 0 without calling anything. With no implementation installed, run
// is called directly, so dialogs still work.
int RunDialog(void* dialog, int (*run)(void* dialog)) {
    if (dialog == nullptr || run == nullptr)
        return 0;
    return g_dialogs != nullptr ? g_dialogs->RunDialog(dialog, run) : run(dialog);
}

}  // namespace platform

namespace platform {

// Popup menus follow the same rule, so 0 here also means dismissed.
UINT RunPopupMenu(void* menu, UINT (*run)(void* menu)) {
    if (menu == nullptr || run == nullptr)
        return 0;
    return g_dialogs != nullptr ? g_dialogs->RunPopupMenu(menu, run) : run(menu);
}

}  // namespace platform
