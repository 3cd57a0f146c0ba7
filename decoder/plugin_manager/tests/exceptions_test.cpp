// Plug-ins that throw: the wrapper catches, asks the plug-in's ErrorHandler,
// reports through the host's hook or the debug output, disables, unloads and
// remembers as the answers say, and the host goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "decoder/plugin_manager/plugin_manager.h"
#include "decoder/plugin_manager/tests/pim_test_support.h"
#include "platform/debug_output.h"
#include "platform/plugin_error_report.h"

using namespace pim_test;

namespace {

// Installs a scripted plug-in error dialog for the lifetime of the object.
class ScriptedReport {
  public:
    // Registers a hook that records each report it is given and answers with the fixed button and
    // remember choice. The lambda captures `this`, so the object must outlive every call the
    // manager makes to the hook.
    ScriptedReport(int button, bool remember) {
        previous_ = platform::SetPluginErrorHook(
            [this, button, remember](const platform::PluginErrorReport& report) {
                reports.push_back(report);
                return platform::PluginErrorAnswer{button, remember};
            });
    }
    // Puts back whichever hook was installed before, so scripted answers do not leak into later
    // cases or tests.
    ~ScriptedReport() { platform::SetPluginErrorHook(std::move(previous_)); }
    std::vector<platform::PluginErrorReport> reports;

  private:
    platform::PluginErrorHook previous_;
};

// Calls `f` on another thread and fails the test when it does not return
// within ten seconds (a deadlock on a record's lock).
template <class F>
auto WithinTenSeconds(F f) {
    // A deadlocked call cannot be abandoned: the destructor of a std::async future waits for the
    // task, so a plain failure would still hang. That is why the process aborts when the wait
    // times out.
    auto future = std::async(std::launch::async, f);
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the call did not return: deadlock";
        std::abort();
    }
    return future.get();
}

// Each case installs one plug-in that throws together with FakeDecoder. It checks what the throw
// leaves behind in this run and again after a restart, because a remembered disable must survive
// into a new manager.
TEST(PlugInExceptions, AnswersReportsAndDisables) {
    enum Hook { kNoHook, kOk, kOkRemember, kCancel };
    struct Case {
        const char* file;
        int reportOption;
        Hook hook;
        bool reported;      // the dialog hook was asked
        bool usableAfter;   // in this run
        bool remembered;    // disabled after a restart
        const char* debug;  // expected in the debug output, or null
    };
    // From the table: without a hook, the report goes to the debug output. OK disables the
    // thrower. OK with remember also disables it after a restart. Cancel keeps it usable. Throws1
    // with option 1 writes to the debug output without asking the hook. Throws2 and Throws4 are
    // disabled without the hook being asked, and only Throws2 is remembered.
    const Case cases[] = {
        {"Throws.ZPL", 0, kNoHook, false, false, false, "Plug-in Error: "},
        {"Throws.ZPL", 0, kOk, true, false, false, nullptr},
        {"Throws.ZPL", 0, kOkRemember, true, false, true, nullptr},
        {"Throws.ZPL", 0, kCancel, true, true, false, nullptr},
        {"Throws1.ZPL", 1, kOk, false, true, false,
         "Test Host: an error inside the plug-in Throws1.ZPL was caught"},
        {"Throws1.ZPL", 0, kOkRemember, true, false, true, nullptr},
        {"Throws2.ZPL", 0, kOk, false, false, true, nullptr},
        {"Throws4.ZPL", 0, kOk, false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " option " + std::to_string(c.reportOption) + " hook " +
                     std::to_string(c.hook));
        // A new folder per case gives fresh private hives, so nothing is remembered from the
        // previous case.
        PlugInFolder folder;
        folder.Add(c.file);
        folder.Add("FakeDecoder.ZPL");
        std::optional<ScriptedReport> script;
        if (c.hook != kNoHook)
            script.emplace(c.hook == kCancel ? platform::IDCANCEL : platform::IDOK,
                           c.hook == kOkRemember);
        {
            PlugInManager manager;
            InitialiseOn(manager, folder, c.reportOption);
            // Two records are expected: the thrower and FakeDecoder.
            ASSERT_EQ(manager.Scan(PIK_DECODER), 2);
            auto* thrower = static_cast<ID_PlugIn*>(RecordNamed(manager, c.file));
            ASSERT_NE(thrower, nullptr);
            platform::ScopedDebugCapture debug;
            int32_t code = 0;
            // Decoding through the manager must succeed whatever the thrower does, because
            // FakeDecoder answers first.
            const std::vector<std::uint8_t> bitmap = WithinTenSeconds([&] {
                return Decode(manager, folder.Dir() + "/photo.fak", FakePhoto(2, 2, 1), 0, 0,
                              &code);
            });
            // FakeDecoder comes first in table order for .fak; ask the
            // thrower directly.
            EXPECT_FALSE(bitmap.empty());
            const std::vector<std::uint8_t> photo = FakePhoto(2, 2, 1);
            IDP_OpenParams params = OpenParams("/p/photo.fak", photo);
            void* image = nullptr;
            ASSERT_EQ(thrower->OpenImage(&params, &image), IDP_OK);
            IDP_DecodeParams decode{};
            IDP_DecodeResult result{};
            // In every case, Cancel included, the throwing call reports unusable and leaves no
            // bitmap.
            EXPECT_EQ(
                WithinTenSeconds([&] { return thrower->PageDecode(image, &decode, &result); }),
                IDP_ERR_PLUGIN_UNUSABLE);
            EXPECT_EQ(result.bitmap, nullptr);
            // Only a scripted hook can have been asked, so with kNoHook the expectation is simply
            // false.
            EXPECT_EQ(script ? !script->reports.empty() : false, c.reported);
            if (script && !script->reports.empty()) {
                const platform::PluginErrorReport& report = script->reports.front();
                EXPECT_EQ(report.pluginPath, folder.Dir() + "/" + c.file);
                EXPECT_NE(report.text.find("Test Host"), std::string::npos);
                EXPECT_EQ(report.caption, "Plug-in Error");
                EXPECT_FALSE(report.rememberText.empty());
            }
            // Usable and loaded move together: a disabled record is also unloaded.
            EXPECT_EQ(thrower->IsUsable(), c.usableAfter);
            EXPECT_EQ(thrower->IsLoaded(), c.usableAfter);
            if (c.debug != nullptr) {
                EXPECT_TRUE(debug.Contains(c.debug)) << debug.text();
            }
            // A disabled thrower's image cannot even be closed through it;
            // a usable one closes it.
            EXPECT_EQ(thrower->CloseImage(image), c.usableAfter ? 0 : IDP_ERR_PLUGIN_UNUSABLE);
            // The host goes on: the other decoder works.
            EXPECT_FALSE(Decode(manager, folder.Dir() + "/photo.fak", FakePhoto(5, 5, 2)).empty());
            // With Cancel the plug-in stays and throws again.
            if (c.usableAfter) {
                // Only the Cancel case gets here. The thrower still opens images, and the next
                // decode throws and is caught again.
                ASSERT_EQ(thrower->OpenImage(&params, &image), IDP_OK);
                EXPECT_EQ(thrower->PageDecode(image, &decode, &result), IDP_ERR_PLUGIN_UNUSABLE);
                thrower->CloseImage(image);
            }
        }
        // After a restart.
        PlugInManager manager;
        InitialiseOn(manager, folder, c.reportOption);
        ASSERT_EQ(manager.Scan(PIK_DECODER), 2);
        EXPECT_EQ(RecordNamed(manager, c.file)->IsUsable(), !c.remembered);
    }
}

// With exception handling turned off, the throw escapes to the caller. The record must still count
// no calls in flight, stay usable and release its lock.
TEST(PlugInExceptions, WithHandlingOffTheExceptionReachesTheCallerAndTheLockIsFree) {
    PlugInFolder folder;
    folder.Add("Throws2.ZPL");
    PlugInManager manager;
    InitialiseOn(manager, folder);
    ASSERT_EQ(manager.Scan(PIK_DECODER), 1);
    // The setting changes after Scan, so registration runs with handling on and only the decode
    // runs with it off.
    manager.SetHandleExceptions(false);
    ID_PlugIn* thrower = manager.Decoders()[0];
    const std::vector<std::uint8_t> photo = FakePhoto(2, 2, 1);
    IDP_OpenParams params = OpenParams("/p/photo.fak", photo);
    void* image = nullptr;
    ASSERT_EQ(thrower->OpenImage(&params, &image), IDP_OK);
    IDP_DecodeParams decode{};
    IDP_DecodeResult result{};
    EXPECT_ANY_THROW(thrower->PageDecode(image, &decode, &result));
    EXPECT_EQ(thrower->CallsInFlight(), 0);
    EXPECT_TRUE(thrower->IsUsable());
    // Another thread gets through.
    EXPECT_EQ(WithinTenSeconds([&] { return thrower->CloseImage(image); }), 0);
}

// Eight threads open and decode through the thrower while each also decodes through the manager.
// The hook sleeps 50 ms so that other threads reach the record while a report is still pending.
TEST(PlugInExceptions, ManyThreadsThrowingAtOnceWhileOthersDecode) {
    PlugInFolder folder;
    folder.Add("Throws.ZPL");
    folder.Add("FakeDecoder.ZPL");
    // The dialog takes a while; other threads meet the record's lock.
    std::atomic<int> shown{0};
    platform::PluginErrorHook previous =
        platform::SetPluginErrorHook([&](const platform::PluginErrorReport&) {
            ++shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return platform::PluginErrorAnswer{platform::IDOK, false};
        });
    PlugInManager manager;
    InitialiseOn(manager, folder);
    ASSERT_EQ(manager.Scan(PIK_DECODER), 2);
    auto* thrower = static_cast<ID_PlugIn*>(RecordNamed(manager, "Throws.ZPL"));
    std::atomic<int> unusable{0}, decoded{0};
    WithinTenSeconds([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                const std::vector<std::uint8_t> photo = FakePhoto(8, 8, t);
                IDP_OpenParams params = OpenParams("/p/photo.fak", photo);
                void* image = nullptr;
                // Once the thrower is disabled, OpenImage itself fails. Both branches add to
                // `unusable`, so each thread adds exactly one whichever point it reaches.
                if (thrower->OpenImage(&params, &image) == IDP_OK) {
                    IDP_DecodeParams decode{};
                    IDP_DecodeResult result{};
                    if (thrower->PageDecode(image, &decode, &result) == IDP_ERR_PLUGIN_UNUSABLE)
                        ++unusable;
                    thrower->CloseImage(image);  // -14 once disabled: the handle leaks
                } else {
                    ++unusable;
                }
                if (!Decode(manager, "/p/photo.fak", photo).empty())
                    ++decoded;
            });
        }
        for (std::thread& t : threads)
            t.join();
        return 0;
    });
    // The hook is restored before the expectations, so a failing assertion cannot leave this hook,
    // which captures locals, in place.
    platform::SetPluginErrorHook(std::move(previous));
    EXPECT_EQ(unusable.load(), 8);
    EXPECT_EQ(decoded.load(), 8);
    // Several threads may throw before the record is disabled, so at least one report is required,
    // not exactly one.
    EXPECT_GE(shown.load(), 1);
    EXPECT_FALSE(thrower->IsUsable());
    EXPECT_FALSE(thrower->IsLoaded());
    EXPECT_EQ(thrower->CallsInFlight(), 0);
}

}  // namespace
