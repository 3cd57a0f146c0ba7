/*
 * Builds a modal warning dialog from a plug-in error report, with the caption as title, the path
 * as selectable text, the wrapped message and a remember check box. Answer turns the closing
 * result and the check box into the reply. Install registers a hook that shows the dialog on the
 * application's thread and hands that reply back to the platform.
 */
#include "designer/dialogs/plugin_error_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QThread>

CPluginErrorDlg::CPluginErrorDlg(const platform::PluginErrorReport& report, QWidget* parent)
    : QDialog(parent) {
    setObjectName("PluginErrorDlg");
    setWindowTitle(QString::fromStdString(report.caption));
    auto* icon = new QLabel(this);  // the plug-in's icon; modules carry none
    icon->setObjectName("PluginIcon");
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* path = new QLabel(QString::fromStdString(report.pluginPath), this);
    path->setObjectName("PluginPath");
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* text = new QLabel(QString::fromStdString(report.text), this);
    text->setObjectName("PluginErrorText");
    text->setWordWrap(true);
    remember_ = new QCheckBox(QString::fromStdString(report.rememberText), this);
    remember_->setObjectName("RememberChoice");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(path, 0, 1);
    layout->addWidget(text, 1, 1);
    layout->addWidget(remember_, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);
}

platform::PluginErrorAnswer CPluginErrorDlg::Answer() const {
    // Accepted gives IDOK; any other result, including that of a dialog not yet closed, gives
    // IDCANCEL.
    return {result() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL,
            remember_->isChecked()};
}

void CPluginErrorDlg::Install() {
    platform::SetPluginErrorHook([](const platform::PluginErrorReport& report) {
        platform::PluginErrorAnswer answer{platform::IDCANCEL, false};
        auto show = [&] {
            // Centred on the active window, or on the screen without one.
            CPluginErrorDlg dialog(report, QApplication::activeWindow());
            dialog.exec();
            answer = dialog.Answer();
        };
        // Without a QApplication no dialog can be shown, so a value-initialized answer is
        // returned.
        if (qApp == nullptr)
            return platform::PluginErrorAnswer{};
        // On the application's thread the dialog is shown directly, because a blocking queued call
        // from that same thread would wait on itself.
        if (QThread::currentThread() == qApp->thread())
            show();
        else
            QMetaObject::invokeMethod(qApp, show, Qt::BlockingQueuedConnection);
        return answer;
    });
}
