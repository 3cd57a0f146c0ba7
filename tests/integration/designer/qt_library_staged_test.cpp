// The Designer's library panes with the real page styles and area tools:
// the recent templates and their menu, the notifications between the folder
// tree and the template list, opening from the list, Save Template As into
// a new folder, moving templates between folders, and the pictures with
// their cache (and the time a large folder takes).
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "designer/dialogs/save_template_as_dlg.h"
#include "designer/library/library_panes.h"
#include "designer/resource_ids.h"
#include "designer/settings.h"
#include "designer/tests/designer_test_support.h"
#include "engine/ui/dir_tree_ctrl.h"
#include "engine/ui/library_messages.h"
#include "engine/ui/library_prompts.h"
#include "engine/ui/template_mime.h"
#include "engine/ui/template_view_ctrl.h"
#include "framework/template_page.h"

namespace fs = std::filesystem;

namespace {

const std::string kSamples = std::string(CV_SOURCE_DIR) + "/share/corvantis/templates";

template <class F>
bool WaitFor(F done, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the Save Template As dialog for real: `script` acts on it.
class DialogUi : public ScriptedUi {
  public:
    bool SaveTemplateAs(QWidget* parent, const std::string& folder, const std::string& name,
                        std::string* outFolder, std::string* outName) override {
        return ShowSaveTemplateAs(parent, folder, name, outFolder, outName);
    }
    int RunDialog(QDialog* dialog) override {
        if (auto* dlg = qobject_cast<CSaveTemplateAsDlg*>(dialog))
            return script ? script(dlg) : int(QDialog::Rejected);
        return ScriptedUi::RunDialog(dialog);
    }
    std::function<int(CSaveTemplateAsDlg*)> script;
};

class ScriptedPrompts : public LibraryPrompts {
  public:
    library_files::ClashAnswer AskNameClash(QWidget*, const std::string& name,
                                            const std::string&) override {
        clashes.push_back(name);
        return answer;
    }
    bool ConfirmDelete(QWidget*, const std::vector<std::string>&) override { return true; }
    void ReportFailure(QWidget*, const std::string& text) override { failures.push_back(text); }
    library_files::ClashAnswer answer = library_files::ClashAnswer::kKeepBoth;
    std::vector<std::string> clashes;
    std::vector<std::string> failures;
};

class LibraryStaged : public DesignerTest {
  protected:
    void SetUp() override {
        DesignerTest::SetUp();
        previousPrompts_ = LibraryPrompts::Set(&prompts_);
        ASSERT_TRUE(UseStagedModules());
    }
    void TearDown() override {
        DesignerTest::TearDown();
        LibraryPrompts::Set(previousPrompts_);
    }

    // A copy of a sample template under the library; its title is the name.
    std::string Put(const std::string& relative,
                    const std::string& sample = "Letter/Centred photo.xml") {
        std::string path = templates_ + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(kSamples + "/" + sample, path, fs::copy_options::overwrite_existing);
        return path;
    }
    std::string PutText(const std::string& relative, const std::string& text) {
        std::string path = templates_ + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    CDirTreeCtrl* tree() { return frame()->GetDirTree(); }
    TemplateViewCtrl* list() { return frame()->GetTemplateList(); }
    QMenu* RecentMenu() { return frame()->GetFileMenu()->actions()[9]->menu(); }
    // What the File menu shows when it opens: the recent items' texts.
    std::vector<std::string> OpenFileMenu() {
        frame()->RebuildRecentMenu(frame()->GetFileMenu());
        std::vector<std::string> texts;
        for (QAction* a : RecentMenu()->actions()) {
            if (a->isVisible())
                texts.push_back(a->text().toStdString());
        }
        return texts;
    }
    std::vector<std::string> OpenPaths() {
        std::vector<std::string> paths;
        for (CChildFrame* child : frame()->GetChildren())
            paths.push_back(child->GetDocument()->GetPathName());
        return paths;
    }

    DialogUi dialogUi_;
    ScriptedPrompts prompts_;
    LibraryPrompts* previousPrompts_ = nullptr;
};

// ---- recent templates ------------------------------------------------------------------

TEST_F(LibraryStaged, RecentTemplatesMoveUpWithoutDuplicatesAndDropTheSixth) {
    std::vector<std::string> paths;
    for (int i = 1; i <= 6; ++i)
        paths.push_back(Put("Letter/t" + std::to_string(i) + ".xml"));
    ASSERT_TRUE(Start());
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(app_->OpenTemplateFile(paths[i]), nullptr);
    using Recent = std::array<std::string, kRecentCount>;
    EXPECT_EQ(frame()->GetRecent(), (Recent{paths[4], paths[3], paths[2], paths[1], paths[0]}));
    // Reopening t3 moves it to entry 1.
    ASSERT_TRUE(frame()->CloseAllChildren());
    ASSERT_NE(app_->OpenTemplateFile(paths[2]), nullptr);
    EXPECT_EQ(frame()->GetRecent(), (Recent{paths[2], paths[4], paths[3], paths[1], paths[0]}));
    // A sixth template drops entry 5.
    ASSERT_NE(app_->OpenTemplateFile(paths[5]), nullptr);
    EXPECT_EQ(frame()->GetRecent(), (Recent{paths[5], paths[2], paths[4], paths[3], paths[1]}));

    // The menu: paper name and title, items 32820 + position.
    EXPECT_EQ(OpenFileMenu(), (std::vector<std::string>{"Letter: t6", "Letter: t3", "Letter: t5",
                                                        "Letter: t4", "Letter: t2"}));
    EXPECT_EQ(frame()->GetAction(ID_FILE_MRU_FIRST + 1)->text().toStdString(), "Letter: t3");
    EXPECT_TRUE(frame()->IsCommandEnabled(ID_FILE_MRU_FIRST + 4));

    // Saved at exit, read again at the next start.
    app_.reset();
    EXPECT_EQ(LoadRecentTemplates(), (Recent{paths[5], paths[2], paths[4], paths[3], paths[1]}));
}

TEST_F(LibraryStaged, RecentReadingStopsAtTheFirstMissingValue) {
    std::string a = Put("a.xml"), c = Put("c.xml"), d = Put("d.xml");
    ASSERT_TRUE(user_settings::WriteString("MRU_Template_1", a));
    ASSERT_TRUE(user_settings::WriteString("MRU_Template_3", c));
    ASSERT_TRUE(user_settings::WriteString("MRU_Template_4", d));
    ASSERT_TRUE(Start());
    using Recent = std::array<std::string, kRecentCount>;
    EXPECT_EQ(frame()->GetRecent(), (Recent{a, "", "", "", ""}));
    EXPECT_EQ(OpenFileMenu(), std::vector<std::string>{"Letter: a"});
    // The start selection is the first recent template.
    EXPECT_EQ(tree()->GetCurrentPath(), templates_);
    EXPECT_EQ(list()->GetSelectedTemplates().size(), 1u);
}

TEST_F(LibraryStaged, RecentEntriesThatAreNoTemplatesAreClearedAndGreyTheMenu) {
    std::string junk = PutText("junk.xml", "not a template");
    std::string gone = templates_ + "/gone.xml";
    ASSERT_TRUE(user_settings::WriteString("MRU_Template_1", junk));
    ASSERT_TRUE(user_settings::WriteString("MRU_Template_2", gone));
    ASSERT_TRUE(Start());
    EXPECT_TRUE(OpenFileMenu().empty());
    EXPECT_FALSE(frame()->GetFileMenu()->actions()[9]->isEnabled());
    EXPECT_EQ(frame()->GetRecent()[0], "");
    EXPECT_EQ(frame()->GetRecent()[1], "");
    EXPECT_FALSE(frame()->IsCommandEnabled(ID_FILE_MRU_FIRST));

    // A template deleted since the menu last opened disappears from it.
    std::string kept = Put("kept.xml"), deleted = Put("deleted.xml", "4x6/Photo with caption.xml");
    ASSERT_NE(app_->OpenTemplateFile(kept), nullptr);
    ASSERT_NE(app_->OpenTemplateFile(deleted), nullptr);
    EXPECT_EQ(OpenFileMenu(), (std::vector<std::string>{"4x6: deleted", "Letter: kept"}));
    EXPECT_TRUE(frame()->GetFileMenu()->actions()[9]->isEnabled());
    fs::remove(deleted);
    EXPECT_EQ(OpenFileMenu(), std::vector<std::string>{"Letter: kept"});
    EXPECT_EQ(frame()->GetRecent()[0], "");
    EXPECT_EQ(frame()->GetRecent()[1], kept);
}

TEST_F(LibraryStaged, RecentMatchingIgnoresCaseWindowsDoNot) {
    std::string upper = Put("Card.xml");
    std::string lower = Put("card.xml", "4x6/Photo with caption.xml");
    ASSERT_TRUE(Start());
    ASSERT_NE(app_->OpenTemplateFile(upper), nullptr);
    ASSERT_NE(app_->OpenTemplateFile(lower), nullptr);
    // Two windows: paths that differ in case are different templates...
    EXPECT_EQ(frame()->GetChildren().size(), 2u);
    // ...but one recent entry: the later path took the earlier one's place.
    EXPECT_EQ(frame()->GetRecent()[0], lower);
    EXPECT_EQ(frame()->GetRecent()[1], "");
}

TEST_F(LibraryStaged, OpeningARecentItemSelectsItInTheLibraryOrOpensItsFile) {
    std::string inside = Put("Letter/Inside.xml");
    std::string outsideDir = hives_.Dir() + "/elsewhere";
    fs::create_directories(outsideDir);
    std::string outside = outsideDir + "/Outside.xml";
    fs::copy_file(kSamples + "/4x6/Photo with caption.xml", outside);
    ASSERT_TRUE(user_settings::WriteString("MRU_Template_1", outside));
    ASSERT_TRUE(user_settings::WriteString("MRU_Template_2", inside));
    ASSERT_TRUE(Start());
    ASSERT_EQ(OpenFileMenu(), (std::vector<std::string>{"4x6: Outside", "Letter: Inside"}));

    frame()->OnCommand(ID_FILE_MRU_FIRST + 1);
    EXPECT_EQ(frame()->GetRecentOpening(), 2);
    EXPECT_EQ(tree()->GetCurrentPath(), templates_ + "/Letter");
    EXPECT_EQ(list()->GetSelectedTemplates(), std::vector<int>{0});
    EXPECT_EQ(OpenPaths(), std::vector<std::string>{inside});
    EXPECT_EQ(frame()->GetRecent()[0], inside);

    // Outside the library: the file opens all the same.
    OpenFileMenu();
    frame()->OnCommand(ID_FILE_MRU_FIRST + 1);
    EXPECT_EQ(OpenPaths(), (std::vector<std::string>{inside, outside}));
    EXPECT_EQ(frame()->GetRecent()[0], outside);
    EXPECT_TRUE(ui_.boxes.empty());
}

// ---- the panes ---------------------------------------------------------------------------

TEST_F(LibraryStaged, PanesRelayTheirNotifications) {
    Put("Letter/One.xml");
    Put("4x6/Two.xml", "4x6/Photo with caption.xml");
    ASSERT_TRUE(Start());
    frame()->show();
    // 1050: choosing a folder shows its templates.
    ASSERT_TRUE(tree()->ExpandPath(templates_ + "/4x6", TRUE));
    ASSERT_NE(list()->GetCurrentTemplateList(), nullptr);
    ASSERT_EQ(list()->GetCurrentTemplateList()->GetCount(), 1);
    EXPECT_EQ(list()->GetNthTemplate(0)->GetTitle(), "Two");

    // 1026: a double click (here the list's own signal) opens the template.
    EXPECT_FALSE(frame()->IsCommandEnabled(ID_FILE_OPEN));
    QModelIndex first = list()->GetListView()->model()->index(0, 0);
    emit list()->GetListView()->doubleClicked(first);
    EXPECT_EQ(OpenPaths(), std::vector<std::string>{templates_ + "/4x6/Two.xml"});

    // 1033 / 1034 let the tree paste; 1035 lets it take a drop.
    ASSERT_TRUE(list()->SelectTemplate("Two"));
    EXPECT_EQ(tree()->GetPasteTemplatesFlag(), 0);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(list()->GetListView(), &copy);
    EXPECT_EQ(tree()->GetPasteTemplatesFlag(), 1);
    emit list()->Notify(library_messages::kDragStarted, 1, {});
    EXPECT_EQ(tree()->GetPasteFlag(), 1);

    // 1036 and 1052: Tab moves between the two.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(list()->GetListView(), &tab);
    EXPECT_EQ(frame()->focusWidget(), tree());
    QApplication::sendEvent(tree(), &tab);
    EXPECT_EQ(frame()->focusWidget(), list()->GetListView());

    // 1031: the New command (its dialog, here cancelled).
    int dialogs = ui_.dialogsRun;
    emit list()->Notify(library_messages::kNewTemplate, 0, {});
    EXPECT_EQ(ui_.dialogsRun, dialogs + 1);

    // 1053 after a paste: the list reads its folder again.
    ASSERT_TRUE(tree()->ExpandPath(templates_ + "/Letter", TRUE));
    EXPECT_TRUE(tree()->PasteTemplates());
    EXPECT_TRUE(fs::exists(templates_ + "/Letter/Two.xml"));
    EXPECT_EQ(list()->GetCurrentTemplateList()->GetCount(), 2);
    EXPECT_TRUE(list()->GetSelectedTemplateNames().empty());

    // The panes keep their controls inside the pane's inset.
    QWidget* pane = frame()->GetDirTreePane();
    EXPECT_EQ(tree()->geometry(), pane->rect().adjusted(2, 4, -3, -3));
}

TEST_F(LibraryStaged, OpenOpensTheSelectedTemplatesInListOrderAndSkipsJunkSilently) {
    Put("Mixed/b.xml", "4x6/Photo with caption.xml");
    Put("Mixed/a.xml");
    PutText("Mixed/c junk.xml", "<Template><Page");
    Put("Mixed/d.xml");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(tree()->ExpandPath(templates_ + "/Mixed", TRUE));
    list()->GetListView()->selectAll();
    ASSERT_TRUE(frame()->IsCommandEnabled(ID_FILE_OPEN));
    frame()->OnCommand(ID_FILE_OPEN);
    EXPECT_EQ(OpenPaths(),
              (std::vector<std::string>{templates_ + "/Mixed/a.xml", templates_ + "/Mixed/b.xml",
                                        templates_ + "/Mixed/d.xml"}));
    EXPECT_TRUE(ui_.boxes.empty());
    // A file deleted while shown opens nothing and says nothing.
    fs::remove(templates_ + "/Mixed/a.xml");
    EXPECT_FALSE(frame()->GetTemplateViewPane()->OpenTemplateAt(0));
    EXPECT_EQ(OpenPaths().size(), 3u);
    EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(LibraryStaged, SaveTemplateAsMakesANewFolderAndSavesIntoIt) {
    fs::create_directories(templates_ + "/Cards");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(tree()->ExpandPath(templates_ + "/Cards", TRUE));
    CChildFrame* child = NewTemplate("Letter");
    ASSERT_NE(child, nullptr);
    // The dialog itself runs, scripted.
    DesignerUi::Set(&dialogUi_);
    std::string started;
    dialogUi_.script = [&](CSaveTemplateAsDlg* dlg) {
        started = dlg->GetTree()->GetCurrentPath() + "|" + dlg->GetNameEdit()->text().toStdString();
        // Tab in the dialog's tree moves on to the name (no pane listens there).
        dlg->show();
        dlg->GetTree()->setFocus();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(dlg->GetTree(), &tab);
        EXPECT_NE(dlg->focusWidget(), dlg->GetTree());
        dlg->GetNewFolderButton()->click();
        EXPECT_EQ(dlg->GetTree()->GetCurrentPath(), templates_ + "/Cards/New Folder");
        EXPECT_TRUE(dlg->GetTree()->RenameFolder(templates_ + "/Cards/New Folder", "Birthdays"));
        dlg->GetNameEdit()->setText("Party");
        dlg->accept();
        return dlg->result();
    };
    ASSERT_TRUE(frame()->OnCommand(ID_FILE_SAVE));
    // The dialog started in the pane's folder with the window's title.
    EXPECT_EQ(started.rfind(templates_ + "/Cards|Untitled", 0), 0u) << started;
    const std::string saved = templates_ + "/Cards/Birthdays/Party.xml";
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(child->GetDocument()->GetPathName(), saved);
    EXPECT_EQ(frame()->GetRecent()[0], saved);
    // The library pane shows the new folder.
    EXPECT_NE(tree()->ItemOfPath(templates_ + "/Cards/Birthdays"), nullptr);
    EXPECT_EQ(tree()->GetCurrentPath(), templates_ + "/Cards");

    // Cancel saves nothing.
    DesignerUi::Set(&ui_);
    CChildFrame* second = NewTemplate("Letter");
    DesignerUi::Set(&dialogUi_);
    dialogUi_.script = [](CSaveTemplateAsDlg* dlg) {
        dlg->reject();
        return dlg->result();
    };
    EXPECT_FALSE(second->GetDocument()->DoSave("", TRUE));
    EXPECT_TRUE(dialogUi_.boxes.empty());
}

TEST_F(LibraryStaged, TemplatesMoveBetweenFoldersAndClashesAreAsked) {
    Put("From/Card.xml");
    Put("From/Other.xml");
    Put("To/Card.xml", "4x6/Photo with caption.xml");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(tree()->ExpandPath(templates_ + "/From", TRUE));
    list()->GetListView()->selectAll();
    list()->CopySelected(true);  // cut
    ASSERT_TRUE(tree()->ExpandPath(templates_ + "/To", TRUE));
    prompts_.answer = library_files::ClashAnswer::kKeepBoth;
    EXPECT_TRUE(tree()->PasteTemplates());
    EXPECT_EQ(prompts_.clashes, std::vector<std::string>{"Card.xml"});
    EXPECT_TRUE(fs::exists(templates_ + "/To/Card (2).xml"));
    EXPECT_TRUE(fs::exists(templates_ + "/To/Other.xml"));
    EXPECT_FALSE(fs::exists(templates_ + "/From/Card.xml"));
    // The list shows the folder as it is now.
    ASSERT_EQ(list()->GetCurrentTemplateList()->GetCount(), 3);
    EXPECT_EQ(list()->GetNthTemplate(1)->GetTitle(), "Card (2)");
    EXPECT_TRUE(prompts_.failures.empty());
}

// ---- pictures ------------------------------------------------------------------------------

TEST_F(LibraryStaged, PicturesAreDrawnOnceAndCachedUntilTheFileChanges) {
    Put("Pics/Letter.xml");
    Put("Pics/Four by six.xml", "4x6/Photo with caption.xml");
    Put("Pics/Two.xml", "Letter/Two photos with captions.xml");
    PutText("Pics/Unknown paper.xml",
            "<Template><Version>1.5</Version><Page><Name>Postcard</Name></Page></Template>");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(tree()->ExpandPath(templates_ + "/Pics", TRUE));
    ASSERT_TRUE(WaitFor([&] { return list()->ThumbnailsDone(); }));
    EXPECT_EQ(list()->GetRenderCount(), 4);
    const QString tip = list()->GetToolTip(0);  // "Four by six"
    EXPECT_TRUE(tip.contains("Paper: 4x6")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Size: 4 x 6 in")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Areas: 1 image, 1 text")) << tip.toStdString();
    EXPECT_TRUE(list()->GetToolTip(3).contains("no installed page style"))  // "Unknown paper"
        << list()->GetToolTip(3).toStdString();
    // The picture shows the page: more than one colour.
    QIcon icon =
        list()->GetListView()->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>();
    QImage image = icon.pixmap(TemplateViewCtrl::kThumbnailSize).toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);

    // Again: nothing is drawn but the template without a page style.
    frame()->OnCommand(ID_VIEW_REFRESH);
    ASSERT_TRUE(WaitFor([&] { return list()->ThumbnailsDone(); }));
    EXPECT_EQ(list()->GetRenderCount(), 5);
    // A changed file is drawn again.
    const std::string changed = templates_ + "/Pics/Two.xml";
    fs::last_write_time(changed, fs::last_write_time(changed) + std::chrono::seconds(3));
    list()->TEMPLATEVIEW_Refresh();
    ASSERT_TRUE(WaitFor([&] { return list()->ThumbnailsDone(); }));
    EXPECT_EQ(list()->GetRenderCount(), 7);
}

TEST_F(LibraryStaged, WithoutALibraryThePanesSayHowToSetIt) {
    WriteMachineHive(std::string(CV_STAGE_DIR) + "/lib/corvantis/pagestyles",
                     std::string(CV_STAGE_DIR) + "/lib/corvantis/tools");
    // An empty "TemplateDir".
    std::string text = hives_.ReadMachine();
    std::size_t at = text.find("\"TemplateDir\"=\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find('\n', at) - at, "\"TemplateDir\"=\"\"");
    hives_.WriteMachine(text);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(frame()->GetDirTreePane()->GetHint()->isVisibleTo(frame()->GetDirTreePane()));
    EXPECT_TRUE(frame()->GetDirTreePane()->GetHint()->text().contains("TemplateDir"));
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(frame()->IsCommandEnabled(ID_FILE_OPEN));
}

TEST_F(LibraryStaged, AMissingLibraryFolderIsMade) {
    fs::remove_all(templates_);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(fs::is_directory(templates_));
    EXPECT_EQ(tree()->GetRootPath(), templates_);
}

// A folder of 1000 templates: the titles are listed at once, the pictures
// fill in while the window answers, and a second visit draws none.
TEST_F(LibraryStaged, AThousandTemplates) {
    const std::string folder = templates_ + "/Many";
    fs::create_directories(folder);
    const std::string samples[] = {"Letter/Centred photo.xml", "4x6/Photo with caption.xml",
                                   "Letter/Two photos with captions.xml"};
    for (int i = 0; i < 1000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Many/t%04d.xml", i);
        Put(name, samples[i % 3]);
    }
    ASSERT_TRUE(Start());
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(tree()->ExpandPath(folder, TRUE));
    const qint64 listed = timer.elapsed();
    ASSERT_EQ(list()->GetCurrentTemplateList()->GetCount(), 1000);
    EXPECT_LT(listed, 300) << "titles listed in " << listed << " ms";
    // While the pictures fill in, the event loop keeps turning: the longest
    // wait between two turns is one picture.
    qint64 longest = 0;
    QElapsedTimer turn;
    turn.start();
    ASSERT_TRUE(WaitFor(
        [&] {
            longest = std::max(longest, turn.restart());
            return list()->ThumbnailsDone();
        },
        600000));
    const qint64 rendered = timer.elapsed();
    EXPECT_EQ(list()->GetRenderCount(), 1000);
    // One picture takes a few milliseconds; drawing them all at once would
    // keep the window waiting for seconds. The bound leaves room for a busy
    // machine.
    EXPECT_LT(longest, 1000) << "the window waited " << longest << " ms";

    // The second visit: from the cache.
    ASSERT_TRUE(tree()->ExpandPath(templates_, TRUE));
    timer.restart();
    ASSERT_TRUE(tree()->ExpandPath(folder, TRUE));
    const qint64 listedAgain = timer.elapsed();
    ASSERT_TRUE(WaitFor([&] { return list()->ThumbnailsDone(); }, 600000));
    const qint64 cachedAll = timer.elapsed();
    EXPECT_EQ(list()->GetRenderCount(), 1000);
    std::printf(
        "1000 templates: titles %lld ms, all pictures drawn %lld ms (longest wait %lld ms); "
        "second visit: titles %lld ms, all pictures from the cache %lld ms\n",
        static_cast<long long>(listed), static_cast<long long>(rendered),
        static_cast<long long>(longest), static_cast<long long>(listedAgain),
        static_cast<long long>(cachedAll));
}

}  // namespace
