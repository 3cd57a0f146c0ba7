#include "engine/xmlb_context.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace {

constexpr const char kRootTag[] = "<ZYNCorvantisDocument";
constexpr const char kPageTag[] = "<PageDefinition";
constexpr const char kUnexpectedEnd[] = "Unexpected end of file";
constexpr std::size_t kChunk = 1024;
constexpr std::size_t kStep = 2048;

// Matches `tag` at the context's position; on a match the position moves
// just after it, on a mismatch it stays.
bool Match(xmlBContext* ctx, const char* tag) {
    int64_t p = ctx->position;
    for (const char* t = tag; *t != '\0'; ++t, ++p) {
        if (ctx->CharAt(p) != *t)
            return false;
    }
    ctx->position = static_cast<int32_t>(p);
    return true;
}

// Moves to the next '<' at or after the position. False at the end of the
// text, where "Unexpected end of file" is recorded unless an error already is.
bool NextTag(xmlBContext* ctx) {
    const void* hit = nullptr;
    if (ctx->position < ctx->length) {
        hit = std::memchr(ctx->data + ctx->position, '<',
                          static_cast<std::size_t>(ctx->length - ctx->position));
    }
    if (hit == nullptr) {
        ctx->position = ctx->length;
        if (ctx->errorFlag == 0)
            ctx->SetError(kUnexpectedEnd);
        return false;
    }
    ctx->position = static_cast<int32_t>(static_cast<const char*>(hit) - ctx->data);
    return true;
}

}  // namespace

xmlBContext::xmlBContext() {
    Reserve(0);
}

xmlBContext::~xmlBContext() {
    std::free(data);
}

bool xmlBContext::Reserve(std::size_t needed) {
    if (data != nullptr && needed <= static_cast<std::size_t>(capacity))
        return true;
    std::size_t cap = data == nullptr ? kStep : static_cast<std::size_t>(capacity);
    while (cap < needed)
        cap *= 2;
    cap = (cap + kStep - 1) / kStep * kStep;
    if (cap > kLayoutMaxDocumentBytes)
        cap = kLayoutMaxDocumentBytes;
    char* grown = static_cast<char*>(std::realloc(data, cap + 1));
    if (grown == nullptr) {
        SetError("Out of memory");
        return false;
    }
    if (data == nullptr)
        grown[0] = '\0';
    data = grown;
    capacity = static_cast<int32_t>(cap);
    return true;
}

bool xmlBContext::AppendBytes(const char* bytes, std::size_t n) {
    if (n > kLayoutMaxDocumentBytes - static_cast<std::size_t>(length)) {
        SetError("Document too large");
        return false;
    }
    if (!Reserve(static_cast<std::size_t>(length) + n))
        return false;
    if (n > 0)
        std::memcpy(data + length, bytes, n);
    length += static_cast<int32_t>(n);
    data[length] = '\0';
    return true;
}

bool xmlBContext::Append(const char* text) {
    return text == nullptr || AppendBytes(text, std::strlen(text));
}

bool xmlBContext::AppendChar(char c) {
    return AppendBytes(&c, 1);
}

void xmlBContext::SetError(const char* message) {
    errorFlag = 1;
    errorPosition = position;
    errorMessage = message;
}

void xmlBReadFile(xmlBContext* ctx, const char* path) {
    if (ctx == nullptr || path == nullptr)
        return;
    int fd = -1;
    struct stat st {};
    if (platform::OpenRegularFile(path, &fd, &st) != platform::OpenStatus::kOpened)
        return;
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > kLayoutMaxDocumentBytes) {
        ::close(fd);
        ctx->SetError("Document too large");
        return;
    }
    // The file is read straight into the storage (reserved at its size, so
    // nothing is copied while it grows), then cut as 1024-byte chunks appended
    // one by one as NUL-terminated texts would be: each chunk keeps its bytes
    // up to its first NUL. Without a NUL in the file nothing moves.
    const std::size_t start = static_cast<std::size_t>(ctx->length);
    ctx->Reserve(start + static_cast<std::size_t>(st.st_size) + kChunk);
    std::size_t raw = 0;  // bytes read after `start`
    bool failed = false;
    while (!failed) {
        const std::size_t capRoom = kLayoutMaxDocumentBytes - start - raw;
        if (capRoom == 0) {
            // A file that grew past the cap while it was read.
            char probe;
            if (::read(fd, &probe, 1) > 0)
                failed = true;
            break;
        }
        if (!ctx->Reserve(start + raw + std::min(kChunk, capRoom))) {
            failed = true;
            break;
        }
        const std::size_t room =
            std::min(static_cast<std::size_t>(ctx->capacity) - start - raw, capRoom);
        const ssize_t n = ::read(fd, ctx->data + start + raw, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        raw += static_cast<std::size_t>(n);
    }
    ::close(fd);
    char* text = ctx->data + start;
    std::size_t kept = raw;
    if (std::memchr(text, '\0', raw) != nullptr) {
        kept = 0;
        for (std::size_t at = 0; at < raw; at += kChunk) {
            const std::size_t n = std::min(kChunk, raw - at);
            const std::size_t k = ::strnlen(text + at, n);
            std::memmove(text + kept, text + at, k);
            kept += k;
        }
    }
    ctx->length = static_cast<int32_t>(start + kept);
    ctx->data[ctx->length] = '\0';
    if (failed && ctx->errorFlag == 0)
        ctx->SetError("Document too large");
}

bool xmlBScanDocument(xmlBContext* ctx, std::vector<int32_t>* offsets, int* version) {
    if (ctx == nullptr || offsets == nullptr || version == nullptr)
        return false;
    const int32_t length = ctx->length;
    *version = 0;
    // The root tag: the first "<ZYNCorvantisDocument".
    while (true) {
        if (!NextTag(ctx))
            return false;
        if (Match(ctx, kRootTag))
            break;
        ++ctx->position;
    }
    if (ctx->CharAt(ctx->position) == '1' && ctx->CharAt(int64_t{ctx->position} + 1) == '5') {
        ctx->position += 2;
        *version = 1;
    }
    // Every later "<PageDefinition" starts a page. The tag is searched for as
    // a whole (the same positions as stepping from '<' to '<', found faster).
    constexpr std::size_t kPageTagLength = sizeof kPageTag - 1;
    while (ctx->position < length) {
        const void* hit =
            ::memmem(ctx->data + ctx->position, static_cast<std::size_t>(length - ctx->position),
                     kPageTag, kPageTagLength);
        if (hit == nullptr)
            break;
        ctx->position =
            static_cast<int32_t>(static_cast<const char*>(hit) - ctx->data + kPageTagLength);
        offsets->push_back(ctx->position);
    }
    // The end of the text ends the scan: recorded, then cleared.
    ctx->position = length;
    ctx->SetError(kUnexpectedEnd);
    ctx->errorFlag = 0;
    return true;
}

std::string xmlBDeclaration(const xmlBContext* ctx) {
    if (ctx == nullptr || ctx->length == 0)
        return {};
    std::string_view text(ctx->data, static_cast<std::size_t>(ctx->length));
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (text.substr(0, 5) != "<?xml")
        return {};
    const std::size_t end = text.substr(0, 1024).find("?>");
    if (end == std::string_view::npos)
        return {};
    return std::string(text.substr(0, end + 2));
}
