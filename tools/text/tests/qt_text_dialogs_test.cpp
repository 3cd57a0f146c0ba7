// The Text Properties and Enter Text dialogs with scripted choosers and
// dialogs on the offscreen platform: content and line breaks, the insert
// menus, the font and colour choosers and their saved settings, the unit
// conversion, and what the area takes from a confirmed dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include "engine/persist.h"
#include "engine/xml_tree.h"
#include "framework/designer_keys.h"
#include "framework/plugin_managers.h"
#include "framework/testing/scripted_dialogs.h"
#include "framework/widgets/measurement_edit.h"
#include "platform/testing/temp_hives.h"
#include "tools/text/text_dialogs.h"
#include "tools/text/text_resources.h"
#include "tools/text/text_settings.h"
#include "tools/text/text_tool.h"

namespace {

// Finds a named descendant of the requested type. When it is missing, a non-fatal failure naming
// it is recorded and nullptr is returned.
template <typename T = QWidget>
T* Child(QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A button is clicked as the user's click does (QAbstractButton::click);
// anything else gets a left click in its middle.
void Click(QObject* parent, const char* name) {
    // Child has already reported a missing name, so a null widget is simply not clicked.
    QWidget* w = Child(parent, name);
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->click();
    else if (w != nullptr)
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The Enter Text dialog's content box, looked up by its object name.
QPlainTextEdit* TextBox(QObject* dialog) {
    return Child<QPlainTextEdit>(dialog, "Text12003");
}

// The labels of a popup menu, separators as "-".
std::vector<std::string> Labels(QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* a : menu->actions())
        out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
}

// Each test gets a fresh TempHives, ScriptedDialogs and text area. The saved-settings checks read
// only what earlier steps of the same test saved.
class TextDialogs : public ::testing::Test {
  protected:
    platform::TempHives hives;
    scripted::ScriptedDialogs dialogs;
    CTextTool area;
};

TEST(TextDialogText, LineBreaksConvertBothWays) {
    struct Case {
        std::string stored, edited;
    };
    // Each CRLF pair becomes a bare LF and each LF becomes CRLF, so every case round-trips. Empty
    // text stays empty.
    const Case cases[] = {
        {"", ""},
        {"one", "one"},
        {"a\r\nb", "a\nb"},
        {"\r\n\r\n%f\r\n", "\n\n%f\n"},
        {"%f%e\r\n%d", "%f%e\n%d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textdlg::EditTextFromStored(c.stored), c.edited) << c.stored;
        EXPECT_EQ(textdlg::StoredTextFromEdit(c.edited), c.stored) << c.edited;
    }
}

TEST_F(TextDialogs, TheTextBoxShowsBareLineFeedsAndOkStoresCarriageReturnLineFeed) {
    // The face is already set, so applying saved settings on OK keeps "Serif".
    area.textObject.Text = "Title\r\n%f";
    area.textObject.Facename = "Serif";
    CEnterTextDlg dialog(&area, area.textObject);
    EXPECT_EQ(TextBox(&dialog)->toPlainText().toStdString(), "Title\n%f");
    TextBox(&dialog)->setPlainText("one\ntwo\n\nthree");
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.text.Text, "one\r\ntwo\r\n\r\nthree");
    EXPECT_EQ(dialog.text.Facename, "Serif");
}

TEST_F(TextDialogs, TheInsertMenuFollowsTheLinkAndTheFullInformationFlag) {
    CToolManager manager;
    CTextTool other;
    struct Case {
        bool linked;
        DWORD full;
        std::vector<std::string> labels;
    };
    const std::vector<std::string> shortInfo = {"File Name (Without Extension)",
                                                "File Name (With Extension)",
                                                "Horizontal Resolution",
                                                "Vertical Resolution",
                                                "Number of Pages",
                                                "Number of Colors"};
    std::vector<std::string> fullInfo = shortInfo;
    for (const char* s :
         {"-", "Creation Date", "Creation Time", "Description", "Author", "Notes", "Keywords"})
        fullInfo.push_back(s);
    // An unlinked area gets the two page items. A linked area gets the full list (separator shown
    // as "-") when fullInformation is 1, and the short list when it is 0.
    const Case cases[] = {
        {false, 1, {"Page Number", "Page Count"}},
        {true, 1, fullInfo},
        {true, 0, shortInfo},
    };
    for (const Case& c : cases) {
        area.toolManager = &manager;
        manager.fullInformation = c.full;
        if (c.linked)
            area.LinkTo(&other);
        else
            area.Unlink();
        CEnterTextDlg dialog(&area, area.textObject);
        std::vector<std::string> shown;
        // Returning 0 chooses nothing, so the content must stay empty.
        dialogs.onMenu = [&](void* m) -> UINT {
            shown = Labels(static_cast<QMenu*>(m));
            return 0;
        };
        Click(&dialog, "InsertFormat12006");
        EXPECT_EQ(shown, c.labels);
        EXPECT_EQ(dialog.text.Text, "");
    }
    area.Unlink();
    area.toolManager = nullptr;
}

TEST_F(TextDialogs, CodesReplaceTheSelectionOrGoAtTheCaretAndMayFollowOneAnother) {
    CEnterTextDlg dialog(&area, area.textObject);
    QPlainTextEdit* box = TextBox(&dialog);
    box->setPlainText("Photo: XYZ");
    QTextCursor cursor = box->textCursor();
    // Positions 7..10 select "XYZ", which the inserted code replaces.
    cursor.setPosition(7);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    // Returns the data of the first action, which holds its command.
    dialogs.onMenu = [](void* m) -> UINT {
        // The first item of the page-information menu: "%p".
        return static_cast<QMenu*>(m)->actions().front()->data().toUInt();
    };
    Click(&dialog, "InsertFormat12006");
    EXPECT_EQ(box->toPlainText().toStdString(), "Photo: %p");
    EXPECT_TRUE(dialog.InsertFormatCode(textres::ID_FORMAT_LAST));  // "%n"
    EXPECT_TRUE(dialog.InsertFormatCode(32777));                    // "%f"
    // A command without a code returns false and leaves the box unchanged.
    EXPECT_FALSE(dialog.InsertFormatCode(32776));
    EXPECT_EQ(box->toPlainText().toStdString(), "Photo: %p%n%f");
    dialog.OnOK();
    // A code typed by hand is stored the same way.
    EXPECT_EQ(dialog.text.Text, "Photo: %p%n%f");
    CEnterTextDlg typed(&area, area.textObject);
    // Typing the same characters stores the same text, so a code typed by hand and one inserted
    // from the menu are stored alike.
    QTest::keyClicks(TextBox(&typed), "Photo: %p%n%f");
    typed.OnOK();
    EXPECT_EQ(typed.text.Text, dialog.text.Text);
}

TEST_F(TextDialogs, TheFontChooserStartsFromTheSavedFontAndKeepsWholePoints) {
    CEnterTextDlg dialog(&area, area.textObject);
    ASSERT_TRUE(area.textObject.Facename.empty());
    // The chooser returns 115 tenths, weight 600, italic and strikeout on, and a red colour. The
    // dialog should keep 11 points with Bold 0.
    dialogs.onFont = [](platform::FontChoice& f) {
        f.faceName = "DejaVu Sans";
        f.styleName = "SemiBold";
        f.pointSizeTenths = 115;
        f.weight = 600;
        f.italic = true;
        f.underline = false;
        f.strikeOut = true;
        f.color = RGB(200, 0, 0);
        return true;
    };
    Click(&dialog, "ChooseFont12004");
    ASSERT_EQ(dialogs.fontRequests.size(), 1u);
    const platform::FontChoice& first = dialogs.fontRequests[0];
    // The first request starts from the saved defaults applied to an empty face: Arial, 120
    // tenths, weight 400, and no effects.
    EXPECT_EQ(first.faceName, "Arial");
    EXPECT_EQ(first.pointSizeTenths, 120);
    EXPECT_EQ(first.weight, 400);
    EXPECT_FALSE(first.italic || first.underline || first.strikeOut);
    EXPECT_EQ(first.color, 0u);
    EXPECT_TRUE(first.scalableOnly && first.existingOnly && first.effects);

    EXPECT_EQ(dialog.text.Facename, "DejaVu Sans");
    EXPECT_EQ(dialog.text.Stylename, "SemiBold");
    EXPECT_EQ(dialog.text.Fontsize, 11);
    EXPECT_EQ(dialog.text.Weight, 600);
    EXPECT_EQ(dialog.text.Bold, 0);
    EXPECT_EQ(dialog.text.Italic, 1);
    EXPECT_EQ(dialog.text.Strikeout, 1);
    EXPECT_EQ(dialog.text.TextColor, RGB(200, 0, 0));

    // Reopened: the weight comes from Bold (400), not from Weight.
    dialogs.onFont = nullptr;  // cancelled: nothing changes
    Click(&dialog, "ChooseFont12004");
    ASSERT_EQ(dialogs.fontRequests.size(), 2u);
    EXPECT_EQ(dialogs.fontRequests[1].weight, 400);
    EXPECT_EQ(dialogs.fontRequests[1].pointSizeTenths, 110);
    EXPECT_EQ(dialog.text.Weight, 600);

    // The chosen font was saved: a new area without a face starts from it.
    CTextObject fresh;
    textsettings::ApplySavedSettings(&fresh);
    EXPECT_EQ(fresh.Facename, "DejaVu Sans");
    EXPECT_EQ(fresh.Fontsize, 11);
    EXPECT_EQ(fresh.Weight, 600);
}

TEST_F(TextDialogs, AnEmptyTextLeavesTheFaceEmptyAndABadJustifyBecomesMinusOne) {
    // 7 is outside 0..2, so the justification box selects nothing and OK stores -1. Empty content
    // also leaves the face empty.
    area.textObject.Justify = 7;
    CEnterTextDlg dialog(&area, area.textObject);
    EXPECT_EQ(Child<QComboBox>(&dialog, "Justify12005")->currentIndex(), -1);
    dialog.OnOK();
    EXPECT_EQ(dialog.text.Facename, "");
    EXPECT_EQ(dialog.text.Justify, -1);

    // With content, OK applies the saved face (Arial) and stores the chosen index 2.
    CEnterTextDlg withText(&area, area.textObject);
    TextBox(&withText)->setPlainText("x");
    Child<QComboBox>(&withText, "Justify12005")->setCurrentIndex(2);
    withText.OnOK();
    EXPECT_EQ(withText.text.Facename, "Arial");  // saved settings applied
    EXPECT_EQ(withText.text.Justify, 2);
}

TEST_F(TextDialogs, RotationRadiosShowTheirIconsAndSetTheAngle) {
    // 45 matches no radio, so "None" is checked and icon 12008 is shown.
    area.textObject.Rotate = 45;  // not one of the four: "None"
    CEnterTextDlg dialog(&area, area.textObject);
    EXPECT_TRUE(Child<QAbstractButton>(&dialog, "Rotate12009")->isChecked());
    EXPECT_EQ(dialog.GetShownIcon(), 12008);
    EXPECT_FALSE(Child<QLabel>(&dialog, "RotationIcon12013")->pixmap().isNull());
    const struct {
        const char* radio;
        int icon, angle;
    } cases[] = {{"Rotate12010", 12009, 90},
                 {"Rotate12011", 12010, 180},
                 {"Rotate12012", 12011, 270},
                 {"Rotate12009", 12008, 0}};
    // Each click shows its icon, and OK stores the angle of the checked radio.
    for (const auto& c : cases) {
        Click(&dialog, c.radio);
        EXPECT_EQ(dialog.GetShownIcon(), c.icon);
        dialog.OnOK();
        EXPECT_EQ(dialog.text.Rotate, c.angle);
    }
    // A stored 270 checks the last radio when the dialog opens.
    area.textObject.Rotate = 270;
    CEnterTextDlg turned(&area, area.textObject);
    EXPECT_TRUE(Child<QAbstractButton>(&turned, "Rotate12012")->isChecked());
    EXPECT_EQ(turned.GetShownIcon(), 12011);
}

TEST_F(TextDialogs, AChosenBackgroundTicksTheBoxAndTheCustomColoursSurviveARestart) {
    area.textObject.UseBGColor = 0;
    CEnterTextDlg dialog(&area, area.textObject);
    // The chooser opens fully and returns a colour and two custom entries. Choosing should tick
    // the background box.
    dialogs.onColor = [](platform::ColorChoice& c) {
        EXPECT_TRUE(c.fullOpen);
        c.color = RGB(1, 2, 3);
        c.custom[0] = RGB(10, 20, 30);
        c.custom[15] = RGB(40, 50, 60);
        return true;
    };
    Click(&dialog, "Swatch1009");
    EXPECT_TRUE(Child<QAbstractButton>(&dialog, "UseBGColor12014")->isChecked());
    dialog.OnOK();
    EXPECT_EQ(dialog.text.BGColor, RGB(1, 2, 3));
    EXPECT_EQ(dialog.text.UseBGColor, 1);

    // A new run: the table starts empty and is loaded when the chooser opens.
    for (int i = 0; i < textsettings::kCustomColorCount; ++i)
        textsettings::CustomColors()[i] = 0;
    // With no handler the chooser counts as cancelled, so the box stays unticked.
    dialogs.onColor = nullptr;
    CEnterTextDlg again(&area, area.textObject);
    Click(&again, "Swatch1009");
    ASSERT_EQ(dialogs.colorRequests.size(), 2u);
    // The first dialog's colour never reached the area, so the second request starts from the
    // area's white.
    EXPECT_EQ(dialogs.colorRequests[1].color, 0xFFFFFFu);  // the area's own colour
    EXPECT_EQ(dialogs.colorRequests[1].custom[0], RGB(10, 20, 30));
    EXPECT_EQ(dialogs.colorRequests[1].custom[15], RGB(40, 50, 60));
    EXPECT_FALSE(Child<QAbstractButton>(&again, "UseBGColor12014")->isChecked());
}

TEST_F(TextDialogs, TextPropertiesConvertsUnitsAndBuildsTheRectangleInTheChosenUnit) {
    // The default rectangle is shown as 2.000 by 1.500 inches.
    CTextPropertiesDlg dialog(&area, area.textObject, area.rect);
    auto* width = Child<CMeasurementEdit>(&dialog, "Width1000");
    EXPECT_EQ(width->text().toStdString(), "2.000");
    EXPECT_EQ(Child<CMeasurementEdit>(&dialog, "Height1001")->text().toStdString(), "1.500");
    // Switching to millimetres shows 2 inches as 50.800. The 10 entered for XPos is in
    // millimetres, so OK gives x 1000 and width 5080 in unit 2.
    Child<QComboBox>(&dialog, "Units1002")->setCurrentIndex(1);  // millimetres
    EXPECT_EQ(width->text().toStdString(), "50.800");
    Child<CMeasurementEdit>(&dialog, "XPos12000")->setText("10");
    dialog.OnOK();
    EXPECT_EQ(dialog.rect.unit, 2);
    EXPECT_DOUBLE_EQ(dialog.rect.x, 1000);
    EXPECT_DOUBLE_EQ(dialog.rect.width, 5080);
}

TEST_F(TextDialogs, ContentIsDefinedInTheInnerDialogAndAppliedOnlyWhenConfirmed) {
    area.textObject.UseTextData = 0;
    {
        // Content starts off, so Define is disabled. One click toggles UseTextData on the copy and
        // enables Define.
        CTextPropertiesDlg probe(&area, area.textObject, area.rect);
        EXPECT_FALSE(Child<QAbstractButton>(&probe, "DefineContent12002")->isEnabled());
        Click(&probe, "UseContent12021");
        EXPECT_TRUE(Child<QAbstractButton>(&probe, "DefineContent12002")->isEnabled());
        EXPECT_EQ(probe.text.UseTextData, 1);
    }

    // Outer dialog: content on, define it, confirm the inner, cancel the outer.
    int outerResult = QDialog::Rejected;
    // The handler tells the inner Enter Text dialog apart by its object name. For the outer dialog
    // it turns content on, opens Define (which reaches this handler again), then cancels or
    // confirms according to outerResult.
    dialogs.onDialog = [&](void* d) {
        auto* dialog = static_cast<QDialog*>(d);
        if (dialog->objectName() == "EnterText12007") {
            TextBox(dialog)->setPlainText("%f\n%d");
            Click(dialog, "OK1");
            return dialog->result();
        }
        Click(dialog, "UseContent12021");
        Click(dialog, "DefineContent12002");
        if (outerResult != QDialog::Accepted)
            return int(QDialog::Rejected);
        Click(dialog, "OK1");
        return dialog->result();
    };
    // A bare area has no properties runner, so EditProperties shows no dialog.
    area.EditProperties();  // not installed on a bare area: nothing happens
    EXPECT_EQ(dialogs.dialogsRun, 0);
    CTextTool::SetPropertiesRunner(&textdlg::RunTextProperties);
    area.EditProperties();
    // The outer dialog was cancelled, so the content confirmed in the inner dialog is discarded.
    EXPECT_EQ(area.textObject.UseTextData, 0);
    EXPECT_EQ(area.textObject.Text, "");
    outerResult = QDialog::Accepted;
    area.EditProperties();
    EXPECT_EQ(area.textObject.UseTextData, 1);
    EXPECT_EQ(area.textObject.Text, "%f\r\n%d");
    std::unique_ptr<CXMLTreeNode> xml(area.WriteXML());
    CXMLTree tree(xml.release());
    std::string text = XMLTreeText(tree);
    EXPECT_NE(text.find("%f\\p\\%d"), std::string::npos) << text;

    // Content switched off: the record keeps the text, the XML drops it.
    dialogs.onDialog = [](void* d) {
        auto* dialog = static_cast<QDialog*>(d);
        Click(dialog, "UseContent12021");
        Click(dialog, "OK1");
        return dialog->result();
    };
    area.EditProperties();
    EXPECT_EQ(area.textObject.UseTextData, 0);
    EXPECT_EQ(area.textObject.Text, "%f\r\n%d");
    CXMLTree off(area.WriteXML());
    EXPECT_EQ(XMLTreeText(off).find("Content"), std::string::npos) << XMLTreeText(off);
    // The runner is static, so it is reset to keep later tests on a bare area.
    CTextTool::SetPropertiesRunner(nullptr);
}

}  // namespace
