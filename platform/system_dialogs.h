// The system's choosers (colour and font) and the running of modal dialogs,
// behind one interface that lives here, once per process: the page styles
// and area tools are loaded modules with their own copy of the framework, so
// only this library is shared by all of them and the program. The Designer
// installs Qt implementations; tests install scripted ones that answer
// without a display. Nothing here knows the toolkit: owners and dialogs are
// passed as opaque toolkit widget pointers.
#pragma once

#include <string>

#include "platform/types.h"

namespace platform {

// Number of custom colours a colour chooser offers.
inline constexpr int kCustomColorCount = 16;

struct ColorChoice {
    COLORREF color = 0;                       // in: preselected; out: chosen
    COLORREF custom[kCustomColorCount] = {};  // in and out: the custom colours
    bool fullOpen = true;                     // show the full chooser at once
};

struct FontChoice {
    std::string faceName;     // in and out
    std::string styleName;    // out (the style the chooser reports; may be empty)
    int pointSizeTenths = 0;  // in and out: size in tenths of a point
    int weight = 400;         // in and out: 100..900
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    COLORREF color = 0;        // in and out: text colour
    bool scalableOnly = true;  // list only scalable (outline) fonts
    bool existingOnly = true;  // allow only fonts that exist
    bool effects = true;       // show strike-out, underline and colour
};

class SystemDialogs {
  public:
    virtual ~SystemDialogs() = default;
    // True when the user accepted; `choice` then holds the result.
    virtual bool ChooseColor(void* ownerWidget, ColorChoice& choice) = 0;
    virtual bool ChooseFont(void* ownerWidget, FontChoice& choice) = 0;
    // Runs a modal toolkit dialog; `run` runs it the toolkit's way (returns
    // its result code). A scripted implementation may drive the dialog
    // instead and return the code it ended with.
    virtual int RunDialog(void* dialog, int (*run)(void* dialog)) { return run(dialog); }
    // Shows a toolkit popup menu at the mouse; `run` shows it the toolkit's
    // way and returns the chosen command id (0: dismissed). A scripted
    // implementation may choose instead.
    virtual UINT RunPopupMenu(void* menu, UINT (*run)(void* menu)) { return run(menu); }
};

// Installs the implementation (null: none); returns the previous one.
SystemDialogs* SetSystemDialogs(SystemDialogs* dialogs);
SystemDialogs* GetSystemDialogs();

// Through the installed implementation; false (nothing chosen) without one.
bool ChooseColor(void* ownerWidget, ColorChoice& choice);
bool ChooseFont(void* ownerWidget, FontChoice& choice);
// Through the installed implementation, else `run` directly.
int RunDialog(void* dialog, int (*run)(void* dialog));
UINT RunPopupMenu(void* menu, UINT (*run)(void* menu));

}  // namespace platform
