// The template library's folder tree: the library root and the folders below
// it, read folder by folder as they are opened (symbolic links that lead
// back to a folder above are not followed), with new folders, renaming in
// place, pasting and dropping templates into a folder. It tells its pane
// what happened through Notify (library_messages.h).
#pragma once

#include <QTreeWidget>
#include <string>
#include <vector>

#include "platform/types.h"

class CDirTreeCtrl : public QTreeWidget {
    Q_OBJECT
  public:
    explicit CDirTreeCtrl(QWidget* parent = nullptr);

    // Shows the folder tree under `root` with the root opened; FALSE (and an
    // empty tree) when `root` is not a readable folder.
    BOOL Init(const std::string& root);
    const std::string& GetRootPath() const { return root_; }
    // Selects the folder `path` (the root or a folder below it; a trailing
    // "/" is allowed), opening the folders on the way and, with `expand`, the
    // folder itself. FALSE when the tree cannot reach it.
    BOOL ExpandPath(const std::string& path, BOOL expand);
    // The selected folder ("" when none).
    std::string GetCurrentPath() const;
    // Makes "New Folder" ("New Folder (2)"...) in the selected folder,
    // selects it and starts renaming it. FALSE when it could not be made
    // (the user was told why).
    BOOL DIRTREE_New_Folder();
    // Reads the folders again, keeping what was open and selected where it
    // still exists; then tells the pane the selected folder (parameter 1).
    void DIRTREE_Refresh();
    // A drag of templates from the list is under way: its drop is reported
    // with message 1055.
    void SetPasteFlag(int flag) { pasteFlag_ = flag; }
    int GetPasteFlag() const { return pasteFlag_; }
    // Templates were copied or cut in the list: Paste is offered.
    void SetPasteTemplatesFlag(int flag) { pasteTemplatesFlag_ = flag; }
    int GetPasteTemplatesFlag() const { return pasteTemplatesFlag_; }

    // Pastes the templates on the clipboard into the selected folder (moved
    // when they were cut). FALSE when nothing was pasted.
    BOOL PasteTemplates();
    // Renames the folder at `path` to `newName` (not the root). FALSE, after
    // telling the user why, when it cannot be done.
    BOOL RenameFolder(const std::string& path, const std::string& newName);
    // Copies (`copy`) or moves the template files into `folder`; what failed
    // is told to the user. Returns how many arrived.
    int TransferTemplates(const std::vector<std::string>& paths, const std::string& folder,
                          bool copy);
    // The item of a folder already read ("" path: none), or null.
    QTreeWidgetItem* ItemOfPath(const std::string& path) const;
    static std::string PathOf(const QTreeWidgetItem* item);

  signals:
    // message, parameter, path (bytes).
    void Notify(unsigned message, qint64 param, const QByteArray& path);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QTreeWidgetItem* MakeItem(const std::string& path, const std::string& name,
                              const std::string& canonical);
    // Reads the folders in `item`'s folder once.
    void Populate(QTreeWidgetItem* item);
    // Forgets `item`'s children so that they are read again when opened.
    void Unload(QTreeWidgetItem* item);
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void EmitFolder(qint64 flag);
    QTreeWidgetItem* DropTarget(const QPoint& pos) const;
    Qt::DropAction DropActionFor(const QDropEvent* event) const;
    // Marks the folder a drag is over (null: none).
    void MarkDropTarget(QTreeWidgetItem* item);

    std::string root_;
    int pasteFlag_ = 0;
    int pasteTemplatesFlag_ = 0;
    bool quiet_ = false;  // no notifications while the tree is rebuilt
    bool settingText_ = false;
    QPersistentModelIndex dropTarget_;
};
