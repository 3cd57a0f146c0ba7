/*
 * Tests of how designer settings are stored: the binary layouts of the window placement (44 bytes)
 * and the grid step (24 bytes), the editing options and printer name saved to and loaded from the
 * user hive, and the recent-templates list with its move-to-top rules. Each test that touches
 * stored values first makes a platform::TempHives and reads what was written back through it,
 * sometimes as text in the stored format.
 */
#include "designer/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "framework/plugin_managers.h"
#include "platform/testing/temp_hives.h"

namespace {

// Layout checked byte by byte: the length at 0, the show command at 8, the minimised position at
// 12 (stored as -1), and the normal rectangle from 28. Its bottom sits at 40-41 little-endian: 620
// = 0x026C.
TEST(DesignerSettings, PlacementLayoutAndMinimisedRestore) {
    WindowPlacement p;
    p.flags = 2;
    p.showCmd = kShowMinimized;
    p.left = 10;
    p.top = 20;
    p.right = 810;
    p.bottom = 620;
    std::vector<BYTE> bytes = EncodePlacement(p);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes[0], 44);     // length field
    EXPECT_EQ(bytes[8], 2);      // show command
    EXPECT_EQ(bytes[12], 0xFF);  // minimised position -1
    EXPECT_EQ(bytes[28], 10);    // normal rectangle
    EXPECT_EQ(bytes[40] | bytes[41] << 8, 620);
    auto decoded = DecodePlacement(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, p);

    // Both minimised commands come back as kShowNormal, so a saved window never reopens minimised;
    // a maximised one stays maximised.
    for (std::uint32_t minimised : {kShowMinimized, kMinimize}) {
        p.showCmd = minimised;
        EXPECT_EQ(PlacementToRestore(p).showCmd, kShowNormal);
    }
    p.showCmd = kShowMaximized;
    EXPECT_EQ(PlacementToRestore(p).showCmd, kShowMaximized);

    // Wrong size or length field: no placement.
    bytes.pop_back();
    EXPECT_FALSE(DecodePlacement(bytes));
    bytes = EncodePlacement(WindowPlacement{});
    bytes[0] = 40;
    EXPECT_FALSE(DecodePlacement(bytes));
}

TEST(DesignerSettings, GridDimLayout) {
    // The step is stored in hundredths of a millimetre: 0.25 in × 2540 = 635.0 as the first
    // double, with the height in the next 8 bytes. The unit code for inches (1) sits at 16, and
    // bytes 20-23 are zero.
    PaperSize grid(0.25, 0.125, UNIT_INCHES);
    std::vector<BYTE> bytes = EncodeGridDim(grid);
    ASSERT_EQ(bytes.size(), 24u);
    double w;
    std::memcpy(&w, bytes.data(), 8);
    EXPECT_DOUBLE_EQ(w, 635.0);
    EXPECT_EQ(bytes[16], 1);
    EXPECT_EQ(bytes[20] | bytes[21] | bytes[22] | bytes[23], 0);
    EXPECT_EQ(DecodeGridDim(bytes), grid);
    // A damaged grid step is refused rather than handed to the pages.
    double nan = std::nan("");
    std::memcpy(bytes.data(), &nan, 8);
    EXPECT_FALSE(DecodeGridDim(bytes));
    EXPECT_FALSE(DecodeGridDim(std::vector<BYTE>(16)));
}

TEST(DesignerSettings, EditingSettingsRoundTripThroughUserHive) {
    platform::TempHives hives;
    CPageStyleManager defaults;
    std::string printer;
    // With an empty hive, Load gives a 0.5-inch grid, 0.5 × 2540 = 1270, and an empty printer
    // name.
    EditingSettings::Load(defaults, printer);
    // No "GridDim": 0.5 x 0.5 inches.
    EXPECT_DOUBLE_EQ(defaults.gridDim.width, 1270.0);
    EXPECT_DOUBLE_EQ(defaults.gridDim.height, 1270.0);
    EXPECT_EQ(defaults.gridDim.unit, UNIT_INCHES);
    EXPECT_EQ(printer, "");

    CPageStyleManager saved;
    saved.UseGrid = 1;
    saved.GridVisible = 1;
    saved.ShowMargin = 1;
    saved.toolManager.ShowZOrder = 1;
    saved.gridDim = PaperSize(5, 10, UNIT_MILLIMETERS);
    // Save writes each flag as a dword, the grid step as hex bytes, and all of it under a key
    // whose path contains "Template Designer".
    EditingSettings::Save(saved, "Office printer");

    std::string user = hives.ReadUser();
    EXPECT_NE(user.find("\"UseGrid\"=dword:00000001"), std::string::npos) << user;
    EXPECT_NE(user.find("\"GridDim\"=hex:"), std::string::npos) << user;
    EXPECT_NE(user.find("Template Designer"), std::string::npos);

    CPageStyleManager loaded;
    EditingSettings::Load(loaded, printer);
    EXPECT_EQ(loaded.UseGrid, 1u);
    EXPECT_EQ(loaded.GridVisible, 1u);
    // UseMargin was never set on the saved object, so it must come back as 0.
    EXPECT_EQ(loaded.UseMargin, 0u);
    EXPECT_EQ(loaded.ShowMargin, 1u);
    EXPECT_EQ(loaded.toolManager.ShowZOrder, 1u);
    EXPECT_EQ(loaded.gridDim, saved.gridDim);
    EXPECT_EQ(printer, "Office printer");
}

// Adding /a, /b, /c and then /a again moves /a to the top without duplicating it: /a, /c, /b. The
// unused slots stay empty.
TEST(DesignerSettings, RecentTemplates) {
    platform::TempHives hives;
    std::array<std::string, kRecentCount> recent;
    for (const char* p : {"/a.xml", "/b.xml", "/c.xml", "/a.xml"})
        AddRecentTemplate(recent, p);
    EXPECT_EQ(recent[0], "/a.xml");
    EXPECT_EQ(recent[1], "/c.xml");
    EXPECT_EQ(recent[2], "/b.xml");
    EXPECT_EQ(recent[3], "");
    SaveRecentTemplates(recent);
    EXPECT_EQ(LoadRecentTemplates(), recent);
    // Every value is written, the empty ones too.
    EXPECT_NE(hives.ReadUser().find("\"MRU_Template_5\"=\"\""), std::string::npos);
}

TEST(DesignerSettings, RecentTemplateRules) {
    using Recent = std::array<std::string, kRecentCount>;
    struct Case {
        Recent before;
        const char* added;
        Recent after;
    } cases[] = {
        // The match ignores case; the new spelling takes its place at the top.
        {{"/a", "/B", "/c", "", ""}, "/b", {"/b", "/a", "/c", "", ""}},
        // No match: entry 5 goes.
        {{"/1", "/2", "/3", "/4", "/5"}, "/6", {"/6", "/1", "/2", "/3", "/4"}},
        // The last of two equal entries is the one replaced; the first stays.
        {{"/x", "/y", "/X", "/z", ""}, "/x", {"/x", "/x", "/y", "/z", ""}},
        // Already first: nothing moves.
        {{"/a", "/b", "", "", ""}, "/A", {"/A", "/b", "", "", ""}},
    };
    // Each case starts from its own before list; SCOPED_TRACE names the added path in any failure
    // message.
    for (Case& c : cases) {
        SCOPED_TRACE(c.added);
        AddRecentTemplate(c.before, c.added);
        EXPECT_EQ(c.before, c.after);
    }
}

// The second value is 261 characters, one more than the 260 allowed, so reading stops there. The
// valid third entry is never loaded, and all slots from the second on stay empty.
TEST(DesignerSettings, RecentReadingStopsAtTheFirstValueThatCannotBeRead) {
    platform::TempHives hives;
    ASSERT_TRUE(user_settings::WriteString("MRU_Template_1", "/one.xml"));
    ASSERT_TRUE(user_settings::WriteString("MRU_Template_2", std::string(261, 'x')));  // too long
    ASSERT_TRUE(user_settings::WriteString("MRU_Template_3", "/three.xml"));
    using Recent = std::array<std::string, kRecentCount>;
    EXPECT_EQ(LoadRecentTemplates(), (Recent{"/one.xml", "", "", "", ""}));
    // A path longer than 260 characters is saved cut to 260.
    SaveRecentTemplates(Recent{std::string(300, 'p'), "", "", "", ""});
    EXPECT_EQ(user_settings::ReadString("MRU_Template_1").value_or(""), std::string(260, 'p'));
}

}  // namespace
