// Templates of many areas: what the page style saves opens again, open and
// save give the same bytes as they always did, and undo and redo return
// exactly the template of each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/testing/big_template.h"
#include "pagestyle/style_page.h"
#include "platform/clipboard.h"
#include "platform/testing/golden_image.h"
#include "tests/integration/pagestyle/style_fixture.h"

namespace styletest {
namespace {

namespace fs = std::filesystem;

const std::string kGoldenDir = CV_TESTDATA_DIR "/roundtrip";
constexpr const char kNotOpened[] = "(no page style opens this template)\n";

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CStylePage* Style(CTemplatePage* page) {
    return static_cast<CStylePage*>(page);
}

class Scale : public StyleFixture {
  protected:
    void SetUp() override {
        StyleFixture::SetUp();
        platform::Clipboard::Empty();
    }
    void TearDown() override {
        platform::Clipboard::Empty();
        StyleFixture::TearDown();
    }

    // Opens a template file the way the Designer does; null when no page
    // style takes it (or it does not parse: `error` says why).
    CTemplatePage* Open(const std::string& path, std::string* error = nullptr) {
        CXMLTree tree;
        if (!CTemplateFactory::LoadXML(path.c_str(), &tree, error))
            return nullptr;
        CTemplatePage* page =
            manager.CreatePageForTemplate(tree.GetRoot(), NoPendingTool, Changed, NoMargins, &view);
        if (page != nullptr)
            page->FitToParent(-1, -1);
        return page;
    }

    CTemplatePage* OpenText(const std::string& text, std::string* error = nullptr) {
        const std::string path = hives.Dir() + "/scale.xml";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return Open(path, error);
    }

    // What the page saves.
    static std::string Saved(CTemplatePage* page) { return TextOf(page->WriteXML()); }
};

// Every sample template and every template the tests carry, opened and saved,
// gives the bytes recorded in testdata/roundtrip (CV_UPDATE_GOLDEN=1 rewrites
// them), and so does a generated template with rings and text content.
TEST_F(Scale, OpenThenSaveGivesTheRecordedBytes) {
    std::vector<std::pair<std::string, std::string>> cases;  // golden name, template path
    const fs::path testdata = CV_TESTDATA_DIR;
    for (const fs::path& dir : {testdata / ".." / "share" / "corvantis" / "templates",
                                testdata / "render", testdata / "fuzz"}) {
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".xml")
                continue;
            std::string name = fs::relative(entry.path(), dir.parent_path()).string();
            std::replace(name.begin(), name.end(), '/', '_');
            std::replace(name.begin(), name.end(), ' ', '_');
            cases.emplace_back(name, entry.path().string());
        }
    }
    std::sort(cases.begin(), cases.end());
    ASSERT_GE(cases.size(), 10u);
    const std::string generated = hives.Dir() + "/generated.xml";
    std::ofstream(generated, std::ios::binary) << bigtemplate::LetterTemplate(60, true);
    cases.emplace_back("generated_60_areas.xml", generated);

    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(path);
        CTemplatePage* page = Open(path);
        const std::string saved = page != nullptr ? Saved(page) : std::string(kNotOpened);
        if (page != nullptr)
            manager.DestroyPageObject(page);
        const std::string golden = kGoldenDir + "/" + name;
        if (golden::Updating()) {
            fs::create_directories(kGoldenDir);
            std::ofstream(golden, std::ios::binary | std::ios::trunc) << saved;
            continue;
        }
        ASSERT_TRUE(fs::exists(golden)) << golden << " (CV_UPDATE_GOLDEN=1 writes it)";
        EXPECT_EQ(saved, ReadWhole(golden));
    }
}

// A template of 50 000 areas, half of them texts with content, saved by the
// page style, opens again and saves the same bytes.
TEST_F(Scale, FiftyThousandAreasSaveAndReopen) {
    constexpr int kAreas = 50000;
    const std::string text = bigtemplate::LetterTemplate(kAreas, true);
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    CTemplatePage* page = OpenText(text, &error);
    ASSERT_NE(page, nullptr) << error;
    ASSERT_EQ(page->GetToolCount(), kAreas);
    const std::string saved = Saved(page);
    manager.DestroyPageObject(page);

    CTemplatePage* again = OpenText(saved, &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->GetToolCount(), kAreas);
    // The last area read is the only one selected and has the focus.
    for (int i = 0; i < kAreas; ++i) {
        const int expected = i == kAreas - 1 ? (TOOL_SELECTED | TOOL_FOCUS) : 0;
        ASSERT_EQ(again->GetToolAt(i)->flags & (TOOL_SELECTED | TOOL_FOCUS), expected) << i;
    }
    EXPECT_TRUE(Saved(again) == saved);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// A text area holding megabytes of text saves and opens again whole: the
// longest text one element may hold grows with the file. Latin-1 letters take
// two bytes each once read, so the text read is twice the size of the file.
TEST_F(Scale, ATextOfSeveralMegabytesSavesAndReopens) {
    std::string text = bigtemplate::LetterTemplate(1, true, true);
    const std::string longText = "Long " + std::string(std::size_t{3} << 20, '\xE9') + " end";
    const std::size_t at = text.find("Caption 0");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, longText);
    std::string error;
    CTemplatePage* page = OpenText(text, &error);
    ASSERT_NE(page, nullptr) << error;
    const std::string saved = Saved(page);
    manager.DestroyPageObject(page);
    EXPECT_NE(saved.find(longText + "Caption 0"), std::string::npos);

    CTemplatePage* again = OpenText(saved, &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_TRUE(Saved(again) == saved);
    manager.DestroyPageObject(again);
}

// Over 100 edits of a 1 000-area template (moves, deletions, new areas,
// pastes, restacking), each undo and then each redo gives back exactly the
// text the template had at that step.
TEST_F(Scale, UndoAndRedoReturnEachStepExactly) {
    CTemplatePage* page = OpenText(bigtemplate::LetterTemplate(1000, true));
    ASSERT_NE(page, nullptr);
    host.Idle();
    ASSERT_EQ(Style(page)->GetUndoStateCount(), 1);
    std::vector<std::string> steps{Saved(page)};
    for (int step = 1; step <= MAX_UNDO_STATES; ++step) {
        CTemplateTool* tool = page->GetToolAt((step * 7919) % page->GetToolCount());
        switch (step % 5) {
            case 0: {
                ToolRect r = tool->rect;
                r.x += 100;
                tool->SetToolRect(r);
                page->SetModified();
                break;
            }
            case 1:
                tool->SetSelection(SELECT_ON, FALSE);
                page->DeleteSelection();
                break;
            case 2:
                AddArea(page, step % 2 == 0, step % 150, step % 200);
                page->SetModified();
                break;
            case 3:
                tool->SetSelection(SELECT_ON, FALSE);
                page->Copy();
                page->Paste();
                break;
            default:
                page->MoveToFront(tool);
                page->SetModified();
                break;
        }
        steps.push_back(Saved(page));
        ASSERT_NE(steps.back(), steps[steps.size() - 2]) << "step " << step << " changed nothing";
    }
    // The oldest state fell out of the history of MAX_UNDO_STATES, which
    // holds far less than the 60 MB a hundred of these templates may take.
    ASSERT_EQ(Style(page)->GetUndoStateCount(), MAX_UNDO_STATES);
    std::size_t historyBytes = 0;
    for (const auto& snapshot : Style(page)->undoList)
        historyBytes += snapshot->Bytes();
    EXPECT_LT(historyBytes, std::size_t{60} << 20);
    std::cout << "[          ] history of " << MAX_UNDO_STATES << " states: " << historyBytes
              << " bytes\n";
    for (int step = MAX_UNDO_STATES - 1; step >= 1; --step) {
        ASSERT_EQ(page->Undo(), 1);
        ASSERT_TRUE(Saved(page) == steps[static_cast<size_t>(step)]) << "undo to step " << step;
    }
    EXPECT_EQ(page->Undo(), 0);
    for (int step = 2; step <= MAX_UNDO_STATES; ++step) {
        ASSERT_EQ(page->Redo(), 1);
        ASSERT_TRUE(Saved(page) == steps[static_cast<size_t>(step)]) << "redo to step " << step;
    }
    EXPECT_EQ(page->Redo(), 0);
}

}  // namespace
}  // namespace styletest
