// The layout-document model: a document (CLayoutDoc) holds pages (CPage); a
// page holds its template (paper, orientation, image handling, the template
// tree), the areas of that template (CArea) and one instance per filled area
// (CImageInstance, CTextInstance). Pages are made from page definitions by
// the page factory (engine/page_factory.h) and written back by
// CLayoutDoc::Save. The file format is described in docs/layout-document.md.
//
// Lengths are in internal units of 1/100 mm (2540 per inch).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/text_object.h"
#include "engine/xml_tree.h"
#include "platform/types.h"

// What a page keeps of its template.
class CLayoutTemplate {
  public:
    CLayoutTemplate();
    ~CLayoutTemplate();
    CLayoutTemplate(const CLayoutTemplate&) = delete;
    CLayoutTemplate& operator=(const CLayoutTemplate&) = delete;

    const std::string& GetPaperName() const { return paperName; }
    double GetWidth() const { return width; }  // as written (sides of the orientation)
    double GetHeight() const { return height; }
    BOOL IsLandscape() const { return landscape; }
    BOOL GetAutorotate() const { return autorotate; }
    BOOL GetAutofill() const { return autofill; }
    // The template as parsed (root `Template`); written unchanged into saved
    // documents.
    const CXMLTreeNode* GetXML() const { return tree.GetRoot(); }

    // Reads a `Template` element on the engine's own terms: it has a
    // `Version`, and a `Page` whose `Name` is one of the fourteen paper names
    // and whose `Width` and `Height` are positive lengths with a unit
    // ("IN", "MM", "RL"). Takes a copy of the subtree. FALSE (and `why` set)
    // otherwise.
    BOOL FromXML(const CXMLTreeNode* templ, std::string* why = nullptr);

    std::string paperName;
    double width = 0;
    double height = 0;
    BOOL landscape = FALSE;
    BOOL autorotate = FALSE;
    BOOL autofill = FALSE;
    BOOL useBGColor = FALSE;
    COLORREF bgColor = 0xFFFFFF;
    CXMLTree tree;
};

// The paper names a template may carry, and whether `name` is one of them.
extern const char* const kLayoutPaperNames[14];
bool IsLayoutPaperName(const std::string& name);

// One area of the page's template.
class CArea {
  public:
    enum Type { kOther = 0, kText = 1, kImage = 2 };
    int GetType() const { return type; }
    // The bounding box in internal units, rounded to whole units.
    void GetBBox(int* x, int* y, int* w, int* h) const {
        *x = bx;
        *y = by;
        *w = bw;
        *h = bh;
    }
    int GetGroup() const { return group; }  // index of its link ring

    int type = kOther;
    int bx = 0, by = 0, bw = 0, bh = 0;
    int group = 0;
    std::string toolName;
    CTextObject text;  // a text area's preset content (when it has one)
};

// A further image operation of an image instance. The document keeps every
// operation it names (name, on/off, parameter text), so that saving keeps
// operations a renderer does not know; the renderer applies the ones it
// knows when they are enabled.
struct CImageOperation {
    std::string name;
    int enabled = 1;
    std::string parameters;
    bool operator==(const CImageOperation&) const = default;
};

// What a renderer needs to fetch the photograph of an image instance.
class CImageSignature {
  public:
    const std::string& GetFile() const { return file; }
    void GetSize(int* w, int* h) const {
        *w = width;
        *h = height;
    }
    int GetPage() const { return page; }
    void SetSize(int w, int h) {
        width = w;
        height = h;
    }
    void SetAutoRot(int v) { autoRot = v; }
    void SetIndex(int v) { index = v; }
    void SetShrink(int v) { shrink = v; }
    void SetRequestor(int pageNumber, int instance) {
        requestorPage = pageNumber;
        requestorInstance = instance;
    }
    void SetActualImageSize(int w, int h) {
        actualWidth = w;
        actualHeight = h;
    }
    void SetBlitSize(int w, int h) {
        blitWidth = w < 0 ? -w : w;
        blitHeight = h < 0 ? -h : h;
    }
    BOOL HasRotate() const { return hasRotate; }
    int GetRotate() const { return rotate; }
    BOOL HasCrop() const { return hasCrop; }
    int GetOpCount() const { return static_cast<int>(ops.size()); }
    const CImageOperation* GetNthOp(int i) const {
        return i >= 0 && i < GetOpCount() ? &ops[static_cast<size_t>(i)] : nullptr;
    }

    std::string file;  // absolute path (relative paths are resolved on reading)
    int page = 0;      // page within the photo file
    int width = -1;    // the photo's pixel size; -1, -1 while unknown
    int height = -1;
    BOOL hasRotate = FALSE;
    int rotate = 0;  // degrees
    BOOL hasCrop = FALSE;
    double cropLeft = 0, cropTop = 0, cropWidth = 1, cropHeight = 1;  // fractions
    std::vector<CImageOperation> ops;
    // Set while rendering.
    int autoRot = 0, index = -1, shrink = 0, requestorPage = 0, requestorInstance = 0;
    int actualWidth = -1, actualHeight = -1, blitWidth = 0, blitHeight = 0;
};

class CInstance {
  public:
    explicit CInstance(int areaIndex) : area(areaIndex) {}
    virtual ~CInstance() = default;
    int GetAreaIndex() const { return area; }
    const CArea* GetArea() const { return areaPtr; }

    int area;                        // position of the area in the template's ToolList
    const CArea* areaPtr = nullptr;  // set when the page is built
};

class CImageInstance : public CInstance {
  public:
    using CInstance::CInstance;
    void SetDrawingInfo(float s, int l, int t, int w, int h) {
        drawScale = s;
        drawLeft = l;
        drawTop = t;
        drawWidth = w;
        drawHeight = h;
    }

    CImageSignature signature;
    double posX = 0, posY = 0;        // the two position values
    int rotation = 0;                 // rotation result of the last drawing
    int fit = 0;                      // 1: fit the photo inside the area
    double zoomX = 100, zoomY = 100;  // zoom percentages
    float drawScale = 0;
    int drawLeft = 0, drawTop = 0, drawWidth = 0, drawHeight = 0;
};

class CTextInstance : public CInstance {
  public:
    using CInstance::CInstance;
    CTextObject text;
};

class CPage {
  public:
    CPage() = default;
    ~CPage() = default;
    CPage(const CPage&) = delete;
    CPage& operator=(const CPage&) = delete;

    // The page's size in internal units (the template's Width and Height).
    void GetSize(double* w, double* h) const {
        *w = templ.width;
        *h = templ.height;
    }
    const CLayoutTemplate* GetTemplate() const { return &templ; }
    int GetInstanceCount() const { return static_cast<int>(instances.size()); }
    CInstance* GetNthInstance(int i) const {
        return i >= 0 && i < GetInstanceCount() ? instances[static_cast<size_t>(i)].get() : nullptr;
    }
    int GetAreaCount() const { return static_cast<int>(areas.size()); }
    const CArea* GetArea(int i) const {
        return i >= 0 && i < GetAreaCount() ? &areas[static_cast<size_t>(i)] : nullptr;
    }
    // The image instance of the image area in the text instance's link ring;
    // null for an unlinked text area or when that image area is not filled.
    CImageInstance* GetLinkedImageInst(const CTextInstance* text) const;
    // Records which image instance fills each link ring, so that the look-up
    // above costs the same on a page of any number of areas. Called when the
    // page is built; call again after changing the instances.
    void IndexLinks();

    CLayoutTemplate templ;
    BOOL useBGColor = FALSE;
    COLORREF bgColor = 0xFFFFFF;
    std::vector<CArea> areas;
    std::vector<std::unique_ptr<CInstance>> instances;

  private:
    std::vector<CImageInstance*> ringImages_;  // by link ring; filled by IndexLinks
};

class CLayoutDoc {
  public:
    CLayoutDoc();
    ~CLayoutDoc();
    CLayoutDoc(const CLayoutDoc&) = delete;
    CLayoutDoc& operator=(const CLayoutDoc&) = delete;

    // Prepares an empty document; non-zero on success.
    BOOL Init();
    // Deletes every page.
    void ReallyDeleteContents();

    // The folder relative photo paths are resolved against (the document's
    // own folder); set by Load and by the page decoder.
    void SetFolder(const std::string& folder) { folder_ = folder; }
    const std::string& GetFolder() const { return folder_; }

    // The page table is sparse: a page lands at its definition's index, so
    // pages built out of order leave gaps that later builds fill.
    CPage* GetPage(int index) const;
    // Puts `page` at `index` (replacing any page there); takes ownership.
    // FALSE (and the page deleted) for a negative index.
    BOOL SetPage(int index, CPage* page);
    // Number of pages built so far.
    int GetBuiltCount() const { return static_cast<int>(pages_.size()); }
    // One past the highest index holding a page.
    int GetPageCount() const;
    // Appends a page after the last one; its index.
    int AddPage(CPage* page);

    // Reads a whole document (every page built). FALSE with `error` set on
    // any failure (unreadable file, no root tag, no page, a page that cannot
    // be built).
    BOOL Load(const std::string& path, std::string* error = nullptr);
    // The document text, version 1.5, UTF-8; photo paths relative to
    // `folder` when they lie below it (empty: paths as held). Pages are
    // written in index order; gaps are skipped.
    std::string WriteText(const std::string& folder = {}) const;
    // Writes the document to `path` through a temporary file beside it, so a
    // failed save leaves an older file untouched; paths relative to the
    // document's folder where possible.
    BOOL Save(const std::string& path, std::string* error = nullptr) const;

  private:
    std::map<int, std::unique_ptr<CPage>> pages_;
    std::string folder_;
};
