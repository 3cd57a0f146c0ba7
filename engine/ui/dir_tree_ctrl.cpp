/*
 * Shows the folders below a library root in a tree widget that reads each folder only when its
 * item is first opened. Each item holds its path, its canonical path and a loaded mark in user
 * data roles; Populate fills an item, ItemOfPath finds items already read, and ExpandPath reads
 * its way down to a path. Refresh rebuilds the tree from the root and then restores what was open
 * and selected. In-place editing ends in itemChanged, which becomes a rename. quiet_ holds back
 * Notify while items are rebuilt, and settingText_ stops the widget's own item changes from being
 * taken as renames.
 */
#include "engine/ui/dir_tree_ctrl.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <algorithm>
#include <set>

#include "engine/ui/library_files.h"
#include "engine/ui/library_messages.h"
#include "engine/ui/library_prompts.h"
#include "engine/ui/template_mime.h"
#include "platform/ascii.h"
#include "platform/files.h"

namespace {

// Data kept in column 0 of every item: the folder path as bytes, the path with symbolic links
// resolved (used to catch loops), and whether its sub-folders have been read.
constexpr int kPathRole = Qt::UserRole;
constexpr int kCanonicalRole = Qt::UserRole + 1;
constexpr int kLoadedRole = Qt::UserRole + 2;

// Paths are stored as raw bytes, so a name comes back exactly as stored whatever its encoding.
std::string Bytes(const QVariant& v) {
    return v.toByteArray().toStdString();
}

// The path without trailing slashes and doubled slashes ("/" stays).
std::string Normalised(const std::string& path) {
    // Collapses runs of slashes and then strips trailing ones: "//lib//a//" becomes "/lib/a", and
    // "///" becomes "/".
    std::string out;
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string Canonical(const std::string& path) {
    // With a null buffer realpath allocates the result, which is freed after copying. A path that
    // cannot be resolved (missing, or not permitted) is returned unchanged.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string out = real;
    ::free(real);
    return out;
}

struct FolderEntry {
    std::string name;
    std::string canonical;  // empty: parent's canonical path + name
    std::string key;        // for sorting
};

// The sub-folders of `folder` (not those whose names begin with a dot);
// symbolic links whose target is `folder` itself or one of `ancestors`
// (canonical paths) are left out, so a loop is never followed.
std::vector<FolderEntry> ReadFolders(const std::string& folder,
                                     const std::set<std::string>& ancestors) {
    std::vector<FolderEntry> out;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return out;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        std::string path = platform::JoinPath(folder, name);
        bool link = e->d_type == DT_LNK;
        bool isDir = e->d_type == DT_DIR;
        // d_type can be DT_UNKNOWN on some file systems, and for a link the type of the target is
        // what counts. So lstat tells whether the entry is a link, and stat then follows the link
        // to the target's type.
        if (e->d_type == DT_UNKNOWN || link) {
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0)
                continue;
            link = S_ISLNK(st.st_mode);
            if (link && ::stat(path.c_str(), &st) != 0)
                continue;  // a dangling link
            isDir = S_ISDIR(st.st_mode);
        }
        if (!isDir)
            continue;
        // The sort key is the lower-cased name, a NUL, then the exact name. Case is ignored first
        // and the exact bytes break ties: "abc" sorts before "Abd", and "ABC" before "abc".
        FolderEntry entry{name, {}, platform::ascii::Lower(name) + '\0' + name};
        // A link that resolves to this folder or to any folder above it would make the tree
        // endless, so it is dropped. A plain folder's canonical path is left empty here.
        if (link) {
            entry.canonical = Canonical(path);
            if (ancestors.count(entry.canonical))
                continue;
        }
        out.push_back(std::move(entry));
    }
    ::closedir(dir);
    // readdir returns entries in no set order, so they are sorted once all have been read.
    std::sort(out.begin(), out.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.key < b.key; });
    return out;
}

// Matches library_files' clash prompt. The context is the tree widget that TransferTemplates
// passes as the dialog parent.
library_files::ClashAnswer AskClash(void* context, const std::string& name,
                                    const std::string& folder) {
    return LibraryPrompts::Get()->AskNameClash(static_cast<QWidget*>(context), name, folder);
}

// Joins all errors, one per line, into a single failure message; an empty list shows nothing.
void Report(QWidget* parent, const std::vector<std::string>& errors) {
    if (errors.empty())
        return;
    std::string text;
    for (const std::string& e : errors)
        text += (text.empty() ? "" : "\n") + e;
    LibraryPrompts::Get()->ReportFailure(parent, text);
}

}  // namespace

CDirTreeCtrl::CDirTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("DirTreeCtrl");
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    // In-place renaming opens from the edit key or from a click on an item that is already
    // selected.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(true);
    setUniformRowHeights(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShadow(QFrame::Sunken);
    // Opening an item reads its folder. Any change of the current item tells the pane the folder,
    // with parameter 0. A finished in-place edit arrives as itemChanged.
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { Populate(item); });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem*, QTreeWidgetItem*) { EmitFolder(0); });
    connect(this, &QTreeWidget::itemChanged, this, &CDirTreeCtrl::OnItemChanged);
}

std::string CDirTreeCtrl::PathOf(const QTreeWidgetItem* item) {
    return item ? Bytes(item->data(0, kPathRole)) : std::string();
}

QTreeWidgetItem* CDirTreeCtrl::MakeItem(const std::string& path, const std::string& name,
                                        const std::string& canonical) {
    auto* item = new QTreeWidgetItem;
    // Raised while this item's own text and data are set, so OnItemChanged does not treat these
    // changes as a rename.
    settingText_ = true;
    item->setText(0, QString::fromStdString(DisplayName(name)));
    item->setToolTip(0, QString::fromStdString(DisplayName(path)));
    item->setData(0, kPathRole, QByteArray::fromStdString(path));
    item->setData(0, kCanonicalRole, QByteArray::fromStdString(canonical));
    item->setData(0, kLoadedRole, false);
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    // A folder's link count is 2 plus its sub-folders on most Linux file
    // systems (others report 1): with 2 it has no sub-folder to show, so it
    // gets no expand mark before it is read.
    struct stat st;
    // When stat fails, the item keeps its expand mark, and reading the folder decides later.
    const bool leaf = ::stat(path.c_str(), &st) == 0 && st.st_nlink == 2;
    item->setChildIndicatorPolicy(leaf ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                       : QTreeWidgetItem::ShowIndicator);
    // Every folder item can be selected, dropped onto and renamed; Init takes renaming away from
    // the root.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled |
                   Qt::ItemIsEditable);
    settingText_ = false;
    return item;
}

BOOL CDirTreeCtrl::Init(const std::string& given) {
    const std::string root = given;  // may be root_ itself, cleared below
    const bool wasQuiet = quiet_;
    // clear() changes the current item. Notifications are held off while the old tree goes, and
    // the caller's quiet_ is put back afterwards.
    quiet_ = true;
    clear();
    quiet_ = wasQuiet;
    root_.clear();
    if (root.empty() || !platform::IsDirectory(root))
        return FALSE;
    root_ = Normalised(root);
    std::string name = library_files::BaseName(root_);
    // The base name of "/" is empty, so the root path itself is shown as the name.
    QTreeWidgetItem* top = MakeItem(root_, name.empty() ? root_ : name, Canonical(root_));
    top->setFlags(top->flags() & ~Qt::ItemIsEditable);
    quiet_ = true;
    addTopLevelItem(top);
    // Opening the root fires itemExpanded, so its sub-folders are read here and now.
    top->setExpanded(true);
    quiet_ = wasQuiet;
    return TRUE;
}

void CDirTreeCtrl::Populate(QTreeWidgetItem* item) {
    // The loaded mark is set before the folder is read, so a second expand adds no duplicates. A
    // folder that cannot be opened stays marked and empty.
    if (!item || item->data(0, kLoadedRole).toBool())
        return;
    item->setData(0, kLoadedRole, true);
    std::set<std::string> ancestors;
    // Collects the canonical paths of the item and all items above it. For example, with "/lib"
    // holding "/lib/a", a link inside "/lib/a" that leads to "/lib" is skipped.
    for (QTreeWidgetItem* a = item; a; a = a->parent())
        ancestors.insert(Bytes(a->data(0, kCanonicalRole)));
    const std::string folder = PathOf(item);
    const std::string canonical = Bytes(item->data(0, kCanonicalRole));
    QList<QTreeWidgetItem*> children;
    for (const FolderEntry& e : ReadFolders(folder, ancestors)) {
        children.append(
            MakeItem(platform::JoinPath(folder, e.name), e.name,
                     e.canonical.empty() ? platform::JoinPath(canonical, e.name) : e.canonical));
    }
    item->addChildren(children);
    // Once the folder has been read, a folder with no sub-folders loses its expand mark.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void CDirTreeCtrl::Unload(QTreeWidgetItem* item) {
    for (QTreeWidgetItem* child : item->takeChildren())
        delete child;
    item->setData(0, kLoadedRole, false);
    // The expand mark comes back, so opening the item reads the folder again.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

// Walks only items already read, one path part at a time; a folder below an unread item gives
// null.
QTreeWidgetItem* CDirTreeCtrl::ItemOfPath(const std::string& given) const {
    if (root_.empty() || given.empty())
        return nullptr;
    const std::string path = Normalised(given);
    QTreeWidgetItem* item = topLevelItem(0);
    if (path == root_)
        return item;
    // The root must be a whole-part prefix: with root "/lib", "/library" is rejected because the
    // character after the prefix is not '/'. With root "/", every absolute path passes.
    if (path.compare(0, root_.size(), root_) != 0 ||
        (root_ != "/" && path.size() > root_.size() && path[root_.size()] != '/')) {
        return nullptr;
    }
    // Starts just past the root and its slash. With root "/lib" and path "/lib/a/b", pos is 5 and
    // the parts are "a" and then "b".
    std::size_t pos = root_.size() + (root_ == "/" ? 0 : 1);
    while (item && pos < path.size()) {
        std::size_t slash = path.find('/', pos);
        std::string part =
            path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? path.size() : slash + 1;
        QTreeWidgetItem* next = nullptr;
        // Children are matched by full path, not by the text they show.
        const std::string want = platform::JoinPath(PathOf(item), part);
        for (int i = 0; i < item->childCount(); ++i) {
            if (PathOf(item->child(i)) == want) {
                next = item->child(i);
                break;
            }
        }
        item = next;
    }
    return item;
}

BOOL CDirTreeCtrl::ExpandPath(const std::string& given, BOOL expand) {
    if (root_.empty() || given.empty())
        return FALSE;
    const std::string path = Normalised(given);
    // Accepts the root itself, or a path below it whose part after the root starts with '/'. With
    // root "/lib", "/lib/a" passes and "/libx" fails.
    if (path != root_ &&
        (path.compare(0, root_.size(), root_) != 0 ||
         (root_ != "/" && path.size() > root_.size() && path[root_.size()] != '/') ||
         path.size() <= root_.size())) {
        return FALSE;
    }
    QTreeWidgetItem* item = topLevelItem(0);
    std::size_t pos = root_.size() + (root_ == "/" ? 0 : 1);
    while (item && pos < path.size()) {
        // Each level is read on the way down, so a folder that has never been opened can still be
        // reached.
        Populate(item);
        std::size_t slash = path.find('/', pos);
        std::string part =
            path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? path.size() : slash + 1;
        const std::string want = platform::JoinPath(PathOf(item), part);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount(); ++i) {
            if (PathOf(item->child(i)) == want) {
                next = item->child(i);
                break;
            }
        }
        // A part that is not on disk gives FALSE; the folders already opened on the way stay open.
        if (!next)
            return FALSE;
        // Only the folders on the way are opened; the target is opened only with expand.
        item->setExpanded(true);
        item = next;
    }
    if (!item)
        return FALSE;
    if (expand)
        item->setExpanded(true);
    // Changing the current item sends the folder to the pane with parameter 0, unless quiet_ is
    // set.
    setCurrentItem(item);
    scrollToItem(item);
    return TRUE;
}

std::string CDirTreeCtrl::GetCurrentPath() const {
    return PathOf(currentItem());
}

// The flag becomes the message parameter. Nothing is sent while quiet_ is set or when no folder is
// selected.
void CDirTreeCtrl::EmitFolder(qint64 flag) {
    if (quiet_)
        return;
    std::string path = GetCurrentPath();
    if (!path.empty())
        emit Notify(library_messages::kFolderChosen, flag, QByteArray::fromStdString(path));
}

BOOL CDirTreeCtrl::DIRTREE_New_Folder() {
    // With nothing selected, the new folder goes into the root.
    QTreeWidgetItem* parent = currentItem() ? currentItem() : topLevelItem(0);
    if (!parent)
        return FALSE;
    std::string error;
    std::string made = library_files::MakeNewFolder(PathOf(parent), &error);
    if (made.empty()) {
        LibraryPrompts::Get()->ReportFailure(this, error);
        return FALSE;
    }
    QTreeWidgetItem* item = nullptr;
    // An unread parent is read in full, and the read picks up the new folder in its sorted place.
    // An item that was already read gets the new child inserted by hand.
    if (!parent->data(0, kLoadedRole).toBool()) {
        Populate(parent);
        item = ItemOfPath(made);
    } else {
        std::string name = library_files::BaseName(made);
        item =
            MakeItem(made, name, platform::JoinPath(Bytes(parent->data(0, kCanonicalRole)), name));
        // Uses the same key as ReadFolders, so the child lands where a fresh read would put it:
        // "beta" goes between "Alpha" and "Gamma", at index 1.
        const std::string key = platform::ascii::Lower(name) + '\0' + name;
        int at = 0;
        while (at < parent->childCount()) {
            std::string other = library_files::BaseName(PathOf(parent->child(at)));
            if (platform::ascii::Lower(other) + '\0' + other > key)
                break;
            ++at;
        }
        parent->insertChild(at, item);
    }
    if (!item)
        return FALSE;
    parent->setExpanded(true);
    setCurrentItem(item);
    scrollToItem(item);
    // Opens the name editor; the real rename happens when the edit ends, through OnItemChanged.
    editItem(item, 0);
    return TRUE;
}

void CDirTreeCtrl::DIRTREE_Refresh() {
    if (root_.empty())
        return;
    // The selection and the open folders are recorded before Init deletes every item.
    const std::string current = GetCurrentPath();
    std::vector<std::string> open;
    std::vector<QTreeWidgetItem*> stack;
    if (topLevelItem(0))
        stack.push_back(topLevelItem(0));
    // Depth-first walk over the items already read; every open item's path is kept.
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        if (item->isExpanded())
            open.push_back(PathOf(item));
        for (int i = 0; i < item->childCount(); ++i)
            stack.push_back(item->child(i));
    }
    quiet_ = true;
    Init(root_);
    // Parents come before their children in `open`.
    for (const std::string& path : open) {
        // ItemOfPath finds only items already read; a folder that is no longer on disk gives null
        // and is skipped.
        if (QTreeWidgetItem* item = ItemOfPath(path))
            item->setExpanded(true);
    }
    // The selected folder, or the nearest folder above it that is still there.
    std::string target = current;
    // Climbs toward the root until ExpandPath succeeds. If "/lib/a/b" was deleted, "/lib/a" is
    // tried next.
    while (target.size() > root_.size() && !ExpandPath(target, FALSE))
        target = library_files::FolderOf(target);
    // When the climb reached the root, or nothing is selected, the root is selected.
    if (target == root_ || !currentItem())
        setCurrentItem(topLevelItem(0));
    // A single notification, with parameter 1, after the rebuild.
    quiet_ = false;
    EmitFolder(1);
}

BOOL CDirTreeCtrl::RenameFolder(const std::string& path, const std::string& newName) {
    QTreeWidgetItem* item = ItemOfPath(path);
    // Folders not yet read, and the root, are both refused with this message.
    if (!item || item == topLevelItem(0)) {
        LibraryPrompts::Get()->ReportFailure(this,
                                             "The library's top folder cannot be renamed here.");
        return FALSE;
    }
    std::string newPath, error;
    if (!library_files::RenameEntry(path, newName, &newPath, &error)) {
        // The editor has already put the typed name in the item. The old name is put back without
        // starting another rename.
        settingText_ = true;
        item->setText(0, QString::fromStdString(DisplayName(library_files::BaseName(path))));
        settingText_ = false;
        LibraryPrompts::Get()->ReportFailure(this, error);
        return FALSE;
    }
    // The selection is read before the item's path changes, so it can be matched against the old
    // path.
    const std::string current = GetCurrentPath();
    QTreeWidgetItem* parent = item->parent();
    bool wasOpen = item->isExpanded();
    settingText_ = true;
    item->setText(0, QString::fromStdString(DisplayName(newName)));
    item->setToolTip(0, QString::fromStdString(DisplayName(newPath)));
    item->setData(0, kPathRole, QByteArray::fromStdString(newPath));
    // The parent is never null here because the root was refused above. The new canonical path is
    // built from the parent's.
    item->setData(0, kCanonicalRole,
                  QByteArray::fromStdString(
                      platform::JoinPath(Bytes(parent->data(0, kCanonicalRole)), newName)));
    settingText_ = false;
    // The folders inside are read again under their new paths.
    quiet_ = true;
    // The children still hold the old paths, so they are dropped. Closing and reopening an open
    // folder makes itemExpanded read it again; quiet_ covers selection changes while children are
    // deleted.
    Unload(item);
    if (wasOpen) {
        item->setExpanded(false);
        item->setExpanded(true);
    }
    quiet_ = false;
    // The selection was the renamed folder or lies inside it; the "/" keeps "/lib/ab" from
    // matching "/lib/a". Renaming "/lib/a" to "/lib/b" while "/lib/a/x" is selected gives
    // "/lib/b/x".
    if (current == path || current.compare(0, path.size() + 1, path + "/") == 0) {
        std::string moved = newPath + current.substr(path.size());
        quiet_ = true;
        // If the moved selection cannot be reached, the renamed folder itself is selected.
        if (!ExpandPath(moved, FALSE))
            setCurrentItem(item);
        quiet_ = false;
        EmitFolder(1);
    }
    return TRUE;
}

// itemChanged also fires for data and background changes; those come under settingText_ or leave
// the name equal.
void CDirTreeCtrl::OnItemChanged(QTreeWidgetItem* item, int) {
    if (settingText_ || !item)
        return;
    const std::string path = PathOf(item);
    const std::string oldName = library_files::BaseName(path);
    const std::string newName = item->text(0).toStdString();
    if (newName == DisplayName(oldName))
        return;
    RenameFolder(path, newName);
}

int CDirTreeCtrl::TransferTemplates(const std::vector<std::string>& paths,
                                    const std::string& folder, bool copy) {
    // A move is asked for unless copy is set; name clashes go to AskClash with this widget as the
    // dialog parent.
    library_files::TransferResult r =
        library_files::TransferFiles(paths, folder, !copy, AskClash, this);
    Report(this, r.errors);
    return r.done;
}

BOOL CDirTreeCtrl::PasteTemplates() {
    const std::string folder = GetCurrentPath();
    QClipboard* clipboard = QApplication::clipboard();
    bool cut = false;
    // cut is set when the clipboard's templates were cut rather than copied.
    std::vector<std::string> paths = TemplatePathsOf(clipboard->mimeData(), &cut);
    if (folder.empty() || paths.empty())
        return FALSE;
    int done = TransferTemplates(paths, folder, !cut);
    if (cut) {
        // Moved files are not on the clipboard's paths any more.
        clipboard->clear();
        // After a cut, the menu's Paste depends only on the clipboard's content.
        pasteTemplatesFlag_ = 0;
    }
    // The parameter is how many files arrived, and the path is the target folder.
    emit Notify(cut ? library_messages::kTemplatesMoved : library_messages::kTemplatesPasted, done,
                QByteArray::fromStdString(folder));
    return done > 0 ? TRUE : FALSE;
}

bool CDirTreeCtrl::event(QEvent* event) {
    // Paste here pastes templates, not the window's areas; Delete here must
    // not delete the areas of the template window either (the tree deletes
    // no folders: it does nothing).
    if (event->type() == QEvent::ShortcutOverride &&
        (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) ||
         static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)) {
        // Accepting the override sends the key to this widget as a normal key press instead of to
        // the window's shortcut.
        event->accept();
        return true;
    }
    // Tab goes to the template list (before the window's focus chain sees
    // it) when a pane listens; elsewhere (a dialog) Tab moves on as usual.
    if (event->type() == QEvent::KeyPress &&
        isSignalConnected(QMetaMethod::fromSignal(&CDirTreeCtrl::Notify))) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier &&
            state() != QAbstractItemView::EditingState) {
            emit Notify(library_messages::kFocusToList, 0, {});
            return true;
        }
    }
    return QTreeWidget::event(event);
}

void CDirTreeCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        PasteTemplates();
        event->accept();
        return;
    }
    // Ignored so that the key goes on to the parent widgets.
    if (event->key() == Qt::Key_F5) {
        event->ignore();  // the Designer's Refresh
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CDirTreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
    if (root_.empty())
        return;
    // A right-click first selects the item under the cursor, so the menu's actions apply to that
    // item.
    if (QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(event->globalPos())))
        setCurrentItem(item);
    QMenu menu(this);
    QAction* newFolder = menu.addAction("&New Folder");
    QAction* rename = menu.addAction("&Rename");
    // Rename is off for the root, as RenameFolder refuses it.
    rename->setEnabled(currentItem() && currentItem() != topLevelItem(0));
    QAction* paste = menu.addAction("&Paste");
    // Paste is offered when the list has marked templates as copied or cut, or when the clipboard
    // holds template paths.
    paste->setEnabled(pasteTemplatesFlag_ ||
                      !TemplatePathsOf(QApplication::clipboard()->mimeData(), nullptr).empty());
    menu.addSeparator();
    QAction* refresh = menu.addAction("Re&fresh");
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == newFolder)
        DIRTREE_New_Folder();
    else if (chosen == rename && currentItem())
        editItem(currentItem(), 0);
    else if (chosen == paste)
        PasteTemplates();
    else if (chosen == refresh)
        DIRTREE_Refresh();
}

QTreeWidgetItem* CDirTreeCtrl::DropTarget(const QPoint& pos) const {
    return itemAt(pos);
}

Qt::DropAction CDirTreeCtrl::DropActionFor(const QDropEvent* event) const {
    // Templates dragged from the list move unless Ctrl is held; files from
    // other programs (a file manager's URLs) are copied.
    if ((event->modifiers() & Qt::ControlModifier) || !pasteFlag_ ||
        !event->mimeData()->hasFormat(kTemplatePathsMime))
        return Qt::CopyAction;
    return Qt::MoveAction;
}

void CDirTreeCtrl::MarkDropTarget(QTreeWidgetItem* item) {
    // The target is kept as a persistent index. Its background is set through the model, and
    // settingText_ keeps that change from being read as a rename.
    QModelIndex index = item ? indexFromItem(item) : QModelIndex();
    // The same target as before needs no repaint.
    if (index == dropTarget_)
        return;
    settingText_ = true;
    if (dropTarget_.isValid())
        model()->setData(dropTarget_, QVariant(), Qt::BackgroundRole);
    dropTarget_ = index;
    if (index.isValid())
        model()->setData(index, palette().brush(QPalette::Highlight).color().lighter(170),
                         Qt::BackgroundRole);
    settingText_ = false;
}

void CDirTreeCtrl::dragLeaveEvent(QDragLeaveEvent* event) {
    MarkDropTarget(nullptr);
    event->accept();
}

void CDirTreeCtrl::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is accepted only when it carries at least one template path.
    if (TemplatePathsOf(event->mimeData(), nullptr).empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(DropActionFor(event));
    event->accept();
}

void CDirTreeCtrl::dragMoveEvent(QDragMoveEvent* event) {
    QTreeWidgetItem* item = DropTarget(event->position().toPoint());
    if (!item || TemplatePathsOf(event->mimeData(), nullptr).empty()) {
        MarkDropTarget(nullptr);
        event->ignore();
        return;
    }
    MarkDropTarget(item);
    event->setDropAction(DropActionFor(event));
    // Giving the item's rectangle tells Qt that moves within this row stay acceptable.
    event->accept(visualItemRect(item));
}

void CDirTreeCtrl::dropEvent(QDropEvent* event) {
    // The highlight is removed first, whether or not the drop succeeds.
    MarkDropTarget(nullptr);
    QTreeWidgetItem* item = DropTarget(event->position().toPoint());
    std::vector<std::string> paths = TemplatePathsOf(event->mimeData(), nullptr);
    if (!item || paths.empty()) {
        event->ignore();
        return;
    }
    const Qt::DropAction action = DropActionFor(event);
    // The flag is read and then reset, so a later drop from another program is not taken as coming
    // from the list.
    const bool fromList = pasteFlag_ != 0;
    pasteFlag_ = 0;
    int done = TransferTemplates(paths, PathOf(item), action == Qt::CopyAction);
    event->setDropAction(action);
    event->accept();
    // Drops from the list go to the pane with the count and folder. Drops from outside into the
    // selected folder send the folder again, with parameter 1, so the pane can show the new files.
    if (fromList) {
        emit Notify(library_messages::kTemplatesDropped, done,
                    QByteArray::fromStdString(PathOf(item)));
    } else if (PathOf(item) == GetCurrentPath() && done > 0) {
        EmitFolder(1);
    }
}
