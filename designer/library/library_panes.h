// The two library panes of the main frame: "Directory Tree" (CDirTreeBar, the
// engine's folder tree) and "Template View" (CTemplateViewBar, the engine's
// template list with pictures), the table that turns the controls'
// notifications into actions, and opening templates from the list.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "engine/xml_tree.h"

class CDirTreeCtrl;
class CMainFrame;
class CTemplateViewBar;
class QLabel;
class TemplateViewCtrl;
class ThumbnailRenderer;

// Places `control` over the pane's client area less 2 pixels on the left, 4
// at the top, 3 on the right and 3 at the bottom.
void PlaceInPane(QWidget* pane, QWidget* control);

// A pane's control, or its hint while the library has no folder.
class CLibraryPane : public QWidget {
    Q_OBJECT
  public:
    explicit CLibraryPane(QWidget* parent);
    // Shows `text` in place of the control (empty: the control).
    void SetHint(const QString& text);
    QLabel* GetHint() const { return hint_; }
    QSize sizeHint() const override { return QSize(200, 150); }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    QWidget* control_ = nullptr;

  private:
    QLabel* hint_ = nullptr;
};

class CDirTreeBar : public CLibraryPane {
    Q_OBJECT
  public:
    explicit CDirTreeBar(QWidget* parent);
    CDirTreeCtrl* GetTree() const { return tree_; }
    // Reads "TemplateDir" and shows the library under it; the folder is made
    // when it is missing. False when no library can be shown.
    bool FillTree();

  private:
    CDirTreeCtrl* tree_ = nullptr;
};

class CTemplateViewBar : public CLibraryPane {
    Q_OBJECT
  public:
    CTemplateViewBar(QWidget* parent, CMainFrame* frame);
    ~CTemplateViewBar() override;
    TemplateViewCtrl* GetList() const { return list_; }
    // Opens template n of the list's current template list; a file that does
    // not parse opens nothing and says nothing. True when a window opened.
    bool OpenTemplateAt(int n);
    // Opens every selected template in list order; returns how many opened.
    int OpenSelected();
    // Opens a template file outside the list the same silent way.
    bool OpenTemplateFileSilently(const std::string& path);
    // The path of the template last being opened.
    const std::string& GetOpeningPath() const { return path_; }
    // The renderer of the list's pictures (made when the Designer has page
    // styles).
    void SetRenderer(std::unique_ptr<ThumbnailRenderer> renderer);

  private:
    CMainFrame* frame_;
    TemplateViewCtrl* list_ = nullptr;
    std::string path_;
    CXMLTree tree_;
    std::unique_ptr<ThumbnailRenderer> renderer_;
};

// Connects the notifications of the two controls to their actions.
void ConnectLibraryPanes(CDirTreeBar* treeBar, CTemplateViewBar* viewBar, CMainFrame* frame);
