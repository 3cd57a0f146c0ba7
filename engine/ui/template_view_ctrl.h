// The template list of the library: the templates (*.xml) of one folder as
// pictures with their titles, a filter field above that narrows the list by
// title, and the file operations on templates (copy and cut for the folder
// tree, dragging to a folder, renaming, moving to the trash). Titles appear
// at once; the pictures fill in: a worker thread reads the files and the
// picture cache, and pictures not in the cache are drawn by the renderer
// the host hands in, on this (the user-interface) thread, one template per
// idle slice. It tells its pane what happened through Notify
// (library_messages.h).
#pragma once

#include <QImage>
#include <QMetaMethod>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/template_list.h"
#include "platform/types.h"

class CXMLTree;
class CXMLTreeNode;
class QLineEdit;
class QListView;
class QSortFilterProxyModel;
class QStandardItem;
class QStandardItemModel;
class TemplateListView;

// Draws a template's page for the list; given by the host, which knows the
// page styles. Called on the user-interface thread only.
class ThumbnailRenderer {
  public:
    virtual ~ThumbnailRenderer() = default;
    // The page of the template `root` (parsed from `path`) as a picture no
    // larger than `size`; a null image when no page style takes it.
    virtual QImage RenderThumbnail(CXMLTreeNode* root, const std::string& path, QSize size) = 0;
};

class TemplateViewCtrl : public QWidget {
    Q_OBJECT
  public:
    // The side of a picture, in pixels.
    static constexpr int kThumbnailSize = 96;
    // Parsed templates handed to this thread and not drawn yet: the worker
    // waits while there are this many, so a large folder never holds all
    // its trees at once.
    static constexpr int kMaxWaitingTrees = 256;

    explicit TemplateViewCtrl(QWidget* parent = nullptr);
    ~TemplateViewCtrl() override;

    // Shows the templates of `folder`; with `refresh` false nothing happens
    // when that folder is already shown. An empty folder path empties the list.
    void SetupTemplateList(bool refresh, const std::string& folder);
    const std::string& GetFolder() const { return folder_; }
    // The templates shown, in list order (null when no folder is shown).
    CTemplateList* GetCurrentTemplateList() { return folder_.empty() ? nullptr : &list_; }
    CPageTemplate* GetNthTemplate(int n) const { return list_.GetNthTemplate(n); }
    // Selects the template with this title (alone), clearing the filter if
    // it hides it. FALSE when there is none.
    BOOL SelectTemplate(const std::string& title);
    // The selected templates' numbers in the template list, in list order.
    std::vector<int> GetSelectedTemplates() const;
    int GetSelectedCount() const;
    // The templates last copied or cut to the clipboard; clearing forgets
    // them and reads the folder again (files may have moved).
    const std::vector<std::string>& GetSelectedTemplateNames() const { return names_; }
    void ClearSelectedTemplateNamesList();
    // A drag from this list was dropped on a folder: read the folder again.
    void HandleDragDrop();
    // Reads the shown folder again, keeping the selection where it still is.
    void TEMPLATEVIEW_Refresh();

    // Copies (or cuts) the selected templates to the clipboard.
    void CopySelected(bool cut);
    // Moves the selected templates to the trash after asking. FALSE when
    // nothing was moved.
    BOOL DeleteSelected();
    // Renames template n to `title` (its extension stays). FALSE, after
    // telling the user why, when it cannot be done.
    BOOL RenameTemplate(int n, const std::string& title);
    // The data a drag of the selected templates carries (the caller owns it).
    class QMimeData* SelectedMimeData() const;

    // Pictures.
    void SetThumbnailRenderer(ThumbnailRenderer* renderer) { renderer_ = renderer; }
    void SetThumbnailCacheDir(const std::string& dir) { cacheDir_ = dir; }
    const std::string& GetThumbnailCacheDir() const { return cacheDir_; }
    // Templates drawn by the renderer since the control was made.
    int GetRenderCount() const { return renderCount_; }
    // Whether every template of the folder has its picture (or its
    // "not a template" mark).
    bool ThumbnailsDone() const;
    QString GetToolTip(int n) const;
    bool HasThumbnail(int n) const;
    // Parsed templates waiting for their picture.
    int GetWaitingPictures() const { return static_cast<int>(pending_.size()); }

    QListView* GetListView() const;
    QLineEdit* GetFilterEdit() const { return filter_; }

  signals:
    // message, parameter, path (bytes).
    void Notify(unsigned message, qint64 param, const QByteArray& path);

  protected:
    // Esc in a filter field that holds text clears it (and does not reach
    // the window's Esc command).
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class TemplateListView;
    bool ListensToNotify() const {
        return isSignalConnected(QMetaMethod::fromSignal(&TemplateViewCtrl::Notify));
    }
    struct Result;
    struct Pending;

    void StopWorker();
    void StartWorker(const std::vector<std::string>& paths);
    void OnResult(int generation, std::shared_ptr<Result> result);
    void RenderSlice();
    // The templates the list shows now (first and last number; -1 when none).
    std::pair<int, int> VisibleTemplates() const;
    void SetPicture(int n, const QImage& image, const QString& toolTip);
    QStandardItem* ItemOf(int n) const;
    void OnItemChanged(QStandardItem* item);
    void OpenSelected();
    void ShowMenu(const QPoint& globalPos);

    QLineEdit* filter_ = nullptr;
    TemplateListView* view_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    std::string folder_;
    CTemplateList list_;
    std::vector<std::string> names_;
    std::vector<char> done_;  // per template: picture shown
    ThumbnailRenderer* renderer_ = nullptr;
    std::string cacheDir_;
    int renderCount_ = 0;
    int generation_ = 0;
    bool settingItems_ = false;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::shared_ptr<std::atomic<int>> waiting_;
    // Parsed templates waiting for their picture, by template number.
    std::map<int, std::shared_ptr<Result>> pending_;
    QTimer renderTimer_;
};
