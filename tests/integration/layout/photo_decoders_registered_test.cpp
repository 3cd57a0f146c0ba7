// The staged PageDecoder.ZPL, loaded as a host loads it: its first IDP_Init
// registers the photo decoders beside it (never itself), loading each once and
// caching its information in the registry; a second process registers them
// from that cache without loading any.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "decoder/idp_records.h"
#include "platform/debug_output.h"

namespace fs = std::filesystem;

namespace {

const std::string kPlugins = CV_STAGE_DIR "/lib/corvantis/plugins";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs one host process: loads the module, calls IDP_Init and writes the
// debug output it produced to `log`. Returns the child's exit status.
int RunHost(const fs::path& log) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 0;
        {
            platform::ScopedDebugCapture capture;
            void* module = ::dlopen((kPlugins + "/PageDecoder.ZPL").c_str(), RTLD_NOW | RTLD_LOCAL);
            auto init =
                module ? reinterpret_cast<IDP_InitFn>(::dlsym(module, "IDP_Init")) : nullptr;
            IDP_InitInfo info{};
            std::snprintf(info.hostName, sizeof info.hostName, "%s", "Registration test");
            if (init == nullptr || init(&info) != IDP_OK)
                code = 2;
            std::ofstream(log, std::ios::binary) << capture.text();
        }
        std::_Exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PhotoDecodersRegistered, FirstRunLoadsAndCachesSecondRunUsesTheCache) {
    const fs::path dir = fs::path(CV_TEST_BINARY_DIR) / "photo_decoders_registered";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path user = dir / "user.reg", machine = dir / "machine.reg";
    ::setenv("CORVANTIS_USER_REGISTRY", user.c_str(), 1);
    ::setenv("CORVANTIS_MACHINE_REGISTRY", machine.c_str(), 1);

    ASSERT_EQ(RunHost(dir / "first.log"), 0);
    const std::string first = ReadText(dir / "first.log");
    for (const char* decoder : {"JPEG.ZPL", "PNG.ZPL", "BMP.ZPL"})
        EXPECT_NE(first.find(std::string("PIM: Loading ") + kPlugins + "/" + decoder),
                  std::string::npos)
            << first;
    EXPECT_EQ(first.find("PageDecoder.ZPL"), std::string::npos) << first;

    const std::string cache = ReadText(machine) + ReadText(user);
    for (const char* decoder : {"JPEG.ZPL", "PNG.ZPL", "BMP.ZPL"})
        EXPECT_NE(cache.find(decoder), std::string::npos) << decoder;
    EXPECT_EQ(cache.find("PageDecoder.ZPL"), std::string::npos);

    ASSERT_EQ(RunHost(dir / "second.log"), 0);
    const std::string second = ReadText(dir / "second.log");
    EXPECT_EQ(second.find("PIM: Loading"), std::string::npos) << second;
}

}  // namespace
