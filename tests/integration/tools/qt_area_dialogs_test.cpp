// The area tools' properties dialogs as the loaded Text and Image modules
// open them: a double-click or the context menu on a real page, answered by
// scripted dialogs through the process's one platform library.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "engine/template_factory.h"
#include "engine/xml_tree.h"
#include "framework/page_callbacks.h"
#include "framework/testing/scripted_dialogs.h"
#include "framework/testing/staged_modules.h"

using platform::Rect;
using namespace stagedtest;

namespace {

template <typename T = QWidget>
T* Child(QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void Click(QObject* parent, const char* name) {
    if (auto* button = Child<QAbstractButton>(parent, name))
        button->click();
}

class AreaDialogs : public StagedModules {
  protected:
    AreaDialogs() : StagedModules(1000, 900) {}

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
        tool->UpdateWindowPos();
        host.Idle();
        return tool;
    }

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

    platform::Point Centre(CTemplateTool* tool) {
        Rect r;
        tool->GetRectInPage(&r);
        tool->GetPage()->MapWindowPoints(host.root(), &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    std::string Xml(CTemplateTool* tool) { return TextOf(tool->WriteXML()); }

    scripted::ScriptedDialogs dialogs;
};

TEST_F(AreaDialogs, ADoubleClickedTextAreaTakesTheContentDefinedInItsDialogs) {
    CTemplatePage* page = Letter();
    ASSERT_NE(page, nullptr);
    CTemplateTool* text = Add(page, "Text");
    ASSERT_NE(text, nullptr);
    std::vector<std::string> seen;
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

}  // namespace
