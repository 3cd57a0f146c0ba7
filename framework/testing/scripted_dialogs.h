// Test support: system choosers and a dialog runner that answer from the
// test's own functions, installed for the lifetime of the object. They are
// reached through libcvplatform.so, so the real page-style and area-tool
// modules use them too. Without a function a chooser is cancelled and a
// dialog ends with 0 (rejected) without being shown.
#pragma once

#include <functional>
#include <vector>

#include "platform/system_dialogs.h"

namespace scripted {

class ScriptedDialogs : public platform::SystemDialogs {
  public:
    ScriptedDialogs() : previous_(platform::SetSystemDialogs(this)) {}
    ~ScriptedDialogs() override { platform::SetSystemDialogs(previous_); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Each gets the request (to look at and to fill in); true accepts.
    std::function<bool(platform::ColorChoice&)> onColor;
    std::function<bool(platform::FontChoice&)> onFont;
    // Gets the toolkit dialog (a QDialog*) and returns its result code.
    std::function<int(void* dialog)> onDialog;
    // Gets the toolkit menu (a QMenu*) and returns the chosen command id.
    std::function<UINT(void* menu)> onMenu;

    // The requests as they arrived (before the answer).
    std::vector<platform::ColorChoice> colorRequests;
    std::vector<platform::FontChoice> fontRequests;
    int dialogsRun = 0;
    int menusRun = 0;

    bool ChooseColor(void*, platform::ColorChoice& choice) override {
        colorRequests.push_back(choice);
        return onColor ? onColor(choice) : false;
    }
    bool ChooseFont(void*, platform::FontChoice& choice) override {
        fontRequests.push_back(choice);
        return onFont ? onFont(choice) : false;
    }
    int RunDialog(void* dialog, int (*)(void*)) override {
        ++dialogsRun;
        return onDialog ? onDialog(dialog) : 0;
    }
    UINT RunPopupMenu(void* menu, UINT (*)(void*)) override {
        ++menusRun;
        return onMenu ? onMenu(menu) : 0;
    }

  private:
    platform::SystemDialogs* previous_;
};

}  // namespace scripted
