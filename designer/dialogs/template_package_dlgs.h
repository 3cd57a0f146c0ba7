// The dialogs of the template package commands: "Export Templates" (157)
// and "Import Templates" (158), each with the library's folder tree rooted
// at "TemplateDir" and expanded to the folder selected in the "Directory
// Tree" pane, a package path edit and its "..." button.
#pragma once

#include <QDialog>
#include <string>

class CDirTreeCtrl;
class QCheckBox;
class QLineEdit;
class QPushButton;

inline constexpr unsigned IDD_EXPORT_TEMPLATES = 157;
inline constexpr unsigned IDD_IMPORT_TEMPLATES = 158;
inline constexpr unsigned IDC_EXPORT_TREE = 1084;
inline constexpr unsigned IDC_EXPORT_SUBFOLDERS = 1085;
inline constexpr unsigned IDC_EXPORT_PATH = 1086;
inline constexpr unsigned IDC_EXPORT_BROWSE = 1087;
inline constexpr unsigned IDC_IMPORT_PATH = 1089;
inline constexpr unsigned IDC_IMPORT_BROWSE = 1090;
inline constexpr unsigned IDC_IMPORT_NEW_FOLDER = 1091;
inline constexpr unsigned IDC_IMPORT_TREE = 1101;

// Registry values under the Designer's key (user hive).
inline constexpr const char* kSharedTemplatesValue = "Shared Templates";
inline constexpr const char* kExportSubFolderValue = "ExportSubFolder";
inline constexpr const char* kLastImportDirValue = "Last Import Dir";

class CExportTemplatesDlg : public QDialog {
    Q_OBJECT
  public:
    // `paneFolder`: the folder selected in the "Directory Tree" pane.
    explicit CExportTemplatesDlg(const std::string& paneFolder, QWidget* parent = nullptr);

    CDirTreeCtrl* GetTree() const { return tree_; }
    QCheckBox* GetSubFolders() const { return subFolders_; }
    QLineEdit* GetPathEdit() const { return path_; }
    QPushButton* GetBrowseButton() const { return browse_; }
    // After OK.
    const std::string& GetFolder() const { return folder_; }
    const std::string& GetPackagePath() const { return packagePath_; }
    bool GetIncludeSubFolders() const { return includeSubFolders_; }

    // "...": the save dialog, starting in the folder of the current path.
    void OnBrowse();
    void accept() override;

  private:
    CDirTreeCtrl* tree_ = nullptr;
    QCheckBox* subFolders_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    std::string folder_;
    std::string packagePath_;
    bool includeSubFolders_ = true;
};

class CImportTemplatesDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CImportTemplatesDlg(const std::string& paneFolder, QWidget* parent = nullptr);

    CDirTreeCtrl* GetTree() const { return tree_; }
    QLineEdit* GetPathEdit() const { return path_; }
    QPushButton* GetBrowseButton() const { return browse_; }
    QPushButton* GetNewFolderButton() const { return newFolder_; }
    const std::string& GetDestination() const { return destination_; }
    const std::string& GetPackagePath() const { return packagePath_; }

    // "...": the open dialog.
    void OnBrowse();
    void accept() override;

  private:
    CDirTreeCtrl* tree_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* newFolder_ = nullptr;
    std::string destination_;
    std::string packagePath_;
};

// The folder the export's save dialog starts in for `path`: the part before
// its last '/', when there is one and that folder exists; else empty.
std::string ExportStartFolder(const std::string& path);
// The folder the import's open dialog starts in for `path`: the part before
// the last '/' when the path has a '.' and a '/' after its first character,
// else the whole path; empty unless that folder exists.
std::string ImportStartFolder(const std::string& path);

// The commands: the dialog, then on OK the export or the import, telling
// the user what went wrong (nothing when all went well).
void RunExportTemplates(QWidget* parent, const std::string& paneFolder);
void RunImportTemplates(QWidget* parent, const std::string& paneFolder);
