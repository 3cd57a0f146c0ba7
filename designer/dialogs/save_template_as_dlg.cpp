/*
 * Builds the save dialog: a folder tree rooted at the TemplateDir setting, a name edit and a New
 * Folder button that makes a folder in the tree. accept copies the tree's current path and the
 * edit's text into members before closing, and ShowSaveTemplateAs reads them after an accepted
 * run. Without a TemplateDir the desktop's save-file dialog is used instead, and the path it
 * returns is split into folder and name.
 */
#include "designer/dialogs/save_template_as_dlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "designer/designer_app.h"
#include "designer/designer_ui.h"
#include "designer/library/library_panes.h"
#include "designer/main_frame.h"
#include "designer/settings.h"
#include "engine/ui/dir_tree_ctrl.h"
#include "framework/designer_keys.h"

CSaveTemplateAsDlg::CSaveTemplateAsDlg(const std::string& folder, const std::string& name,
                                       const std::string& paneFolder, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QString("Dialog%1").arg(IDD_SAVE_TEMPLATE_AS));
    setWindowTitle("Save Template As");
    auto* layout = new QVBoxLayout(this);
    auto* folderLabel = new QLabel("&Folder:", this);
    layout->addWidget(folderLabel);
    tree_ = new CDirTreeCtrl(this);
    tree_->setObjectName(QString("Control%1").arg(IDC_SAVE_TREE));
    tree_->setMinimumSize(280, 240);
    folderLabel->setBuddy(tree_);
    layout->addWidget(tree_);
    auto* row = new QHBoxLayout;
    auto* nameLabel = new QLabel("&Name:", this);
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QString("Control%1").arg(IDC_SAVE_NAME));
    nameLabel->setBuddy(nameEdit_);
    row->addWidget(nameLabel);
    row->addWidget(nameEdit_, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // An ActionRole button does not close the dialog; it only runs the tree's new-folder command.
    newFolder_ = buttons->addButton("&New Folder", QDialogButtonBox::ActionRole);
    newFolder_->setObjectName(QString("Control%1").arg(IDC_SAVE_NEW_FOLDER));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(newFolder_, &QPushButton::clicked, this, [this] { tree_->DIRTREE_New_Folder(); });

    const std::string root = user_settings::ReadFolder(designer_keys::kTemplateDir);
    // With no root the name edit also stays empty, because the name is set only below.
    if (root.empty())
        return;  // no library: the dialog stays empty
    tree_->Init(root);
    // The given folder is opened first, the pane's folder only when none is given, and the root
    // when neither opens.
    const std::string start = folder.empty() ? paneFolder : folder;
    nameEdit_->setText(QString::fromStdString(name));
    if (start.empty() || !tree_->ExpandPath(start, TRUE))
        tree_->ExpandPath(root, TRUE);
    nameEdit_->setFocus();
    // Focus and selection go to the name, so typing replaces it.
    nameEdit_->selectAll();
}

void CSaveTemplateAsDlg::accept() {
    // Read before QDialog::accept closes the dialog; GetFolder and GetName return these copies.
    folder_ = tree_->GetCurrentPath();
    name_ = nameEdit_->text().toStdString();
    QDialog::accept();
}

bool ShowSaveTemplateAs(QWidget* parent, const std::string& folder, const std::string& name,
                        std::string* outFolder, std::string* outName) {
    if (user_settings::ReadFolder(designer_keys::kTemplateDir).empty()) {
        // The start path joins folder and name, so "/lib/a" and "x.xml" give "/lib/a/x.xml"; with
        // no folder it is the name alone.
        QString start = QString::fromStdString(folder.empty() ? name : folder + "/" + name);
        // No overwrite prompt is asked for here.
        QString path = QFileDialog::getSaveFileName(parent, "Save Template As", start,
                                                    "Corvantis Templates (*.xml)", nullptr,
                                                    QFileDialog::DontConfirmOverwrite);
        if (path.isEmpty())
            return false;
        // "/lib/a/x.xml" yields the folder "/lib/a" and the name "x.xml".
        QFileInfo info(path);
        *outFolder = info.absolutePath().toStdString();
        *outName = info.fileName().toStdString();
        return true;
    }
    std::string paneFolder;
    CDesignerApp* app = CDesignerApp::Get();
    // Each link of the chain may be missing, and then the pane's folder stays empty.
    if (app && app->GetMainFrame() && app->GetMainFrame()->GetDirTree())
        paneFolder = app->GetMainFrame()->GetDirTree()->GetCurrentPath();
    CSaveTemplateAsDlg dlg(folder, name, paneFolder, parent);
    if (DesignerUi::Get()->RunDialog(&dlg) != QDialog::Accepted)
        return false;
    *outFolder = dlg.GetFolder();
    *outName = dlg.GetName();
    return true;
}
