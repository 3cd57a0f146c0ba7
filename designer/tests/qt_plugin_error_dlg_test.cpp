// The plug-in error dialog as the Designer installs it: what it shows and
// what OK, Cancel and the check box answer, from the application's thread
// and from another one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <future>

#include "designer/dialogs/plugin_error_dlg.h"

namespace {

platform::PluginErrorReport Report() {
    platform::PluginErrorReport report;
    report.pluginPath = "/opt/decoders/Broken.ZPL";
    report.text = "An error occurred inside this plug-in while Viewer was using it.";
    report.caption = "Plug-in Error";
    report.rememberText = "Do not use this plug-in again";
    return report;
}

// Answers the next plug-in error dialog: ticks the box when asked, then
// presses OK or Cancel.
void AnswerNextDialog(bool ok, bool tick) {
    QTimer::singleShot(0, [ok, tick] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog == nullptr || dialog->objectName() != "PluginErrorDlg" ||
                !dialog->isVisible()) {
                continue;
            }
            if (tick)
                dialog->findChild<QCheckBox*>("RememberChoice")->setChecked(true);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            return;
        }
        AnswerNextDialog(ok, tick);  // not shown yet
    });
}

TEST(PluginErrorDialog, ShowsTheReport) {
    CPluginErrorDlg dialog(Report());
    EXPECT_EQ(dialog.windowTitle(), "Plug-in Error");
    EXPECT_EQ(dialog.findChild<QLabel*>("PluginPath")->text(), "/opt/decoders/Broken.ZPL");
    EXPECT_TRUE(dialog.findChild<QLabel*>("PluginErrorText")->text().contains("Viewer"));
    EXPECT_FALSE(dialog.findChild<QLabel*>("PluginIcon")->pixmap().isNull());
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("RememberChoice")->isChecked());
}

TEST(PluginErrorDialog, AnswersThroughTheHookFromAnyThread) {
    CPluginErrorDlg::Install();
    struct Case {
        bool ok, tick;
        int button;
        bool remember;
    };
    const Case cases[] = {
        {true, false, platform::IDOK, false},
        {true, true, platform::IDOK, true},
        {false, false, platform::IDCANCEL, false},
    };
    for (const Case& c : cases) {
        AnswerNextDialog(c.ok, c.tick);
        platform::PluginErrorAnswer answer = platform::ReportPluginError(Report());
        EXPECT_EQ(answer.button, c.button);
        EXPECT_EQ(answer.remember, c.remember);
    }
    // From a decoding thread: the dialog runs on the application's thread.
    AnswerNextDialog(true, true);
    auto future =
        std::async(std::launch::async, [] { return platform::ReportPluginError(Report()); });
    while (future.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QApplication::processEvents();
    const platform::PluginErrorAnswer answer = future.get();
    EXPECT_EQ(answer.button, platform::IDOK);
    EXPECT_TRUE(answer.remember);
    platform::SetPluginErrorHook({});
}

}  // namespace
