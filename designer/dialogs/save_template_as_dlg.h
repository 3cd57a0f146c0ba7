// The "Save Template As" dialog (159): the library's folder tree (1094)
// rooted at "TemplateDir", the name edit (1095) and "&New Folder" (1096).
#pragma once

#include <QDialog>
#include <string>

class CDirTreeCtrl;
class QLineEdit;
class QPushButton;

inline constexpr unsigned IDD_SAVE_TEMPLATE_AS = 159;
inline constexpr unsigned IDC_SAVE_TREE = 1094;
inline constexpr unsigned IDC_SAVE_NAME = 1095;
inline constexpr unsigned IDC_SAVE_NEW_FOLDER = 1096;

class CSaveTemplateAsDlg : public QDialog {
    Q_OBJECT
  public:
    // `folder` and `name` as Save gives them; `paneFolder` is the folder
    // selected in the "Directory Tree" pane, taken when `folder` is empty.
    CSaveTemplateAsDlg(const std::string& folder, const std::string& name,
                       const std::string& paneFolder, QWidget* parent = nullptr);

    CDirTreeCtrl* GetTree() const { return tree_; }
    QLineEdit* GetNameEdit() const { return nameEdit_; }
    QPushButton* GetNewFolderButton() const { return newFolder_; }
    // After OK: the folder selected in the tree and the edit's text.
    const std::string& GetFolder() const { return folder_; }
    const std::string& GetName() const { return name_; }

    void accept() override;

  private:
    CDirTreeCtrl* tree_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QPushButton* newFolder_ = nullptr;
    std::string folder_;
    std::string name_;
};

// What Save asks for a folder and a name: this dialog, or the desktop's
// file dialog when "TemplateDir" is empty (the dialog would have no folder
// to save into). False on cancel.
bool ShowSaveTemplateAs(QWidget* parent, const std::string& folder, const std::string& name,
                        std::string* outFolder, std::string* outName);
