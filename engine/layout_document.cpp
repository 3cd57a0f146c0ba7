/*
 * Reads and writes layout documents and keeps their pages. Load scans the file for page offsets,
 * has the page factory turn each page definition into a page placed at its index in a sparse map,
 * and empties the document if any page fails. Save serialises every page through WritePage into
 * one XML tree and replaces the target through a synced temporary file. CLayoutTemplate::FromXML
 * validates a template element and keeps a copy of it, and CPage::IndexLinks caches, per link
 * ring, the image instance that GetLinkedImageInst returns, so it must be rerun whenever a page's
 * instances change.
 */
#include "engine/layout_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>

#include "engine/layout_xml.h"
#include "engine/page_factory.h"
#include "engine/xmlb_context.h"
#include "platform/files.h"

namespace fs = std::filesystem;

const char* const kLayoutPaperNames[14] = {
    "Letter",  "Legal", "4X6",        "A4",          "A6",          "Hagaki", "NoteCard",
    "Tabloid", "A3",    "89 X 127mm", "114 X 175mm", "127 X 178mm", "8X10",   "5X7"};

// The match is exact and case-sensitive, so "letter" or "A4 " is not a paper name.
bool IsLayoutPaperName(const std::string& name) {
    for (const char* n : kLayoutPaperNames) {
        if (name == n)
            return true;
    }
    return false;
}

namespace {

// Largest page side accepted: 10 m, far above any paper the system knows.
constexpr double kMaxPageSide = 1e6;

}  // namespace

CLayoutTemplate::CLayoutTemplate() = default;
CLayoutTemplate::~CLayoutTemplate() = default;

// All checks run before any field is touched, so a FALSE return leaves the template exactly as it
// was.
BOOL CLayoutTemplate::FromXML(const CXMLTreeNode* templ, std::string* why) {
    auto fail = [why](const char* reason) {
        if (why != nullptr)
            *why = reason;
        return FALSE;
    };
    if (templ == nullptr || XMLNodeName(templ) != "Template")
        return fail("the page embeds no template");
    if (templ->FindName("Version") == nullptr)
        return fail("the template has no version");
    const CXMLTreeNode* page = templ->FindName("Page");
    if (page == nullptr)
        return fail("the template has no page");
    const CXMLTreeNode* name = page->FindName("Name");
    if (name == nullptr || !IsLayoutPaperName(XMLNodeContent(name)))
        return fail("the template's paper is not known");
    const CXMLTreeNode* props = page->FindName("Properties");
    // Only a length with an explicit unit is accepted: ParseLength reports a bare number with unit
    // -1, which is rejected here. For example, "8.5 IN" gives 21590; "0 MM", a negative length or
    // NaN fails the `> 0` test.
    auto side = [&](const char* id) -> std::optional<double> {
        auto text = layoutxml::Property(props, "String", id);
        if (!text)
            return std::nullopt;
        int unit = -1;
        auto v = layoutxml::ParseLength(*text, &unit);
        if (!v || unit < 0 || !(*v > 0) || *v > kMaxPageSide)
            return std::nullopt;
        return v;
    };
    const auto w = side("Width");
    const auto h = side("Height");
    if (!w || !h)
        return fail("the template's page size is missing or not a length with a unit");
    // The copy is made before any assignment, so running out of memory also leaves the old values
    // in place.
    CXMLTreeNode* copy = layoutxml::CopyNode(templ);
    if (copy == nullptr)
        return fail("out of memory");
    paperName = XMLNodeContent(name);
    width = *w;
    height = *h;
    // A missing or unparseable Bool property counts as FALSE.
    auto flag = [&](const char* id) {
        auto text = layoutxml::Property(props, "Bool", id);
        auto v = text ? layoutxml::ParseBool(*text) : std::nullopt;
        return v && *v ? TRUE : FALSE;
    };
    const auto orientation = layoutxml::Property(props, "String", "Orientation");
    // Any orientation other than exactly "Landscape", including a missing one, means portrait.
    landscape = orientation && *orientation == "Landscape";
    autorotate = flag("AutoRotate");
    autofill = flag("AutoFill");
    useBGColor = flag("UseBGColor");
    // A missing or unparseable colour keeps whatever bgColor held before.
    if (auto c = layoutxml::Property(props, "Int", "Color")) {
        if (auto v = layoutxml::ParseInt(*c))
            bgColor = static_cast<COLORREF>(*v);
    }
    // The new copy becomes the root, and whatever SetRoot hands back is deleted.
    delete tree.SetRoot(copy);
    return TRUE;
}

// For each link ring, the first image instance in instance order wins; later images in the same
// ring are ignored. Rings are vector positions, so an image in group 3 grows the vector to 4 and
// leaves null slots for unfilled rings. The cached pointers point into `instances` and go stale
// when those change.
void CPage::IndexLinks() {
    ringImages_.clear();
    for (const auto& inst : instances) {
        auto* image = dynamic_cast<CImageInstance*>(inst.get());
        if (image == nullptr || image->GetArea() == nullptr || image->GetArea()->group < 0)
            continue;
        const auto group = static_cast<std::size_t>(image->GetArea()->group);
        if (ringImages_.size() <= group)
            ringImages_.resize(group + 1, nullptr);
        if (ringImages_[group] == nullptr)
            ringImages_[group] = image;
    }
}

// Constant-time look-up in the cache built by IndexLinks. A negative group or a ring beyond the
// cache yields null.
CImageInstance* CPage::GetLinkedImageInst(const CTextInstance* text) const {
    if (text == nullptr || text->GetArea() == nullptr || text->GetArea()->group < 0)
        return nullptr;
    const auto group = static_cast<std::size_t>(text->GetArea()->group);
    return group < ringImages_.size() ? ringImages_[group] : nullptr;
}

CLayoutDoc::CLayoutDoc() = default;
CLayoutDoc::~CLayoutDoc() = default;

BOOL CLayoutDoc::Init() {
    pages_.clear();
    return TRUE;
}

void CLayoutDoc::ReallyDeleteContents() {
    pages_.clear();
}

CPage* CLayoutDoc::GetPage(int index) const {
    const auto it = pages_.find(index);
    return it == pages_.end() ? nullptr : it->second.get();
}

// Ownership is taken before validation, so the page is deleted on the FALSE path too; an existing
// page at the index is deleted when replaced.
BOOL CLayoutDoc::SetPage(int index, CPage* page) {
    std::unique_ptr<CPage> owned(page);
    if (index < 0 || page == nullptr)
        return FALSE;
    pages_[index] = std::move(owned);
    return TRUE;
}

// Counts gaps: pages at 0 and 5 give 6 here, while GetBuiltCount gives 2.
int CLayoutDoc::GetPageCount() const {
    return pages_.empty() ? 0 : pages_.rbegin()->first + 1;
}

// A null page makes SetPage fail, so the result is -1 and no index is used.
int CLayoutDoc::AddPage(CPage* page) {
    const int index = GetPageCount();
    return SetPage(index, page) ? index : -1;
}

// Failures before ReallyDeleteContents keep the current pages. After it, any failure leaves the
// document empty.
BOOL CLayoutDoc::Load(const std::string& path, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return FALSE;
    };
    try {
        xmlBContext ctx;
        xmlBReadFile(&ctx, path.c_str());
        if (ctx.errorFlag != 0)
            return fail(ctx.errorMessage ? ctx.errorMessage : "cannot read the document");
        if (ctx.length == 0)
            return fail("the document cannot be read or is empty");
        std::vector<int32_t> offsets;
        int version = 0;
        if (!xmlBScanDocument(&ctx, &offsets, &version))
            return fail("not a layout document (no root element)");
        if (offsets.empty())
            return fail("the document has no pages");
        ReallyDeleteContents();
        std::error_code ec;
        const fs::path abs = fs::absolute(path, ec);
        // Set before any page is built, so it is in place when FillOnePage is handed this
        // document. If the absolute path cannot be formed, the path as given is used.
        folder_ = (ec ? fs::path(path) : abs).parent_path().string();
        CPageFactory factory;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            ctx.position = offsets[i];
            // Version 1 selects the 1.5 definition reader; every other version uses the 1.0
            // reader.
            std::unique_ptr<CPageDefinition> def(version == 1
                                                     ? factory.Accept_PageDefinition15(&ctx)
                                                     : factory.Accept_PageDefinition10(&ctx));
            // The comma operator sets the page index before FillOnePage runs; a zero result from
            // FillOnePage counts as failure.
            if (def == nullptr ||
                (def->SetIndex(static_cast<int>(i)), factory.FillOnePage(this, def.get()) == 0)) {
                ReallyDeleteContents();
                return fail("page " + std::to_string(i + 1) + ": " + factory.LastError());
            }
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        ReallyDeleteContents();
        return fail("out of memory");
    }
}

namespace {

// Examples with folder /a/b: /a/b/c/x.jpg becomes c/x.jpg, /a/x.jpg stays absolute, and a relative
// file is returned unchanged. An empty result, when no relative form exists, also keeps the file
// as given.
std::string RelativePath(const std::string& file, const std::string& folder) {
    if (folder.empty() || file.empty())
        return file;
    const fs::path f(file);
    if (!f.is_absolute())
        return file;
    const fs::path base = fs::path(folder).lexically_normal();
    const fs::path rel = f.lexically_normal().lexically_relative(base);
    if (rel.empty())
        return file;
    // Only paths below the document's folder become relative: a document
    // moved together with its photo folder keeps working.
    const std::string r = rel.generic_string();
    if (r == ".." || r.rfind("../", 0) == 0)
        return file;
    return r;
}

bool WritePage(const CPage& page, CXMLTreeNode* root, const std::string& folder) {
    using namespace layoutxml;
    // Each node is created under its parent as it is made, so a failure leaves a partial tree;
    // WriteText then discards the whole text.
    CXMLTreeNode* def = NewNode("PageDefinition", "", nullptr, root);
    if (def == nullptr)
        return false;
    // The template is copied because the page keeps ownership of its own tree. If adding the copy
    // fails, it is deleted here.
    CXMLTreeNode* templ = CopyNode(page.templ.GetXML());
    if (templ == nullptr || !def->AddChild(templ)) {
        delete templ;
        return false;
    }
    CXMLTreeNode* bg = NewNode("Background", "", nullptr, def);
    bool ok = bg != nullptr && NewBoolNode("UseBGColor", page.useBGColor, bg) &&
              NewIntNode("Color", static_cast<int>(page.bgColor), bg);
    // The ok chain stops at the first failed node. Instances that are neither image nor text are
    // not written.
    for (const auto& inst : page.instances) {
        if (!ok)
            break;
        if (const auto* image = dynamic_cast<const CImageInstance*>(inst.get())) {
            const CImageSignature& s = image->signature;
            CXMLTreeNode* n = NewNode("ImageInstance", "", nullptr, def);
            // Attributes take the exact id="…" form that Property matches when the document is
            // read back.
            auto real = [n](const char* id, double v) {
                return NewNode("Real", (std::string("id=\"") + id + "\"").c_str(),
                               FormatReal(v).c_str(), n) != nullptr;
            };
            ok = n != nullptr && NewIntNode("Area", image->area, n) &&
                 NewStringNode("File", EscapeContent(RelativePath(s.file, folder)).c_str(), n) &&
                 NewIntNode("FilePage", s.page, n) && NewIntNode("PixelWidth", s.width, n) &&
                 NewIntNode("PixelHeight", s.height, n) && NewBoolNode("Fit", image->fit, n) &&
                 real("XPosition", image->posX) && real("YPosition", image->posY) &&
                 real("ZoomX", image->zoomX) && real("ZoomY", image->zoomY);
            // Rotate and Crop are written only when their flags are set, so a reader that finds
            // them absent keeps the defaults.
            if (ok && s.hasRotate)
                ok = NewIntNode("Rotate", s.rotate, n) != nullptr;
            if (ok && s.hasCrop) {
                CXMLTreeNode* crop = NewNode("Crop", "", nullptr, n);
                auto cropReal = [crop](const char* id, double v) {
                    return NewNode("Real", (std::string("id=\"") + id + "\"").c_str(),
                                   FormatReal(v).c_str(), crop) != nullptr;
                };
                ok = crop != nullptr && cropReal("Left", s.cropLeft) &&
                     cropReal("Top", s.cropTop) && cropReal("Width", s.cropWidth) &&
                     cropReal("Height", s.cropHeight);
            }
            for (const CImageOperation& op : s.ops) {
                if (!ok)
                    break;
                CXMLTreeNode* o = NewNode("Operation", "", nullptr, n);
                ok = o != nullptr && NewStringNode("Name", EscapeContent(op.name).c_str(), o) &&
                     NewBoolNode("Enabled", op.enabled, o) &&
                     NewStringNode("Parameters", EscapeContent(op.parameters).c_str(), o);
            }
        } else if (const auto* text = dynamic_cast<const CTextInstance*>(inst.get())) {
            CXMLTreeNode* n = NewNode("TextInstance", "", nullptr, def);
            ok = n != nullptr && NewIntNode("Area", text->area, n) &&
                 WriteTextContent(text->text, n) != nullptr;
        }
    }
    return ok;
}

}  // namespace

// Map order writes pages by ascending index, and gaps produce nothing. An empty string means
// failure.
std::string CLayoutDoc::WriteText(const std::string& folder) const {
    CXMLTree tree(NewNode("ZYNCorvantisDocument15", "", nullptr, nullptr));
    if (tree.GetRoot() == nullptr)
        return {};
    tree.SetTopTag("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    for (const auto& [index, page] : pages_) {
        if (!WritePage(*page, tree.GetRoot(), folder))
            return {};
    }
    return XMLTreeText(tree);
}

BOOL CLayoutDoc::Save(const std::string& path, std::string* error) const {
    auto fail = [error](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return FALSE;
    };
    // A path with no directory part resolves against the current directory, so relative photo
    // paths still have a base.
    std::string folder = fs::path(path).parent_path().string();
    if (!folder.empty()) {
        std::error_code ec;
        const fs::path abs = fs::absolute(folder, ec);
        if (!ec)
            folder = abs.string();
    } else {
        std::error_code ec;
        folder = fs::current_path(ec).string();
    }
    const std::string text = WriteText(folder);
    if (text.empty())
        return fail("the document cannot be written");
    // The process id in the name keeps two processes saving the same path from sharing a temporary
    // file.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(std::strerror(errno));
    // fsync makes the data durable before rename replaces the old file.
    const bool written = platform::WriteAll(fd, text) && ::fsync(fd) == 0;
    // errno is captured before close, which may overwrite it.
    const int savedErrno = errno;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        // When the write succeeded, the failure came from rename, whose errno is still current.
        const int e = written ? errno : savedErrno;
        ::unlink(temp.c_str());
        return fail(std::strerror(e));
    }
    return TRUE;
}
