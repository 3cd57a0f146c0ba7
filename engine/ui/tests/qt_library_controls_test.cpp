// The template library's controls on the offscreen platform: file
// operations with their name-clash answers, the folder tree (lazy reading,
// link loops, deep trees, new folders, renaming, paste and drop with their
// notifications) and the template list (titles, filter, selection,
// pictures and their cache, copy and cut, the trash).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/template_list.h"
#include "engine/ui/dir_tree_ctrl.h"
#include "engine/ui/library_files.h"
#include "engine/ui/library_messages.h"
#include "engine/ui/library_prompts.h"
#include "engine/ui/template_mime.h"
#include "engine/ui/template_view_ctrl.h"
#include "engine/xml_tree.h"

namespace fs = std::filesystem;
using library_files::ClashAnswer;

namespace {

// Builds the text of a template with one Page named `paper` (always 8.5 by 11 inches, portrait)
// and `images` Image groups followed by `texts` Text groups. The same arguments always give the
// same bytes, so tests compare file contents against Template(...) to tell which copy ended where.
// For example, Template("NoteCard", 1, 2) holds one Image group and two Text groups, which the
// tooltip reads back as "Areas: 1 image, 2 text".
std::string Template(const std::string& paper = "Letter", int images = 1, int texts = 0) {
    std::string tools;
    for (int i = 0; i < images; ++i)
        tools += "<Group><Tool><Name>Image</Name></Tool></Group>";
    for (int i = 0; i < texts; ++i)
        tools += "<Group><Tool><Name>Text</Name></Tool></Group>";
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Template><Version>1.5</Version>"
           "<Page><Name>" +
           paper +
           "</Name><Properties><String id=\"Width\">8.500000IN</String>"
           "<String id=\"Height\">11.000000IN</String>"
           "<String id=\"Orientation\">Portrait</String></Properties></Page><ToolList>" +
           tools + "</ToolList></Template>\n";
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty range and so an
// empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Scripted answers to the controls' questions; reports are recorded.
class ScriptedPrompts : public LibraryPrompts {
  public:
    // Every name asked about is recorded first, then the queued answers are handed out in order.
    // Once the queue is empty, every further clash is answered with Cancel, so a test that queues
    // too few answers stops the transfer rather than overwriting a file.
    ClashAnswer AskNameClash(QWidget*, const std::string& name, const std::string&) override {
        clashes.push_back(name);
        if (clashAnswers.empty())
            return ClashAnswer::kCancel;
        ClashAnswer a = clashAnswers.front();
        clashAnswers.pop_front();
        return a;
    }
    // Records each list of names shown for confirmation and answers with confirmDelete, which
    // tests switch between refusing and agreeing.
    bool ConfirmDelete(QWidget*, const std::vector<std::string>& names) override {
        deleteAsked.push_back(names);
        return confirmDelete;
    }
    // Failure reports are only collected, so tests can search them for the words the user would
    // see.
    void ReportFailure(QWidget*, const std::string& text) override { failures.push_back(text); }

    std::deque<ClashAnswer> clashAnswers;
    std::vector<std::string> clashes;
    std::vector<std::vector<std::string>> deleteAsked;
    bool confirmDelete = true;
    std::vector<std::string> failures;
};

// Draws a grey page and counts its calls.
class CountingRenderer : public ThumbnailRenderer {
  public:
    // Counts the call and records the path before checking the tree, so `calls` also counts
    // refused trees. It returns a null image unless the root element is Template; otherwise it
    // returns a grey page three quarters as wide as `size` (96 by 96 gives 72 by 96).
    QImage RenderThumbnail(CXMLTreeNode* root, const std::string& path, QSize size) override {
        ++calls;
        paths.push_back(path);
        if (!root || XMLNodeName(root) != "Template")
            return QImage();
        QImage image(size.width() * 3 / 4, size.height(), QImage::Format_RGB32);
        image.fill(QColor(200, 200, 200));
        return image;
    }
    int calls = 0;
    std::vector<std::string> paths;
};

// Each test gets its own temporary directory: library files go under lib, and the trash goes under
// data.
class LibraryTest : public ::testing::Test {
  protected:
    // mkdtemp replaces the XXXXXX in place, which is why it is given pattern.data() and why
    // pattern holds the real directory afterwards. XDG_DATA_HOME pointing into that directory is
    // what puts moved-to-trash files at data/Trash/files, the location the list test checks.
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "cv-library-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        root_ = dir_ + "/lib";
        fs::create_directories(root_);
        // The trash of these tests is their own.
        fs::create_directories(dir_ + "/data");
        ::setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        // The scripted prompts become the ones every control asks; the previous ones are kept so
        // TearDown can put them back.
        previous_ = LibraryPrompts::Set(&prompts_);
    }
    // The clipboard is cleared so paths copied in one test are never pasted by the next. Owner
    // permissions are added before remove_all so that a directory whose permissions were taken
    // away can still be deleted. Both calls take `ec`, so they report errors through it instead of
    // throwing.
    void TearDown() override {
        LibraryPrompts::Set(previous_);
        QApplication::clipboard()->clear();
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // Paths are relative to the library root; missing parent folders are made first, and the
    // default content is a valid Letter template. Returns the full path for later checks.
    std::string Write(const std::string& relative, const std::string& text = Template()) {
        std::string path = root_ + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string dir_;
    std::string root_;
    ScriptedPrompts prompts_;
    LibraryPrompts* previous_ = nullptr;
};

// Runs the event loop until `done` or 10 seconds passed.
template <class F>
bool WaitFor(F done) {
    // Each round lets queued events run for up to 20 ms. This is how results sent from the worker
    // thread and the render timer's idle slices reach the control. After 10000 ms it returns
    // false, so a wait that never ends fails the assertion instead of hanging the test run.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// ---- file operations ----------------------------------------------------------------

TEST_F(LibraryTest, UniqueNamesCountUpFromTwo) {
    // Card.xml and Card (2).xml are both taken, so the next free name is Card (3).xml. The number
    // goes before the extension, and a name without an extension simply gets " (2)".
    Write("a/Card.xml");
    Write("a/Card (2).xml");
    fs::create_directories(root_ + "/a/New Folder");
    const std::string a = root_ + "/a";
    EXPECT_EQ(library_files::UniqueName(a, "Other.xml"), "Other.xml");
    EXPECT_EQ(library_files::UniqueName(a, "Card.xml"), "Card (3).xml");
    EXPECT_EQ(library_files::UniqueName(a, "New Folder"), "New Folder (2)");
    std::string error;
    // MakeNewFolder uses the same numbering and returns the full path of the folder it made.
    EXPECT_EQ(library_files::MakeNewFolder(a, &error), a + "/New Folder (2)");
    EXPECT_TRUE(fs::is_directory(a + "/New Folder (2)"));
}

TEST_F(LibraryTest, TransferAnswersANameClashAsTheUserSays) {
    const std::string from = Write("from/Card.xml", Template("A4"));
    const std::string other = Write("from/Other.xml", Template("A3"));
    const std::string to = root_ + "/to";
    Write("to/Card.xml", Template("Letter"));
    // Adapts TransferFiles' callback shape (an untyped context pointer plus the clashing name and
    // target folder) to the scripted prompts.
    auto ask = [](void* p, const std::string& name, const std::string& folder) {
        return static_cast<ScriptedPrompts*>(p)->AskNameClash(nullptr, name, folder);
    };

    // Keep both: a copy beside the old one; the old one is untouched.
    prompts_.clashAnswers = {ClashAnswer::kKeepBoth};
    // The `false` argument copies. The source still exists afterwards, and done counts the one
    // file transferred.
    auto r = library_files::TransferFiles({from}, to, false, ask, &prompts_);
    EXPECT_EQ(r.done, 1);
    EXPECT_EQ(ReadAll(to + "/Card.xml"), Template("Letter"));
    EXPECT_EQ(ReadAll(to + "/Card (2).xml"), Template("A4"));
    EXPECT_TRUE(fs::exists(from));

    // Cancel stops before the clash and leaves the rest alone.
    prompts_.clashAnswers = {ClashAnswer::kCancel};
    // Card.xml comes first, so the clash is asked before Other.xml is touched. With Cancel, done
    // stays 0 and neither source moves.
    r = library_files::TransferFiles({from, other}, to, true, ask, &prompts_);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.done, 0);
    EXPECT_TRUE(fs::exists(from));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(ReadAll(to + "/Card.xml"), Template("Letter"));

    // Replace when moving: the old file is swapped for the moved one.
    prompts_.clashAnswers = {ClashAnswer::kReplace};
    // The single queued Replace is used up by the Card.xml clash; Other.xml has no clash, so both
    // files move and done is 2.
    r = library_files::TransferFiles({from, other}, to, true, ask, &prompts_);
    EXPECT_EQ(r.done, 2);
    EXPECT_EQ(ReadAll(to + "/Card.xml"), Template("A4"));
    EXPECT_EQ(ReadAll(to + "/Other.xml"), Template("A3"));
    EXPECT_FALSE(fs::exists(from));
    // One clash entry from each of the three runs so far, all for Card.xml.
    EXPECT_EQ(prompts_.clashes, (std::vector<std::string>{"Card.xml", "Card.xml", "Card.xml"}));

    // Copying over itself with Replace keeps the file; moving into its own
    // folder does nothing and asks nothing.
    prompts_.clashAnswers = {ClashAnswer::kReplace};
    // Copying a file onto itself with Replace keeps its content (still the A4 text), so the source
    // is not truncated before it is read.
    r = library_files::TransferFiles({to + "/Card.xml"}, to, false, ask, &prompts_);
    EXPECT_EQ(ReadAll(to + "/Card.xml"), Template("A4"));
    prompts_.clashes.clear();
    // The clash list is cleared first, so its staying empty proves that a move into the file's own
    // folder never asks.
    r = library_files::TransferFiles({to + "/Card.xml"}, to, true, ask, &prompts_);
    EXPECT_TRUE(prompts_.clashes.empty());
    EXPECT_TRUE(fs::exists(to + "/Card.xml"));
}

TEST_F(LibraryTest, TransferAndRenameFailuresAreSaidInWords) {
    const std::string to = root_ + "/to";
    fs::create_directories(to);
    // Null callback and context are enough here because no clash can occur. The errors come back
    // in source order: a missing source names the file in quotes, and a folder given as a source
    // is refused as not a regular file.
    auto r = library_files::TransferFiles({root_ + "/gone.xml", root_ + "/to"}, to, true, nullptr,
                                          nullptr);
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_NE(r.errors[0].find("\"gone.xml\""), std::string::npos) << r.errors[0];
    EXPECT_NE(r.errors[0].find("not there any more"), std::string::npos) << r.errors[0];
    EXPECT_NE(r.errors[1].find("not a regular file"), std::string::npos) << r.errors[1];
    // A destination folder that does not exist gives exactly one error for the one file.
    r = library_files::TransferFiles({Write("x.xml")}, root_ + "/nowhere", false, nullptr, nullptr);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("folder is not there"), std::string::npos);

    fs::create_directories(root_ + "/b");
    std::string newPath, error;
    // Each pair is a refused new name for the folder `to` and a phrase its error must contain. "b"
    // is taken by a sibling, "x/y" holds a separator, "" is empty, and ".." is reserved.
    const std::pair<const char*, const char*> refused[] = {
        {"b", "already in the folder"}, {"x/y", "\"/\""}, {"", "empty"}, {"..", "reserved"}};
    for (const auto& [name, why] : refused) {
        error.clear();
        EXPECT_FALSE(library_files::RenameEntry(to, name, &newPath, &error)) << name;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
    // After all four refusals, both folders are still in place under their old names.
    EXPECT_TRUE(fs::is_directory(to));
    EXPECT_TRUE(fs::is_directory(root_ + "/b"));
}

// ---- the folder tree --------------------------------------------------------------------

// Records the notifications of a control.
class Recorder {
  public:
    // Works with any control that has a Notify signal of this shape. The lambda belongs to
    // `context_`, so the connection ends when the Recorder is destroyed, even though the control
    // is destroyed later. The path bytes are copied into a std::string unchanged.
    template <class Control>
    explicit Recorder(Control* control) {
        QObject::connect(control, &Control::Notify, &context_,
                         [this](unsigned m, qint64 p, const QByteArray& path) {
                             messages.push_back({m, p, path.toStdString()});
                         });
    }
    struct Message {
        unsigned message;
        qint64 param;
        std::string path;
    };
    // Just the message ids, in arrival order, for comparing whole sequences at once.
    std::vector<unsigned> Ids() const {
        std::vector<unsigned> ids;
        for (const Message& m : messages)
            ids.push_back(m.message);
        return ids;
    }
    std::vector<Message> messages;

  private:
    QObject context_;
};

TEST_F(LibraryTest, TreeReadsFoldersLazilyAndFollowsNoLinkLoop) {
    fs::create_directories(root_ + "/Letter/Birthdays");
    fs::create_directories(root_ + "/4x6");
    fs::create_directories(root_ + "/.hidden");
    Write("Letter/a.xml");
    fs::create_directory_symlink(root_, root_ + "/Letter/loop");           // back to the root
    fs::create_directory_symlink("..", root_ + "/4x6/up");                 // back to the root
    fs::create_directory_symlink(root_ + "/4x6", root_ + "/Link to 4x6");  // elsewhere: shown
    CDirTreeCtrl tree;
    Recorder notes(&tree);
    // The root is given with a trailing slash, yet GetRootPath returns it without one.
    ASSERT_TRUE(tree.Init(root_ + "/"));
    EXPECT_EQ(tree.GetRootPath(), root_);
    QTreeWidgetItem* top = tree.topLevelItem(0);
    ASSERT_NE(top, nullptr);
    // Three children: .hidden is left out, while the link pointing elsewhere is shown as a folder
    // of its own.
    ASSERT_EQ(top->childCount(), 3);
    EXPECT_EQ(top->child(0)->text(0), "4x6");
    EXPECT_EQ(top->child(1)->text(0), "Letter");
    EXPECT_EQ(top->child(2)->text(0), "Link to 4x6");
    EXPECT_EQ(top->child(1)->childCount(), 0);  // not read until opened
    // Letter has a sub-folder: it shows an expand mark before it is read;
    // 4x6 has none (where the file system counts sub-folders in its links).
    EXPECT_EQ(top->child(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    // Where a folder's link count is 2 plus its sub-folders, a count of 2 means no sub-folder, so
    // no expand mark is expected. On other file systems the check is skipped.
    if (fs::hard_link_count(root_ + "/4x6") == 2) {
        EXPECT_EQ(top->child(0)->childIndicatorPolicy(),
                  QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }

    // A successful expansion makes the folder current and sends kFolderChosen with param 0.
    ASSERT_TRUE(tree.ExpandPath(root_ + "/Letter/", TRUE));
    EXPECT_EQ(tree.GetCurrentPath(), root_ + "/Letter");
    ASSERT_EQ(top->child(1)->childCount(), 1);  // the loop is left out
    EXPECT_EQ(top->child(1)->child(0)->text(0), "Birthdays");
    ASSERT_TRUE(tree.ExpandPath(root_ + "/4x6", TRUE));
    EXPECT_EQ(top->child(0)->childCount(), 0);
    ASSERT_TRUE(tree.ExpandPath(root_ + "/Link to 4x6", TRUE));
    EXPECT_EQ(top->child(2)->childCount(), 0);  // "up" leads back to the root
    // All four are refused and leave the current folder at the last good one: the link loop, a
    // missing folder, a folder outside the root, and a path that only shares the root's text as a
    // prefix (root_ + "x").
    EXPECT_FALSE(tree.ExpandPath(root_ + "/Letter/loop", TRUE));
    EXPECT_FALSE(tree.ExpandPath(root_ + "/Missing", TRUE));
    EXPECT_FALSE(tree.ExpandPath("/etc", TRUE));
    EXPECT_FALSE(tree.ExpandPath(root_ + "x", TRUE));
    EXPECT_EQ(tree.GetCurrentPath(), root_ + "/Link to 4x6");

    // At least one notification per successful expansion, all kFolderChosen with param 0, the
    // first one for Letter.
    ASSERT_GE(notes.messages.size(), 3u);
    for (const auto& m : notes.messages) {
        EXPECT_EQ(m.message, library_messages::kFolderChosen);
        EXPECT_EQ(m.param, 0);
    }
    EXPECT_EQ(notes.messages[0].path, root_ + "/Letter");

    // Init fails for a missing folder and for an empty path.
    EXPECT_FALSE(CDirTreeCtrl().Init(root_ + "/none"));
    EXPECT_FALSE(CDirTreeCtrl().Init(""));
}

TEST_F(LibraryTest, TreeReachesAFolderTwoHundredLevelsDown) {
    std::string deep = root_;
    // 200 nested "d" folders; expanding one path that deep must still reach and select the last
    // one.
    for (int i = 0; i < 200; ++i)
        deep += "/d";
    fs::create_directories(deep);
    CDirTreeCtrl tree;
    ASSERT_TRUE(tree.Init(root_));
    ASSERT_TRUE(tree.ExpandPath(deep, TRUE));
    EXPECT_EQ(tree.GetCurrentPath(), deep);
}

TEST_F(LibraryTest, TreeNamesNewFoldersAndRenamesInPlace) {
    fs::create_directories(root_ + "/Cards/Inner");
    fs::create_directories(root_ + "/Other");
    CDirTreeCtrl tree;
    tree.show();
    Recorder notes(&tree);
    ASSERT_TRUE(tree.Init(root_));
    ASSERT_TRUE(tree.ExpandPath(root_ + "/Cards/Inner", TRUE));

    // Makes a uniquely named folder under the current one, selects it and opens its label for
    // editing in place.
    ASSERT_TRUE(tree.DIRTREE_New_Folder());
    EXPECT_EQ(tree.GetCurrentPath(), root_ + "/Cards/Inner/New Folder");
    QLineEdit* editor = tree.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);  // renaming
    // Esc there ends the renaming, not the Designer (the window's Esc command).
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    // The event starts out ignored, so isAccepted afterwards shows only whether the editor itself
    // claimed Esc.
    override.ignore();
    QApplication::sendEvent(editor, &override);
    EXPECT_TRUE(override.isAccepted());
    // Selecting Inner again ends the edit. The next new folder becomes New Folder (2), because New
    // Folder now exists.
    ASSERT_TRUE(tree.ExpandPath(root_ + "/Cards/Inner", FALSE));
    ASSERT_TRUE(tree.DIRTREE_New_Folder());
    EXPECT_EQ(tree.GetCurrentPath(), root_ + "/Cards/Inner/New Folder (2)");
    EXPECT_TRUE(fs::is_directory(root_ + "/Cards/Inner/New Folder (2)"));

    // Renaming a folder above the selected one moves the selection with it
    // and tells the pane to read the folder again.
    notes.messages.clear();
    // After renaming an ancestor, the selection follows to the new path, and the notification
    // carries param 1, unlike the 0 sent by plain expansions.
    EXPECT_TRUE(tree.RenameFolder(root_ + "/Cards", "Greeting cards"));
    EXPECT_TRUE(fs::is_directory(root_ + "/Greeting cards/Inner/New Folder (2)"));
    EXPECT_EQ(tree.GetCurrentPath(), root_ + "/Greeting cards/Inner/New Folder (2)");
    ASSERT_FALSE(notes.messages.empty());
    EXPECT_EQ(notes.messages.back().message, library_messages::kFolderChosen);
    EXPECT_EQ(notes.messages.back().param, 1);
    EXPECT_EQ(notes.messages.back().path, root_ + "/Greeting cards/Inner/New Folder (2)");

    // Refused names are said in words and leave the folder and its label.
    EXPECT_FALSE(tree.RenameFolder(root_ + "/Other", "Greeting cards"));
    EXPECT_FALSE(tree.RenameFolder(root_ + "/Other", "a/b"));
    // Each refused rename is reported once, in the order tried; the label stays "Other".
    ASSERT_EQ(prompts_.failures.size(), 2u);
    EXPECT_NE(prompts_.failures[0].find("already in the folder"), std::string::npos);
    EXPECT_NE(prompts_.failures[1].find("\"/\""), std::string::npos);
    EXPECT_TRUE(fs::is_directory(root_ + "/Other"));
    EXPECT_EQ(tree.ItemOfPath(root_ + "/Other")->text(0), "Other");

    // Editing the label in place renames the folder.
    tree.ItemOfPath(root_ + "/Other")->setText(0, "Else");
    // Editing an item's text goes through the same rename. The item is then found under the new
    // path.
    EXPECT_TRUE(fs::is_directory(root_ + "/Else"));
    EXPECT_NE(tree.ItemOfPath(root_ + "/Else"), nullptr);
}

TEST_F(LibraryTest, TreeRefreshKeepsWhatWasOpenAndFallsBackToAFolderStillThere) {
    fs::create_directories(root_ + "/a/b/c");
    fs::create_directories(root_ + "/x");
    CDirTreeCtrl tree;
    Recorder notes(&tree);
    ASSERT_TRUE(tree.Init(root_));
    // Expanding a nested path also leaves its ancestors open, which the refresh must keep.
    ASSERT_TRUE(tree.ExpandPath(root_ + "/a/b/c", FALSE));
    fs::create_directories(root_ + "/a/new");
    notes.messages.clear();
    // Refresh reads the tree again. It picks up a/new, keeps a/b open and c selected, and sends
    // exactly one kFolderChosen with param 1 for the current folder.
    tree.DIRTREE_Refresh();
    EXPECT_EQ(tree.GetCurrentPath(), root_ + "/a/b/c");
    ASSERT_NE(tree.ItemOfPath(root_ + "/a/new"), nullptr);
    EXPECT_TRUE(tree.ItemOfPath(root_ + "/a/b")->isExpanded());
    ASSERT_EQ(notes.messages.size(), 1u);
    EXPECT_EQ(notes.messages[0].param, 1);
    EXPECT_EQ(notes.messages[0].path, root_ + "/a/b/c");

    // When the selected folder disappears, refresh falls back to the nearest folder still there:
    // first a, then the root.
    fs::remove_all(root_ + "/a/b");
    tree.DIRTREE_Refresh();
    EXPECT_EQ(tree.GetCurrentPath(), root_ + "/a");
    fs::remove_all(root_ + "/a");
    tree.DIRTREE_Refresh();
    EXPECT_EQ(tree.GetCurrentPath(), root_);
}

TEST_F(LibraryTest, TreePastesCopiedAndCutTemplatesAndTellsThePane) {
    const std::string a = Write("from/a.xml");
    const std::string b = Write("from/b.xml");
    Write("to/a.xml", Template("A4"));
    CDirTreeCtrl tree;
    Recorder notes(&tree);
    ASSERT_TRUE(tree.Init(root_));
    ASSERT_TRUE(tree.ExpandPath(root_ + "/to", FALSE));
    notes.messages.clear();

    // The clipboard holds a and b as a copy. a clashes in `to` and is kept as a (2).xml, b has no
    // clash, and one kTemplatesPasted carries 2, the number of files pasted.
    QApplication::clipboard()->setMimeData(MakeTemplatesMimeData({a, b}, false));
    prompts_.clashAnswers = {ClashAnswer::kKeepBoth};
    EXPECT_TRUE(tree.PasteTemplates());
    EXPECT_TRUE(fs::exists(root_ + "/to/a (2).xml"));
    EXPECT_TRUE(fs::exists(root_ + "/to/b.xml"));
    EXPECT_TRUE(fs::exists(a));
    ASSERT_EQ(notes.Ids(), std::vector<unsigned>{library_messages::kTemplatesPasted});
    EXPECT_EQ(notes.messages[0].param, 2);

    notes.messages.clear();
    // The cut paste of a replaces to/a.xml with a's Letter content and sends kTemplatesMoved.
    // Afterwards the flag is back to 0 and the clipboard holds no template paths, so a cut pastes
    // only once.
    tree.SetPasteTemplatesFlag(1);
    QApplication::clipboard()->setMimeData(MakeTemplatesMimeData({a}, true));
    prompts_.clashAnswers = {ClashAnswer::kReplace};
    EXPECT_TRUE(tree.PasteTemplates());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(ReadAll(root_ + "/to/a.xml"), Template());
    EXPECT_EQ(notes.Ids(), std::vector<unsigned>{library_messages::kTemplatesMoved});
    EXPECT_EQ(tree.GetPasteTemplatesFlag(), 0);
    EXPECT_TRUE(TemplatePathsOf(QApplication::clipboard()->mimeData(), nullptr).empty());
}

// Sends a drop of `data` on the tree's item for `folder`.
void DropOn(CDirTreeCtrl& tree, const std::string& folder, QMimeData* data,
            Qt::KeyboardModifiers modifiers) {
    // Drag events go to the viewport because item views handle drags there. Enter, move and drop
    // are all sent at the centre of the folder's item, and the move must be accepted before the
    // drop counts.
    QTreeWidgetItem* item = tree.ItemOfPath(folder);
    ASSERT_NE(item, nullptr);
    QPointF at = tree.visualItemRect(item).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton,
                          modifiers);
    QApplication::sendEvent(tree.viewport(), &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton,
                        modifiers);
    QApplication::sendEvent(tree.viewport(), &move);
    ASSERT_TRUE(move.isAccepted());
    // The folder under the drag is marked until the drop.
    EXPECT_TRUE(item->data(0, Qt::BackgroundRole).isValid());
    // The drop is accepted, and the highlight set while hovering is removed afterwards.
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton, modifiers);
    QApplication::sendEvent(tree.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(item->data(0, Qt::BackgroundRole).isValid());
}

TEST_F(LibraryTest, DroppingTemplatesMovesThemAndWithCtrlCopies) {
    const std::string a = Write("from/a.xml");
    const std::string b = Write("from/b.xml");
    fs::create_directories(root_ + "/to");
    CDirTreeCtrl tree;
    // Showing and sizing the tree gives its items real rectangles for visualItemRect;
    // processEvents lets that layout happen.
    tree.resize(300, 300);
    tree.show();
    Recorder notes(&tree);
    ASSERT_TRUE(tree.Init(root_));
    QApplication::processEvents();
    notes.messages.clear();

    std::unique_ptr<QMimeData> data(MakeTemplatesMimeData({a}, false));
    // The flag marks a drag that started in the template list. Without Ctrl such a drop moves the
    // file, and the flag is reset to 0 afterwards.
    tree.SetPasteFlag(1);
    DropOn(tree, root_ + "/to", data.get(), Qt::NoModifier);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(root_ + "/to/a.xml"));
    ASSERT_EQ(notes.Ids(), std::vector<unsigned>{library_messages::kTemplatesDropped});
    EXPECT_EQ(tree.GetPasteFlag(), 0);

    notes.messages.clear();
    data.reset(MakeTemplatesMimeData({b}, false));
    tree.SetPasteFlag(1);
    // With Ctrl the same kind of drop copies: b stays and a copy appears in `to`.
    DropOn(tree, root_ + "/to", data.get(), Qt::ControlModifier);
    EXPECT_TRUE(fs::exists(b));
    EXPECT_TRUE(fs::exists(root_ + "/to/b.xml"));
    EXPECT_EQ(notes.Ids(), std::vector<unsigned>{library_messages::kTemplatesDropped});

    // Files from another program are copied, even while the flag of a drag
    // from the list is still set.
    const std::string c = Write("from/c.xml");
    // Plain file URLs with no template data are copied even with the list's flag set, so files
    // from elsewhere are never moved away.
    auto urls = std::make_unique<QMimeData>();
    urls->setUrls({QUrl::fromLocalFile(QString::fromStdString(c))});
    tree.SetPasteFlag(1);
    DropOn(tree, root_ + "/to", urls.get(), Qt::NoModifier);
    EXPECT_TRUE(fs::exists(c));
    EXPECT_TRUE(fs::exists(root_ + "/to/c.xml"));
}

// ---- the template list -----------------------------------------------------------------

TEST_F(LibraryTest, ListShowsTitlesSortedFiltersAndSelects) {
    // An upper-case .XML still counts. notes.txt and a folder named folder.xml do not, which
    // leaves three templates.
    Write("f/b card.xml");
    Write("f/A card.XML");
    Write("f/c photo.xml");
    Write("f/notes.txt", "x");
    fs::create_directories(root_ + "/f/folder.xml");
    TemplateViewCtrl list;
    list.SetupTemplateList(false, root_ + "/f");
    ASSERT_NE(list.GetCurrentTemplateList(), nullptr);
    ASSERT_EQ(list.GetCurrentTemplateList()->GetCount(), 3);
    // The title is the file name without its extension.
    EXPECT_EQ(list.GetNthTemplate(0)->GetTitle(), "A card");
    EXPECT_EQ(list.GetNthTemplate(1)->GetTitle(), "b card");
    EXPECT_EQ(list.GetNthTemplate(2)->GetTemplateFile(), root_ + "/f/c photo.xml");

    // The view's model is the filter proxy, so rowCount counts visible rows. "CARD" matches both
    // card titles, which shows the filter ignores case.
    list.GetFilterEdit()->setText("CARD");
    EXPECT_EQ(list.GetListView()->model()->rowCount(), 2);
    // Selecting a template the filter hides clears the filter.
    ASSERT_TRUE(list.SelectTemplate("c photo"));
    EXPECT_TRUE(list.GetFilterEdit()->text().isEmpty());
    EXPECT_EQ(list.GetSelectedTemplates(), std::vector<int>{2});
    // SelectTemplate matches titles exactly: "C photo" finds nothing.
    EXPECT_FALSE(list.SelectTemplate("C photo"));

    // Selecting through the proxy still returns numbers in the template list.
    list.GetListView()->selectAll();
    EXPECT_EQ(list.GetSelectedTemplates(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.GetSelectedCount(), 3);

    list.SetupTemplateList(false, "");
    EXPECT_EQ(list.GetCurrentTemplateList(), nullptr);
}

TEST_F(LibraryTest, PicturesAreCachedByPathSizeAndModificationTime) {
    // t0 to t4 have 0 to 4 text areas. junk.xml sorts first, so template 1 is t0 and template 3 is
    // t2 with its two text areas.
    for (int i = 0; i < 5; ++i)
        Write("f/t" + std::to_string(i) + ".xml", Template("NoteCard", 1, i));
    // 10000 bytes that are not XML: the file is listed but gets the "Not a template" mark and
    // never reaches the renderer, hence 5 calls.
    Write("f/junk.xml", std::string(10000, 'j'));
    CountingRenderer renderer;
    const std::string cache = dir_ + "/cache";
    // Each visit uses a new control with the same cache folder; `true` forces the folder to be
    // read.
    auto show = [&](TemplateViewCtrl& list) {
        list.SetThumbnailRenderer(&renderer);
        list.SetThumbnailCacheDir(cache);
        list.SetupTemplateList(true, root_ + "/f");
        return WaitFor([&] { return list.ThumbnailsDone(); });
    };
    {
        TemplateViewCtrl list;
        ASSERT_TRUE(show(list));
        EXPECT_EQ(renderer.calls, 5);  // the junk is not a template: nothing to draw
        EXPECT_EQ(list.GetNthTemplate(1)->GetPaperCode(), 9);
        QString tip = list.GetToolTip(3);  // t2
        // The tooltip is built from the parsed page: NoteCard is shown as "Note Card", and the
        // 8.500000IN and 11.000000IN strings become "8.5 x 11 in".
        EXPECT_TRUE(tip.contains("Paper: Note Card")) << tip.toStdString();
        EXPECT_TRUE(tip.contains("Orientation: Portrait")) << tip.toStdString();
        EXPECT_TRUE(tip.contains("Size: 8.5 x 11 in")) << tip.toStdString();
        EXPECT_TRUE(tip.contains("Areas: 1 image, 2 text")) << tip.toStdString();
        EXPECT_TRUE(list.GetToolTip(0).startsWith("Not a template"))
            << list.GetToolTip(0).toStdString();
    }
    // A second visit draws nothing and shows the same tooltips.
    renderer.calls = 0;
    {
        TemplateViewCtrl list;
        ASSERT_TRUE(show(list));
        EXPECT_EQ(renderer.calls, 0);
        EXPECT_TRUE(list.GetToolTip(3).contains("Areas: 1 image, 2 text"));
    }
    // A template changed since is drawn again, alone.
    const std::string changed = root_ + "/f/t2.xml";
    // Moving the modification time 5 seconds later changes the cache key of t2 alone. The recorded
    // paths add up across all three visits: 5, then 0, then 1 gives 6.
    fs::last_write_time(changed, fs::last_write_time(changed) + std::chrono::seconds(5));
    {
        TemplateViewCtrl list;
        ASSERT_TRUE(show(list));
        EXPECT_EQ(renderer.calls, 1);
        ASSERT_EQ(renderer.paths.size(), 6u);
        EXPECT_EQ(renderer.paths.back(), changed);
    }
}

TEST_F(LibraryTest, PicturesTheUserSeesAreDrawnFirst) {
    // Zero-padded names keep name order equal to number order.
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f/t%03d.xml", i);
        Write(name);
    }
    // A slow renderer: the worker has read every file long before the last
    // picture is drawn.
    class Slow : public CountingRenderer {
      public:
        QImage RenderThumbnail(CXMLTreeNode* root, const std::string& path, QSize size) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return CountingRenderer::RenderThumbnail(root, path, size);
        }
    } renderer;
    TemplateViewCtrl list;
    // At 400 by 400 only part of the list is visible. Scrolling to the bottom after the first
    // events puts the view at the end of the list.
    list.resize(400, 400);
    list.show();
    list.SetThumbnailRenderer(&renderer);
    list.SetThumbnailCacheDir(dir_ + "/cache");
    list.SetupTemplateList(false, root_ + "/f");
    QApplication::processEvents();
    list.GetListView()->scrollToBottom();
    int mostWaiting = 0;
    // Samples the waiting count on every round. Drawing in list order would give t000 to t059 as
    // the first 60 pictures, while the centre row is past 100, so finding that row's file among
    // the drawn paths shows visible templates go first.
    ASSERT_TRUE(WaitFor([&] {
        mostWaiting = std::max(mostWaiting, list.GetWaitingPictures());
        return renderer.calls >= 60;
    }));
    // The worker read ahead, but never more than its bound.
    EXPECT_GT(mostWaiting, 1);
    EXPECT_LE(mostWaiting, TemplateViewCtrl::kMaxWaitingTrees);
    // The template in the middle of the view, far down the list.
    QListView* view = list.GetListView();
    QModelIndex shown = view->indexAt(view->viewport()->rect().center());
    ASSERT_TRUE(shown.isValid());
    ASSERT_GT(shown.row(), 100);
    const std::string path = list.GetNthTemplate(shown.row())->GetTemplateFile();
    EXPECT_NE(std::find(renderer.paths.begin(), renderer.paths.end(), path), renderer.paths.end())
        << "the template in view was not among the first pictures drawn";
}

// Keys the controls use themselves are not taken by the window's shortcuts
// (copying or deleting a template's areas while the list has the focus).
TEST_F(LibraryTest, ControlsKeepTheirOwnKeysFromTheWindowsShortcuts) {
    TemplateViewCtrl list;
    CDirTreeCtrl tree;
    // The event starts out ignored, so being accepted means the widget claims the key and the
    // window's shortcut does not get it.
    auto claims = [](QWidget* w, int key, Qt::KeyboardModifiers mods) {
        QKeyEvent e(QEvent::ShortcutOverride, key, mods);
        e.ignore();
        QApplication::sendEvent(w, &e);
        return e.isAccepted();
    };
    QWidget* view = list.GetListView();
    EXPECT_TRUE(claims(view, Qt::Key_C, Qt::ControlModifier));
    EXPECT_TRUE(claims(view, Qt::Key_X, Qt::ControlModifier));
    EXPECT_TRUE(claims(view, Qt::Key_A, Qt::ControlModifier));
    EXPECT_TRUE(claims(view, Qt::Key_Delete, Qt::NoModifier));
    // Ctrl+N and F5 are left unclaimed, so they still reach the window.
    EXPECT_FALSE(claims(view, Qt::Key_N, Qt::ControlModifier));
    EXPECT_FALSE(claims(view, Qt::Key_F5, Qt::NoModifier));
    EXPECT_TRUE(claims(&tree, Qt::Key_V, Qt::ControlModifier));
    EXPECT_TRUE(claims(&tree, Qt::Key_Delete, Qt::NoModifier));
    EXPECT_FALSE(claims(&tree, Qt::Key_S, Qt::ControlModifier));

    // Esc clears a filter that holds text; an empty filter leaves Esc to the window.
    QLineEdit* filter = list.GetFilterEdit();
    // With an empty filter, Esc is not claimed. With text it is claimed, and the key press then
    // clears the text.
    EXPECT_FALSE(claims(filter, Qt::Key_Escape, Qt::NoModifier));
    filter->setText("card");
    EXPECT_TRUE(claims(filter, Qt::Key_Escape, Qt::NoModifier));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(filter, &esc);
    EXPECT_TRUE(filter->text().isEmpty());
}

TEST_F(LibraryTest, ListCopiesCutsAndMovesToTheTrash) {
    const std::string a = Write("f/a.xml");
    Write("f/b.xml");
    Write("f/c.xml");
    TemplateViewCtrl list;
    Recorder notes(&list);
    list.SetupTemplateList(false, root_ + "/f");
    list.GetListView()->selectAll();
    // All three paths go on the clipboard as a copy, and their names are remembered. `cut` starts
    // true so the check sees it set to false.
    list.CopySelected(false);
    EXPECT_EQ(list.GetSelectedTemplateNames().size(), 3u);
    bool cut = true;
    EXPECT_EQ(TemplatePathsOf(QApplication::clipboard()->mimeData(), &cut).size(), 3u);
    EXPECT_FALSE(cut);
    ASSERT_TRUE(list.SelectTemplate("a"));
    // Cutting a alone replaces the clipboard. The two notifications arrive in order: copied, then
    // cut.
    list.CopySelected(true);
    EXPECT_EQ(TemplatePathsOf(QApplication::clipboard()->mimeData(), &cut),
              std::vector<std::string>{a});
    EXPECT_TRUE(cut);
    EXPECT_EQ(notes.Ids(), (std::vector<unsigned>{library_messages::kTemplatesCopied,
                                                  library_messages::kTemplatesCut}));
    // Clearing forgets the remembered names; the folder is read again.
    list.ClearSelectedTemplateNamesList();
    EXPECT_TRUE(list.GetSelectedTemplateNames().empty());

    // The trash only after the user agreed.
    ASSERT_TRUE(list.SelectTemplate("b"));
    // When the user refuses, nothing moves and DeleteSelected returns FALSE.
    prompts_.confirmDelete = false;
    EXPECT_FALSE(list.DeleteSelected());
    EXPECT_TRUE(fs::exists(root_ + "/f/b.xml"));
    prompts_.confirmDelete = true;
    EXPECT_TRUE(list.DeleteSelected());
    EXPECT_FALSE(fs::exists(root_ + "/f/b.xml"));
    // The file ends up in the trash under XDG_DATA_HOME, the list is read again with two
    // templates, and the confirmation named just b.xml.
    EXPECT_TRUE(fs::exists(dir_ + "/data/Trash/files/b.xml"));
    EXPECT_EQ(list.GetCurrentTemplateList()->GetCount(), 2);
    EXPECT_EQ(prompts_.deleteAsked.back(), std::vector<std::string>{"b.xml"});
    EXPECT_TRUE(prompts_.failures.empty()) << prompts_.failures.front();

    // A file gone meanwhile is reported, not a crash.
    ASSERT_TRUE(list.SelectTemplate("c"));
    // The file is removed behind the selection. DeleteSelected then returns FALSE and reports it
    // as gone, once.
    fs::remove(root_ + "/f/c.xml");
    EXPECT_FALSE(list.DeleteSelected());
    ASSERT_EQ(prompts_.failures.size(), 1u);
    EXPECT_NE(prompts_.failures[0].find("not there any more"), std::string::npos);

    // Renaming keeps the extension and refuses a name that is taken.
    EXPECT_TRUE(list.RenameTemplate(0, "a"));  // the same name: nothing to do
    // d.xml only becomes known to the list after the refresh. Renaming a to d then clashes, and
    // renaming to e works with .xml kept.
    Write("f/d.xml");
    list.TEMPLATEVIEW_Refresh();
    EXPECT_FALSE(list.RenameTemplate(0, "d"));
    EXPECT_NE(prompts_.failures.back().find("already in the folder"), std::string::npos);
    EXPECT_TRUE(list.RenameTemplate(0, "e"));
    EXPECT_TRUE(fs::exists(root_ + "/f/e.xml"));
}

// ---- hostile libraries ------------------------------------------------------------------

TEST_F(LibraryTest, OddNamesHugeJunkAndThousandsOfFilesNeitherHangNorLoseAnything) {
    // Names that break UTF-8, break lines, or hold characters special in XML must all list, draw
    // and copy like any other.
    const std::string odd = "bad\xff name.xml";  // not UTF-8
    Write("f/" + odd);
    Write("f/line\nbreak.xml");
    Write("f/a <&> \"quote\".xml");
    {
        // 100 MB of junk with the right extension (sparse, so quick to make).
        std::ofstream junk(root_ + "/f/huge.xml", std::ios::binary);
        junk.seekp(100 << 20);
        junk.put('x');
    }
    CountingRenderer renderer;
    TemplateViewCtrl list;
    list.SetThumbnailRenderer(&renderer);
    list.SetThumbnailCacheDir(dir_ + "/cache");
    list.SetupTemplateList(false, root_ + "/f");
    // Four titles right after setup, before any picture. huge.xml counts as a title, but it is not
    // a template, so only three pictures are drawn.
    ASSERT_EQ(list.GetCurrentTemplateList()->GetCount(), 4);
    ASSERT_TRUE(WaitFor([&] { return list.ThumbnailsDone(); }));
    EXPECT_EQ(renderer.calls, 3);
    // The title is matched by its raw bytes, and its tooltip shows the parsed Letter page.
    ASSERT_TRUE(list.SelectTemplate("bad\xff name"));
    EXPECT_TRUE(list.GetToolTip(list.GetSelectedTemplates()[0]).startsWith("Paper: Letter"));

    // A name that is not UTF-8 travels as it is.
    list.CopySelected(false);
    fs::create_directories(root_ + "/g");
    CDirTreeCtrl tree;
    ASSERT_TRUE(tree.Init(root_));
    ASSERT_TRUE(tree.ExpandPath(root_ + "/g", FALSE));
    EXPECT_TRUE(tree.PasteTemplates());
    EXPECT_EQ(ReadAll(root_ + "/g/" + odd), Template());
    EXPECT_TRUE(prompts_.failures.empty());

    // Thousands of templates: the titles are there at once.
    for (int i = 0; i < 5000; ++i)
        std::ofstream(root_ + "/g/t" + std::to_string(i) + ".xml") << "x";
    // The 5000 one-byte files plus the odd-named one pasted before make 5001. With no renderer,
    // the titles must still be listed in under 2000 ms.
    QElapsedTimer timer;
    timer.start();
    list.SetThumbnailRenderer(nullptr);
    list.SetupTemplateList(false, root_ + "/g");
    EXPECT_EQ(list.GetCurrentTemplateList()->GetCount(), 5001);
    EXPECT_LT(timer.elapsed(), 2000);
    // Leaving the folder while its pictures are read stops the reading.
    list.SetupTemplateList(false, root_ + "/f");
    EXPECT_EQ(list.GetCurrentTemplateList()->GetCount(), 4);
}

}  // namespace
