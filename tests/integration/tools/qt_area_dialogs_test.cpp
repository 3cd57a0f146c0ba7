// The area tools' properties dialogs as the loaded Text and Image modules
// open them: a double-click or the context menu on a real page, answered by
// scripted dialogs through the process's one platform library.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>

#include "engine/template_factory.h"
#include "engine/xml_tree.h"
#include "framework/page_callbacks.h"
#include "framework/testing/scripted_dialogs.h"
#include "framework/testing/staged_modules.h"

using platform::Rect;
using namespace stagedtest;

namespace {

// Finds a descendant by object name; a missing one is recorded as a failure and returned as null.
template <typename T = QWidget>
T* Child(QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Clicks only when the named child is a button; otherwise just the failure Child recorded remains.
void Click(QObject* parent, const char* name) {
    if (auto* button = Child<QAbstractButton>(parent, name))
        button->click();
}

class AreaDialogs : public StagedModules {
  protected:
    AreaDialogs() : StagedModules(1000, 900) {}

    // Builds one Tool element of the given name at 1 in, 1 in, 3 in wide and 1 in high, parses it
    // as a tool list and creates the tool from the root's first child, the Tool element.
    CTemplateTool* Add(CTemplatePage* page, const std::string& name) {
        const std::string xml = "<Tool><Name>" + name +
                                "</Name><Properties><String id=\"XPos\">1.000000IN</String>"
                                "<String id=\"YPos\">1.000000IN</String><String "
                                "id=\"Width\">3.000000IN</String><String "
                                "id=\"Height\">1.000000IN</String></Properties></Tool>";
        CXMLTree tree;
        EXPECT_TRUE(CTemplateFactory::LoadToolListXMLString(xml.c_str(), &tree));
        CTemplateTool* tool =
            manager.toolManager.CreateToolFromXML(tree.GetRoot()->GetFirstChild());
        EXPECT_NE(tool, nullptr);
        if (tool == nullptr)
            return nullptr;
        EXPECT_TRUE(tool->AttachToPage(nullptr, page));
        // Positioning the window and idling the host before returning makes clicks at Centre land
        // on the area.
        tool->UpdateWindowPos();
        host.Idle();
        return tool;
    }

    // A Letter page made with the fixture's callbacks and fitted to the view; on failure the
    // failure is recorded and null returned.
    CTemplatePage* Letter() {
        CTemplatePage* page = manager.CreatePageObject(StyleIndex("Letter"));
        EXPECT_NE(page, nullptr);
        if (page == nullptr)
            return nullptr;
        EXPECT_TRUE(page->CreatePage(NoPendingTool, Changed, NoMargins, &view));
        page->FitToParent(-1, -1);
        host.Idle();
        return page;
    }

    // The area's rectangle in page coordinates, mapped into the host root's, whose middle is where
    // the host's clicks are aimed.
    platform::Point Centre(CTemplateTool* tool) {
        Rect r;
        tool->GetRectInPage(&r);
        tool->GetPage()->MapWindowPoints(host.root(), &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // The tool's saved XML as text, compared before and after the dialogs.
    std::string Xml(CTemplateTool* tool) { return TextOf(tool->WriteXML()); }

    scripted::ScriptedDialogs dialogs;
};

TEST_F(AreaDialogs, ADoubleClickedTextAreaTakesTheContentDefinedInItsDialogs) {
    CTemplatePage* page = Letter();
    ASSERT_NE(page, nullptr);
    CTemplateTool* text = Add(page, "Text");
    ASSERT_NE(text, nullptr);
    std::vector<std::string> seen;
    // Records each dialog's object name in order; the text dialog gets text with a newline,
    // justify index 1 and one Rotate click, and any other dialog ticks UseContent and opens
    // DefineContent before OK.
    dialogs.onDialog = [&](void* d) {
        auto* dialog = static_cast<QDialog*>(d);
        seen.push_back(dialog->objectName().toStdString());
        if (dialog->objectName() == "EnterText12007") {
            Child<QPlainTextEdit>(dialog, "Text12003")->setPlainText("%f\n%d");
            Child<QComboBox>(dialog, "Justify12005")->setCurrentIndex(1);
            Click(dialog, "Rotate12010");
            Click(dialog, "OK1");
            return dialog->result();
        }
        Click(dialog, "UseContent12021");
        Click(dialog, "DefineContent12002");
        Click(dialog, "OK1");
        return dialog->result();
    };
    g_changed = 0;
    const platform::Point at = Centre(text);
    host.DoubleClick(at.x, at.y);
    host.Idle();
    // The properties dialog opens first and the text dialog from inside it, through DefineContent.
    EXPECT_EQ(seen, (std::vector<std::string>{"TextProperties10003", "EnterText12007"}));
    const std::string xml = Xml(text);
    EXPECT_NE(xml.find("<String id=\"Text\">%f\\p\\%d</String>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Int id=\"Rotate\">90</Int>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Int id=\"Justify\">1</Int>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<String id=\"Facename\">Arial</String>"), std::string::npos) << xml;
    EXPECT_GE(g_changed, 1);

    // Cancelled: nothing changes.
    dialogs.onDialog = [](void* d) {
        auto* dialog = static_cast<QDialog*>(d);
        Click(dialog, "UseContent12021");
        return int(QDialog::Rejected);
    };
    host.DoubleClick(at.x, at.y);
    host.Idle();
    EXPECT_EQ(Xml(text), xml);
    manager.DestroyPageObject(page);
}

TEST_F(AreaDialogs, TheImageAreasContextMenuOpensItsPropertiesDialog) {
    CTemplatePage* page = Letter();
    ASSERT_NE(page, nullptr);
    CTemplateTool* image = Add(page, "Image");
    ASSERT_NE(image, nullptr);
    dialogs.onDialog = [](void* d) {
        auto* dialog = static_cast<QDialog*>(d);
        // The 3-inch width shows as 3.000 with the dialog's three decimals; typing 2 in XPos gives
        // 2 inches, 2 * 2540 internal units.
        EXPECT_EQ(Child<QLineEdit>(dialog, "Width1000")->text().toStdString(), "3.000");
        Child<QLineEdit>(dialog, "XPos12000")->setText("2");
        Click(dialog, "OK1");
        return dialog->result();
    };
    const platform::Point at = Centre(image);
    host.QueueMenuChoice(ID_MENU_FIRST);  // "&Properties..."
    host.RightClick(at.x, at.y);
    host.Idle();
    EXPECT_EQ(dialogs.dialogsRun, 1);
    EXPECT_DOUBLE_EQ(image->rect.x, 2 * 2540.0);
    manager.DestroyPageObject(page);
}

// The Designer stores and draws format codes as typed: an area whose content
// is only "%f" shows those two characters, so it differs from one showing
// "%e" (were the codes replaced, both would show the same, empty, value).
TEST_F(AreaDialogs, AFormatCodeAloneIsDrawnAsTyped) {
    CTemplatePage* page = Letter();
    ASSERT_NE(page, nullptr);
    // Places an unselected 2 x 1 in text area at y inches whose text is code, in DejaVu Sans at
    // size 48, drawn from its text data.
    auto withContent = [&](double y, const char* code) {
        const std::string xml =
            std::string(
                "<Tool><Name>Text</Name><Properties><String id=\"XPos\">1.000000IN</String>"
                "<String id=\"YPos\">") +
            std::to_string(y) +
            "IN</String><String id=\"Width\">2.000000IN</String><String "
            "id=\"Height\">1.000000IN</String></Properties><Content><String id=\"Text\">" +
            code +
            "</String><String id=\"Facename\">DejaVu Sans</String><Bool "
            "id=\"UseTextData\">TRUE</Bool><Int id=\"Fontsize\">48</Int><Int "
            "id=\"Weight\">400</Int><Bool id=\"UseBGColor\">FALSE</Bool><Int "
            "id=\"TextColor\">0</Int><Int id=\"Justify\">0</Int></Content></Tool>";
        CXMLTree tree;
        EXPECT_TRUE(CTemplateFactory::LoadToolListXMLString(xml.c_str(), &tree));
        CTemplateTool* tool =
            manager.toolManager.CreateToolFromXML(tree.GetRoot()->GetFirstChild());
        EXPECT_NE(tool, nullptr);
        if (tool != nullptr) {
            EXPECT_TRUE(tool->AttachToPage(nullptr, page));
            tool->UpdateWindowPos();
            // Unselected so neither area is drawn as selected while the pixels are compared.
            tool->SetSelection(SELECT_OFF, FALSE);
        }
        return tool;
    };
    CTemplateTool* f = withContent(1.0, "%f");
    CTemplateTool* e = withContent(4.0, "%e");
    ASSERT_TRUE(f != nullptr && e != nullptr);
    EXPECT_NE(Xml(f).find("<String id=\"Text\">%f</String>"), std::string::npos);
    host.Idle();
    // Renders the host, trims 3 pixels off each side of the area's root rectangle and returns one
    // flag per pixel, row by row, set where the channels sum under 200: black (0) counts, a grey
    // of 100,100,100 (300) does not.
    auto dark = [&](CTemplateTool* tool) {
        Rect r;
        tool->GetRectInPage(&r);
        tool->GetPage()->MapWindowPoints(host.root(), &r);
        r.Deflate(3, 3);
        const platform::Bitmap& shot = host.Render();
        std::vector<bool> pixels;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF c = shot.GetPixel(x, y);
                pixels.push_back(GetRValue(c) + GetGValue(c) + GetBValue(c) < 200);
            }
        }
        return pixels;
    };
    const std::vector<bool> fPixels = dark(f);
    const std::vector<bool> ePixels = dark(e);
    // Both areas have the same size, so the flags line up pixel for pixel; over 50 dark pixels
    // each shows something was drawn, and differing patterns show the two codes were drawn
    // differently.
    ASSERT_EQ(fPixels.size(), ePixels.size());
    EXPECT_GT(std::count(fPixels.begin(), fPixels.end(), true), 50);
    EXPECT_GT(std::count(ePixels.begin(), ePixels.end(), true), 50);
    EXPECT_NE(fPixels, ePixels);
    manager.DestroyPageObject(page);
}

}  // namespace
