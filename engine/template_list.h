// The template library's view of template files: CPageTemplate reads what
// the library panes and the recent-templates menu show of one template (its
// file, title, paper and a summary of its areas) without any page style, and
// CTemplateList holds such templates in order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

class CXMLTreeNode;

class CPageTemplate {
  public:
    // The paper codes and their names; any other code has an empty name.
    static constexpr int kPaperCodeCount = 14;
    static constexpr int kUnknownPaper = -1;
    static const char* PaperNameOf(int code);
    // The code of a page's paper name, compared without regard to ASCII case
    // and spaces ("NoteCard" is "Note Card"); kUnknownPaper when none fits.
    static int PaperCodeOf(const std::string& pageName);
    // The title of a template file: its file name without the last extension
    // (a name whose only dot is its first character keeps it).
    static std::string TitleOf(const std::string& path);

    CPageTemplate() = default;
    // A template known by its file only: the title comes from the name; the
    // paper stays unknown until the file is read.
    explicit CPageTemplate(const std::string& path);

    // Reads the file at `path`. TRUE when it is a template (a `Template` root
    // with a `Page` naming its paper); FALSE otherwise, and then only the
    // file and title are set. `error` (may be null) says why it was refused.
    BOOL Load(const std::string& path, std::string* error = nullptr);
    // The same from a tree already parsed from `path`.
    BOOL LoadFromTree(const std::string& path, const CXMLTreeNode* root,
                      std::string* error = nullptr);

    // The paper name of the template's paper code ("" when unknown).
    std::string GetName() const { return PaperNameOf(paperCode_); }
    int GetPaperCode() const { return paperCode_; }
    const std::string& GetTitle() const { return title_; }
    const std::string& GetTemplateFile() const { return file_; }

    // What the template's page says of itself: the paper name as written,
    // the orientation text, width and height texts (as "4.000000IN"), and
    // the number of image and text areas. Empty / 0 until read.
    const std::string& GetPageName() const { return pageName_; }
    const std::string& GetOrientation() const { return orientation_; }
    const std::string& GetWidthText() const { return width_; }
    const std::string& GetHeightText() const { return height_; }
    int GetImageAreaCount() const { return imageAreas_; }
    int GetTextAreaCount() const { return textAreas_; }
    // Whether the file was read as a template.
    bool IsRead() const { return read_; }

  private:
    std::string file_;
    std::string title_;
    int paperCode_ = kUnknownPaper;
    std::string pageName_;
    std::string orientation_;
    std::string width_;
    std::string height_;
    int imageAreas_ = 0;
    int textAreas_ = 0;
    bool read_ = false;
};

class CTemplateList {
  public:
    CTemplateList() = default;
    CTemplateList(const CTemplateList&) = delete;
    CTemplateList& operator=(const CTemplateList&) = delete;

    // Reads the template at `path` and appends it when it is one. Returns the
    // list's size afterwards, so a file that is not a template leaves it as
    // it was.
    int AddOneTemplate(const std::string& path);
    // Appends a template known by its file only (not read); returns the new
    // size.
    int AddTemplateFile(const std::string& path);
    // The n-th template (from 0), or null past either end.
    CPageTemplate* GetNthTemplate(int n) const;
    int GetCount() const { return static_cast<int>(templates_.size()); }
    // Empties the list.
    void PurgeTemplateList() { templates_.clear(); }

  private:
    std::vector<std::unique_ptr<CPageTemplate>> templates_;
};
