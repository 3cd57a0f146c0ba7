// Several threads through the same decoders: the same pixels as one thread,
// no unload under a running call, and the module's first-call step once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "decoder/plugin_manager/plugin_manager.h"
#include "decoder/plugin_manager/tests/pim_test_support.h"
#include "platform/debug_output.h"

using namespace pim_test;

namespace {

// One decode job. The path's extension picks the decoder. A width or height of 0 means the photo's
// own size.
struct Job {
    std::string path;
    std::vector<std::uint8_t> photo;
    int width, height;
};

// Results decoded by eight threads at once must match the single-threaded reference byte for byte.
TEST(PlugInThreads, EightThreadsGiveTheSamePixelsAsOne) {
    PlugInFolder folder;
    folder.Add("FakeDecoder.ZPL");
    folder.Add("DupA.ZPL");
    folder.Add("DupB.ZPL");
    PlugInManager manager;
    InitialiseOn(manager, folder);
    ASSERT_EQ(manager.Scan(PIK_DECODER), 3);
    std::vector<Job> jobs;
    const char* extensions[] = {"fak", "jpg", "xyz"};
    for (int i = 0; i < 48; ++i) {
        // Every fourth job asks for a reduced decode of w/2 × h/3. Job 0, a 40×30 photo, is
        // decoded at 20×10.
        const int w = 40 + 7 * i, h = 30 + 5 * (i % 11);
        jobs.push_back({"/photos/p" + std::to_string(i) + "." + extensions[i % 3],
                        FakePhoto(w, h, i), i % 4 == 0 ? w / 2 : 0, i % 4 == 0 ? h / 3 : 0});
    }
    std::vector<std::vector<std::uint8_t>> expected;
    for (const Job& job : jobs) {
        expected.push_back(Decode(manager, job.path, job.photo, job.width, job.height));
        ASSERT_FALSE(expected.back().empty()) << job.path;
    }
    // Unloaded again, so that the threads race to load them too.
    for (ID_PlugIn* decoder : manager.Decoders())
        decoder->Unload();
    // Each thread writes only its own block of jobs.size() slots, so the result vector needs no
    // lock.
    std::vector<std::vector<std::uint8_t>> got(jobs.size() * 8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t k = 0; k < jobs.size(); ++k) {
                // Each thread walks the jobs from another starting point.
                const std::size_t j = (k + static_cast<std::size_t>(t) * 6) % jobs.size();
                got[static_cast<std::size_t>(t) * jobs.size() + j] =
                    Decode(manager, jobs[j].path, jobs[j].photo, jobs[j].width, jobs[j].height);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 8; ++t) {
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            ASSERT_EQ(got[static_cast<std::size_t>(t) * jobs.size() + j], expected[j])
                << "thread " << t << " " << jobs[j].path;
        }
    }
    // Once every thread has joined, no call is counted in flight.
    for (ID_PlugIn* decoder : manager.Decoders())
        EXPECT_EQ(decoder->CallsInFlight(), 0);
}

// Seed 255 makes PageDecode take 300 ms, which leaves time to unload while the call is in flight.
TEST(PlugInThreads, AnUnloadWaitsForTheCallInFlight) {
    PlugInFolder folder;
    folder.Add("FakeDecoder.ZPL");
    PlugInManager manager;
    InitialiseOn(manager, folder);
    ASSERT_EQ(manager.Scan(PIK_DECODER), 1);
    ID_PlugIn* decoder = manager.Decoders()[0];
    std::vector<std::uint8_t> slow;
    std::thread caller([&] { slow = Decode(manager, "/p/slow.fak", FakePhoto(6, 4, 255)); });
    // Wait until the decode is running: OpenImage is counted for a moment,
    // then PageDecode for 300 ms.
    for (int i = 0; i < 1000 && decoder->CallsInFlight() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The extra 50 ms moves past the brief OpenImage count into the long PageDecode.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GT(decoder->CallsInFlight(), 0);
    platform::ScopedDebugCapture debug;
    decoder->Disable();
    // The unload is deferred while a call is counted. It happens once the call ends, as the
    // Unloading line after the join shows.
    decoder->Unload();
    EXPECT_TRUE(decoder->IsLoaded());  // left to the call in flight
    caller.join();
    // 6 pixels at 3 bytes make 18, padded to a stride of 20. Four rows give 40 + 80 bytes.
    EXPECT_EQ(slow.size(), 40u + 20u * 4u);  // the running call finished its work
    EXPECT_FALSE(decoder->IsLoaded());
    EXPECT_TRUE(debug.Contains("PIM: Unloading"));
    EXPECT_EQ(decoder->CallsInFlight(), 0);
}

// All eight concurrent calls must get the same module-wide manager, initialised once with the
// given host data.
TEST(PlugInThreads, TheModulesFirstCallStepRunsOnce) {
    PlugInFolder folder;
    folder.Add("DupB.ZPL");
    const std::string own = folder.Add("FakeDecoder.ZPL", "PageDecoder.ZPL");
    IDP_InitInfo host{};
    host.hostKind = 0;
    std::strcpy(host.hostText, "viewer");
    std::strcpy(host.hostName, "Some Viewer");
    platform::ScopedDebugCapture debug;
    std::vector<std::thread> threads;
    std::atomic<PlugInManager*> seen[8] = {};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { seen[t] = &InitialiseModulePlugIns(own, &host); });
    for (std::thread& t : threads)
        t.join();
    for (auto& s : seen)
        EXPECT_EQ(s.load(), &ModulePlugInManager());
    PlugInManager& manager = ModulePlugInManager();
    ASSERT_EQ(manager.Decoders().Count(), 1);
    EXPECT_EQ(std::string(FileNameOf(manager.Decoders()[0]->Path())), "DupB.ZPL");
    // The stored hostKind is 1 although the host passed 0.
    EXPECT_EQ(manager.InitInfo().hostKind, 1);
    EXPECT_STREQ(manager.InitInfo().hostName, "Some Viewer");
    EXPECT_EQ(manager.ReportOption(), 0);
    EXPECT_FALSE(debug.Contains("PageDecoder.ZPL"));
    // Later calls change nothing.
    InitialiseModulePlugIns(own, nullptr);
    EXPECT_EQ(manager.Decoders().Count(), 1);
}

}  // namespace
