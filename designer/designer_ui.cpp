/*
 * Supplies the Qt implementation of DesignerUi and the static switch that tests use to replace it.
 * Get returns the implementation installed with Set, or else a function-static QtDesignerUi, and
 * Set returns the previous one so it can be restored. QtDesignerUi translates MB_ flag words into
 * QMessageBox icons and buttons, and translates the clicked button back into an ID answer. The
 * base-class RunDialog, ChooseFile and StartProgress are shared defaults that a replacement may
 * keep. DesignerSystemDialogs sends plug-in dialogs through whichever implementation is current,
 * so they get the same dialog frame.
 */
#include "designer/designer_ui.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <memory>

#include "designer/dialog_frame.h"
#include "designer/dialogs/save_template_as_dlg.h"
#include "designer/resource_ids.h"
#include "designer/strings.h"
#include "platform/message_box.h"

using namespace platform;

namespace {

class QtDesignerUi : public DesignerUi {
  public:
    int MessageBox(QWidget* parent, const std::string& text, UINT type) override {
        QMessageBox box(parent);
        box.setWindowTitle(LoadDesignerString(IDS_APP_TITLE));
        box.setText(QString::fromStdString(text));
        // Only the icon bits choose the icon; any other value shows no icon.
        switch (type & MB_ICONMASK) {
            case MB_ICONHAND:
                box.setIcon(QMessageBox::Critical);
                break;
            case MB_ICONQUESTION:
                box.setIcon(QMessageBox::Question);
                break;
            case MB_ICONEXCLAMATION:
                box.setIcon(QMessageBox::Warning);
                break;
            case MB_ICONASTERISK:
                box.setIcon(QMessageBox::Information);
                break;
            default:
                break;
        }
        struct Button {
            QMessageBox::StandardButton qt;
            int answer;
        };
        // The order of this list matters twice: the default-button field indexes it, and the
        // clicked button is mapped back through it.
        std::vector<Button> buttons;
        switch (type & MB_TYPEMASK) {
            case MB_OKCANCEL:
                buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
                break;
            case MB_ABORTRETRYIGNORE:
                buttons = {{QMessageBox::Abort, IDABORT},
                           {QMessageBox::Retry, IDRETRY},
                           {QMessageBox::Ignore, IDIGNORE}};
                break;
            case MB_YESNOCANCEL:
                buttons = {{QMessageBox::Yes, IDYES},
                           {QMessageBox::No, IDNO},
                           {QMessageBox::Cancel, IDCANCEL}};
                break;
            case MB_YESNO:
                buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
                break;
            case MB_RETRYCANCEL:
                buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
                break;
            default:
                buttons = {{QMessageBox::Ok, IDOK}};
                break;
        }
        QMessageBox::StandardButtons set;
        for (const Button& b : buttons)
            set |= b.qt;
        box.setStandardButtons(set);
        // The default-button field counts from zero after the shift. MB_DEFBUTTON2 (0x100) gives
        // 1, which is the second entry, e.g. No in MB_YESNO. An index past the list leaves Qt's
        // default.
        std::size_t def = (type & MB_DEFMASK) >> 8;
        if (def < buttons.size())
            box.setDefaultButton(buttons[def].qt);
        SetDialogFrame(&box);
        int chosen = box.exec();
        for (const Button& b : buttons) {
            if (chosen == b.qt)
                return b.answer;
        }
        // Closed with the window's close box: the cancelling answer.
        return DefaultMessageBoxAnswer(type) == IDOK && buttons.size() == 1 ? IDOK : IDCANCEL;
    }

    bool SaveTemplateAs(QWidget* parent, const std::string& folder, const std::string& name,
                        std::string* outFolder, std::string* outName) override {
        return ShowSaveTemplateAs(parent, folder, name, outFolder, outName);
    }

    std::vector<std::string> OpenTemplates(QWidget* parent, const std::string& folder) override {
        // Both cases of the extension are listed, and a cancelled dialog gives an empty list.
        QStringList paths =
            QFileDialog::getOpenFileNames(parent, "Open Template", QString::fromStdString(folder),
                                          "Corvantis Templates (*.xml *.XML)");
        std::vector<std::string> out;
        for (const QString& p : paths)
            out.push_back(p.toStdString());
        return out;
    }

    bool OpenHelpFile(const std::string& path) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    }
};

QtDesignerUi& QtUi() {
    static QtDesignerUi ui;
    return ui;
}

DesignerUi* g_ui = nullptr;

}  // namespace

int DesignerUi::RunDialog(QDialog* dialog) {
    SetDialogFrame(dialog);
    return dialog->exec();
}

std::string DesignerUi::ChooseFile(QWidget* parent, const FileChoice& choice) {
    QString start = QString::fromStdString(choice.start);
    // The proposed name is appended to the start folder. For example, "/t" and "a.xml" give
    // "/t/a.xml"; with an empty folder the result is just "a.xml".
    if (!choice.proposed.empty())
        start = start.isEmpty() ? QString::fromStdString(choice.proposed)
                                : start + "/" + QString::fromStdString(choice.proposed);
    QString title = QString::fromStdString(choice.title);
    QString filter = QString::fromStdString(choice.filter);
    QString path = choice.save ? QFileDialog::getSaveFileName(parent, title, start, filter, nullptr,
                                                              QFileDialog::DontConfirmOverwrite)
                               : QFileDialog::getOpenFileName(parent, title, start, filter);
    return path.toStdString();
}

DesignerUi::ProgressFn DesignerUi::StartProgress(QWidget* parent, const std::string& label) {
    // Without a parent, so that the function may outlive the window.
    (void)parent;
    // The 0..0 range shows a busy indicator until the first call sets a maximum. The lambda holds
    // the shared_ptr, so the dialog lives as long as the returned function.
    auto dialog = std::make_shared<QProgressDialog>(QString::fromStdString(label), "Cancel", 0, 0);
    dialog->setWindowTitle(LoadDesignerString(IDS_APP_TITLE));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(500);  // only work that takes a while shows it
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    return [dialog](std::size_t done, std::size_t total) {
        // Counts are clamped to INT_MAX for QProgressDialog's int range.
        int max = static_cast<int>(std::min<std::size_t>(total, INT_MAX));
        if (dialog->maximum() != max)
            dialog->setMaximum(max);
        dialog->setValue(static_cast<int>(std::min<std::size_t>(done, INT_MAX)));
        // A total of 0 never hides the dialog, because it only hides once done reaches a positive
        // total.
        if (done >= total && total > 0)
            dialog->hide();
        return !dialog->wasCanceled();
    };
}

DesignerUi* DesignerUi::Get() {
    // Returns the installed implementation if there is one, otherwise the static Qt one.
    return g_ui ? g_ui : &QtUi();
}

DesignerUi* DesignerUi::Set(DesignerUi* ui) {
    DesignerUi* old = g_ui;
    g_ui = ui;
    return old;
}

int DesignerSystemDialogs::RunDialog(void* dialog, int (*run)(void* dialog)) {
    (void)run;
    return DesignerUi::Get()->RunDialog(static_cast<QDialog*>(dialog));
}
