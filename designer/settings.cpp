/*
 * Stores the Designer's settings as values under one key of the current user's hive and packs the
 * binary records into fixed byte layouts. The anonymous helpers do the work: PutInt/GetInt and
 * PutDouble/GetDouble write and read little-endian fields whatever the host byte order, and
 * ReadRaw and WriteRaw open or create the key for each call and close it again. The Encode/Decode
 * pairs build on the byte helpers, user_settings types raw values on top of ReadRaw and WriteRaw,
 * and EditingSettings and the recent-template functions read and write named values through those.
 * No key handle is kept between calls.
 */
#include "designer/settings.h"

#include <cmath>
#include <cstring>

#include "designer/strings.h"
#include "framework/designer_keys.h"
#include "framework/plugin_managers.h"
#include "framework/reg_key_pair.h"
#include "platform/ascii.h"
#include "platform/registry.h"

using namespace platform;

namespace {

// Appends the low byte first: 44 becomes 2C 00 00 00.
void PutInt(std::vector<BYTE>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
// Precondition: at + 4 <= in.size(). There is no bounds check, so callers test the whole size
// before reading.
std::uint32_t GetInt(const std::vector<BYTE>& in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
    return v;
}
// Copies the bit pattern through memcpy rather than converting, so the exact value, NaN and
// infinity included, survives; the eight bytes go out low byte first.
void PutDouble(std::vector<BYTE>& out, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<BYTE>(bits >> (8 * i)));
}
double GetDouble(const std::vector<BYTE>& in, std::size_t at) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(in[at + i]) << (8 * i);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Nullptr when the key is missing or cannot be opened with `access`; the caller must close a
// non-null handle.
HKEY OpenUserKey(REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, designer_keys::kKey, 0, access, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

std::optional<std::vector<BYTE>> ReadRaw(const char* name, DWORD wantType) {
    HKEY key = OpenUserKey(KEY_READ);
    if (!key)
        return std::nullopt;
    // Two queries: the first gets the type and size without data, the second fills a buffer of
    // that size. The type is checked before any data is read, so a value of another type gives
    // nullopt.
    DWORD type = 0, size = 0;
    std::optional<std::vector<BYTE>> result;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == wantType) {
        std::vector<BYTE> data(size);
        if (RegQueryValueEx(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
            // The second query may report fewer bytes than the first; the vector keeps only what
            // was written.
            data.resize(size);
            result = std::move(data);
        }
    }
    // Closed on every path once the key has opened.
    RegCloseKey(key);
    return result;
}

bool WriteRaw(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    // Unlike reads, writes create the key when it is missing, so the first save for a new user
    // succeeds.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, designer_keys::kKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_WRITE | KEY_READ, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    bool ok = RegSetValueEx(key, name, 0, type, data, size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

}  // namespace

std::vector<BYTE> EncodePlacement(const WindowPlacement& p) {
    std::vector<BYTE> out;
    // Eleven 32-bit fields make 44 bytes, in the order DecodePlacement reads them back. Signed
    // coordinates keep their bit pattern: -1 is stored as FF FF FF FF and decodes to -1 again.
    for (std::uint32_t v : {p.length, p.flags, p.showCmd, static_cast<std::uint32_t>(p.minX),
                            static_cast<std::uint32_t>(p.minY), static_cast<std::uint32_t>(p.maxX),
                            static_cast<std::uint32_t>(p.maxY), static_cast<std::uint32_t>(p.left),
                            static_cast<std::uint32_t>(p.top), static_cast<std::uint32_t>(p.right),
                            static_cast<std::uint32_t>(p.bottom)}) {
        PutInt(out, v);
    }
    return out;
}

std::optional<WindowPlacement> DecodePlacement(const std::vector<BYTE>& data) {
    // Both the byte count and the stored length field must be 44, so a record of the right size
    // holding another length is refused.
    if (data.size() != kPlacementSize || GetInt(data, 0) != kPlacementSize)
        return std::nullopt;
    WindowPlacement p;
    p.length = GetInt(data, 0);
    p.flags = GetInt(data, 4);
    p.showCmd = GetInt(data, 8);
    p.minX = static_cast<std::int32_t>(GetInt(data, 12));
    p.minY = static_cast<std::int32_t>(GetInt(data, 16));
    p.maxX = static_cast<std::int32_t>(GetInt(data, 20));
    p.maxY = static_cast<std::int32_t>(GetInt(data, 24));
    p.left = static_cast<std::int32_t>(GetInt(data, 28));
    p.top = static_cast<std::int32_t>(GetInt(data, 32));
    p.right = static_cast<std::int32_t>(GetInt(data, 36));
    p.bottom = static_cast<std::int32_t>(GetInt(data, 40));
    return p;
}

WindowPlacement PlacementToRestore(WindowPlacement p) {
    // Both minimised show commands become normal; a maximised placement stays maximised.
    if (p.showCmd == kShowMinimized || p.showCmd == kMinimize)
        p.showCmd = kShowNormal;
    return p;
}

std::vector<BYTE> EncodeGridDim(const PaperSize& grid) {
    std::vector<BYTE> out;
    PutDouble(out, grid.width);
    PutDouble(out, grid.height);
    // The unit code follows the two doubles at offset 16; the four zero bytes bring the record to
    // 24.
    PutInt(out, static_cast<std::uint32_t>(grid.unit));
    PutInt(out, 0);
    return out;
}

std::optional<PaperSize> DecodeGridDim(const std::vector<BYTE>& data) {
    if (data.size() != kGridDimSize)
        return std::nullopt;
    PaperSize grid;
    grid.width = GetDouble(data, 0);
    grid.height = GetDouble(data, 8);
    grid.unit = static_cast<int>(GetInt(data, 16));
    // A damaged value must not give the page a grid it cannot draw.
    if (!std::isfinite(grid.width) || !std::isfinite(grid.height) || grid.width < 0 ||
        grid.height < 0 || !IsValidUnit(grid.unit)) {
        return std::nullopt;
    }
    return grid;
}

std::vector<BYTE> EncodePaneSizes(const PaneSizes& s) {
    std::vector<BYTE> out;
    // Pair i is written at offset i*8, width first, so the floating height sits at offset 20.
    for (const auto& pair : {s.horizontal, s.vertical, s.floating}) {
        PutInt(out, static_cast<std::uint32_t>(pair[0]));
        PutInt(out, static_cast<std::uint32_t>(pair[1]));
    }
    return out;
}

std::optional<PaneSizes> DecodePaneSizes(const std::vector<BYTE>& data) {
    if (data.size() != kPaneSizesSize)
        return std::nullopt;
    PaneSizes s;
    // Pointers in write order, so the loop reads back the same offsets EncodePaneSizes wrote.
    std::array<std::int32_t, 2>* pairs[] = {&s.horizontal, &s.vertical, &s.floating};
    for (int i = 0; i < 3; ++i) {
        (*pairs[i])[0] = static_cast<std::int32_t>(GetInt(data, i * 8));
        (*pairs[i])[1] = static_cast<std::int32_t>(GetInt(data, i * 8 + 4));
    }
    return s;
}

namespace user_settings {

std::optional<DWORD> ReadDWord(const char* name) {
    auto raw = ReadRaw(name, REG_DWORD);
    // A DWORD value of any size other than 4 bytes is treated as unreadable.
    if (!raw || raw->size() != 4)
        return std::nullopt;
    return GetInt(*raw, 0);
}

std::optional<std::string> ReadString(const char* name) {
    auto raw = ReadRaw(name, REG_SZ);
    if (!raw)
        return std::nullopt;
    std::string s(raw->begin(), raw->end());
    // Stored strings carry their terminator and may be padded (the recent templates are 261
    // bytes), so the text ends at the first zero byte: a 261-byte value holding a 10-character
    // path gives 10 characters.
    std::size_t zero = s.find('\0');
    if (zero != std::string::npos)
        s.resize(zero);
    return s;
}

std::optional<std::vector<BYTE>> ReadBinary(const char* name) {
    return ReadRaw(name, REG_BINARY);
}

bool WriteDWord(const char* name, DWORD value) {
    // The DWORD's own 4 bytes, in host byte order.
    return WriteRaw(name, REG_DWORD, &value, sizeof value);
}

bool WriteString(const char* name, const std::string& value) {
    // size + 1 writes the terminating zero along with the text.
    return WriteRaw(name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

bool WriteBinary(const char* name, const std::vector<BYTE>& data) {
    return WriteRaw(name, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
}

bool KeyExists() {
    HKEY key = OpenUserKey(KEY_READ);
    if (!key)
        return false;
    RegCloseKey(key);
    return true;
}

std::string ReadFolder(const char* name) {
    RegKeyPair pair(designer_keys::kKey, HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER,
                    HKEY_CURRENT_USER);
    char buffer[261] = {};
    // The size passed leaves the last byte free. The value is then forced to end there, even if
    // the read filled all 260 bytes without a terminator.
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    // A value that is not a string gives an empty result, the same as a missing one.
    if (pair.ReadValue(name, buffer, &size, &type) != ERROR_SUCCESS || type != REG_SZ)
        return {};
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

}  // namespace user_settings

void EditingSettings::Load(CPageStyleManager& manager, std::string& currentPrinter) {
    using namespace user_settings;
    // Each value is read on its own; one missing or damaged value leaves that field as it was and
    // does not stop the rest.
    if (auto v = ReadDWord("UseGrid"))
        manager.UseGrid = *v;
    if (auto v = ReadDWord("GridVisible"))
        manager.GridVisible = *v;
    if (auto raw = ReadBinary("GridDim")) {
        if (auto grid = DecodeGridDim(*raw))
            manager.gridDim = *grid;
    }
    if (auto v = ReadDWord("ShowZOrder"))
        manager.toolManager.ShowZOrder = *v;
    if (auto v = ReadString("CurrentPrinter"))
        currentPrinter = v->substr(0, 260);
    if (auto v = ReadDWord("UseMargin"))
        manager.UseMargin = *v;
    if (auto v = ReadDWord("ShowMargin"))
        manager.ShowMargin = *v;
}

void EditingSettings::Save(const CPageStyleManager& manager, const std::string& currentPrinter) {
    using namespace user_settings;
    // Each write stands alone; a failed write does not stop those after it.
    WriteDWord("UseGrid", manager.UseGrid);
    WriteDWord("GridVisible", manager.GridVisible);
    WriteBinary("GridDim", EncodeGridDim(manager.gridDim));
    WriteDWord("ShowZOrder", manager.toolManager.ShowZOrder);
    WriteString("CurrentPrinter", currentPrinter);
    WriteDWord("UseMargin", manager.UseMargin);
    WriteDWord("ShowMargin", manager.ShowMargin);
}

std::array<std::string, kRecentCount> LoadRecentTemplates() {
    std::array<std::string, kRecentCount> recent;
    // Read in order up to the first value that cannot be read (missing, not
    // text, or longer than the 260 characters of a path).
    for (int i = 0; i < kRecentCount; ++i) {
        // Names are numbered from 1: index 0 is MRU_Template_1.
        std::string name = "MRU_Template_" + std::to_string(i + 1);
        auto v = user_settings::ReadString(name.c_str());
        if (!v || v->size() > kRecentPathMax)
            break;
        recent[i] = *v;
    }
    return recent;
}

void SaveRecentTemplates(const std::array<std::string, kRecentCount>& recent) {
    for (int i = 0; i < kRecentCount; ++i) {
        std::string name = "MRU_Template_" + std::to_string(i + 1);
        // 261 bytes: the path cut to 260 and zero bytes after it.
        char value[kRecentPathMax + 1] = {};
        // copy cuts a longer path to 260 characters and leaves the rest zero. The full 261 bytes
        // are written through WriteRaw, so an empty entry is still stored as a value.
        recent[i].copy(value, kRecentPathMax);
        WriteRaw(name.c_str(), REG_SZ, value, sizeof value);
    }
}

void AddRecentTemplate(std::array<std::string, kRecentCount>& recent, const std::string& path) {
    // An empty path leaves the list unchanged.
    if (path.empty())
        return;
    // k: the last entry equal to the path without regard to case.
    int k = 0;
    for (int i = 0; i < kRecentCount; ++i) {
        if (platform::ascii::EqualsNoCase(recent[i], path))
            k = i + 1;
    }
    // Example: {a, b, c, d, e} with a path "C" matching c gives k = 3 and last = 2; b is copied
    // over c and a over b, giving {C, a, b, d, e}. With no match, last = 4 and e falls off. If two
    // entries match, only the later one goes.
    const int last = k > 0 ? k - 1 : kRecentCount - 1;
    for (int i = last; i > 0; --i)
        recent[i] = recent[i - 1];
    recent[0] = path;
}
