/*
 * Shows the templates of one folder as a filterable icon grid and carries out open, copy, cut,
 * rename and trash on them, telling the hosting pane through Notify. SetupTemplateList reads the
 * folder, sorts it by title and fills the template list and a QStandardItemModel in the same
 * order, so model row n is template n; a proxy model filters rows by their shown title. A worker
 * thread then takes each file's picture from the thumbnail cache or parses the file, posting each
 * result to the GUI thread. Parsed trees wait in pending_ and a zero-interval timer renders one
 * per tick, visible templates first. A generation counter drops results from a folder read that
 * has since been replaced.
 */
#include "engine/ui/template_view_ctrl.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "engine/template_factory.h"
#include "engine/ui/library_files.h"
#include "engine/ui/library_messages.h"
#include "engine/ui/library_prompts.h"
#include "engine/ui/template_mime.h"
#include "engine/ui/thumbnail_cache.h"
#include "engine/xml_tree.h"
#include "platform/ascii.h"
#include "platform/files.h"

namespace {

// Item data holding the template number n; it stays the same while the proxy hides or shows rows.
constexpr int kIndexRole = Qt::UserRole;

// A blank sheet: the picture of a template until its own is ready.
const QPixmap& BlankPicture() {
    // Drawn once on first use and shared by every item; for s = 100 the sheet is 60 by 80 at (20,
    // 10), centred across.
    static const QPixmap pixmap = [] {
        const int s = TemplateViewCtrl::kThumbnailSize;
        QPixmap p(s, s);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        QRect sheet(s / 2 - s * 3 / 10, s / 10, s * 3 / 5, s * 4 / 5);
        painter.fillRect(sheet, QColor(245, 245, 245));
        painter.setPen(QColor(170, 170, 170));
        painter.drawRect(sheet.adjusted(0, 0, -1, -1));
        return p;
    }();
    return pixmap;
}

// The mark of a file that is not a template (or cannot be read).
const QPixmap& NotTemplatePicture() {
    static const QPixmap pixmap = [] {
        const int s = TemplateViewCtrl::kThumbnailSize;
        // The blank sheet with a cross over it; for s = 100 the strokes run from (30,30) to
        // (70,70) and from (70,30) to (30,70).
        QPixmap p = BlankPicture();
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(190, 60, 60), 3));
        painter.drawLine(s * 3 / 10, s * 3 / 10, s * 7 / 10, s * 7 / 10);
        painter.drawLine(s * 7 / 10, s * 3 / 10, s * 3 / 10, s * 7 / 10);
        return p;
    }();
    return pixmap;
}

// The rendered page centred on a square of the picture size.
QImage Framed(const QImage& page) {
    const int s = TemplateViewCtrl::kThumbnailSize;
    QImage out(s, s, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // Only a page larger than the square is scaled down, keeping its aspect; a smaller one keeps
    // its size.
    QImage scaled = page.width() > s || page.height() > s
                        ? page.scaled(s, s, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        : page;
    QPainter painter(&out);
    // Centres the page: for s = 100 and an 80 by 60 page, at is (10, 20).
    QPoint at((s - scaled.width()) / 2, (s - scaled.height()) / 2);
    // A translucent shadow two pixels right and down sits under the page.
    painter.fillRect(QRect(at + QPoint(2, 2), scaled.size()), QColor(0, 0, 0, 50));
    painter.drawImage(at, scaled);
    return out;
}

QString ShownText(const std::string& s) {
    return QString::fromStdString(DisplayName(s));
}

}  // namespace

// The list view: drags, keys and the menu go to the control.
class TemplateListView : public QListView {
  public:
    explicit TemplateListView(TemplateViewCtrl* owner) : QListView(owner), owner_(owner) {}

  protected:
    bool event(QEvent* event) override {
        // The list's own keys win over the window's shortcuts of the same
        // keys (copy, cut, delete and select all of a template's areas).
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
                key->matches(QKeySequence::SelectAll) ||
                (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier)) {
                event->accept();
                return true;
            }
        }
        // Tab goes to the folder tree (before the window's focus chain sees
        // it) when a pane listens; otherwise Tab moves on as usual.
        if (event->type() == QEvent::KeyPress && owner_->ListensToNotify()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier &&
                state() != QAbstractItemView::EditingState) {
                emit owner_->Notify(library_messages::kFocusToTree, 0, {});
                return true;
            }
        }
        return QListView::event(event);
    }

    void startDrag(Qt::DropActions) override {
        // The unique_ptr owns the mime data until the drag takes it, so returning early leaks
        // nothing.
        std::unique_ptr<QMimeData> data(owner_->SelectedMimeData());
        if (!data)
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(data.release());
        QModelIndex current = currentIndex();
        if (current.isValid())
            drag->setPixmap(current.data(Qt::DecorationRole).value<QIcon>().pixmap(48, 48));
        // Sent before exec, which runs the drag's own event loop, so the tree already knows of the
        // drag when a drop arrives; the parameter is the selected count and the path the source
        // folder.
        emit owner_->Notify(library_messages::kDragStarted, owner_->GetSelectedCount(),
                            QByteArray::fromStdString(owner_->GetFolder()));
        // Move is the default action; exec returns only when the drag has ended.
        Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        // A drop outside the folder tree (another program) may have moved files.
        if (done != Qt::IgnoreAction)
            owner_->TEMPLATEVIEW_Refresh();
    }

    void keyPressEvent(QKeyEvent* event) override {
        // While a title is being edited, the view's own key handling is used and none of the
        // actions below run.
        if (state() == QAbstractItemView::EditingState) {
            QListView::keyPressEvent(event);
            return;
        }
        const int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            owner_->OpenSelected();
        } else if (event->matches(QKeySequence::Copy)) {
            owner_->CopySelected(false);
        } else if (event->matches(QKeySequence::Cut)) {
            owner_->CopySelected(true);
        } else if (key == Qt::Key_Delete) {
            owner_->DeleteSelected();
        } else if (key == Qt::Key_F5) {
            // ignore() lets F5 travel on to the parent widgets.
            event->ignore();  // the Designer's Refresh
            return;
        } else {
            QListView::keyPressEvent(event);
            return;
        }
        // Only the keys acted on above are accepted.
        event->accept();
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        owner_->ShowMenu(event->globalPos());
    }

  private:
    TemplateViewCtrl* owner_;
};

// One file's outcome, made on the worker thread and handed to the GUI thread by shared pointer: a
// cached picture, a parsed template whose tree still needs rendering, or a failure whose reason is
// the tool tip.
struct TemplateViewCtrl::Result {
    enum Kind { kCached, kParsed, kFailed } kind = kFailed;
    int index = 0;
    std::string path;
    std::string cacheFile;
    QImage image;
    QString toolTip;
    CPageTemplate info;
    std::shared_ptr<CXMLTree> tree;
};

TemplateViewCtrl::TemplateViewCtrl(QWidget* parent)
    : QWidget(parent), cacheDir_(thumbnails::DefaultCacheDir()) {
    setObjectName("TemplateViewCtrl");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    filter_ = new QLineEdit(this);
    filter_->setObjectName("TemplateFilter");
    filter_->setPlaceholderText("Filter by title");
    filter_->setClearButtonEnabled(true);
    layout->addWidget(filter_);

    // The view shows the proxy, so its rows differ from model rows whenever the filter hides any;
    // kIndexRole carries the template number through both.
    model_ = new QStandardItemModel(this);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy_->setFilterRole(Qt::DisplayRole);
    view_ = new TemplateListView(this);
    view_->setObjectName("TemplateList");
    view_->setModel(proxy_);
    view_->setViewMode(QListView::IconMode);
    view_->setMovement(QListView::Static);
    view_->setResizeMode(QListView::Adjust);
    // Batched layout places 200 items at a time, so a large folder starts to show before all of it
    // is laid out.
    view_->setLayoutMode(QListView::Batched);
    view_->setBatchSize(200);
    view_->setUniformItemSizes(true);
    view_->setWordWrap(true);
    view_->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    view_->setGridSize(QSize(kThumbnailSize + 32, kThumbnailSize + 40));
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the platform's edit key starts a rename; double click opens the template instead.
    view_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    view_->setDragEnabled(true);
    // The list never accepts drops; drops go to the folder tree.
    view_->setDragDropMode(QAbstractItemView::DragOnly);
    view_->setFrameShadow(QFrame::Sunken);
    layout->addWidget(view_);
    setFocusProxy(view_);

    connect(filter_, &QLineEdit::textChanged, proxy_, &QSortFilterProxyModel::setFilterFixedString);
    // eventFilter lets Escape clear the filter text.
    filter_->installEventFilter(this);
    // The parameter is the template number from kIndexRole, not the proxy row, so it stays right
    // while a filter is on.
    connect(view_, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit Notify(library_messages::kOpenTemplate, index.data(kIndexRole).toInt(),
                        QByteArray::fromStdString(folder_));
    });
    // A rename by the item editor arrives here; changes made by this class are masked by
    // settingItems_.
    connect(model_, &QStandardItemModel::itemChanged, this, &TemplateViewCtrl::OnItemChanged);
    // With interval 0, RenderSlice runs whenever the event loop has dealt with its other events,
    // one render per run, so the list stays responsive.
    renderTimer_.setInterval(0);
    connect(&renderTimer_, &QTimer::timeout, this, &TemplateViewCtrl::RenderSlice);
}

bool TemplateViewCtrl::eventFilter(QObject* watched, QEvent* event) {
    // Escape clears a non-empty filter; ShortcutOverride is accepted too, so a window shortcut on
    // Escape does not take the key first. With an empty filter, Escape goes on as usual.
    if (watched == filter_ && !filter_->text().isEmpty() &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        if (event->type() == QEvent::KeyPress)
            filter_->clear();
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TemplateViewCtrl::~TemplateViewCtrl() {
    // The worker is joined before the members it uses are destroyed.
    StopWorker();
}

QListView* TemplateViewCtrl::GetListView() const {
    return view_;
}

void TemplateViewCtrl::StopWorker() {
    // After this no worker runs and no new result is posted; results already posted may still
    // arrive, and SetupTemplateList raises generation_ right after so OnResult ignores them.
    if (cancel_)
        cancel_->store(true);
    if (worker_.joinable())
        worker_.join();
    cancel_.reset();
    pending_.clear();
    renderTimer_.stop();
}

void TemplateViewCtrl::SetupTemplateList(bool refresh, const std::string& folder) {
    // Reading the same folder without refresh does nothing; an empty folder string always gets
    // through and just clears the list.
    if (!refresh && folder == folder_ && !folder.empty())
        return;
    // The selection survives reading the same folder again.
    std::vector<std::string> keep;
    // Titles, not numbers, are kept, since the numbers can shift once the folder is read again.
    if (folder == folder_) {
        for (int n : GetSelectedTemplates())
            keep.push_back(list_.GetNthTemplate(n)->GetTitle());
    }
    StopWorker();
    // Results still queued from the previous read now carry an old generation and are dropped.
    ++generation_;
    folder_ = folder;
    list_.PurgeTemplateList();
    // settingItems_ keeps OnItemChanged from taking the model's own changes for a rename.
    settingItems_ = true;
    model_->clear();
    settingItems_ = false;
    done_.clear();
    if (folder.empty())
        return;

    struct Entry {
        std::string key;
        std::string path;
    };
    std::vector<Entry> entries;
    // The key is the lowercased title, a NUL, then the title: case-blind order, with titles
    // differing only in case ordered by bytes. "beta", "alpha" and "Alpha" sort as "Alpha",
    // "alpha", "beta".
    for (const std::string& name : platform::ListFiles(folder, "*.xml")) {
        std::string title = CPageTemplate::TitleOf(name);
        entries.push_back(
            {platform::ascii::Lower(title) + '\0' + title, platform::JoinPath(folder, name)});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
    QList<QStandardItem*> items;
    items.reserve(static_cast<qsizetype>(entries.size()));
    std::vector<std::string> paths;
    const QIcon blank(BlankPicture());
    for (const Entry& e : entries) {
        // The result less one is taken as the new template's number, and items are added in the
        // same order, so row n of the model holds template n, which ItemOf relies on.
        int n = list_.AddTemplateFile(e.path) - 1;
        auto* item = new QStandardItem(blank, ShownText(list_.GetNthTemplate(n)->GetTitle()));
        item->setData(n, kIndexRole);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable |
                       Qt::ItemIsDragEnabled);
        items.append(item);
        paths.push_back(e.path);
    }
    // One flag per template, 0 until SetPicture gives it a picture.
    done_.assign(paths.size(), 0);
    settingItems_ = true;
    model_->invisibleRootItem()->appendRows(items);
    settingItems_ = false;
    // A kept title that several templates share selects all of them.
    for (const std::string& title : keep) {
        for (int n = 0; n < list_.GetCount(); ++n) {
            if (list_.GetNthTemplate(n)->GetTitle() == title) {
                QModelIndex index = proxy_->mapFromSource(model_->indexFromItem(ItemOf(n)));
                view_->selectionModel()->select(index, QItemSelectionModel::Select);
            }
        }
    }
    StartWorker(paths);
}

void TemplateViewCtrl::StartWorker(const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    // Each run gets its own cancel flag and waiting counter, which the thread also holds by shared
    // pointer, so a thread still finishing never touches a newer run's.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    waiting_ = std::make_shared<std::atomic<int>>(0);
    // Copied so the thread reads no member that the GUI thread may change.
    const int generation = generation_;
    const std::string cacheDir = cacheDir_;
    worker_ =
        std::thread([this, paths, generation, cacheDir, cancel = cancel_, waiting = waiting_] {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                if (cancel->load())
                    return;
                auto r = std::make_shared<Result>();
                r->index = static_cast<int>(i);
                r->path = paths[i];
                thumbnails::FileStamp stamp;
                // A file that has gone stays kFailed, with that as its tool tip.
                if (!thumbnails::StampOf(r->path, &stamp)) {
                    r->toolTip = "The file is not there any more.";
                } else {
                    r->cacheFile = thumbnails::CacheFile(cacheDir, r->path, stamp, kThumbnailSize);
                    if (thumbnails::Load(r->cacheFile, &r->image, &r->toolTip)) {
                        r->kind = Result::kCached;
                    } else {
                        // At most kMaxWaitingTrees parsed trees wait for rendering; the thread
                        // polls every 2 ms until RenderSlice takes one or the run is cancelled,
                        // which bounds the memory held by trees.
                        while (waiting->load() >= kMaxWaitingTrees && !cancel->load())
                            std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        auto tree = std::make_shared<CXMLTree>();
                        std::string why;
                        if (CTemplateFactory::LoadXML(r->path.c_str(), tree.get(), &why) &&
                            r->info.LoadFromTree(r->path, tree->GetRoot(), &why)) {
                            r->kind = Result::kParsed;
                            r->tree = std::move(tree);
                            r->toolTip = thumbnails::ToolTipOf(r->info);
                        } else {
                            r->toolTip =
                                QString("Not a template: %1")
                                    .arg(QString::fromStdString(why.empty() ? "unreadable" : why));
                        }
                    }
                }
                // Checked again so a cancelled run posts nothing more.
                if (cancel->load())
                    return;
                // The count is raised before posting, so the fetch_sub in RenderSlice cannot come
                // first.
                if (r->kind == Result::kParsed)
                    waiting->fetch_add(1);
                // A queued call on this object, so OnResult runs on the GUI thread, with the
                // generation of the run that made the result.
                QMetaObject::invokeMethod(
                    this, [this, generation, r] { OnResult(generation, r); }, Qt::QueuedConnection);
            }
        });
}

QStandardItem* TemplateViewCtrl::ItemOf(int n) const {
    // Rows of the source model are in template order.
    return n >= 0 && n < model_->rowCount() ? model_->item(n) : nullptr;
}

void TemplateViewCtrl::SetPicture(int n, const QImage& image, const QString& toolTip) {
    // A number without an item, e.g. from a list read since, changes nothing.
    QStandardItem* item = ItemOf(n);
    if (!item)
        return;
    settingItems_ = true;
    if (image.isNull())
        item->setIcon(QIcon(NotTemplatePicture()));
    else
        item->setIcon(QIcon(QPixmap::fromImage(image)));
    item->setToolTip(toolTip);
    settingItems_ = false;
    if (n < static_cast<int>(done_.size()))
        done_[static_cast<std::size_t>(n)] = 1;
}

void TemplateViewCtrl::OnResult(int generation, std::shared_ptr<Result> r) {
    // A result of an earlier folder read is dropped.
    if (generation != generation_)
        return;
    switch (r->kind) {
        case Result::kCached:
            SetPicture(r->index, r->image, r->toolTip);
            break;
        case Result::kFailed:
            SetPicture(r->index, QImage(), r->toolTip);
            break;
        case Result::kParsed:
            // The worker's parsed details replace the template's, so its tool tip and title data
            // match the file just read.
            if (CPageTemplate* t = list_.GetNthTemplate(r->index))
                *t = r->info;
            {
                const int n = r->index;
                pending_[n] = std::move(r);
            }
            // The tree waits in pending_, keyed by template number, until RenderSlice draws it.
            if (!renderTimer_.isActive())
                renderTimer_.start();
            break;
    }
}

std::pair<int, int> TemplateViewCtrl::VisibleTemplates() const {
    const QRect area = view_->viewport()->rect();
    const QSize grid = view_->gridSize();
    // Probes the middle of the first grid cell at the top left and of cells along the bottom row
    // from the right; the result is template numbers, not rows.
    QModelIndex first = view_->indexAt(QPoint(grid.width() / 2, grid.height() / 2));
    if (!first.isValid())
        return {-1, -1};
    QModelIndex last;
    // The last row of the view may be part-filled: step back along it.
    for (int x = area.right() - grid.width() / 2; x > 0 && !last.isValid(); x -= grid.width())
        last = view_->indexAt(QPoint(x, area.bottom() - grid.height() / 2));
    // With no item found on the bottom row, e.g. when the list does not fill the view, the range
    // runs to the last template.
    const int lastNumber = last.isValid() ? last.data(kIndexRole).toInt() : list_.GetCount() - 1;
    return {first.data(kIndexRole).toInt(), lastNumber};
}

void TemplateViewCtrl::RenderSlice() {
    if (pending_.empty()) {
        renderTimer_.stop();
        return;
    }
    // What the user sees is drawn first, then the rest in list order.
    auto it = pending_.begin();
    const auto [first, last] = VisibleTemplates();
    if (first >= 0) {
        // The first pending number at or after the first visible one is taken if it is not beyond
        // the last visible; otherwise the lowest pending number is. With pending 3, 8, 20 and 10
        // to 19 visible, the lowest, 3, is taken.
        auto shown = pending_.lower_bound(first);
        if (shown != pending_.end() && shown->first <= last)
            it = shown;
    }
    std::shared_ptr<Result> r = std::move(it->second);
    pending_.erase(it);
    // Frees a slot for the worker waiting at kMaxWaitingTrees.
    if (waiting_)
        waiting_->fetch_sub(1);
    QImage page;
    // Without a renderer the page stays null, so the template gets the cross picture with the note
    // below.
    if (renderer_) {
        page = renderer_->RenderThumbnail(r->tree->GetRoot(), r->path,
                                          QSize(kThumbnailSize, kThumbnailSize));
        ++renderCount_;
    }
    r->tree.reset();
    if (page.isNull()) {
        SetPicture(r->index, QImage(), r->toolTip + "\n(no installed page style shows it)");
    } else {
        QImage picture = Framed(page);
        SetPicture(r->index, picture, r->toolTip);
        // Only rendered pictures go into the cache, so a template that got the cross is parsed
        // again on the next read.
        thumbnails::Store(r->cacheFile, picture, r->toolTip);
    }
    if (pending_.empty())
        renderTimer_.stop();
}

bool TemplateViewCtrl::ThumbnailsDone() const {
    // True for an empty list too.
    return std::all_of(done_.begin(), done_.end(), [](char d) { return d != 0; });
}

bool TemplateViewCtrl::HasThumbnail(int n) const {
    return n >= 0 && n < static_cast<int>(done_.size()) && done_[static_cast<std::size_t>(n)];
}

QString TemplateViewCtrl::GetToolTip(int n) const {
    QStandardItem* item = ItemOf(n);
    return item ? item->toolTip() : QString();
}

BOOL TemplateViewCtrl::SelectTemplate(const std::string& title) {
    for (int n = 0; n < list_.GetCount(); ++n) {
        if (list_.GetNthTemplate(n)->GetTitle() != title)
            continue;
        QModelIndex source = model_->indexFromItem(ItemOf(n));
        QModelIndex index = proxy_->mapFromSource(source);
        // A template hidden by the filter is shown again by clearing the filter, so it can be
        // selected; only the first template with that title is selected.
        if (!index.isValid()) {
            filter_->clear();
            index = proxy_->mapFromSource(source);
        }
        view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        view_->scrollTo(index);
        return TRUE;
    }
    return FALSE;
}

// Sorted template numbers, whatever order the rows were selected in and however the proxy arranges
// them.
std::vector<int> TemplateViewCtrl::GetSelectedTemplates() const {
    std::vector<int> out;
    if (!view_->selectionModel())
        return out;
    for (const QModelIndex& index : view_->selectionModel()->selectedIndexes())
        out.push_back(index.data(kIndexRole).toInt());
    std::sort(out.begin(), out.end());
    return out;
}

int TemplateViewCtrl::GetSelectedCount() const {
    return view_->selectionModel()
               ? static_cast<int>(view_->selectionModel()->selectedIndexes().size())
               : 0;
}

void TemplateViewCtrl::ClearSelectedTemplateNamesList() {
    // Forgets the paths CopySelected kept and reads the folder again.
    names_.clear();
    TEMPLATEVIEW_Refresh();
}

void TemplateViewCtrl::HandleDragDrop() {
    TEMPLATEVIEW_Refresh();
}

void TemplateViewCtrl::TEMPLATEVIEW_Refresh() {
    // If the folder has gone, the list is read with an empty folder: it empties and folder_
    // becomes empty, so later refreshes do nothing.
    if (!folder_.empty())
        SetupTemplateList(true, platform::IsDirectory(folder_) ? folder_ : std::string());
}

QMimeData* TemplateViewCtrl::SelectedMimeData() const {
    std::vector<std::string> paths;
    for (int n : GetSelectedTemplates())
        paths.push_back(list_.GetNthTemplate(n)->GetTemplateFile());
    return paths.empty() ? nullptr : MakeTemplatesMimeData(paths, false);
}

void TemplateViewCtrl::CopySelected(bool cut) {
    // names_ keeps the copied or cut paths until ClearSelectedTemplateNamesList; nothing is sent
    // when nothing is selected.
    names_.clear();
    for (int n : GetSelectedTemplates())
        names_.push_back(list_.GetNthTemplate(n)->GetTemplateFile());
    if (names_.empty())
        return;
    QApplication::clipboard()->setMimeData(MakeTemplatesMimeData(names_, cut));
    emit Notify(cut ? library_messages::kTemplatesCut : library_messages::kTemplatesCopied,
                static_cast<qint64>(names_.size()), QByteArray::fromStdString(folder_));
}

BOOL TemplateViewCtrl::DeleteSelected() {
    std::vector<std::string> paths, names;
    for (int n : GetSelectedTemplates()) {
        paths.push_back(list_.GetNthTemplate(n)->GetTemplateFile());
        names.push_back(library_files::BaseName(paths.back()));
    }
    if (paths.empty() || !LibraryPrompts::Get()->ConfirmDelete(this, names))
        return FALSE;
    std::string errors;
    int moved = 0;
    for (const std::string& path : paths) {
        QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
        // A path that does not come back byte for byte from decodeName and encodeName is reported
        // and left where it is.
        if (QFile::encodeName(file.fileName()).toStdString() != path) {
            errors += (errors.empty() ? "" : "\n") + std::string("Cannot move \"") +
                      library_files::BaseName(path) +
                      "\" to the trash: its name cannot be handed to the desktop's trash.";
        } else if (!file.exists()) {
            errors += (errors.empty() ? "" : "\n") + std::string("Cannot move \"") +
                      library_files::BaseName(path) +
                      "\" to the trash: the file is not there any more.";
        } else if (!file.moveToTrash()) {
            errors += (errors.empty() ? "" : "\n") + std::string("Cannot move \"") +
                      library_files::BaseName(path) +
                      "\" to the trash: " + file.errorString().toStdString() + ".";
        } else {
            ++moved;
        }
    }
    // The list is read again once, after all files, and every failure goes out in one report, one
    // line per file.
    TEMPLATEVIEW_Refresh();
    if (!errors.empty())
        LibraryPrompts::Get()->ReportFailure(this, errors);
    // TRUE when at least one file went to the trash, even if others failed.
    return moved > 0 ? TRUE : FALSE;
}

BOOL TemplateViewCtrl::RenameTemplate(int n, const std::string& title) {
    CPageTemplate* t = list_.GetNthTemplate(n);
    if (!t)
        return FALSE;
    const std::string path = t->GetTemplateFile();
    const std::string name = library_files::BaseName(path);
    // Whatever follows the title in the file name is kept: if TitleOf gives "Invoice" for
    // "Invoice.xml", ext is ".xml" and the file becomes the new title plus ".xml".
    const std::string ext = name.substr(CPageTemplate::TitleOf(name).size());
    std::string newPath, error;
    if (!library_files::RenameEntry(path, title + ext, &newPath, &error)) {
        // The item goes back to the old title, with settingItems_ set so that putting it back
        // starts no rename.
        settingItems_ = true;
        if (QStandardItem* item = ItemOf(n))
            item->setText(ShownText(t->GetTitle()));
        settingItems_ = false;
        LibraryPrompts::Get()->ReportFailure(this, error);
        return FALSE;
    }
    // The list is read again and the renamed template is found by its new title.
    SetupTemplateList(true, folder_);
    SelectTemplate(title);
    return TRUE;
}

void TemplateViewCtrl::OnItemChanged(QStandardItem* item) {
    if (settingItems_ || !item)
        return;
    int n = item->data(kIndexRole).toInt();
    CPageTemplate* t = list_.GetNthTemplate(n);
    if (!t)
        return;
    std::string title = item->text().toStdString();
    // The item shows the DisplayName of the title, so the comparison is made with that form; an
    // unchanged text renames nothing.
    if (title == DisplayName(t->GetTitle()))
        return;
    // Let the editor close before the list is read again.
    QMetaObject::invokeMethod(
        this, [this, n, title] { RenameTemplate(n, title); }, Qt::QueuedConnection);
}

void TemplateViewCtrl::OpenSelected() {
    // One kOpenTemplate per selected template, in ascending template order.
    for (int n : GetSelectedTemplates())
        emit Notify(library_messages::kOpenTemplate, n, QByteArray::fromStdString(folder_));
}

void TemplateViewCtrl::ShowMenu(const QPoint& globalPos) {
    if (folder_.empty())
        return;
    // With no folder there is no menu; the actions below are enabled only when they have templates
    // to act on.
    const bool any = GetSelectedCount() > 0;
    QMenu menu(this);
    QAction* open = menu.addAction("&Open");
    open->setEnabled(any);
    QAction* newTemplate = menu.addAction("&New Template...");
    menu.addSeparator();
    QAction* cut = menu.addAction("Cu&t");
    QAction* copy = menu.addAction("&Copy");
    QAction* rename = menu.addAction("&Rename");
    QAction* trash = menu.addAction("Move to T&rash");
    cut->setEnabled(any);
    copy->setEnabled(any);
    // Rename needs exactly one selected template, and it edits the view's current item.
    rename->setEnabled(GetSelectedCount() == 1);
    trash->setEnabled(any);
    menu.addSeparator();
    QAction* refresh = menu.addAction("Re&fresh");
    QAction* chosen = menu.exec(globalPos);
    if (chosen == open)
        OpenSelected();
    else if (chosen == newTemplate)
        emit Notify(library_messages::kNewTemplate, 0, QByteArray::fromStdString(folder_));
    else if (chosen == cut || chosen == copy)
        CopySelected(chosen == cut);
    else if (chosen == rename && view_->currentIndex().isValid())
        view_->edit(view_->currentIndex());
    else if (chosen == trash)
        DeleteSelected();
    else if (chosen == refresh)
        TEMPLATEVIEW_Refresh();
}
