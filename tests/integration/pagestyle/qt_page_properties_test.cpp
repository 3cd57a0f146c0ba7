// The page properties dialog and form of the real page-style modules, driven
// through scripted choosers and dialogs on the offscreen platform.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include "framework/testing/scripted_dialogs.h"
#include "pagestyle/style_page.h"
#include "platform/clipboard.h"
#include "style_fixture.h"

namespace {

using styletest::g_changed;

// One inch in the page's internal units: the 4X6 paper below measures 4 * kIn by 6 * kIn, and area
// rectangles are compared in the same units.
constexpr double kIn = 2540.0;

// Finds a descendant by object name; a missing one is recorded as a test failure but still
// returned as null, so callers that go on using it must check it.
template <typename T = QWidget>
T* Child(QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A button is clicked as the user's click does (QAbstractButton::click);
// anything else gets a left click in its middle.
void Click(QObject* parent, const char* name) {
    QWidget* w = Child(parent, name);
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->click();
    else if (w != nullptr)
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Each dialog the page code runs is handed to dialogs.onDialog, whose return is taken as the
// dialog's result; dialogsRun counts the dialogs run.
class PageProperties : public styletest::StyleFixture {
  protected:
    scripted::ScriptedDialogs dialogs;
};

TEST_F(PageProperties, TurningToLandscapeSwapsThePaperTransposesAreasAndRefits) {
    // A "4X6" page starts portrait (orientation 1) and taller than wide, which the asserts check
    // before the dialog turns it.
    CTemplatePage* page = NewPage("4X6");
    ASSERT_NE(page, nullptr);
    auto* style = static_cast<CStylePage*>(page);
    // The area is expected back with its axes swapped: x and y become 2 and 1 inches, width and
    // height 3 and 1 inches.
    CTemplateTool* area = AddArea(page, false, 25.4, 50.8, 25.4, 76.2);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(style->orientation, 1);
    const platform::Rect before = page->GetRectInParent();
    ASSERT_GT(before.Height(), before.Width());
    // Cleared so the later check counts only the modifications the dialog makes.
    g_changed = 0;

    // Landscape then OK; returning result() hands back what the OK button set, so EditProperties
    // sees the dialog accepted.
    dialogs.onDialog = [](void* d) {
        auto* dialog = static_cast<QDialog*>(d);
        Click(dialog, "Landscape9003");
        Click(dialog, "OK1016");
        return dialog->result();
    };
    page->EditProperties();
    EXPECT_EQ(dialogs.dialogsRun, 1);
    EXPECT_EQ(style->orientation, 0);
    // The paper's sides swap: 4 * kIn wide by 6 * kIn high becomes 6 * kIn wide by 4 * kIn high.
    EXPECT_DOUBLE_EQ(page->paper.width, 6 * kIn);
    EXPECT_DOUBLE_EQ(page->paper.height, 4 * kIn);
    EXPECT_NEAR(area->rect.x, 2 * kIn, 1e-6);
    EXPECT_NEAR(area->rect.y, 1 * kIn, 1e-6);
    EXPECT_NEAR(area->rect.width, 3 * kIn, 1e-6);
    EXPECT_NEAR(area->rect.height, 1 * kIn, 1e-6);
    EXPECT_GE(g_changed, 1);
    const platform::Rect after = page->GetRectInParent();
    EXPECT_GT(after.Width(), after.Height());  // refitted to the turned paper
    EXPECT_EQ(page->propertiesView, nullptr);  // the form went with the dialog
}

TEST_F(PageProperties, TheFormStartsBelowTheLastLineShown) {
    CTemplatePage* page = NewPage("Letter");
    ASSERT_NE(page, nullptr);
    // Runs once without and once with UseMargin, since the margins label is expected only when
    // UseMargin is 1, and the form must then start under it instead of under the paper size.
    for (DWORD useMargin : {0u, 1u}) {
        manager.UseMargin = useMargin;
        bool checked = false;
        dialogs.onDialog = [&](void* d) {
            auto* dialog = static_cast<QDialog*>(d);
            auto* size = Child<QLabel>(dialog, "PaperSize1013");
            auto* form = Child(dialog, "PropertiesForm1000");
            auto* margins = dialog->findChild<QLabel*>("PaperMargins1015");
            EXPECT_TRUE(Child<QLabel>(dialog, "PaperName1014")->text().startsWith("Paper name:"));
            EXPECT_TRUE(size->text().startsWith("Paper size:"));
            // Returning early avoids using a missing widget; the failure is already recorded by
            // Child.
            if (size == nullptr || form == nullptr)
                return 0;
            // The lowest label shown: the margins with UseMargin 1, the paper size otherwise.
            const QLabel* last = useMargin == 1 ? margins : size;
            EXPECT_EQ(margins != nullptr, useMargin == 1);
            if (last != nullptr) {
                // QRect::bottom() is top + height - 1, so bottom() + 1 is the first row below the
                // label; the dialog must be exactly as high as the form's bottom and as wide as
                // the form.
                EXPECT_EQ(form->y(), last->geometry().bottom() + 1);
                EXPECT_EQ(dialog->height(), form->geometry().bottom() + 1);
                EXPECT_EQ(dialog->width(), form->width());
            }
            // checked proves the script ran in this pass; Cancel closes the dialog without
            // changes.
            checked = true;
            Click(dialog, "Cancel1017");
            return dialog->result();
        };
        page->EditProperties();
        EXPECT_TRUE(checked);
    }
}

TEST_F(PageProperties, OnlyRealChangesOrAChosenColourMarkTheTemplateModified) {
    CTemplatePage* page = NewPage("Letter");
    ASSERT_NE(page, nullptr);
    auto* style = static_cast<CStylePage*>(page);
    g_changed = 0;

    // OK without changes.
    dialogs.onDialog = [](void* d) {
        // OK on an untouched dialog must leave g_changed at 0.
        Click(static_cast<QDialog*>(d), "OK1016");
        return static_cast<QDialog*>(d)->result();
    };
    page->EditProperties();
    EXPECT_EQ(g_changed, 0);

    // A colour chosen, then Cancel: modified at once, the box ticked, the
    // page's own colour unchanged.
    dialogs.onColor = [](platform::ColorChoice& c) {
        // The chooser script sets the colour and returns true, so the chooser counts as confirmed.
        c.color = RGB(0, 128, 255);
        return true;
    };
    bool ticked = false;
    dialogs.onDialog = [&](void* d) {
        auto* dialog = static_cast<QDialog*>(d);
        // The box starts unticked on a page without a background colour; choosing a swatch is
        // expected to tick it.
        EXPECT_FALSE(Child<QAbstractButton>(dialog, "UseBGColor1008")->isChecked());
        Click(dialog, "Swatch1009");
        ticked = Child<QAbstractButton>(dialog, "UseBGColor1008")->isChecked();
        Click(dialog, "Cancel1017");
        return dialog->result();
    };
    page->EditProperties();
    EXPECT_TRUE(ticked);
    // One mark from the colour choice alone, though Cancel then discards it and the page keeps
    // white and useBGColor 0.
    EXPECT_EQ(g_changed, 1);
    EXPECT_EQ(style->color, 0xFFFFFFu);
    EXPECT_EQ(style->useBGColor, 0);
    // The chooser is asked once, seeded with the page's current colour and with every custom
    // colour zero.
    ASSERT_EQ(dialogs.colorRequests.size(), 1u);
    EXPECT_EQ(dialogs.colorRequests[0].color, 0xFFFFFFu);
    for (COLORREF c : dialogs.colorRequests[0].custom)
        EXPECT_EQ(c, 0u);

    // A colour chosen and confirmed: the page takes it; a cancelled chooser
    // changes nothing.
    dialogs.onDialog = [&](void* d) {
        auto* dialog = static_cast<QDialog*>(d);
        Click(dialog, "Swatch1009");
        Click(dialog, "Autofill1002");
        Click(dialog, "OK1016");
        return dialog->result();
    };
    g_changed = 0;
    page->EditProperties();
    EXPECT_EQ(style->color, RGB(0, 128, 255));
    EXPECT_EQ(style->useBGColor, 1);
    EXPECT_EQ(style->autoFill, 1);
    // Two marks here, one more than the cancelled pass, where the colour choice alone counted 1.
    EXPECT_EQ(g_changed, 2);

    // With onColor null the chooser counts as cancelled, so the swatch changes nothing and OK on
    // unchanged values must not mark the template.
    dialogs.onColor = nullptr;  // the chooser is cancelled
    dialogs.onDialog = [&](void* d) {
        auto* dialog = static_cast<QDialog*>(d);
        Click(dialog, "Swatch1009");
        Click(dialog, "OK1016");
        return dialog->result();
    };
    g_changed = 0;
    page->EditProperties();
    EXPECT_EQ(g_changed, 0);
    EXPECT_EQ(style->color, RGB(0, 128, 255));
}

// The form placed by another window (as the New Template dialog does): it
// moves `at` by its size, and its buttons post 1025 and 1026 to the parent.
TEST_F(PageProperties, TheFormAsAWindowPostsItsCommandsToItsParent) {
    // Here the page is only created, not shown; the form goes into a local parent window instead.
    CTemplatePage* page = manager.CreatePageObject(StyleIndex("Letter"));
    ASSERT_NE(page, nullptr);
    // Records each command id in arrival order and reports it handled.
    struct Parent : platform::Window {
        std::vector<UINT> commands;
        BOOL OnCommand(UINT id, platform::LPARAM) override {
            commands.push_back(id);
            return TRUE;
        }
    } parent;
    ASSERT_TRUE(
        parent.Create("dlg", platform::WS_CHILD, platform::Rect(0, 0, 10, 10), host.root()));
    // The form is placed at at's y (40), and at is moved on, x by the form's width and y by its
    // height: a form 300 high would leave at.y at 340.
    platform::Point at(0, 40);
    platform::Window* form = page->CreatePropertiesView(&parent, &at);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(page->propertiesView, form);
    const platform::Rect r = form->GetRectInParent();
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(at.x, r.Width());
    EXPECT_EQ(at.y, 40 + r.Height());
    EXPECT_GT(r.Width(), 0);
    auto* widget = static_cast<QWidget*>(form->GetToolkitWidget());
    ASSERT_NE(widget, nullptr);
    // The form's toolkit widget is registered with the host exactly once.
    EXPECT_EQ(host.widgets().count(widget), 1u);

    // Portrait posts nothing; only OK and Cancel post, and their commands arrive only once Idle
    // runs the host's queue, in click order.
    Click(widget, "Portrait9002");
    Click(widget, "OK1016");
    Click(widget, "Cancel1017");
    EXPECT_TRUE(parent.commands.empty());  // posted, not sent
    host.Idle();
    EXPECT_EQ(parent.commands, (std::vector<UINT>{1025, 1026}));

    // Destroying the form must leave the host with no widgets before the manager destroys the
    // page.
    page->DestroyPropertiesView();
    EXPECT_TRUE(host.widgets().empty());
    manager.DestroyPageObject(page);
}

// The page's context menu: its labels, what is greyed when, and
// "&Properties..." opening the dialog.
TEST_F(PageProperties, TheContextMenuGreysWhatCannotBeDoneAndOpensTheProperties) {
    CTemplatePage* page = NewPage("Letter");
    ASSERT_NE(page, nullptr);
    CTemplateTool* image = AddArea(page, true, 20, 20, 60, 40);
    CTemplateTool* text = AddArea(page, false, 20, 70, 60, 20);
    ASSERT_TRUE(image != nullptr && text != nullptr);
    platform::Rect r = page->GetRectInParent();
    view.MapWindowPoints(host.root(), &r);
    // Ten pixels inside the page's bottom-right corner, in root coordinates, clear of both areas,
    // so the right-click hits the page itself.
    const platform::Point empty(r.right - 10, r.bottom - 10);  // no area there

    // Enabled state of Properties, Link, Cut, Copy, Paste as shown.
    auto shown = [&]() {
        host.RightClick(empty.x, empty.y);
        std::vector<std::string> labels;
        std::vector<bool> enabled;
        EXPECT_FALSE(host.menus().empty());
        // An empty result makes the caller's comparison fail instead of reading a menu that was
        // never shown.
        if (host.menus().empty())
            return enabled;
        for (const platform::Menu::Item& item : host.menus().back().menu.items()) {
            labels.push_back(item.IsSeparator() ? "-" : item.text);
            if (!item.IsSeparator())
                enabled.push_back(item.IsEnabled());
        }
        EXPECT_EQ(labels, (std::vector<std::string>{"&Properties...", "-", "[&Un]Link Tools", "Cut",
                                                    "Copy", "Paste"}));
        return enabled;
    };
    image->SetSelection(SELECT_OFF, FALSE);
    text->SetSelection(SELECT_OFF, FALSE);
    // Nothing selected and an empty clipboard: only Properties is enabled.
    platform::Clipboard::Empty();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false, false}));
    // Two selected areas enable Link, Cut and Copy; Paste also needs something on the clipboard,
    // which Copy then provides.
    SelectOnly({image, text});
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, false}));
    page->Copy();
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true}));

    // Rejected so the page stays as it is; the queued choice answers the next menu, and Idle lets
    // that choice's work run before dialogsRun is checked.
    dialogs.onDialog = [](void*) { return int(QDialog::Rejected); };
    host.QueueMenuChoice(5001);
    host.RightClick(empty.x, empty.y);
    host.Idle();
    EXPECT_EQ(dialogs.dialogsRun, 1);
}

}  // namespace
