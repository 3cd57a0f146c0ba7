// Test support for the plug-in manager: private hives, a plug-in folder of
// its own per case filled with copies of the built test plug-ins, and fake
// photos the test decoders read.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "decoder/plugin_manager/plugin_manager.h"
#include "platform/testing/temp_hives.h"

namespace pim_test {

// The built test plug-ins.
inline std::string Built(const std::string& name) {
    return std::string(CV_PIM_PLUGIN_DIR) + "/" + name;
}

// A folder of plug-ins for one case, removed afterwards. Private hives
// come with it.
class PlugInFolder {
  public:
    PlugInFolder() {
        dir_ = hives_.Dir() + "/plugins";
        std::filesystem::create_directories(dir_);
    }
    // Copies a built plug-in ("FakeDecoder.ZPL") in, under `as` when given.
    std::string Add(const std::string& name, const std::string& as = {}) const {
        const std::string target = dir_ + "/" + (as.empty() ? name : as);
        std::filesystem::copy_file(Built(name), target,
                                   std::filesystem::copy_options::overwrite_existing);
        return target;
    }
    const std::string& Dir() const { return dir_; }
    // A path in the folder standing for the host module (need not exist).
    std::string HostModule() const { return dir_ + "/PageDecoder.ZPL"; }
    const platform::TempHives& Hives() const { return hives_; }

  private:
    platform::TempHives hives_;
    std::string dir_;
};

// A manager initialised on `folder` as the page decoder initialises its own.
inline void InitialiseOn(PlugInManager& manager, const PlugInFolder& folder, int reportOption = 0) {
    manager.Initialise(folder.HostModule(), "host text", "Test Host", 1, reportOption);
}

// A photo of the test decoders: "FAKE", width, height, seed.
inline std::vector<std::uint8_t> FakePhoto(int width, int height, int seed) {
    return {'F',
            'A',
            'K',
            'E',
            static_cast<std::uint8_t>(width),
            static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(height),
            static_cast<std::uint8_t>(height >> 8),
            static_cast<std::uint8_t>(seed)};
}

inline IDP_OpenParams OpenParams(const char* path, const std::vector<std::uint8_t>& contents) {
    IDP_OpenParams params{};
    params.path = path;
    params.contents = contents.data();
    params.contentsSize = static_cast<int32_t>(contents.size());
    return params;
}

// Decodes a photo through the manager: the bitmap's bytes (header and
// pixels), or empty when no decoder takes it or decoding fails.
inline std::vector<std::uint8_t> Decode(PlugInManager& manager, const std::string& path,
                                        const std::vector<std::uint8_t>& contents, int width = 0,
                                        int height = 0, int32_t* code = nullptr) {
    IDP_OpenParams params = OpenParams(path.c_str(), contents);
    void* image = nullptr;
    ID_PlugIn* decoder = manager.FindDecoder(&params, nullptr, &image);
    if (decoder == nullptr)
        return {};
    IDP_DecodeParams decode{};
    decode.width = width;
    decode.height = height;
    decode.reserved32 = 1;
    IDP_DecodeResult result{};
    const int32_t r = decoder->PageDecode(image, &decode, &result);
    if (code != nullptr)
        *code = r;
    decoder->CloseImage(image);
    std::vector<std::uint8_t> bytes;
    if (r == IDP_OK && result.bitmap != nullptr) {
        const auto* p = static_cast<const std::uint8_t*>(GlobalLock(result.bitmap));
        bytes.assign(p, p + GlobalSize(result.bitmap));
        GlobalUnlock(result.bitmap);
    }
    if (result.bitmap != nullptr)
        GlobalFree(result.bitmap);
    return bytes;
}

// The record of a kind whose module file is named `name`, or null.
inline PlugIn* RecordNamed(const PlugInManager& manager, const std::string& name,
                           unsigned kind = PIK_DECODER) {
    for (PlugIn* record : manager.RecordsOf(kind)) {
        if (std::string(FileNameOf(record->Path())) == name)
            return record;
    }
    return nullptr;
}

inline std::string CurrentDirectory() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

}  // namespace pim_test
