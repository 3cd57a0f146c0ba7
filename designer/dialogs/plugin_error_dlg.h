// The plug-in error dialog: a plug-in loaded in this process (a photo
// decoder behind the page decoder) raised an error. It shows the plug-in's
// path, the report's text and an icon, and offers to remember the choice;
// OK stops using the plug-in, Cancel goes on with it. Installed as the
// platform's plug-in error hook when the Designer starts.
#pragma once

#include <QDialog>

#include "platform/plugin_error_report.h"

class QCheckBox;

class CPluginErrorDlg : public QDialog {
  public:
    explicit CPluginErrorDlg(const platform::PluginErrorReport& report, QWidget* parent = nullptr);

    // The answer after the dialog closed (or as it stands now).
    platform::PluginErrorAnswer Answer() const;

    // Shows the dialog for reports from any thread: on the application's
    // thread, waiting there when called from another one. Idempotent.
    static void Install();

  private:
    QCheckBox* remember_ = nullptr;
};
