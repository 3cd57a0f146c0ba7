// Test support for the photo decoder modules: loads a built module with
// dlopen and drives it through its IDP_ entry points only, as the page
// decoder does, handing the photo over in memory (never by path), and
// unpacks the bitmap it returns after checking its layout.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "decoder/idp_records.h"

namespace phototest {

using Bytes = std::vector<std::uint8_t>;

// A decoded picture, unpacked to top-down RGB triplets (grey pixels have
// three equal channels).
struct Picture {
    int code = 0;
    int width = 0;
    int height = 0;
    bool grey = false;  // 8-bit with a grey palette
    std::vector<std::uint8_t> rgb;

    const std::uint8_t* At(int x, int y) const {
        return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    }
};

// How the photo's bytes reach the module: all at once, or only the first
// few with the rest through the read-more routine.
enum class Delivery { kAllAtOnce, kReadMore };

class PhotoModule {
  public:
    explicit PhotoModule(const char* path) {
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
            return;
        }
        init = Get<IDP_InitFn>("IDP_Init");
        free = Get<IDP_FreeFn>("IDP_Free");
        getPlugInInfo = Get<IDP_GetPlugInInfoFn>("IDP_GetPlugInInfo");
        openImage = Get<IDP_OpenImageFn>("IDP_OpenImage");
        closeImage = Get<IDP_CloseImageFn>("IDP_CloseImage");
        getImageInfo = Get<IDP_GetImageInfoFn>("IDP_GetImageInfo");
        getPageInfo = Get<IDP_GetPageInfoFn>("IDP_GetPageInfo");
        pageDecode = Get<IDP_PageDecodeFn>("IDP_PageDecode");
        errorHandler = Get<IDP_ErrorHandlerFn>("IDP_ErrorHandler");
        IDP_InitInfo info{};
        info.hostKind = 1;
        std::strcpy(info.hostName, "Test host");
        if (init != nullptr) {
            EXPECT_EQ(init(&info), IDP_OK);
        }
    }
    ~PhotoModule() {
        if (handle_ != nullptr)
            dlclose(handle_);
    }
    bool Loaded() const { return pageDecode != nullptr; }

    // What the read-more routine serves: the photo and how much of it the
    // module has been given. It must outlive the image handle.
    struct Source {
        const Bytes* bytes;
        std::size_t available;
    };

    // Opens the photo; the code of IDP_OpenImage, the handle in *image. Each
    // thread passes a source of its own (the module's own one otherwise).
    int Open(const Bytes& bytes, void** image, Delivery delivery = Delivery::kAllAtOnce,
             Source* source = nullptr) {
        if (source == nullptr)
            source = &source_;
        *source = Source{&bytes, delivery == Delivery::kAllAtOnce
                                     ? bytes.size()
                                     : std::min<std::size_t>(bytes.size(), 16)};
        IDP_OpenParams params{};
        // A path that does not exist: the module must read only the memory.
        params.path = "/nonexistent/folder/photo.img";
        params.contents = bytes.data();
        params.contentsSize = int32_t(source->available);
        params.readMore = &ReadMore;
        params.readMoreContext = source;
        return openImage(&params, image);
    }

    // Opens, asks for the image and page information, decodes page 0 for the
    // wanted size and closes. Checks that the bitmap is a well-formed packed
    // bitmap of 24-bit BGR or 8-bit grey, bottom-up.
    Picture Decode(const Bytes& bytes, int wantedWidth = 0, int wantedHeight = 0,
                   Delivery delivery = Delivery::kAllAtOnce) {
        Picture picture;
        void* image = nullptr;
        Source source{};
        picture.code = Open(bytes, &image, delivery, &source);
        if (picture.code != IDP_OK)
            return picture;
        IDP_ImageInfo info{};
        EXPECT_EQ(getImageInfo(image, &info), IDP_OK);
        IDP_PageInfo page{};
        EXPECT_EQ(getPageInfo(image, 0, &page), IDP_OK);
        EXPECT_EQ(page.width, info.width);
        EXPECT_EQ(page.height, info.height);
        IDP_DecodeParams params{};
        params.width = wantedWidth;
        params.height = wantedHeight;
        params.reserved32 = 1;
        IDP_DecodeResult result{};
        picture.code = pageDecode(image, &params, &result);
        EXPECT_EQ(closeImage(image), IDP_OK);
        EXPECT_EQ(result.metafile, nullptr);
        if (picture.code != IDP_OK) {
            EXPECT_EQ(result.bitmap, nullptr);
            return picture;
        }
        Unpack(result.bitmap, &picture);
        EXPECT_EQ(picture.grey, info.channels == 1);
        if (wantedWidth <= 0 && wantedHeight <= 0) {
            EXPECT_EQ(picture.width, info.width);
            EXPECT_EQ(picture.height, info.height);
        }
        GlobalFree(result.bitmap);
        return picture;
    }

    IDP_InitFn init = nullptr;
    IDP_FreeFn free = nullptr;
    IDP_GetPlugInInfoFn getPlugInInfo = nullptr;
    IDP_OpenImageFn openImage = nullptr;
    IDP_CloseImageFn closeImage = nullptr;
    IDP_GetImageInfoFn getImageInfo = nullptr;
    IDP_GetPageInfoFn getPageInfo = nullptr;
    IDP_PageDecodeFn pageDecode = nullptr;
    IDP_ErrorHandlerFn errorHandler = nullptr;

  private:
    static int32_t ReadMore(void* context, int32_t wanted, int32_t* available) {
        auto* source = static_cast<Source*>(context);
        if (wanted > 0)
            source->available =
                std::max(source->available,
                         std::min<std::size_t>(source->bytes->size(), std::size_t(wanted)));
        *available = int32_t(source->available);
        return 0;
    }

    static std::uint32_t U32(const std::uint8_t* p) {
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }

    static void Unpack(HGLOBAL block, Picture* picture) {
        const auto* p = static_cast<const std::uint8_t*>(GlobalLock(block));
        ASSERT_NE(p, nullptr);
        const std::size_t size = GlobalSize(block);
        ASSERT_GE(size, 40u);
        EXPECT_EQ(U32(p), 40u);
        const int width = int(U32(p + 4));
        const int height = int(U32(p + 8));
        const int bits = p[14] | (p[15] << 8);
        ASSERT_GT(width, 0);
        ASSERT_GT(height, 0);  // bottom-up
        EXPECT_EQ(p[12] | (p[13] << 8), 1);
        EXPECT_EQ(U32(p + 16), 0u);  // uncompressed
        ASSERT_TRUE(bits == 24 || bits == 8) << bits;
        const std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
        const std::size_t palette = bits == 8 ? 1024 : 0;
        EXPECT_EQ(U32(p + 20), stride * std::size_t(height));
        ASSERT_EQ(size, 40 + palette + stride * std::size_t(height));
        if (bits == 8) {
            EXPECT_EQ(U32(p + 32), 256u);
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE(p[40 + 4 * i] == i && p[41 + 4 * i] == i && p[42 + 4 * i] == i);
        }
        picture->width = width;
        picture->height = height;
        picture->grey = bits == 8;
        picture->rgb.resize(std::size_t(width) * std::size_t(height) * 3);
        const std::uint8_t* rows = p + 40 + palette;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* src = rows + stride * std::size_t(height - 1 - y);
            std::uint8_t* dst = &picture->rgb[std::size_t(y) * std::size_t(width) * 3];
            for (int x = 0; x < width; ++x, dst += 3) {
                if (bits == 8) {
                    dst[0] = dst[1] = dst[2] = src[x];
                } else {
                    dst[0] = src[3 * x + 2];
                    dst[1] = src[3 * x + 1];
                    dst[2] = src[3 * x];
                }
            }
        }
        GlobalUnlock(block);
    }

    template <typename T>
    T Get(const char* name) {
        auto f = reinterpret_cast<T>(dlsym(handle_, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    void* handle_ = nullptr;
    Source source_{};
};

// Largest difference between two pictures of the same size, over every
// channel; -1 when the sizes differ.
inline int MaxDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return -1;
    int most = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        most = std::max(most, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return most;
}

// How much the peak resident size grows while `work` runs, in kilobytes
// (the kernel's peak is reset first); -1 when the system does not tell.
inline long PeakGrowthKB(const std::function<void()>& work) {
    auto status = [](const char* key) {
        long value = -1;
        if (FILE* f = std::fopen("/proc/self/status", "r")) {
            char line[256];
            const std::size_t len = std::strlen(key);
            while (std::fgets(line, sizeof line, f) != nullptr) {
                if (std::strncmp(line, key, len) == 0 && line[len] == ':') {
                    value = std::strtol(line + len + 1, nullptr, 10);
                    break;
                }
            }
            std::fclose(f);
        }
        return value;
    };
    malloc_trim(0);
    const long before = status("VmRSS");
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    const bool reset = f != nullptr && std::fputs("5", f) >= 0;
    if (f != nullptr)
        std::fclose(f);
    work();
    const long peak = status("VmHWM");
    return reset && before >= 0 && peak >= 0 ? std::max(0L, peak - before) : -1;
}

// A reference picture from RGB triplets, top-down.
inline Picture MakePicture(int width, int height, std::vector<std::uint8_t> rgb,
                           bool grey = false) {
    Picture p;
    p.width = width;
    p.height = height;
    p.grey = grey;
    p.rgb = std::move(rgb);
    return p;
}

// Checks the module's plug-in information: one format with the given code,
// principal extension and extension list.
inline void ExpectPlugInInfo(PhotoModule& module, std::uint32_t code, const char* extension,
                             const std::vector<std::string>& extensions) {
    IDP_PlugInInfo* info = nullptr;
    ASSERT_EQ(module.getPlugInInfo(&info), IDP_OK);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->version, IDP_INTERFACE_VERSION);
    EXPECT_GT(std::strlen(info->name), 0u);
    ASSERT_EQ(info->formatCount, 1);
    const IDP_FormatInfo& format = info->formats[0];
    EXPECT_EQ(format.formatCode, code);
    EXPECT_STREQ(format.extension, extension);
    std::vector<std::string> listed;
    for (const char* e = format.extensionList; *e != '\0'; e += std::strlen(e) + 1)
        listed.emplace_back(e);
    EXPECT_EQ(listed, extensions);
    IDP_PlugInInfo* again = nullptr;
    ASSERT_EQ(module.getPlugInInfo(&again), IDP_OK);
    EXPECT_EQ(again, info);
}

// A damaged photo: what it is and its bytes.
struct Damaged {
    std::string name;
    Bytes bytes;
};

// The same photo cut off at several points (inside the header and inside
// the pixel data), each a damaged case.
inline std::vector<Damaged> Truncations(const Bytes& photo, const std::string& name) {
    std::vector<Damaged> cases;
    for (std::size_t at :
         {std::size_t(0), std::size_t(1), std::size_t(4), std::size_t(12), std::size_t(30),
          photo.size() / 3, photo.size() / 2, photo.size() * 3 / 4, photo.size() - 40}) {
        if (at < photo.size())
            cases.push_back({name + " cut at " + std::to_string(at),
                             Bytes(photo.begin(), photo.begin() + std::ptrdiff_t(at))});
    }
    return cases;
}

// Every damaged photo fails to open or to decode, with and without a wanted
// size and with the bytes given all at once or through read-more; none
// crashes.
inline void ExpectAllRefused(PhotoModule& module, const std::vector<Damaged>& cases) {
    for (const Damaged& c : cases) {
        for (Delivery delivery : {Delivery::kAllAtOnce, Delivery::kReadMore}) {
            for (int wanted : {0, 8}) {
                const Picture p = module.Decode(c.bytes, wanted, wanted, delivery);
                EXPECT_NE(p.code, IDP_OK) << c.name << " (wanted " << wanted << ")";
            }
        }
    }
}

// The files of a folder whose names start with `prefix`, as cases.
inline std::vector<Damaged> FilesStartingWith(const std::string& folder,
                                              const std::string& prefix) {
    std::vector<Damaged> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files.push_back(
            {name, Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    return files;
}

// The fuzz corpus of a decoder (testdata/fuzz/<target>/) keeps its damaged
// files (`damaged-*`), which must all be refused, and its valid seeds
// (`seed-*`), which must all decode.
inline void ExpectCorpusAnswers(PhotoModule& module, const std::string& folder) {
    const std::vector<Damaged> damaged = FilesStartingWith(folder, "damaged-");
    const std::vector<Damaged> seeds = FilesStartingWith(folder, "seed-");
    EXPECT_FALSE(damaged.empty()) << folder;
    EXPECT_FALSE(seeds.empty()) << folder;
    ExpectAllRefused(module, damaged);
    for (const Damaged& seed : seeds)
        EXPECT_EQ(module.Decode(seed.bytes).code, IDP_OK) << seed.name;
}

// Eight threads decoding different photos through the same module at once
// give the pictures one thread gives.
inline void ExpectSameOnEightThreads(PhotoModule& module, const std::vector<Bytes>& photos) {
    std::vector<Picture> expected;
    for (const Bytes& photo : photos)
        expected.push_back(module.Decode(photo, 0, 0));
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const std::size_t i = std::size_t(t + round) % photos.size();
                const int wanted = (round % 3 == 0) ? 7 : 0;
                const Picture p = module.Decode(photos[i], wanted, wanted);
                if (wanted == 0 && (p.code != IDP_OK || MaxDifference(p, expected[i]) != 0))
                    ++mismatches[std::size_t(t)];
                if (p.code != IDP_OK)
                    ++mismatches[std::size_t(t)];
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(mismatches[std::size_t(t)], 0) << "thread " << t;
}

}  // namespace phototest
