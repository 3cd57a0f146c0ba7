// The system choosers and dialog runner on Qt: QColorDialog with the custom
// colours set before and read back after, QFontDialog for the font (with a
// colour chooser beside it, as Qt's font dialog has no colour), and
// QDialog::exec for modal dialogs. The Designer installs one for the process
// (platform::SetSystemDialogs).
#pragma once

#include "platform/system_dialogs.h"

class QtSystemDialogs : public platform::SystemDialogs {
  public:
    bool ChooseColor(void* ownerWidget, platform::ColorChoice& choice) override;
    bool ChooseFont(void* ownerWidget, platform::FontChoice& choice) override;
};
