// Fuzz target: the plug-in manager's information cache entry, as read back
// from the registry (any bytes a hive may hold). A complete entry must
// encode again to bytes that decode to the same entry.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "decoder/plugin_manager/plugin_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const DecodedInfoCache decoded = DecodeInfoCache(data, size);
    if (!decoded.complete || decoded.info == nullptr)
        return 0;
    const PlugInInfoCopy& info = *decoded.info;
    if (info.info.formatCount != static_cast<int32_t>(info.formats.size()))
        std::abort();
    for (std::size_t i = 0; i < info.formats.size(); ++i) {
        const std::string& list = info.extensionLists[i];
        // Every list ends with its empty string.
        if (list.empty() || list.back() != '\0' || info.formats[i].extensionList != list.c_str())
            std::abort();
    }
    const std::vector<std::uint8_t> again = EncodeInfoCache(decoded.header, &info);
    const DecodedInfoCache second = DecodeInfoCache(again.data(), again.size());
    if (!second.complete || second.info == nullptr ||
        EncodeInfoCache(second.header, second.info.get()) != again) {
        std::abort();
    }
    return 0;
}
