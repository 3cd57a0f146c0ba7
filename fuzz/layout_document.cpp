// Fuzz target: layout documents. The input is a document's bytes. It is
// scanned for the root tag and the page definitions; every definition (at
// most 64) is parsed as the document's version says and built into a
// document at its index, and each built page is rendered small. The
// document written back from the built pages must scan and build again with
// the same pages and the same number of instances on each.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "decoder/page_decoder/page_renderer.h"
#include "engine/layout_document.h"
#include "engine/page_factory.h"
#include "engine/xmlb_context.h"
#include "platform/dc.h"

namespace {

constexpr size_t kMaxPages = 64;

// Builds every page of `text` into `doc`; the indices built.
std::vector<int> BuildAll(const char* text, size_t size, CLayoutDoc* doc) {
    std::vector<int> built;
    xmlBContext ctx;
    if (!ctx.AppendBytes(text, size))
        return built;
    std::vector<int32_t> offsets;
    int version = 0;
    if (!xmlBScanDocument(&ctx, &offsets, &version))
        return built;
    CPageFactory factory;
    for (size_t i = 0; i < offsets.size() && i < kMaxPages; ++i) {
        ctx.position = offsets[i];
        std::unique_ptr<CPageDefinition> def(version ? factory.Accept_PageDefinition15(&ctx)
                                                     : factory.Accept_PageDefinition10(&ctx));
        if (def == nullptr)
            continue;
        def->SetIndex(static_cast<int>(i));
        if (factory.FillOnePage(doc, def.get()))
            built.push_back(static_cast<int>(i));
    }
    return built;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CLayoutDoc doc;
    doc.Init();
    const std::vector<int> built = BuildAll(reinterpret_cast<const char*>(data), size, &doc);
    if (built.empty())
        return 0;
    platform::Bitmap bitmap(24, 32);
    platform::DC dc(&bitmap);
    for (int index : built) {
        pagedecoder::CPageRenderer renderer;
        renderer.Render(24, 32, &dc, bitmap.surface(), doc.GetPage(index),
                        static_cast<int>(built.size()), index + 1);
    }
    const std::string text = doc.WriteText();
    if (text.empty())
        std::abort();  // a built document must be writable
    CLayoutDoc again;
    again.Init();
    const std::vector<int> rebuilt = BuildAll(text.data(), text.size(), &again);
    if (rebuilt.size() != built.size())
        std::abort();
    for (size_t i = 0; i < built.size(); ++i) {
        const CPage* a = doc.GetPage(built[i]);
        const CPage* b = again.GetPage(static_cast<int>(i));
        if (b == nullptr || a->GetInstanceCount() != b->GetInstanceCount() ||
            a->GetAreaCount() != b->GetAreaCount())
            std::abort();
    }
    return 0;
}
