// The information cache: its bytes, its validity, damaged entries, the
// registry hives it lives in, and registration from it without loading.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "decoder/plugin_manager/plugin_manager.h"
#include "decoder/plugin_manager/tests/pim_test_support.h"
#include "platform/debug_output.h"

using namespace pim_test;
using namespace std::string_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian: the low byte goes first, so 0x8000 becomes the bytes 0x00, 0x80.
void U16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void U32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void U64(Bytes& b, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Pads with zero bytes up to `width` and cuts longer strings. A string of `width` characters or
// more therefore gets no terminating NUL.
void Text(Bytes& b, const std::string& s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        b.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
}
// Copies every byte, embedded NULs included, and adds no terminator.
void Raw(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
}

// A cache entry made by hand for one format with the test decoder's values,
// named `name`, listing `list` ("FAK\0FAKE\0\0" as raw bytes).
Bytes HandMadeEntry(std::uint16_t flags, FileStamp stamp, const std::string& name,
                    const std::string& principal, const std::string& list) {
    // Resulting layout: a length word of 18, then an 18-byte first block ending at offset 20
    // (order key at 2, flags at 4, size at 6, time at 10). Then the version at 18 (that is, the
    // first two bytes of the next block) and an information block length of 56 at 20. The name
    // runs from 30 to 70 and the format count sits at 74. The format block's length word at 78
    // precedes the block.
    Bytes b;
    U16(b, 18);
    U16(b, 0x8000);  // order key of a new record
    U16(b, flags);
    U32(b, stamp.size);
    U64(b, stamp.time);
    U16(b, 100);
    U16(b, 56);
    U32(b, 0);    // reserved
    U32(b, 100);  // interface version
    Text(b, name, 40);
    U32(b, 0);  // reserved
    U32(b, 1);  // one format
    Bytes f;
    U32(f, 0x004B4146);
    U32(f, 0x004B4146);
    Text(f, name + " image", 40);
    Text(f, principal, 8);
    Raw(f, list);
    Text(f, principal, 8);
    U32(f, 0x40);
    U32(f, 0);
    // The length is 15, so the NUL after the 14 characters is part of the stored text.
    Raw(f, std::string("made for tests", 15));
    // The format block is built separately so that its byte count can be written ahead of it. Here
    // that count is 97: 8 + 40 + 8 + 10 + 8 + 4 + 4 + 15.
    U16(b, static_cast<unsigned>(f.size()));
    b.insert(b.end(), f.begin(), f.end());
    return b;
}

// The explicit length of 10 keeps the embedded NULs. Construction from the literal alone would
// stop at the first one.
const std::string kFakeList("FAK\0FAKE\0\0", 10);

// An absent value reads as an empty vector, which the tests use to mean "no cache entry".
Bytes CachedBytes(PlugInManager& manager, const std::string& path) {
    auto value = manager.CacheKey(PIK_DECODER).ReadBinaryValue(path.c_str());
    return value ? Bytes(value->begin(), value->end()) : Bytes();
}

void SetModifiedTime(const std::string& path, time_t seconds, long nanoseconds) {
    // Both the access and the modification time get the same value, and the nanoseconds are kept
    // so tests can reach the 100 ns resolution of the stored time.
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Checks the exact bytes written at registration against the hand-made layout. It then plants a
// different hand-made value and expects a new manager to take its information without loading the
// module.
TEST(InfoCacheBytes, WrittenByteForByteAndReadBackFromAHandMadeValue) {
    PlugInFolder folder;
    const std::string path = folder.Add("FakeDecoder.ZPL");
    {
        PlugInManager manager;
        InitialiseOn(manager, folder);
        ASSERT_EQ(manager.Scan(PIK_DECODER), 1);
        // As written at registration (order key of the new record).
        EXPECT_EQ(
            CachedBytes(manager, path),
            HandMadeEntry(PIF_VALID | PIF_USABLE, StampOfFile(path), "Fake", "FAK", kFakeList));
    }
    // A hand-made value with other information is believed without loading.
    const Bytes handMade = HandMadeEntry(PIF_VALID | PIF_USABLE, StampOfFile(path), "Hand Made",
                                         "HMD", std::string("HMD\0HMD2\0\0", 10));
    {
        // The value is written straight into the cache key, using the same key path the manager
        // reads.
        RegKeyPair key("Software\\ZYN Systems\\PlugIns\\InfoCache\\IDP",
                       platform::HKEY_CURRENT_USER, platform::HKEY_LOCAL_MACHINE,
                       platform::HKEY_LOCAL_MACHINE, platform::HKEY_CURRENT_USER);
        ASSERT_EQ(key.WriteBinaryValue(path.c_str(), handMade.data(),
                                       static_cast<DWORD>(handMade.size())),
                  0);
    }
    PlugInManager manager;
    InitialiseOn(manager, folder);
    platform::ScopedDebugCapture debug;
    ASSERT_EQ(manager.Scan(PIK_DECODER), 1);
    // No "PIM: Loading" line means every field checked below came from the planted bytes.
    EXPECT_FALSE(debug.Contains("PIM: Loading"));
    ID_PlugIn* decoder = manager.Decoders()[0];
    auto info = decoder->Info();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->info.name, "Hand Made");
    EXPECT_EQ(info->info.version, 100);
    ASSERT_EQ(info->formats.size(), 1u);
    EXPECT_STREQ(info->formats[0].description, "Hand Made image");
    EXPECT_STREQ(info->formats[0].extension, "HMD");
    EXPECT_EQ(std::string(info->formats[0].extensionList, 10), "HMD\0HMD2\0\0"s);
    EXPECT_STREQ(info->formats[0].text, "made for tests");
    EXPECT_EQ(info->formats[0].capabilityFlags, 0x40u);
    EXPECT_TRUE(decoder->ListsExtension("hmd2"));
    // What the record would write now is the hand-made value (renumbered).
    Bytes renumbered = handMade;
    // Bytes 2 and 3 hold the order key. The record now has key 0 instead of the hand-made 0x8000,
    // so only those two bytes differ.
    renumbered[2] = 0;
    renumbered[3] = 0;
    decoder->WriteInfoCache(manager.CacheKey(PIK_DECODER));
    EXPECT_EQ(CachedBytes(manager, path), renumbered);
}

// Three formats vary the extension list (one with a lone NUL), the optional text (only the third
// has one) and signed reserved values. The test checks that decoding and re-encoding reproduce
// every field and the same bytes.
TEST(InfoCacheBytes, SeveralFormatsRoundTrip) {
    PlugInInfoCopy original;
    original.info.version = 100;
    std::strcpy(original.info.name, "Multi");
    for (int i = 0; i < 3; ++i) {
        IDP_FormatInfo f{};
        f.formatCode = 0x100u + static_cast<unsigned>(i);
        f.formatCode2 = 0x200u + static_cast<unsigned>(i);
        std::snprintf(f.description, sizeof f.description, "format %d", i);
        std::snprintf(f.extension, sizeof f.extension, "E%d", i);
        std::snprintf(f.extension2, sizeof f.extension2, "S%d", i);
        f.capabilityFlags = 0x00808040u + static_cast<unsigned>(i);
        f.reserved = -i;
        original.formats.push_back(f);
        original.extensionLists.push_back(i == 1 ? std::string(1, '\0')
                                                 : std::string("A\0BB\0\0", 6));
        original.texts.push_back(i == 2 ? std::optional<std::string>("note")
                                        : std::optional<std::string>());
    }
    original.Link();
    InfoCacheHeader header;
    header.orderKey = 3;
    header.flags = PIF_VALID | PIF_HAS_HELP;
    header.fileSize = 123456;
    header.fileTime = 0x0123456789ABCDEFull;
    const Bytes bytes = EncodeInfoCache(header, &original);
    const DecodedInfoCache decoded = DecodeInfoCache(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.complete);
    EXPECT_EQ(decoded.header.orderKey, 3);
    EXPECT_EQ(decoded.header.fileTime, header.fileTime);
    ASSERT_NE(decoded.info, nullptr);
    const PlugInInfoCopy& copy = *decoded.info;
    EXPECT_EQ(copy.info.formatCount, 3);
    // After decoding, the copy's info must point into its own formats vector, not at the
    // original's.
    EXPECT_EQ(copy.info.formats, copy.formats.data());
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The raw comparison stops at extensionList because that member points into each copy's
        // own storage and differs between copies. Fields after it are compared one by one.
        EXPECT_EQ(std::memcmp(&copy.formats[i], &original.formats[i],
                              offsetof(IDP_FormatInfo, extensionList)),
                  0);
        EXPECT_EQ(copy.formats[i].capabilityFlags, original.formats[i].capabilityFlags);
        EXPECT_EQ(copy.formats[i].reserved, original.formats[i].reserved);
        EXPECT_STREQ(copy.formats[i].extension2, original.formats[i].extension2);
        EXPECT_EQ(copy.extensionLists[i], original.extensionLists[i]);
        EXPECT_EQ(copy.texts[i], original.texts[i]);
    }
    // Re-encoding the copy gives the same bytes.
    EXPECT_EQ(EncodeInfoCache(decoded.header, &copy), bytes);
}

// Damage is made at known offsets of the layout built by HandMadeEntry. Whatever the damage, the
// decoder must report the entry as incomplete and produce no information.
TEST(InfoCacheBytes, DamagedEntriesAreNeverComplete) {
    const Bytes good = HandMadeEntry(PIF_VALID | PIF_USABLE, {10, 20}, "Fake", "FAK", kFakeList);
    ASSERT_TRUE(DecodeInfoCache(good.data(), good.size()).complete);
    // Every truncation.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
        const DecodedInfoCache d = DecodeInfoCache(cut.data(), cut.size());
        EXPECT_FALSE(d.complete) << n;
        EXPECT_EQ(d.info, nullptr) << n;
        // The header counts as read only once all 20 bytes of the length word and first block are
        // present.
        EXPECT_EQ(d.haveHeader, n >= 20) << n;
    }
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    // Examples: changing byte 74 from 1 to 0xFF claims 255 formats. Setting the length at 78 from
    // 97 to 0xFF claims more bytes than remain. Setting it to 20 leaves too little room for the
    // fixed fields.
    const Damage damages[] = {
        {"first block shorter than 18", 0, 5},
        {"information block shorter than 56", 20, 30},
        {"format count huge", 74, 0xFF},
        {"format block longer than the rest", 78, 0xFF},
        {"format block too short for its fields", 78, 20},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        Bytes bad = good;
        bad[d.at] = d.value;
        EXPECT_FALSE(DecodeInfoCache(bad.data(), bad.size()).complete);
    }
    // An extension list without its end, and a text without its NUL.
    Bytes noEnd = good;
    // Dropping the last byte removes the text's NUL. Lowering the block length by one keeps the
    // length consistent, so only the missing terminator can make the entry incomplete.
    noEnd.resize(noEnd.size() - 1);
    noEnd[78] = static_cast<std::uint8_t>(noEnd[78] - 1);
    EXPECT_FALSE(DecodeInfoCache(noEnd.data(), noEnd.size()).complete);
}

// A first manager writes the entry. The case then alters the module or the stored bytes, and a
// second scan must reload exactly when the entry no longer matches. Every case must end with a
// complete entry describing the module as it is now.
TEST(InfoCacheValidity, ChangedModulesDamagedAndOldEntriesAreLoadedAgain) {
    struct Case {
        const char* what;
        int change;  // 0 none, 1 time, 2 size, 3 truncated entry, 4 version 99
        bool loads;
    };
    const Case cases[] = {
        {"unchanged", 0, false},      {"newer time", 1, true},  {"other size", 2, true},
        {"truncated entry", 3, true}, {"old version", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlugInFolder folder;
        const std::string path = folder.Add("FakeDecoder.ZPL");
        // A fixed modification time lets case 2 restore it exactly, so only the size differs
        // there.
        SetModifiedTime(path, 1600000000, 123456789);
        {
            PlugInManager manager;
            InitialiseOn(manager, folder);
            ASSERT_EQ(manager.Scan(PIK_DECODER), 1);
        }
        PlugInManager manager;
        InitialiseOn(manager, folder);
        RegKeyPair& key = manager.CacheKey(PIK_DECODER);
        Bytes entry = CachedBytes(manager, path);
        ASSERT_FALSE(entry.empty());
        if (c.change == 1)
            SetModifiedTime(path, 1600000000, 123456800);  // 100 ns later
        if (c.change == 2) {
            std::ofstream(path, std::ios::app) << "x";
            SetModifiedTime(path, 1600000000, 123456789);
        }
        if (c.change == 3)
            entry.resize(entry.size() - 3);
        // Offset 18 is the low byte of the version word, so 100 becomes 99.
        if (c.change == 4)
            entry[18] = 99;
        // The value is written back every time, even unchanged, so every case goes through the
        // same read path.
        ASSERT_EQ(
            key.WriteBinaryValue(path.c_str(), entry.data(), static_cast<DWORD>(entry.size())), 0);
        platform::ScopedDebugCapture debug;
        ASSERT_EQ(manager.Scan(PIK_DECODER), 1);
        EXPECT_EQ(debug.Contains("PIM: Loading"), c.loads);
        EXPECT_NE(manager.Decoders()[0]->Info(), nullptr);
        // Rewritten for the module as it is now.
        const DecodedInfoCache now =
            DecodeInfoCache(CachedBytes(manager, path).data(), CachedBytes(manager, path).size());
        ASSERT_TRUE(now.complete);
        EXPECT_EQ(now.header.fileTime, StampOfFile(path).time);
        EXPECT_EQ(now.header.fileSize, StampOfFile(path).size);
        EXPECT_EQ(now.header.version, 100);
    }
}

// A module that is not a usable decoder gets only the 20-byte first block, with PIF_VALID cleared.
// Later scans trust that entry, skip the module without loading it, and leave it out of decoder
// lookup.
TEST(InfoCacheValidity, ADecoderWithoutPageDecodeIsCachedAsNoPlugInAndNeverLoadedAgain) {
    PlugInFolder folder;
    const std::string path = folder.Add("NoPageDecode.ZPL");
    {
        PlugInManager manager;
        InitialiseOn(manager, folder);
        EXPECT_EQ(manager.Scan(PIK_DECODER), 0);
        const Bytes entry = CachedBytes(manager, path);
        ASSERT_EQ(entry.size(), 20u);  // the first block only
        EXPECT_EQ(entry[4] & PIF_VALID, 0);
    }
    PlugInManager manager;
    InitialiseOn(manager, folder);
    platform::ScopedDebugCapture debug;
    EXPECT_EQ(manager.Scan(PIK_DECODER), 0);
    EXPECT_FALSE(debug.Contains("PIM: Loading"));
    const std::vector<std::uint8_t> photo = FakePhoto(2, 2, 1);
    IDP_OpenParams params = OpenParams("/p/x.fak", photo);
    EXPECT_EQ(manager.FindDecoder(&params, nullptr, nullptr), nullptr);
}

TEST(InfoCacheFileTime, WindowsFileTimeFromTheModificationTime) {
    struct Case {
        std::int64_t seconds;
        long nanoseconds;
        std::uint64_t expected;
    };
    // The results are 100 ns ticks counted from 1601. Example: 1 s and 500 ns gives
    // 116444736000000000 + 10000000 + 5. Anything below 100 ns is dropped, and -11644473600 s
    // lands on the 1601 epoch, giving 0.
    const Case cases[] = {
        {0, 0, 116444736000000000ull},   {0, 99, 116444736000000000ull},  // below 100 ns
        {1, 500, 116444736010000005ull}, {1600000000, 123456789, 132444736001234567ull},
        {-11644473600LL, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowsFileTime(c.seconds, c.nanoseconds), c.expected) << c.seconds;
    PlugInFolder folder;
    const std::string path = folder.Add("FakeDecoder.ZPL");
    SetModifiedTime(path, 1600000000, 123456789);
    EXPECT_EQ(StampOfFile(path).time, 132444736001234567ull);
    // A file that does not exist stamps as zero time and zero size.
    EXPECT_EQ(StampOfFile(folder.Dir() + "/missing.ZPL").time, 0u);
    EXPECT_EQ(StampOfFile(folder.Dir() + "/missing.ZPL").size, 0u);
}

// ---- the two hives ---------------------------------------------------------------

TEST(InfoCacheHives, RefusedMachineWriteFallsBackToTheUserAndAGoodOneRemovesIt) {
    {
        // The machine hive file is created and then made read-only, so writing the entry to it
        // fails and the entry must end up in the user's hive instead.
        PlugInFolder folder;
        const std::string path = folder.Add("FakeDecoder.ZPL");
        folder.Hives().WriteMachine("Windows Registry Editor Version 5.00\r\n\r\n");
        ASSERT_EQ(::chmod(folder.Hives().MachinePath().c_str(), 0444), 0);
        PlugInManager manager;
        InitialiseOn(manager, folder);
        ASSERT_EQ(manager.Scan(PIK_DECODER), 1);
        // Either spelling of the key path in the user hive's text counts as the entry being there.
        EXPECT_EQ(folder.Hives().ReadUser().find("InfoCache\\\\IDP") != std::string::npos ||
                      folder.Hives().ReadUser().find("InfoCache\\IDP") != std::string::npos,
                  true);
        EXPECT_FALSE(CachedBytes(manager, path).empty());
        EXPECT_EQ(folder.Hives().ReadMachine().find("FakeDecoder"), std::string::npos);
    }
    {
        // Once a machine write succeeds, the older user copy must be deleted, so that the user's
        // hive cannot keep overriding the machine entry.
        PlugInFolder folder;
        const std::string path = folder.Add("FakeDecoder.ZPL");
        // An old copy in the user's hive first (written there alone).
        {
            RegKeyPair user("Software\\ZYN Systems\\PlugIns\\InfoCache\\IDP",
                            platform::HKEY_CURRENT_USER, platform::HKEY_CURRENT_USER, nullptr,
                            nullptr);
            // Three bytes are shorter than any header, so this copy is damaged and forces a load.
            const Bytes old = {1, 2, 3};
            ASSERT_EQ(user.WriteBinaryValue(path.c_str(), old.data(), 3), 0);
        }
        ASSERT_NE(folder.Hives().ReadUser().find("FakeDecoder"), std::string::npos);
        PlugInManager manager;
        InitialiseOn(manager, folder);
        platform::ScopedDebugCapture debug;
        ASSERT_EQ(manager.Scan(PIK_DECODER), 1);
        EXPECT_TRUE(debug.Contains("PIM: Loading"));  // the old copy is damaged
        EXPECT_NE(folder.Hives().ReadMachine().find("FakeDecoder"), std::string::npos);
        EXPECT_EQ(folder.Hives().ReadUser().find("FakeDecoder"), std::string::npos);
    }
}

// Both hives hold a valid entry for the same stamp. Only the user's lacks PIF_USABLE, so the
// record ends up disabled exactly when the user's entry wins.
TEST(InfoCacheHives, TheUsersEntryIsReadFirst) {
    PlugInFolder folder;
    const std::string path = folder.Add("FakeDecoder.ZPL");
    const FileStamp stamp = StampOfFile(path);
    const Bytes machine = HandMadeEntry(PIF_VALID | PIF_USABLE, stamp, "Machine", "FAK", kFakeList);
    const Bytes user = HandMadeEntry(PIF_VALID, stamp, "User", "FAK", kFakeList);  // disabled
    const char* key = "Software\\ZYN Systems\\PlugIns\\InfoCache\\IDP";
    {
        // Each pair names one hive in every slot, so each value lands only in that hive.
        RegKeyPair m(key, platform::HKEY_LOCAL_MACHINE, platform::HKEY_LOCAL_MACHINE, nullptr,
                     nullptr);
        ASSERT_EQ(
            m.WriteBinaryValue(path.c_str(), machine.data(), static_cast<DWORD>(machine.size())),
            0);
        RegKeyPair u(key, platform::HKEY_CURRENT_USER, platform::HKEY_CURRENT_USER, nullptr,
                     nullptr);
        ASSERT_EQ(u.WriteBinaryValue(path.c_str(), user.data(), static_cast<DWORD>(user.size())),
                  0);
    }
    PlugInManager manager;
    InitialiseOn(manager, folder);
    ASSERT_EQ(manager.Scan(PIK_DECODER), 1);
    ID_PlugIn* decoder = manager.Decoders()[0];
    EXPECT_STREQ(decoder->Info()->info.name, "User");
    EXPECT_FALSE(decoder->IsUsable());
    void* image = nullptr;
    // Null open parameters are enough here: the disabled record refuses the call without loading
    // the module.
    EXPECT_EQ(decoder->OpenImage(nullptr, &image), IDP_ERR_PLUGIN_UNUSABLE);
    EXPECT_FALSE(decoder->IsLoaded());
}

// The option is read as soon as the manager is constructed, before Initialise. Only a one-byte
// binary value of 0 turns handling off. A missing value, a DWORD of 0 or two zero bytes all leave
// it on.
TEST(InfoCacheOptions, HandleExceptionsIsOneByte) {
    struct Case {
        const char* what;
        DWORD type;
        Bytes value;  // empty: no value
        bool on;
    };
    const Case cases[] = {
        {"missing", platform::REG_NONE, {}, true},
        {"one byte 0", platform::REG_BINARY, {0}, false},
        {"one byte 1", platform::REG_BINARY, {1}, true},
        {"a number 0", platform::REG_DWORD, {0, 0, 0, 0}, true},
        {"two bytes 0", platform::REG_BINARY, {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh private hives per case, so a value from one case cannot reach the next.
        platform::TempHives hives;
        if (!c.value.empty()) {
            RegKeyPair key(kPlugInsKey, platform::HKEY_CURRENT_USER, platform::HKEY_LOCAL_MACHINE,
                           platform::HKEY_LOCAL_MACHINE, platform::HKEY_CURRENT_USER);
            ASSERT_EQ(key.WriteValue("HandleExceptions", c.type, c.value.data(),
                                     static_cast<DWORD>(c.value.size())),
                      0);
        }
        PlugInManager manager;
        EXPECT_EQ(manager.HandlesExceptions(), c.on);
    }
}

// A disable written with RewriteInfoCache must be read back from the cache after a restart,
// without loading any module.
TEST(InfoCacheRewrite, ADisabledPlugInStaysDisabledAfterARestart) {
    PlugInFolder folder;
    folder.Add("FakeDecoder.ZPL");
    folder.Add("DupB.ZPL");
    {
        PlugInManager manager;
        InitialiseOn(manager, folder);
        ASSERT_EQ(manager.Scan(PIK_DECODER), 2);
        RecordNamed(manager, "DupB.ZPL")->Disable();
        manager.RewriteInfoCache(PIK_DECODER);
    }
    PlugInManager manager;
    InitialiseOn(manager, folder);
    platform::ScopedDebugCapture debug;
    ASSERT_EQ(manager.Scan(PIK_DECODER), 2);
    EXPECT_FALSE(debug.Contains("PIM: Loading"));
    EXPECT_FALSE(RecordNamed(manager, "DupB.ZPL")->IsUsable());
    EXPECT_TRUE(RecordNamed(manager, "FakeDecoder.ZPL")->IsUsable());
    const std::vector<std::uint8_t> photo = FakePhoto(3, 2, 5);
    IDP_OpenParams params = OpenParams("/p/x.jpg", photo);
    // No decoder takes the .jpg. Because "DupB" never appears in the debug output, the disabled
    // record is passed over without even being named.
    EXPECT_EQ(manager.FindDecoder(&params, nullptr, nullptr), nullptr);
    EXPECT_FALSE(debug.Contains("DupB"));
}

}  // namespace
