// Plug-in manager benchmark: the scan of a folder of 20 decoder plug-ins
// whose information is cached in the registry. A cached scan must load no
// module at all: every dlopen call of the process is counted (this program
// defines dlopen, which the platform library's module loading reaches, and
// passes each call on). The first, uncached scan (which loads and
// initialises every module) is the reference of the ratio.
//
//   cv_plugin_scan_bench [--runs N]
// Exits with 1 when a cached scan opened a module or took 20 ms or more.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "decoder/plugin_manager/plugin_manager.h"

namespace {

std::atomic<int> g_dlopenCalls{0};

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One scan by a new manager, as a host process does at start: the records
// it registered, the time and the dlopen calls it made.
struct ScanResult {
    int records;
    double ms;
    int dlopens;
};

ScanResult ScanOnce(const std::string& hostModule) {
    const int before = g_dlopenCalls.load();
    const Clock::time_point start = Clock::now();
    int records = 0;
    {
        PlugInManager manager;
        manager.Initialise(hostModule, "bench", "Scan Bench", 1, 1);
        records = manager.Scan(PIK_DECODER);
    }
    return {records, Ms(Clock::now() - start), g_dlopenCalls.load() - before};
}

}  // namespace

// Counts every dlopen of the process and passes it on to the C library's.
extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode) {
    using DlopenFn = void* (*)(const char*, int);
    static const DlopenFn real = reinterpret_cast<DlopenFn>(::dlsym(RTLD_NEXT, "dlopen"));
    g_dlopenCalls.fetch_add(1);
    return real(file, mode);
}

int main(int argc, char** argv) {
    int runs = 21;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    // A folder of 20 plug-ins and private hives, removed afterwards.
    char pattern[] = "/tmp/cv-scan-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    ::setenv("CORVANTIS_USER_REGISTRY", (dir + "/user.reg").c_str(), 1);
    ::setenv("CORVANTIS_MACHINE_REGISTRY", (dir + "/machine.reg").c_str(), 1);
    const std::string folder = dir + "/plugins";
    std::filesystem::create_directories(folder);
    constexpr int kPlugIns = 20;
    for (int i = 0; i < kPlugIns; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/Decoder%02d.ZPL", i);
        std::filesystem::copy_file(CV_SCAN_BENCH_PLUGIN, folder + name);
    }
    const std::string hostModule = folder + "/PageDecoder.ZPL";

    std::printf(
        "Plug-in manager benchmark: Scan of %d cached decoder plug-ins, median of %d runs\n",
        kPlugIns, runs);
    const ScanResult first = ScanOnce(hostModule);
    std::printf(
        "  first scan (loads every module, writes the cache): %8.2f ms, %d records, "
        "%d dlopen calls\n",
        first.ms, first.records, first.dlopens);
    std::vector<double> times;
    int dlopens = 0;
    int records = 0;
    for (int r = 0; r < runs; ++r) {
        const ScanResult cached = ScanOnce(hostModule);
        times.push_back(cached.ms);
        dlopens += cached.dlopens;
        records = cached.records;
    }
    const double median = Median(times);
    std::printf(
        "  cached scan:                                       %8.2f ms, %d records, "
        "%d dlopen calls in %d scans\n",
        median, records, dlopens, runs);
    std::printf("  ratio cached / first:                              %8.5f (%.0f times faster)\n",
                first.ms > 0 ? median / first.ms : 0.0, median > 0 ? first.ms / median : 0.0);
    const bool ok = dlopens == 0 && median < 20.0 && records == kPlugIns;
    std::printf("  limit: no dlopen and under 20 ms: %s\n", ok ? "met" : "NOT MET");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return ok ? 0 : 1;
}
