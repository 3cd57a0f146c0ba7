// A plug-in's information: the deep copy taken from a loaded plug-in and the
// byte form kept in the registry's information cache.
//
// A cache entry is one binary value, little-endian throughout:
//   u16 18, then order key u16, flags u16, file size u32, file time u64,
//       version u16 (100);
//   when flag bit 0 is set and the information is known:
//   u16 56, then the first 56 bytes of the information record (everything
//       but the pointer to the formats);
//   per format: u16 length, then format code u32, second code u32,
//       description [40], extension [8], the extension list with its
//       terminating empty string, second extension [8], capability flags u32,
//       reserved i32, the optional text NUL-terminated (empty when none).
#include <sys/stat.h>

#include <cstring>

#include "decoder/plugin_manager/plugin_manager.h"

namespace {

// The length of a NUL-terminated text at `p`, looking at most `max` bytes;
// `max` when no NUL is among them.
std::size_t BoundedLength(const char* p, std::size_t max) {
    const void* nul = std::memchr(p, '\0', max);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : max;
}

// An extension list up to and including its terminating empty string, read
// from a plug-in's memory; at most kMaxExtensionListBytes are looked at and a
// list that does not end within them is cut and terminated.
std::string CopyExtensionList(const char* list) {
    std::string out;
    if (list == nullptr) {
        out.push_back('\0');
        return out;
    }
    std::size_t at = 0;
    while (at < kMaxExtensionListBytes) {
        const std::size_t n = strnlen(list + at, kMaxExtensionListBytes - at);
        if (n == 0)
            break;
        out.append(list + at, n);
        out.push_back('\0');
        at += n + 1;
    }
    out.push_back('\0');
    return out;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutBytes(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// Reads within [data, data + size); every read fails once past the end.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Has(std::size_t n) const { return n <= size_ - at_; }
    std::size_t Left() const { return size_ - at_; }
    bool U16(std::uint16_t& v) {
        if (!Has(2))
            return false;
        v = static_cast<std::uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
        at_ += 2;
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (!Has(4))
            return false;
        v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | data_[at_ + static_cast<std::size_t>(i)];
        at_ += 4;
        return true;
    }
    bool U64(std::uint64_t& v) {
        if (!Has(8))
            return false;
        v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | data_[at_ + static_cast<std::size_t>(i)];
        at_ += 8;
        return true;
    }
    bool Bytes(void* p, std::size_t n) {
        if (!Has(n))
            return false;
        std::memcpy(p, data_ + at_, n);
        at_ += n;
        return true;
    }
    // A text ending at a NUL inside the data (the NUL is consumed).
    bool Text(std::string& s) {
        const void* nul = std::memchr(data_ + at_, '\0', size_ - at_);
        if (nul == nullptr)
            return false;
        const std::size_t n =
            static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - (data_ + at_));
        s.assign(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n + 1;
        return true;
    }
    // A sub-reader over the next `n` bytes, which this reader skips.
    bool Block(std::size_t n, Reader& block) {
        if (!Has(n))
            return false;
        block = Reader(data_ + at_, n);
        at_ += n;
        return true;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The fixed parts of a format block around its two texts.
constexpr std::size_t kFormatHead = 4 + 4 + 40 + 8;
constexpr std::size_t kFormatTail = 8 + 4 + 4;
// The smallest format block: empty list (one NUL) and empty text.
constexpr std::size_t kSmallestFormatBlock = 2 + kFormatHead + 1 + kFormatTail + 1;

bool DecodeFormat(Reader& block, PlugInInfoCopy& copy) {
    IDP_FormatInfo format{};
    if (!block.U32(format.formatCode) || !block.U32(format.formatCode2) ||
        !block.Bytes(format.description, sizeof format.description) ||
        !block.Bytes(format.extension, sizeof format.extension)) {
        return false;
    }
    std::string list;
    for (;;) {
        std::string extension;
        if (!block.Text(extension))
            return false;
        list.append(extension);
        list.push_back('\0');
        if (extension.empty())
            break;
    }
    std::uint32_t reserved = 0;
    if (!block.Bytes(format.extension2, sizeof format.extension2) ||
        !block.U32(format.capabilityFlags) || !block.U32(reserved)) {
        return false;
    }
    format.reserved = static_cast<int32_t>(reserved);
    std::string text;
    if (!block.Text(text))
        return false;
    copy.formats.push_back(format);
    copy.extensionLists.push_back(std::move(list));
    copy.texts.push_back(text.empty() ? std::nullopt : std::optional<std::string>(text));
    return true;
}

}  // namespace

void PlugInInfoCopy::Link() {
    info.formatCount = static_cast<int32_t>(formats.size());
    info.formats = formats.empty() ? nullptr : formats.data();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        formats[i].extensionList = extensionLists[i].c_str();
        formats[i].text = texts[i] ? texts[i]->c_str() : nullptr;
    }
}

std::vector<std::string_view> PlugInInfoCopy::Extensions(const std::string& list) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < list.size() && list[at] != '\0') {
        const std::size_t end = list.find('\0', at);
        const std::size_t stop = end == std::string::npos ? list.size() : end;
        out.emplace_back(list.data() + at, stop - at);
        at = stop + 1;
    }
    return out;
}

std::shared_ptr<PlugInInfoCopy> CopyPlugInInfo(const IDP_PlugInInfo* info) {
    if (info == nullptr || info->formatCount < 0 || info->formatCount > kMaxFormats ||
        (info->formatCount > 0 && info->formats == nullptr)) {
        return nullptr;
    }
    auto copy = std::make_shared<PlugInInfoCopy>();
    copy->info = *info;
    copy->info.name[sizeof copy->info.name - 1] = '\0';
    for (int32_t i = 0; i < info->formatCount; ++i) {
        IDP_FormatInfo format = info->formats[i];
        format.description[sizeof format.description - 1] = '\0';
        format.extension[sizeof format.extension - 1] = '\0';
        format.extension2[sizeof format.extension2 - 1] = '\0';
        copy->formats.push_back(format);
        copy->extensionLists.push_back(CopyExtensionList(format.extensionList));
        if (format.text != nullptr) {
            copy->texts.emplace_back(
                std::string(format.text, BoundedLength(format.text, kMaxFormatTextBytes)));
        } else {
            copy->texts.emplace_back(std::nullopt);
        }
    }
    copy->Link();
    return copy;
}

std::vector<std::uint8_t> EncodeInfoCache(const InfoCacheHeader& header,
                                          const PlugInInfoCopy* info) {
    std::vector<std::uint8_t> out;
    PutU16(out, kInfoCacheHeaderSize);
    PutU16(out, header.orderKey);
    PutU16(out, header.flags);
    PutU32(out, header.fileSize);
    PutU64(out, header.fileTime);
    PutU16(out, header.version);
    if (info == nullptr || (header.flags & PIF_VALID) == 0)
        return out;
    static_assert(offsetof(IDP_PlugInInfo, formats) >= kInfoCacheInfoSize);
    PutU16(out, kInfoCacheInfoSize);
    IDP_PlugInInfo record = info->info;
    record.formatCount = static_cast<int32_t>(info->formats.size());
    PutBytes(out, &record, kInfoCacheInfoSize);
    for (std::size_t i = 0; i < info->formats.size(); ++i) {
        const IDP_FormatInfo& f = info->formats[i];
        std::vector<std::uint8_t> block;
        PutU32(block, f.formatCode);
        PutU32(block, f.formatCode2);
        PutBytes(block, f.description, sizeof f.description);
        PutBytes(block, f.extension, sizeof f.extension);
        PutBytes(block, info->extensionLists[i].data(), info->extensionLists[i].size());
        PutBytes(block, f.extension2, sizeof f.extension2);
        PutU32(block, f.capabilityFlags);
        PutU32(block, static_cast<std::uint32_t>(f.reserved));
        if (info->texts[i])
            PutBytes(block, info->texts[i]->c_str(), info->texts[i]->size());
        block.push_back('\0');
        // A format too large for its 16-bit length ends the entry: reading
        // it back finds fewer formats than announced and loads the plug-in.
        if (block.size() > 0xFFFF)
            break;
        PutU16(out, static_cast<std::uint16_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

DecodedInfoCache DecodeInfoCache(const std::uint8_t* data, std::size_t size) {
    DecodedInfoCache result;
    Reader reader(data, size);
    std::uint16_t length = 0;
    Reader block(nullptr, 0);
    if (!reader.U16(length) || length < kInfoCacheHeaderSize || !reader.Block(length, block))
        return result;
    InfoCacheHeader& h = result.header;
    block.U16(h.orderKey);
    block.U16(h.flags);
    block.U32(h.fileSize);
    block.U64(h.fileTime);
    block.U16(h.version);
    result.haveHeader = true;
    if ((h.flags & PIF_VALID) == 0) {
        result.complete = true;
        return result;
    }
    auto copy = std::make_shared<PlugInInfoCopy>();
    if (!reader.U16(length) || length < kInfoCacheInfoSize || !reader.Block(length, block))
        return result;
    block.Bytes(&copy->info, kInfoCacheInfoSize);
    copy->info.name[sizeof copy->info.name - 1] = '\0';
    const int32_t count = copy->info.formatCount;
    if (count < 0 || static_cast<std::size_t>(count) > reader.Left() / kSmallestFormatBlock)
        return result;
    for (int32_t i = 0; i < count; ++i) {
        if (!reader.U16(length) || !reader.Block(length, block) || !DecodeFormat(block, *copy))
            return result;
    }
    copy->Link();
    result.info = std::move(copy);
    result.complete = true;
    return result;
}

std::uint64_t WindowsFileTime(std::int64_t seconds, long nanoseconds) {
    // 1601-01-01 to 1970-01-01: 11 644 473 600 seconds.
    constexpr std::int64_t kEpochDifference = 11644473600LL;
    const std::int64_t since1601 = seconds + kEpochDifference;
    if (since1601 < 0)
        return 0;
    return static_cast<std::uint64_t>(since1601) * 10000000ULL +
           static_cast<std::uint64_t>(nanoseconds / 100);
}

FileStamp StampOfFile(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    FileStamp stamp;
    stamp.size = static_cast<std::uint32_t>(st.st_size);
    stamp.time = WindowsFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return stamp;
}
