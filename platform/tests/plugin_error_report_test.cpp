// The plug-in error report: through the host's hook when one is installed,
// else to the debug output as OK without the box.
#include "platform/plugin_error_report.h"

#include <gtest/gtest.h>

#include "platform/debug_output.h"

namespace platform {
namespace {

PluginErrorReport Sample() {
    PluginErrorReport report;
    report.pluginPath = "/p/Broken.ZPL";
    report.text = "An error occurred inside this plug-in.";
    report.caption = "Plug-in Error";
    return report;
}

TEST(PluginErrorReport, WithoutAHookGoesToTheDebugOutputAsOk) {
    ASSERT_FALSE(HasPluginErrorHook());
    ScopedDebugCapture debug;
    const PluginErrorAnswer answer = ReportPluginError(Sample());
    EXPECT_EQ(answer.button, IDOK);
    EXPECT_FALSE(answer.remember);
    EXPECT_TRUE(debug.Contains("Plug-in Error: /p/Broken.ZPL: An error occurred"));
}

TEST(PluginErrorReport, TheHookAnswersAndOddAnswersCountAsOk) {
    struct Case {
        int given;
        int expected;
    };
    for (const Case c :
         {Case{IDOK, IDOK}, Case{IDCANCEL, IDCANCEL}, Case{0, IDOK}, Case{77, IDOK}}) {
        std::string seen;
        SetPluginErrorHook([&](const PluginErrorReport& report) {
            seen = report.pluginPath;
            return PluginErrorAnswer{c.given, true};
        });
        const PluginErrorAnswer answer = ReportPluginError(Sample());
        EXPECT_EQ(answer.button, c.expected) << c.given;
        EXPECT_TRUE(answer.remember);
        EXPECT_EQ(seen, "/p/Broken.ZPL");
    }
    // Removing the hook returns it.
    EXPECT_TRUE(static_cast<bool>(SetPluginErrorHook({})));
    EXPECT_FALSE(HasPluginErrorHook());
}

}  // namespace
}  // namespace platform
