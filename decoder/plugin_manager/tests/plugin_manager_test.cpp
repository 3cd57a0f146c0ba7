// The plug-in manager with real plug-in builds: the kinds, the tables,
// initialisation, the scan, loading and its failures, the wrappers and the
// choice of a decoder.
#include "decoder/plugin_manager/plugin_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "decoder/plugin_manager/tests/pim_test_support.h"
#include "platform/debug_output.h"

using namespace pim_test;

namespace {

// ---- kinds and tables ----------------------------------------------------------

TEST(PlugInKinds, PrefixesCacheKeysAndRequiredEntryPoints) {
    // Each row gives one kind bit, the prefix and cache key its table entry must hold, its slot
    // count, and its required entry point names in slot order.
    struct Case {
        unsigned bit;
        const char* prefix;
        const char* cacheKey;
        int count;
        std::vector<std::string> required;
    };
    // The vector comparison below is element by element, so each required list must also match the
    // order of the kind's slots. Slot counts differ by kind: 20 each for archive, camera and
    // decoder, 16 for encoder, 7 for command and 8 for pane.
    const Case cases[] = {
        {PIK_ARCHIVE,
         "AMP",
         "InfoCache\\AMP",
         20,
         {"Init", "GetPlugInInfo", "OpenArchive", "CloseArchive", "GetArchiveInfo", "FileDecode"}},
        {PIK_CAMERA,
         "DCP",
         "InfoCache\\DCP",
         20,
         {"Init", "GetPlugInInfo", "Connect", "Disconnect", "GetDirInfo", "FreeDirInfo",
          "FreeFileInfo", "GetFileInfo", "GetFile"}},
        {PIK_DECODER,
         "IDP",
         "InfoCache\\IDP",
         20,
         {"Init", "GetPlugInInfo", "OpenImage", "CloseImage", "GetImageInfo", "GetPageInfo",
          "PageDecode"}},
        {PIK_ENCODER,
         "IEP",
         "InfoCache\\IEP",
         16,
         {"Init", "GetPlugInInfo", "GetValidPixelFormats", "ImageEncode"}},
        {PIK_COMMAND, "CXP", "InfoCache\\CXP", 7, {"Init", "GetPlugInInfo", "InvokeCommand"}},
        {PIK_PANE, "PXP", "InfoCache\\PXP", 8, {"Init", "GetPlugInInfo", "StartPane"}},
    };
    // SCOPED_TRACE tags any failure inside the loop with the prefix, so a failing row can be told
    // apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const PlugInKind& kind = KindOf(c.bit);
        EXPECT_STREQ(kind.prefix, c.prefix);
        EXPECT_STREQ(kind.cacheKey, c.cacheKey);
        // ASSERT rather than EXPECT, because the loop below indexes entryPoints up to this count.
        ASSERT_EQ(kind.entryPointCount, c.count);
        // Collects the names of the slots flagged required, in slot order.
        std::vector<std::string> required;
        for (int i = 0; i < kind.entryPointCount; ++i) {
            if (kind.entryPoints[i].required)
                required.push_back(kind.entryPoints[i].name);
        }
        EXPECT_EQ(required, c.required);
        // The common slots name what they say.
        EXPECT_STREQ(kind.entryPoints[kind.initSlot].name, "Init");
        EXPECT_STREQ(kind.entryPoints[kind.freeSlot].name, "Free");
        EXPECT_STREQ(kind.entryPoints[kind.infoSlot].name, "GetPlugInInfo");
        EXPECT_STREQ(kind.entryPoints[kind.showDialogSlot].name, "ShowPlugInDialog");
        EXPECT_STREQ(kind.entryPoints[kind.helpSlot].name, "Help");
        EXPECT_STREQ(kind.entryPoints[kind.errorHandlerSlot].name, "ErrorHandler");
    }
    // The decoder's slots as the wrappers use them.
    const PlugInKind& idp = KindOf(PIK_DECODER);
    // The IDP_SLOT_ constants are fixed indices into the decoder kind's table. Each one is checked
    // to land on the entry point of its own name.
    EXPECT_STREQ(idp.entryPoints[IDP_SLOT_OpenImage].name, "OpenImage");
    EXPECT_STREQ(idp.entryPoints[IDP_SLOT_PageDecode].name, "PageDecode");
    EXPECT_STREQ(idp.entryPoints[IDP_SLOT_GetMetadata].name, "GetMetadata");
    EXPECT_STREQ(idp.entryPoints[IDP_SLOT_PreTranslateMessage].name, "PreTranslateMessage");
}

// Smallest record the table templates accept. OrderKey and Path are what the sorted table orders
// by.
struct Item {
    std::uint16_t key;
    std::string path;
    std::uint16_t OrderKey() const { return key; }
    const std::string& Path() const { return path; }
};

// Capacity is 0 before the first Append, becomes 32 on it, and grows by 64 each time it fills.
// Appends 1 to 32 fit in 32, the 33rd makes it 96, and the 97th makes it 160.
TEST(PlugInTables, StartAt32AndGrowBy64) {
    Table<Item> table;
    EXPECT_EQ(table.Capacity(), 0);
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        // The records are handed over as raw pointers and are never deleted here.
        table.Append(new Item{0, "x"});
        capacities.push_back(table.Capacity());
    }
    EXPECT_EQ(capacities[0], 32);
    EXPECT_EQ(capacities[31], 32);
    EXPECT_EQ(capacities[32], 96);
    EXPECT_EQ(capacities[96], 160);
    EXPECT_EQ(table.Count(), 100);
}

// Order is by OrderKey ascending, and ties go by file name compared without case. The folder part
// is ignored. Full paths would put "C:beta.ZPL" after "/p/zeta.ZPL", since '/' sorts before 'C'. A
// case-sensitive compare would put "Z" before "y".
TEST(PlugInTables, SortedByOrderKeyThenFileNameWithoutCase) {
    STable<Item> table;
    const Item items[] = {{0x8000, "/p/zeta.ZPL"}, {2, "/p/b.zpl"}, {0x8000, "/p/Alpha.ZPL"},
                          {1, "/q/Z.ZPL"},         {1, "/a/y.ZPL"}, {0x8000, "C:beta.ZPL"},
                          {2, "/p/A.ZPL"}};
    for (const Item& item : items)
        table.Insert(new Item(item));
    std::vector<std::string> order;
    for (Item* item : table)
        order.push_back(item->path);
    EXPECT_EQ(order, (std::vector<std::string>{"/a/y.ZPL", "/q/Z.ZPL", "/p/A.ZPL", "/p/b.zpl",
                                               "/p/Alpha.ZPL", "C:beta.ZPL", "/p/zeta.ZPL"}));
    // A non-owning table leaves its records alone.
    Item kept{0, "k"};
    {
        // Built with false, the table does not delete its records, so a stack object may be
        // inserted. The check after the scope shows it was left untouched.
        STable<Item> refs(false);
        refs.Insert(&kept);
    }
    EXPECT_EQ(kept.key, 0);
}

// ---- initialisation --------------------------------------------------------------

TEST(PlugInManagerInit, HostTextsAreCutAndTheFolderIsTheModulesOwn) {
    PlugInFolder folder;
    PlugInManager manager;
    const std::string longText(100, 'a');
    const std::string longName(100, 'b');
    // Both texts are cut to fixed lengths: 100 characters of host text keep the first 39, and 100
    // of host name keep the first 35. The folder defaults to the host module's own directory with
    // a trailing slash.
    manager.Initialise(folder.HostModule(), longText.c_str(), longName.c_str(), 7, 1);
    EXPECT_EQ(manager.InitInfo().hostKind, 1);
    EXPECT_EQ(std::string(manager.InitInfo().hostText), std::string(39, 'a'));
    EXPECT_EQ(std::string(manager.InitInfo().hostName), std::string(35, 'b'));
    EXPECT_EQ(manager.ReportOption(), 1);
    EXPECT_EQ(manager.PlugInFolder(), folder.Dir() + "/");

    // A second Initialise replaces the earlier values rather than keeping them.
    manager.Initialise(folder.HostModule(), "t", "n", 0, 0);
    EXPECT_EQ(manager.InitInfo().hostKind, 0);
    EXPECT_STREQ(manager.InitInfo().hostName, "n");
}

// A PIFolder value overrides the plug-in folder. An absolute value is used with a single trailing
// slash, added only when absent. A relative value is resolved against the module's folder.
TEST(PlugInManagerInit, PIFolderNamesAnotherFolder) {
    PlugInFolder folder;
    struct Case {
        std::string value;
        std::string expected;
    };
    const std::string dir = folder.Dir();
    const Case cases[] = {
        {"/opt/decoders", "/opt/decoders/"},
        {"/opt/decoders/", "/opt/decoders/"},
        {"extra", dir + "/extra/"},  // relative to the module's folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        {
            // Scoped so the key object is gone before the manager reads the value. The size passed
            // includes the terminating NUL.
            RegKeyPair key(kPlugInsKey, platform::HKEY_CURRENT_USER, platform::HKEY_CURRENT_USER,
                           platform::HKEY_LOCAL_MACHINE, platform::HKEY_LOCAL_MACHINE);
            ASSERT_EQ(key.WriteValue("PIFolder", platform::REG_SZ, c.value.c_str(),
                                     static_cast<DWORD>(c.value.size() + 1)),
                      0);
        }
        // A fresh manager is made for each case, because Initialise is where the value is read.
        PlugInManager manager;
        InitialiseOn(manager, folder);
        EXPECT_EQ(manager.PlugInFolder(), c.expected);
    }
}

// ---- scanning and loading --------------------------------------------------------

TEST(PlugInManagerScan, FolderWithoutModulesGivesNothingAndKeepsTheCurrentDirectory) {
    PlugInFolder folder;
    // Neither a folder whose name ends in .ZPL nor a file with another extension counts as a
    // module.
    std::filesystem::create_directories(folder.Dir() + "/sub.ZPL");  // a folder, not a module
    {
        std::ofstream other(folder.Dir() + "/readme.txt");
        other << "not a plug-in";
    }
    // The process current directory must be the same after Scan as before it.
    const std::string before = CurrentDirectory();
    PlugInManager manager;
    InitialiseOn(manager, folder);
    EXPECT_EQ(manager.Scan(PIK_DECODER), 0);
    EXPECT_EQ(CurrentDirectory(), before);
    EXPECT_EQ(manager.Decoders().Count(), 0);
}

// "fake.zpl" is registered, so the extension match ignores case. The copy named "PageDecoder.ZPL"
// counts as the host module: it is neither registered nor loaded, and no debug line names it. Scan
// answers 2, the number registered.
TEST(PlugInManagerScan, RegistersDecodersWithoutCaseAndSkipsItsOwnModule) {
    PlugInFolder folder;
    folder.Add("FakeDecoder.ZPL", "fake.zpl");
    folder.Add("DupB.ZPL");
    folder.Add("FakeDecoder.ZPL", "PageDecoder.ZPL");  // the host module itself
    const std::string before = CurrentDirectory();
    PlugInManager manager;
    InitialiseOn(manager, folder);
    // Capture starts before Scan so that its Loading and Unloading lines are recorded.
    platform::ScopedDebugCapture debug;
    EXPECT_EQ(manager.Scan(PIK_DECODER), 2);
    EXPECT_EQ(CurrentDirectory(), before);
    ASSERT_EQ(manager.Decoders().Count(), 2);
    EXPECT_EQ(RecordNamed(manager, "PageDecoder.ZPL"), nullptr);
    EXPECT_FALSE(debug.Contains("PageDecoder.ZPL"));
    // Renumbered by position; registered, then unloaded again.
    for (int i = 0; i < manager.Decoders().Count(); ++i) {
        ID_PlugIn* decoder = manager.Decoders()[i];
        EXPECT_EQ(decoder->OrderKey(), i);
        EXPECT_FALSE(decoder->IsLoaded());
        EXPECT_EQ(decoder->Flags() & (PIF_VALID | PIF_USABLE), PIF_VALID | PIF_USABLE);
        EXPECT_EQ(decoder->Path().front(), '/');
    }
    EXPECT_TRUE(debug.Contains("PIM: Loading " + folder.Dir() + "/DupB.ZPL"));
    EXPECT_TRUE(debug.Contains("PIM: Unloading " + folder.Dir() + "/DupB.ZPL"));
    // The information is known without the module.
    char text[64];
    RecordNamed(manager, "DupB.ZPL")->GetText(1, text, sizeof text);
    EXPECT_STREQ(text, "Dup B");
    RecordNamed(manager, "fake.zpl")->GetText(2, text, sizeof text);
    EXPECT_STREQ(text, "FAK");
    RecordNamed(manager, "fake.zpl")->GetText(0, text, sizeof text);
    EXPECT_STREQ(text, "fake.zpl");
    RecordNamed(manager, "fake.zpl")->GetText(3, text, 5);
    EXPECT_EQ(std::string(text), folder.Dir().substr(0, 4));
    // Other kinds are not registered by a decoder scan; a scan of them finds
    // no plug-in of theirs in a decoder module.
    EXPECT_EQ(manager.Scan(PIK_ARCHIVE | PIK_ENCODER | PIK_PANE), 0);
}

// Every broken plug-in: what Load answers, whether it is registered and
// cached, what the debug output says; the good decoder beside it still works.
TEST(PlugInManagerScan, BrokenPlugInsAreRefusedAndTheOthersWork) {
    // Row fields: the broken build's file, what Load answers, whether Scan still registers it,
    // whether its information is cached under the decoder key, and a text the debug output must
    // contain (null when unchecked).
    struct Case {
        const char* file;
        int load;
        bool registered;
        bool cached;
        const char* debugText;
    };
    // The outcomes differ by failure. A missing entry point is cached but not registered. A
    // failing Init is neither. A failing GetPlugInInfo is registered but not cached. A module that
    // cannot be loaded is neither, and the loader's reason reaches the debug output.
    const Case cases[] = {
        {"NoPageDecode.ZPL", PIL_ENTRY_MISSING, false, true, nullptr},
        {"NoInit.ZPL", PIL_ENTRY_MISSING, false, true, nullptr},
        {"InitFails.ZPL", PIL_INIT_FAILED, false, false, nullptr},
        {"InfoFails.ZPL", PIL_INFO_FAILED, true, false, nullptr},
        {"NotElf.ZPL", PIL_NOT_LOADABLE, false, false, "PIM: LoadLibrary failed on "},
        {"NeedsLibrary.ZPL", PIL_NOT_LOADABLE, false, false, "libcv_pim_absent.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PlugInFolder folder;
        const std::string path = folder.Add(c.file);
        folder.Add("FakeDecoder.ZPL");
        PlugInManager manager;
        InitialiseOn(manager, folder);
        {
            // A record built directly shows Load's answer apart from Scan. It is destroyed at the
            // end of the scope, before the scan runs.
            ID_PlugIn record(manager, path, StampOfFile(path));
            EXPECT_EQ(record.Load(), c.load);
            // A failed Load never leaves the module loaded.
            EXPECT_FALSE(record.IsLoaded() && c.load != PIL_OK);
        }
        platform::ScopedDebugCapture debug;
        manager.Scan(PIK_DECODER);
        PlugIn* record = RecordNamed(manager, c.file);
        EXPECT_EQ(record != nullptr, c.registered);
        // CacheKey gives the kind's key, whose binary values are named by full path.
        EXPECT_EQ(manager.CacheKey(PIK_DECODER).ReadBinaryValue(path.c_str()).has_value(),
                  c.cached);
        if (c.debugText != nullptr) {
            EXPECT_TRUE(debug.Contains(c.debugText)) << debug.text();
        }
        if (record != nullptr) {
            // Registered without information: never chosen by extension,
            // and its wrappers load it, fail, and answer -14.
            EXPECT_EQ(record->Info(), nullptr);
            void* image = nullptr;
            // With no information, the wrapper loads the module, fails, and answers
            // IDP_ERR_PLUGIN_UNUSABLE. A null params pointer is never reached.
            EXPECT_EQ(static_cast<ID_PlugIn*>(record)->OpenImage(nullptr, &image),
                      IDP_ERR_PLUGIN_UNUSABLE);
        }
        // The good decoder next to it.
        const std::vector<std::uint8_t> bitmap =
            Decode(manager, folder.Dir() + "/photo.fak", FakePhoto(4, 3, 9));
        // A 4×3 photo decodes to a 40-byte header plus 3 rows of 12 bytes each. At 3 bytes a
        // pixel, 4 pixels make 12, already a multiple of 4, so no padding is added.
        EXPECT_EQ(bitmap.size(), 40u + 12u * 3u);
    }
}

TEST(PlugInManagerWrappers, DisabledMissingAndUnloadable) {
    PlugInFolder folder;
    folder.Add("FakeDecoder.ZPL");
    PlugInManager manager;
    InitialiseOn(manager, folder);
    ASSERT_EQ(manager.Scan(PIK_DECODER), 1);
    ID_PlugIn* decoder = manager.Decoders()[0];

    // An entry point the decoder does not export: -4 (after loading it).
    EXPECT_EQ(decoder->Call<int32_t (*)(void*)>(IDP_SLOT_GetMetadata, nullptr),
              IDP_ERR_ENTRY_MISSING);
    // Call loads the module before looking up the slot, so it stays loaded even though the entry
    // point is absent.
    EXPECT_TRUE(decoder->IsLoaded());
    // The test decoder exports no ShowPlugInDialog either.
    EXPECT_EQ(decoder->ShowPlugInDialog(nullptr), IDP_ERR_ENTRY_MISSING);
    decoder->Unload();
    EXPECT_FALSE(decoder->IsLoaded());

    // A disabled plug-in answers -14 without being loaded.
    decoder->Disable();
    // The capture shows that a disabled decoder's wrappers answer without even trying to load it.
    platform::ScopedDebugCapture debug;
    const std::vector<std::uint8_t> photo = FakePhoto(2, 2, 1);
    IDP_OpenParams params = OpenParams("x.fak", photo);
    void* image = nullptr;
    EXPECT_EQ(decoder->OpenImage(&params, &image), IDP_ERR_PLUGIN_UNUSABLE);
    EXPECT_EQ(decoder->PageDecode(nullptr, nullptr, nullptr), IDP_ERR_PLUGIN_UNUSABLE);
    EXPECT_FALSE(decoder->IsLoaded());
    EXPECT_FALSE(debug.Contains("PIM: Loading"));
    // FindDecoder skips disabled decoders. With the only one disabled, it finds none.
    EXPECT_EQ(manager.FindDecoder(&params, nullptr, &image), nullptr);

    // A module that cannot be loaded: -14.
    const std::string notElf = folder.Add("NotElf.ZPL");
    // This record is made straight from the file, outside Scan.
    ID_PlugIn broken(manager, notElf, StampOfFile(notElf));
    EXPECT_EQ(broken.OpenImage(&params, &image), IDP_ERR_PLUGIN_UNUSABLE);
}

// ---- choosing a decoder ----------------------------------------------------------

TEST(PlugInManagerFind, ExtensionListersFirstInTableOrderThenLoadedDecoders) {
    // FindDecoder first asks decoders listing the extension, in table order. It then asks decoders
    // already loaded. An unloaded decoder that does not list the extension is never asked.
    PlugInFolder folder;
    folder.Add("AcceptAll.ZPL");
    folder.Add("DupA.ZPL");  // lists XYZ and jpg
    folder.Add("DupB.ZPL");  // lists JPG
    folder.Add("FakeDecoder.ZPL");
    PlugInManager manager;
    InitialiseOn(manager, folder);
    ASSERT_EQ(manager.Scan(PIK_DECODER), 4);
    auto* acceptAll = static_cast<ID_PlugIn*>(RecordNamed(manager, "AcceptAll.ZPL"));
    auto* dupA = static_cast<ID_PlugIn*>(RecordNamed(manager, "DupA.ZPL"));
    auto* dupB = static_cast<ID_PlugIn*>(RecordNamed(manager, "DupB.ZPL"));
    auto* fake = static_cast<ID_PlugIn*>(RecordNamed(manager, "FakeDecoder.ZPL"));
    ASSERT_TRUE(acceptAll && dupA && dupB && fake);
    const std::vector<std::uint8_t> photo = FakePhoto(2, 2, 1);
    const std::vector<std::uint8_t> other = {'n', 'o', 't', ' ', 'f', 'a', 'k', 'e', '!'};
    // Each found image is closed through the decoder that opened it, so every open is paired with
    // a close.
    auto find = [&](const char* path, const std::vector<std::uint8_t>& data, ID_PlugIn* preferred) {
        IDP_OpenParams params = OpenParams(path, data);
        void* image = nullptr;
        ID_PlugIn* found = manager.FindDecoder(&params, preferred, &image);
        if (found != nullptr) {
            EXPECT_EQ(found->CloseImage(image), 0);
        }
        return found;
    };
    // Nothing loaded yet: without a listed extension nobody is asked.
    EXPECT_EQ(find("/p/photo.bin", other, nullptr), nullptr);
    EXPECT_EQ(find("/p/photo", photo, nullptr), nullptr);
    EXPECT_FALSE(acceptAll->IsLoaded());
    // Listed extensions, any case, in table order.
    EXPECT_EQ(find("/p/photo.JPG", photo, nullptr), dupA);
    // Before anything is loaded only listers are asked, so AcceptAll must list this extension. It
    // stays loaded from here on.
    EXPECT_EQ(find("/p/photo.any", other, nullptr), acceptAll);
    // Now loaded, AcceptAll comes first in the table but after the listers.
    EXPECT_EQ(find("/p/photo.jpg", photo, nullptr), dupA);
    // A preferred decoder is asked before the table order.
    EXPECT_EQ(find("/p/photo.jpg", photo, dupB), dupB);
    // A lister that refuses the data: the next one, then the loaded others.
    EXPECT_EQ(find("/p/photo.fak", other, nullptr), acceptAll);
    // With no extension only loaded decoders are tried.
    EXPECT_EQ(find("/p/photo", other, nullptr), acceptAll);
    dupA->Disable();
    // With DupA disabled, DupB is the first lister left.
    EXPECT_EQ(find("/p/photo.jpg", photo, nullptr), dupB);
    // No handle place: the image is closed at once.
    IDP_OpenParams params = OpenParams("/p/photo.fak", photo);
    // With no place for the handle, the decoder is still returned and FindDecoder closes the image
    // itself.
    EXPECT_EQ(manager.FindDecoder(&params, nullptr, nullptr), fake);
    EXPECT_EQ(manager.FindDecoder(nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
