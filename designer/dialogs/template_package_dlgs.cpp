/*
 * Builds the Export and Import Templates dialogs and runs the two commands around them. Both
 * dialogs show the library folder tree opened at the Directory Tree pane's folder, plus a path row
 * whose "..." button opens a file chooser seeded from the typed path. Their accept copies the
 * controls into members and stores the path in user settings for the next run, and for export the
 * sub-folder choice too. RunExportTemplates and RunImportTemplates read those members only after
 * an accepted dialog and then call the tpf package code, reporting each outcome other than a clean
 * export in a message box.
 */
#include "designer/dialogs/template_package_dlgs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "designer/designer_ui.h"
#include "designer/settings.h"
#include "engine/template_package.h"
#include "engine/ui/dir_tree_ctrl.h"
#include "framework/designer_keys.h"
#include "platform/files.h"
#include "platform/message_box.h"

using namespace platform;

namespace {

// An id of 7, for example, gives the object name "Control7".
QString ControlName(unsigned id) {
    return QString("Control%1").arg(id);
}

// The tree rooted at the library and opened at the pane's folder.
void InitTree(CDirTreeCtrl* tree, const std::string& paneFolder) {
    const std::string root = user_settings::ReadFolder(designer_keys::kTemplateDir);
    // No library setting, or a root the tree cannot take, leaves the tree empty and unexpanded.
    if (root.empty() || !tree->Init(root))
        return;
    // When the pane's folder is empty or cannot be opened, the root is opened instead.
    if (paneFolder.empty() || !tree->ExpandPath(paneFolder, TRUE))
        tree->ExpandPath(root, TRUE);
}

// A path edit with its "..." button on one row under `label`.
QHBoxLayout* PathRow(QWidget* parent, const char* label, QLineEdit** edit, QPushButton** button,
                     unsigned editId, unsigned buttonId) {
    // The row is returned unparented for the caller's addLayout, while its widgets get `parent`
    // directly; the button is not auto-default, so focusing it does not make it the default button
    // that Enter presses.
    auto* row = new QHBoxLayout;
    auto* text = new QLabel(label, parent);
    *edit = new QLineEdit(parent);
    (*edit)->setObjectName(ControlName(editId));
    (*edit)->setMinimumWidth(260);
    text->setBuddy(*edit);
    *button = new QPushButton("...", parent);
    (*button)->setObjectName(ControlName(buttonId));
    (*button)->setAutoDefault(false);
    row->addWidget(text);
    row->addWidget(*edit, 1);
    row->addWidget(*button);
    return row;
}

}  // namespace

// The folder part of an export path, kept only if it is an existing directory: "/a/b/x.tpf" gives
// "/a/b", "/x.tpf" gives "/", and a path without a slash gives an empty string.
std::string ExportStartFolder(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    std::string folder = path.substr(0, slash);
    if (folder.empty())
        folder = "/";
    return platform::IsDirectory(folder) ? folder : std::string();
}

std::string ImportStartFolder(const std::string& path) {
    std::string folder = path;
    // A path with a dot and a slash after its first character is cut at its last slash, so
    // "/a/b/p.tpf" gives "/a/b"; any other path, such as "/a/b", is kept whole and returned only
    // if it is a directory.
    if (path.size() > 1 && path.find('.', 1) != std::string::npos &&
        path.find('/', 1) != std::string::npos)
        folder = path.substr(0, path.rfind('/'));
    return !folder.empty() && platform::IsDirectory(folder) ? folder : std::string();
}

// ---- Export Templates ----------------------------------------------------------

CExportTemplatesDlg::CExportTemplatesDlg(const std::string& paneFolder, QWidget* parent)
    : QDialog(parent) {
    // Whether any settings exist decides below between empty controls and stored values.
    const bool haveSettings = user_settings::KeyExists();
    setObjectName(QString("Dialog%1").arg(IDD_EXPORT_TEMPLATES));
    setWindowTitle("Export Templates");
    auto* layout = new QVBoxLayout(this);
    auto* treeLabel =
        new QLabel("&Choose the folder that contains the templates you want to export:", this);
    layout->addWidget(treeLabel);
    tree_ = new CDirTreeCtrl(this);
    tree_->setObjectName(ControlName(IDC_EXPORT_TREE));
    tree_->setMinimumSize(300, 240);
    treeLabel->setBuddy(tree_);
    layout->addWidget(tree_);
    subFolders_ = new QCheckBox("Include &sub-folders", this);
    subFolders_->setObjectName(ControlName(IDC_EXPORT_SUBFOLDERS));
    layout->addWidget(subFolders_);
    layout->addLayout(
        PathRow(this, "Export &to:", &path_, &browse_, IDC_EXPORT_PATH, IDC_EXPORT_BROWSE));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });

    InitTree(tree_, paneFolder);
    // Without settings the path stays empty as well.
    if (!haveSettings) {
        subFolders_->setChecked(false);  // no settings at all: empty and clear
        return;
    }
    path_->setText(QString::fromStdString(
        user_settings::ReadString(kSharedTemplatesValue).value_or(std::string())));
    std::optional<std::string> sub = user_settings::ReadString(kExportSubFolderValue);
    // A missing value checks the box, and a stored value checks it only when it is exactly
    // "Checked", so "UnChecked" clears it.
    subFolders_->setChecked(!sub || *sub == "Checked");
}

void CExportTemplatesDlg::OnBrowse() {
    DesignerUi::FileChoice choice;
    choice.save = true;
    choice.title = "Select Export File";
    choice.filter = "Export Files (*.tpf)";
    // The start stays empty when the typed path's folder is not an existing directory.
    choice.start = ExportStartFolder(path_->text().toStdString());
    choice.proposed = "TPFShare.tpf";
    std::string chosen = DesignerUi::Get()->ChooseFile(this, choice);
    // An empty result leaves the typed path as it was.
    if (!chosen.empty())
        path_->setText(QString::fromStdString(chosen));
}

void CExportTemplatesDlg::accept() {
    folder_ = tree_->GetCurrentPath();
    packagePath_ = path_->text().toStdString();
    includeSubFolders_ = subFolders_->isChecked();
    // An empty path is not stored, so the previous one stays for the next run; the sub-folder
    // choice is always stored, in the spelling the constructor reads back.
    if (!packagePath_.empty())
        user_settings::WriteString(kSharedTemplatesValue, packagePath_);
    user_settings::WriteString(kExportSubFolderValue, includeSubFolders_ ? "Checked" : "UnChecked");
    QDialog::accept();
}

// ---- Import Templates ----------------------------------------------------------

CImportTemplatesDlg::CImportTemplatesDlg(const std::string& paneFolder, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QString("Dialog%1").arg(IDD_IMPORT_TEMPLATES));
    setWindowTitle("Import Templates");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(
        PathRow(this, "Import &from:", &path_, &browse_, IDC_IMPORT_PATH, IDC_IMPORT_BROWSE));
    auto* treeLabel =
        new QLabel("&Choose the destination that will contain the imported templates:", this);
    layout->addWidget(treeLabel);
    tree_ = new CDirTreeCtrl(this);
    tree_->setObjectName(ControlName(IDC_IMPORT_TREE));
    tree_->setMinimumSize(300, 240);
    treeLabel->setBuddy(tree_);
    layout->addWidget(tree_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    newFolder_ = buttons->addButton("&New Folder", QDialogButtonBox::ActionRole);
    newFolder_->setObjectName(ControlName(IDC_IMPORT_NEW_FOLDER));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(newFolder_, &QPushButton::clicked, this, [this] { tree_->DIRTREE_New_Folder(); });

    InitTree(tree_, paneFolder);
    // The path field reopens with the last accepted import path.
    path_->setText(QString::fromStdString(
        user_settings::ReadString(kLastImportDirValue).value_or(std::string())));
}

void CImportTemplatesDlg::OnBrowse() {
    DesignerUi::FileChoice choice;
    choice.title = "Select Import File";
    choice.filter = "Import Files (*.tpf)";
    // No proposed name is set for import.
    choice.start = ImportStartFolder(path_->text().toStdString());
    std::string chosen = DesignerUi::Get()->ChooseFile(this, choice);
    if (!chosen.empty())
        path_->setText(QString::fromStdString(chosen));
}

void CImportTemplatesDlg::accept() {
    destination_ = tree_->GetCurrentPath();
    packagePath_ = path_->text().toStdString();
    // Stored even when empty, unlike the export path.
    user_settings::WriteString(kLastImportDirValue, packagePath_);
    QDialog::accept();
}

// ---- the commands ----------------------------------------------------------------

void RunExportTemplates(QWidget* parent, const std::string& paneFolder) {
    // The dialog lives until the function returns, so its getters still hold the accepted values
    // during the export.
    CExportTemplatesDlg dlg(paneFolder, parent);
    if (DesignerUi::Get()->RunDialog(&dlg) != QDialog::Accepted)
        return;
    DesignerUi* ui = DesignerUi::Get();
    // An empty folder, as when the tree has no library, is reported instead of exported.
    if (dlg.GetFolder().empty()) {
        ui->MessageBox(parent, "Nothing was exported: no folder was chosen.",
                       MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    DesignerUi::ProgressFn progress = ui->StartProgress(parent, "Exporting templates...");
    tpf::ExportResult result = tpf::ExportTemplates(dlg.GetFolder(), dlg.GetIncludeSubFolders(),
                                                    dlg.GetPackagePath(), progress);
    progress = nullptr;  // closes the progress dialog
    // An export written but with templates left out is told with the information icon, and one not
    // written with the exclamation icon.
    bool written = result.status == tpf::ExportResult::Status::kWritten;
    // A clean export needs no words; anything else is told.
    if (written && result.leftOut.empty())
        return;
    ui->MessageBox(parent, tpf::DescribeExport(result, dlg.GetFolder(), dlg.GetPackagePath()),
                   MB_OK | (written ? MB_ICONASTERISK : MB_ICONEXCLAMATION));
}

void RunImportTemplates(QWidget* parent, const std::string& paneFolder) {
    CImportTemplatesDlg dlg(paneFolder, parent);
    if (DesignerUi::Get()->RunDialog(&dlg) != QDialog::Accepted)
        return;
    DesignerUi* ui = DesignerUi::Get();
    const std::string& package = dlg.GetPackagePath();
    const std::string& destination = dlg.GetDestination();
    // A missing package is reported before a missing destination.
    if (package.empty() || destination.empty()) {
        ui->MessageBox(parent,
                       package.empty() ? "Nothing was imported: no package file was given."
                                       : "Nothing was imported: no destination folder was chosen.",
                       MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::string text, error;
    // The package's text is read once and used both for the plan and for the import itself.
    if (!tpf::ReadPackage(package, &text, &error)) {
        ui->MessageBox(parent, "Nothing was imported: " + error + ".", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    tpf::ImportPlan plan = tpf::PlanImport(text, destination);
    // Any plan status other than ready is told, and nothing is imported.
    if (plan.status != tpf::ImportPlan::Status::kReady) {
        ui->MessageBox(parent, tpf::DescribePlan(plan, package), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Templates already in the destination need a confirmation, built from the package, the
    // existing files and the library root; anything but OK stops here.
    if (!plan.existing.empty()) {
        std::string root = user_settings::ReadFolder(designer_keys::kTemplateDir);
        if (ui->MessageBox(parent, tpf::OverwriteMessage(package, plan.existing, root),
                           MB_OKCANCEL) != IDOK)
            return;  // nothing is written
    }
    // Progress shows while ExecuteImport runs, and clearing the function below ends it.
    DesignerUi::ProgressFn progress = ui->StartProgress(parent, "Importing templates...");
    tpf::ImportResult result = tpf::ExecuteImport(plan, text, destination, {}, progress);
    progress = nullptr;
    // The library panes are left as they are: Refresh (F5) shows the new
    // templates.
    std::string words = tpf::DescribeImport(plan, result, package);
    // An empty description means nothing to tell; otherwise the icon is information when the
    // import finished and exclamation in every other case.
    if (!words.empty())
        ui->MessageBox(
            parent, words,
            MB_OK | (result.status == tpf::ImportResult::Status::kDone ? MB_ICONASTERISK
                                                                       : MB_ICONEXCLAMATION));
}
