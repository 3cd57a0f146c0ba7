// Template benchmark: templates of 1 000, 4 000 and 10 000 areas built from
// the text the page style writes, opened, saved, pasted, undone and painted
// by the real page styles and area tools on the headless host, each figure
// next to a reference measured in the same run: a bare expat parse of the
// same file in 64 KB pieces, an fwrite of the same bytes, the page's own
// SetModified, and bare Cairo and Pango drawing the same areas. Prints every
// goal as a ratio and the peak memory.
//
//   cv_template_bench [--runs N] [--profile-open N] [--profile-save N]
//                     [--profile-paint N] [--profile-select-delete N]
#include <cairo.h>
#include <expat.h>
#include <malloc.h>
#include <pango/pangocairo.h>
#undef TRUE
#undef FALSE

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "engine/template_factory.h"
#include "engine/xml_tree.h"
#include "framework/designer_keys.h"
#include "framework/plugin_managers.h"
#include "framework/template_page.h"
#include "framework/template_tool.h"
#include "framework/testing/big_template.h"
#include "framework/testing/page_callbacks.h"
#include "platform/clipboard.h"
#include "platform/headless_host.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/testing/temp_hives.h"
#include "tools/text/text_tool.h"

namespace {

using pagecallbacks::Changed;
using pagecallbacks::NoMargins;
using pagecallbacks::NoPendingTool;

// Milliseconds of processor time this thread spent (user and system): the
// machine may be shared, and time others took is not ours.
double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <typename F>
double TimeOnce(F&& f) {
    const double t0 = ThreadMs();
    f();
    return ThreadMs() - t0;
}

// The best of several runs: on a machine shared with other work the
// fastest run is the one least disturbed, for ours and the references alike.
double Best(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

long StatusKB(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t len = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, len) == 0 && line[len] == ':') {
            value = std::strtol(line + len + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return value;
}

// Bytes of heap in use.
std::size_t HeapInUse() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void SetMachineValue(const char* valueName, const std::string& text) {
    platform::HKEY key = nullptr;
    if (platform::RegCreateKeyEx(platform::HKEY_LOCAL_MACHINE, designer_keys::kKey, 0, nullptr, 0,
                                 platform::KEY_ALL_ACCESS, nullptr, &key,
                                 nullptr) != platform::ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot write the machine hive\n");
        std::exit(1);
    }
    platform::RegSetValueEx(key, valueName, 0, platform::REG_SZ, text.c_str(),
                            static_cast<DWORD>(text.size() + 1));
    platform::RegCloseKey(key);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The reference of an open: expat reading the file in 64 KB pieces, with no
// handlers.
void BareExpat(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return;
    XML_Parser parser = XML_ParserCreate(nullptr);
    static char buffer[64 * 1024];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        XML_Parse(parser, buffer, static_cast<int>(n), XML_FALSE);
    XML_Parse(parser, nullptr, 0, XML_TRUE);
    XML_ParserFree(parser);
    std::fclose(f);
}

class Bench {
  public:
    Bench() : host_(1200, 900) {
        platform::SetDefaultHost(&host_);
        SetMachineValue(designer_keys::kPageDir, CV_PAGESTYLE_DIR);
        SetMachineValue(designer_keys::kToolDir, CV_TOOL_DIR);
        view_.Create("view", platform::WS_CHILD | platform::WS_VISIBLE,
                     platform::Rect(0, 0, 1200, 900), host_.root());
        if (!manager_.LoadPageStyles() || !manager_.toolManager.LoadTools()) {
            std::fprintf(stderr, "the page styles or area tools did not load from %s, %s\n",
                         CV_PAGESTYLE_DIR, CV_TOOL_DIR);
            std::exit(1);
        }
    }
    ~Bench() {
        while (manager_.GetPageObjectCount() > 0)
            manager_.DestroyPageObject(manager_.GetPageObjectAt(0));
        platform::SetDefaultHost(nullptr);
    }

    std::string Dir() const { return hives_.Dir(); }

    // LoadXML and CreatePageForTemplate, as the Designer opens a file.
    CTemplatePage* Open(const std::string& path) {
        CXMLTree tree;
        std::string error;
        if (!CTemplateFactory::LoadXML(path.c_str(), &tree, &error)) {
            std::printf("  open failed: %s\n", error.c_str());
            return nullptr;
        }
        CTemplatePage* page = manager_.CreatePageForTemplate(tree.GetRoot(), NoPendingTool, Changed,
                                                             NoMargins, &view_);
        if (page != nullptr)
            page->FitToParent(-1, -1);
        return page;
    }
    // Destroys the page and lets the host deliver what was posted meanwhile
    // (outside any timing), so that no queue grows from run to run.
    void Close(CTemplatePage* page) {
        if (page != nullptr)
            manager_.DestroyPageObject(page);
        host_.Idle();
    }

    // What the page saves (the page's tree written as a document).
    static std::string Saved(CTemplatePage* page) {
        CXMLTree tree(page->WriteXML());
        tree.SetTopTag("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
        return XMLTreeText(tree);
    }

    // Paints the page: background, areas and outlines drawn off-screen and
    // copied to the window.
    static void Paint(CTemplatePage* page) { page->PaintPage(); }
    void Idle() { host_.Idle(); }

  private:
    platform::TempHives hives_;
    platform::HeadlessHost host_;
    platform::Window view_;
    CPageStyleManager manager_;
};

// Bare Cairo and Pango drawing what a page of these areas shows: a white
// page, each area's frame, and each text area's text in its font.
double BarePaint(const std::vector<platform::Rect>& rects, const std::vector<std::string>& texts,
                 int width, int height) {
    return TimeOnce([&] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
        pango_layout_set_font_description(layout, font);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const platform::Rect& r = rects[i];
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, 1);
            cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
            cairo_stroke(cr);
            if (texts[i].empty())
                continue;
            cairo_save(cr);
            cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
            cairo_clip(cr);
            pango_layout_set_width(layout, r.Width() * PANGO_SCALE);
            pango_layout_set_text(layout, texts[i].c_str(), -1);
            cairo_move_to(cr, r.left, r.top);
            pango_cairo_show_layout(cr, layout);
            cairo_restore(cr);
        }
        pango_font_description_free(font);
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    });
}

struct Goal {
    std::string what;
    double value;
    double limit;
};

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    Bench bench;
    std::vector<Goal> goals;
    auto line = [](const char* what, double ms) { std::printf("  %-58s %10.2f ms\n", what, ms); };

    auto file = [&](int areas, bool content, bool textOnly = false) {
        const std::string path = bench.Dir() + "/t" + std::to_string(areas) + (content ? "c" : "") +
                                 (textOnly ? "t" : "") + ".xml";
        WriteFile(path, bigtemplate::LetterTemplate(areas, content, textOnly));
        return path;
    };
    const std::string t1000 = file(1000, true);
    const std::string t1000bare = file(1000, false);
    const std::string t10000bare = file(10000, false);

    // --profile-open N, --profile-save N, --profile-paint N: only opens (and
    // closes), saves or paints the 1 000-area template N times (for a
    // profiler).
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--profile-open") == 0) {
            for (int n = std::atoi(argv[i + 1]); n > 0; --n)
                bench.Close(bench.Open(t1000));
            return 0;
        }
        if (std::strcmp(argv[i], "--profile-paint") == 0) {
            CTemplatePage* page = bench.Open(t1000);
            bench.Idle();
            for (int n = std::atoi(argv[i + 1]); n > 0; --n)
                Bench::Paint(page);
            bench.Close(page);
            return 0;
        }
        if (std::strcmp(argv[i], "--profile-select-delete") == 0) {
            for (int n = std::atoi(argv[i + 1]); n > 0; --n) {
                CTemplatePage* page = bench.Open(t10000bare);
                page->SelectAllTools();
                for (int a = 0; a < page->GetToolCount(); a += 2)
                    page->GetToolAt(a)->flags &= ~(TOOL_SELECTED | TOOL_FOCUS);
                page->DeleteSelection();
                bench.Close(page);
            }
            return 0;
        }
        if (std::strcmp(argv[i], "--profile-save") == 0) {
            CTemplatePage* page = bench.Open(t1000);
            std::size_t total = 0;
            for (int n = std::atoi(argv[i + 1]); n > 0; --n)
                total += Bench::Saved(page).size();
            bench.Close(page);
            return total == 0;
        }
    }

    std::printf(
        "template benchmark (Release), processor time of this thread, best of %d runs per "
        "figure\n\n",
        runs);

    // ---- first and later opens -------------------------------------------------
    // The modules are loaded; one text is drawn before the first open.
    {
        const std::string one = file(1, true, true);
        CTemplatePage* page = bench.Open(one);
        bench.Paint(page);
        bench.Close(page);
    }
    CTemplatePage* opened = nullptr;
    const double first = TimeOnce([&] { opened = bench.Open(t1000); });
    bench.Close(opened);
    std::vector<double> later;
    for (int i = 0; i < runs; ++i) {
        later.push_back(TimeOnce([&] { opened = bench.Open(t1000); }));
        bench.Close(opened);
    }
    line("first open, 1 000 areas", first);
    line("later opens, 1 000 areas", Best(later));
    goals.push_back({"first open / later opens", first / Best(later), 2.0});

    // ---- open against bare expat ----------------------------------------------------
    {
        std::vector<double> open, expat;
        for (int i = 0; i < runs; ++i) {
            CTemplatePage* page = nullptr;
            open.push_back(TimeOnce([&] { page = bench.Open(t1000); }));
            bench.Close(page);
            expat.push_back(TimeOnce([&] { BareExpat(t1000); }));
        }
        line("open, 1 000 areas with text", Best(open));
        line("bare expat parse of the same file", Best(expat));
        goals.push_back({"open of 1 000 areas / bare expat parse", Best(open) / Best(expat), 2.0});
    }

    // ---- open growth -------------------------------------------------------------------
    {
        std::vector<double> small, large;
        for (int i = 0; i < runs; ++i) {
            CTemplatePage* page = nullptr;
            small.push_back(TimeOnce([&] { page = bench.Open(t1000bare); }));
            bench.Close(page);
            large.push_back(TimeOnce([&] { page = bench.Open(t10000bare); }));
            bench.Close(page);
        }
        line("open, 1 000 areas without text", Best(small));
        line("open, 10 000 areas without text", Best(large));
        goals.push_back({"open 10 000 areas / open 1 000 areas", Best(large) / Best(small), 12.0});
    }

    // ---- select all and delete a selection: growth -----------------------------------
    // Select All, then deleting every other area (an undo step): each must
    // cost the same per area at 10 000 areas as at 2 500 (both past the
    // processor's caches, so the ratio shows the growth: linear is 4, one
    // pass over all areas per area would be 16; memory effects of the larger
    // page add a little, hence the goal of 8).
    {
        auto selectAndDelete = [&](const std::string& path, double* selectMs, double* deleteMs) {
            std::vector<double> select, remove;
            for (int i = 0; i < runs; ++i) {
                CTemplatePage* page = bench.Open(path);
                select.push_back(TimeOnce([&] { page->SelectAllTools(); }));
                for (int a = 0; a < page->GetToolCount(); ++a) {
                    CTemplateTool* tool = page->GetToolAt(a);
                    tool->flags = a % 2 == 0 ? (tool->flags | TOOL_SELECTED)
                                             : (tool->flags & ~(TOOL_SELECTED | TOOL_FOCUS));
                }
                remove.push_back(TimeOnce([&] { page->DeleteSelection(); }));
                bench.Close(page);
            }
            *selectMs = Best(select);
            *deleteMs = Best(remove);
        };
        double select2500 = 0, delete2500 = 0, select10000 = 0, delete10000 = 0;
        selectAndDelete(file(2500, false), &select2500, &delete2500);
        selectAndDelete(t10000bare, &select10000, &delete10000);
        line("select all, 2 500 areas", select2500);
        line("select all, 10 000 areas", select10000);
        line("delete every other area, 2 500 areas", delete2500);
        line("delete every other area, 10 000 areas", delete10000);
        goals.push_back(
            {"select all, 10 000 / 2 500 areas (linear: 4)", select10000 / select2500, 8.0});
        goals.push_back(
            {"delete half, 10 000 / 2 500 areas (linear: 4)", delete10000 / delete2500, 8.0});
    }

    // ---- 10 000 areas save and reopen --------------------------------------------------
    {
        const std::string t10000 = file(10000, true);
        CTemplatePage* page = bench.Open(t10000);
        const std::string saved = page != nullptr ? Bench::Saved(page) : std::string();
        bench.Close(page);
        const std::string again = bench.Dir() + "/again.xml";
        WriteFile(again, saved);
        CTemplatePage* reopened = bench.Open(again);
        const bool ok = reopened != nullptr && reopened->GetToolCount() == 10000 &&
                        Bench::Saved(reopened) == saved;
        bench.Close(reopened);
        std::printf("  %-58s %10s (%zu bytes)\n", "10 000 areas saved, reopened, saved the same",
                    ok ? "yes" : "NO", saved.size());
        goals.push_back({"10 000-area template reopens (1 = yes)", ok ? 1.0 : 0.0, 1.0});
        goals.back().limit = -1;  // shown as met when the value is 1
    }

    // ---- save against fwrite -----------------------------------------------------------
    {
        CTemplatePage* page = bench.Open(t1000);
        const std::string out = bench.Dir() + "/saved.xml";
        const std::string bytes = Bench::Saved(page);
        std::vector<double> save, write;
        for (int i = 0; i < runs; ++i) {
            // As the Designer saves: the page's tree, its text as a string
            // (XMLTreeText), the bytes written.
            save.push_back(TimeOnce([&] {
                CXMLTree tree(page->WriteXML());
                tree.SetTopTag("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
                const std::string text = XMLTreeText(tree);
                if (FILE* f = std::fopen(out.c_str(), "wb")) {
                    std::fwrite(text.data(), 1, text.size(), f);
                    std::fclose(f);
                }
            }));
            write.push_back(TimeOnce([&] { WriteFile(out, bytes); }));
        }
        line("save, 1 000 areas with text", Best(save));
        line("fwrite of the same bytes", Best(write));
        goals.push_back({"save of 1 000 areas / fwrite", Best(save) / Best(write), 4.0});
        bench.Close(page);
    }

    // ---- undo against SetModified, and its growth ------------------------------------
    auto undoMs = [&](int areas, double* setModified) {
        const std::string path = file(areas, true);
        CTemplatePage* page = bench.Open(path);
        std::vector<double> undo, modified;
        for (int i = 0; i < runs; ++i) {
            CTemplateTool* tool = page->GetToolAt(i % page->GetToolCount());
            ToolRect r = tool->rect;
            r.x += 10;
            tool->SetToolRect(r);
            modified.push_back(TimeOnce([&] { page->SetModified(); }));
            undo.push_back(TimeOnce([&] { page->Undo(); }));
            page->Redo();
        }
        bench.Close(page);
        if (setModified != nullptr)
            *setModified = Best(modified);
        return Best(undo);
    };
    {
        double modified = 0;
        const double undo = undoMs(1000, &modified);
        line("undo, 1 000 areas", undo);
        line("SetModified, 1 000 areas", modified);
        goals.push_back({"undo of 1 000 areas / SetModified", undo / modified, 2.0});
        const double u250 = undoMs(250, nullptr);
        const double u4000 = undoMs(4000, nullptr);
        line("undo, 250 areas", u250);
        line("undo, 4 000 areas", u4000);
        goals.push_back({"undo 4 000 areas / undo 250 areas (linear: 16)", u4000 / u250, 24.0});
    }

    // ---- memory per text area and of the history ---------------------------------
    {
        const std::string texts = file(1000, true, true);
        const std::size_t before = HeapInUse();
        CTemplatePage* page = bench.Open(texts);
        const std::size_t held = HeapInUse() - before;
        std::size_t textBytes = 0;
        for (int i = 0; i < page->GetToolCount(); ++i) {
            const CTextObject& t = static_cast<CTextTool*>(page->GetToolAt(i))->textObject;
            textBytes += t.Text.capacity() + t.Facename.capacity() + t.Stylename.capacity();
        }
        const double perArea = static_cast<double>(held - textBytes) / page->GetToolCount();
        std::printf("  %-58s %10.0f bytes\n", "memory held per text area, less its text", perArea);
        goals.push_back({"memory per text area beyond its text (KB)", perArea / 1024.0, 2.0});

        const std::size_t historyBefore = HeapInUse();
        for (int step = 0; step < 100; ++step) {
            CTemplateTool* tool = page->GetToolAt(step);
            ToolRect r = tool->rect;
            r.y += 10;
            tool->SetToolRect(r);
            page->SetModified();
        }
        const double historyMB = (HeapInUse() - historyBefore) / 1048576.0;
        std::printf("  %-58s %10.2f MB\n", "100-step undo history, 1 000 text areas", historyMB);
        goals.push_back({"100-step history of 1 000 areas (MB)", historyMB, 60.0});
        bench.Close(page);
    }

    // ---- paste of 10 000 areas ----------------------------------------------------------
    {
        CTemplatePage* from = bench.Open(t10000bare);
        for (int i = 0; i < from->GetToolCount(); ++i)
            from->GetToolAt(i)->flags |= TOOL_SELECTED;
        from->Copy();
        bench.Close(from);
        CTemplatePage* into = bench.Open(file(0, false));
        const double paste = TimeOnce([&] { into->Paste(); });
        std::printf("  %-58s %10.2f ms (%d areas)\n", "paste of 10 000 areas", paste,
                    into->GetToolCount());
        goals.push_back({"paste of 10 000 areas (s)", paste / 1000.0, 0.5});
        bench.Close(into);
        platform::Clipboard::Empty();
    }

    // ---- paint against bare Cairo and Pango --------------------------------------------
    {
        CTemplatePage* page = bench.Open(t1000);
        bench.Idle();
        std::vector<platform::Rect> rects;
        std::vector<std::string> texts;
        for (int i = 0; i < page->GetToolCount(); ++i) {
            CTemplateTool* tool = page->GetToolAt(i);
            platform::Rect r;
            tool->GetRectInPage(&r);
            rects.push_back(r);
            texts.push_back(tool->IsTextTool() ? "Caption 123\nFish & chips, caf\xC3\xA9" : "");
        }
        platform::Rect client;
        page->GetClientRect(&client);
        std::vector<double> ours, bare;
        for (int i = 0; i < runs; ++i) {
            ours.push_back(TimeOnce([&] { bench.Paint(page); }));
            bare.push_back(BarePaint(rects, texts, client.Width(), client.Height()));
        }
        line("paint, 1 000 areas", Best(ours));
        line("bare Cairo and Pango, the same areas", Best(bare));
        goals.push_back(
            {"paint / bare Cairo and Pango (keep near 1.18)", Best(ours) / Best(bare), 1.5});
        bench.Close(page);
    }

    std::printf("\ngoals\n");
    bool all = true;
    for (const Goal& g : goals) {
        const bool met = g.limit < 0 ? g.value == 1.0 : g.value <= g.limit;
        all = all && met;
        if (g.limit < 0) {
            std::printf("  %-58s %8s  %s\n", g.what.c_str(), g.value == 1.0 ? "yes" : "no",
                        met ? "met" : "MISSED");
        } else {
            std::printf("  %-58s %8.2f  (goal <= %.2f) %s\n", g.what.c_str(), g.value, g.limit,
                        met ? "met" : "MISSED");
        }
    }
    std::printf("\n%s\npeak memory (VmHWM): %.1f MB\n",
                all ? "every goal met" : "some goals missed (see above)",
                StatusKB("VmHWM") / 1024.0);
    return 0;
}
