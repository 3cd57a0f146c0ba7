// The text tool's dialogs: Text Properties (position, size, content on or
// off) and, opened from it, Enter Text (the content with its format
// characters, font, justification, rotation and background). Both work on
// copies; the area takes the result only when Text Properties is confirmed.
#pragma once

#include <QDialog>
#include <string>

#include "engine/text_object.h"
#include "framework/units.h"
#include "platform/types.h"

class CColorSwatch;
class CMeasurementEdit;
class CTextTool;
class CUnitComboBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace textdlg {

// Lines are kept separated by carriage return and line feed; Qt's text box
// separates them by bare line feeds.
std::string EditTextFromStored(const std::string& stored);
std::string StoredTextFromEdit(const std::string& edited);

// The Text Properties dialog as the text area's properties runner: runs it
// modally on `text` and `rect`; TRUE with the results in them when confirmed.
BOOL RunTextProperties(CTextTool* area, CTextObject* text, ToolRect* rect);

}  // namespace textdlg

// Enter Text (12007).
class CEnterTextDlg : public QDialog {
  public:
    CEnterTextDlg(CTextTool* area, const CTextObject& text, QWidget* parent = nullptr);

    // The insert menu for the owning area: 12013 unlinked, 12012 when its
    // tool manager has the full-information flag, else 12014.
    int InsertMenuId() const;
    // The Insert Format Character button: the menu at the mouse, the chosen
    // code inserted.
    void OnInsertFormat();
    // Inserts the code of a menu command over the selection or at the caret
    // and gives the focus back to the text box; false for another command.
    bool InsertFormatCode(unsigned command);
    void OnChooseFont();
    void OnChooseColor();
    void OnOK();
    // The rotation icon shown (12008..12011).
    int GetShownIcon() const { return shownIcon_; }

    CTextObject text;

  private:
    void ShowRotationIcon(int icon);

    CTextTool* area_;
    QPlainTextEdit* edit_ = nullptr;
    QComboBox* justify_ = nullptr;
    QRadioButton* rotate_[4] = {};
    QLabel* rotateIcon_ = nullptr;
    QCheckBox* useBG_ = nullptr;
    CColorSwatch* swatch_ = nullptr;
    int shownIcon_ = 0;
};

// Text Properties (10003).
class CTextPropertiesDlg : public QDialog {
  public:
    CTextPropertiesDlg(CTextTool* area, const CTextObject& text, const ToolRect& rect,
                       QWidget* parent = nullptr);

    void OnUnitChanged();
    void OnUseContent();
    void OnDefineContent();
    void OnOK();

    CTextObject text;
    ToolRect rect;
    CTextTool* area;

  private:
    CMeasurementEdit* edits_[4] = {};
    CUnitComboBox* units_ = nullptr;
    QCheckBox* useContent_ = nullptr;
    QPushButton* define_ = nullptr;
    int shownUnit_ = 0;
};
