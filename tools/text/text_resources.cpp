/*
 * Serves the text tool's resources from tables compiled into the module: a string table, an image
 * table of embedded PNG bytes with their sizes, and the items of the insert-format menus, all
 * looked up by id. Icons and cursors are decoded on first request into storage that lives as long
 * as the module, and the same handle is returned on every later request. Bitmaps are decoded on
 * each call, except the placeholder, which is decoded once and shared. Format commands map onto
 * the string table's format codes by offset.
 */
#include "tools/text/text_resources.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <mutex>

#include "framework/designer_keys.h"
namespace text_res {
// Each size is kept in kImages by address and read only at lookup, so the table does not depend on
// the order in which translation units are initialised.
extern const unsigned char text_icon_png[];
extern const std::size_t text_icon_png_size;
extern const unsigned char text_cursor_png[];
extern const std::size_t text_cursor_png_size;
extern const unsigned char placeholder_png[];
extern const std::size_t placeholder_png_size;
extern const unsigned char rotate_0_png[];
extern const std::size_t rotate_0_png_size;
extern const unsigned char rotate_90_png[];
extern const std::size_t rotate_90_png_size;
extern const unsigned char rotate_180_png[];
extern const std::size_t rotate_180_png_size;
extern const unsigned char rotate_270_png[];
extern const std::size_t rotate_270_png_size;
}  // namespace text_res

namespace textres {

namespace {

struct StringEntry {
    int id;
    const char* text;
};

// The first entry with a matching id wins. Ids 10 to 21 hold the format codes in command order, so
// FormatCodeOfCommand reaches them by offset.
constexpr StringEntry kStrings[] = {
    {IDS_TOOL_NAME, "Text"},
    {IDS_MENU_PROPERTIES, "&Properties..."},
    {IDS_MENU_FORWARD, "Move Forward"},
    {IDS_MENU_BACKWARD, "Move Back"},
    {IDS_MENU_TO_FRONT, "Move to Front"},
    {IDS_MENU_TO_BACK, "Move to Back"},
    {IDS_JUSTIFY_LEFT, "Left justify"},
    {IDS_JUSTIFY_CENTER, "Center text"},
    {IDS_JUSTIFY_RIGHT, "Right justify"},
    {10, "%f"},
    {11, "%e"},
    {12, "%x"},
    {13, "%y"},
    {14, "%p"},
    {15, "%c"},
    {16, "%d"},
    {17, "%t"},
    {18, "%q"},
    {19, "%a"},
    {20, "%o"},
    {21, "%k"},
    {IDS_DEFAULT_FACE, "Arial"},
    {IDS_FORMAT_PAGE_COUNT, "%n"},
    {IDS_SETTINGS_KEY, designer_keys::kKey},
};

struct ImageEntry {
    int id;
    const unsigned char* data;
    const std::size_t* size;
};

const ImageEntry kImages[] = {
    {IDI_TOOL, text_res::text_icon_png, &text_res::text_icon_png_size},
    {IDB_PLACEHOLDER, text_res::placeholder_png, &text_res::placeholder_png_size},
    {IDI_ROTATE_NONE, text_res::rotate_0_png, &text_res::rotate_0_png_size},
    {IDI_ROTATE_90, text_res::rotate_90_png, &text_res::rotate_90_png_size},
    {IDI_ROTATE_180, text_res::rotate_180_png, &text_res::rotate_180_png_size},
    {IDI_ROTATE_270, text_res::rotate_270_png, &text_res::rotate_270_png_size},
    {IDC_TOOL, text_res::text_cursor_png, &text_res::text_cursor_png_size},
};

// The returned entry's distance from kImages is the slot index that SharedCursor uses for its
// once-flag and its storage.
const ImageEntry* FindImage(int id) {
    for (const ImageEntry& e : kImages) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

// Icons and cursors live as long as the module: handles given out stay valid
// however many areas come and go.
struct Shared {
    std::unique_ptr<platform::Cursor> images[std::size(kImages)];
};

Shared& SharedImages() {
    static Shared shared;
    return shared;
}

const platform::Cursor* SharedCursor(int id, platform::Point hotSpot) {
    const ImageEntry* e = FindImage(id);
    if (e == nullptr)
        return nullptr;
    // There is one flag per image, so concurrent first requests decode it once. The hot spot of
    // the first call is kept for good, which is why LoadIcon and LoadCursor each refuse the
    // other's ids: IDC_TOOL always gets (8, 8), and every other image gets (0, 0).
    static std::once_flag once[std::size(kImages)];
    const std::size_t index = static_cast<std::size_t>(e - kImages);
    std::call_once(once[index], [&] {
        SharedImages().images[index] = platform::Cursor::FromPng(e->data, *e->size, hotSpot);
    });
    return SharedImages().images[index].get();
}

}  // namespace

const char* LoadString(int id) {
    for (const StringEntry& e : kStrings) {
        if (e.id == id)
            return e.text;
    }
    // Each text is a literal with static storage, so callers may keep the pointer. An unknown id
    // gives an empty string, never null.
    return "";
}

platform::HICON LoadIcon(int id) {
    if (id == IDC_TOOL)
        return nullptr;
    return SharedCursor(id, {});
}

platform::HCURSOR LoadCursor(int id) {
    if (id != IDC_TOOL)
        return nullptr;
    return SharedCursor(id, {8, 8});  // the crosshair's centre
}

platform::Bitmap LoadBitmap(int id) {
    platform::Bitmap bitmap;
    const ImageEntry* e = FindImage(id);
    if (e != nullptr)
        bitmap.LoadPng(e->data, *e->size);
    return bitmap;
}

platform::Bitmap SharedBitmap(int id) {
    // Decoding the image for every area made opening and undoing large
    // templates slow; the pixels are only ever read.
    if (id != IDB_PLACEHOLDER)
        return LoadBitmap(id);
    // A function-local static is initialised once, even under concurrent first calls. Every caller
    // then gets a Share of the same pixels, so no caller may draw into the result.
    static const platform::Bitmap placeholder = LoadBitmap(IDB_PLACEHOLDER);
    return placeholder.Share();
}

}  // namespace textres

namespace textres {

namespace {
// Command 0 with an empty label is a separator. The short menu takes the first six items, 32777 to
// 32782, and so stops just before it.
constexpr MenuItem kFullInfo[] = {
    {32777, "File Name (Without Extension)"},
    {32778, "File Name (With Extension)"},
    {32779, "Horizontal Resolution"},
    {32780, "Vertical Resolution"},
    {32781, "Number of Pages"},
    {32782, "Number of Colors"},
    {0, ""},
    {32783, "Creation Date"},
    {32784, "Creation Time"},
    {32785, "Description"},
    {32786, "Author"},
    {32787, "Notes"},
    {32788, "Keywords"},
};
constexpr MenuItem kPageInfo[] = {
    {32781, "Page Number"},
    {32789, "Page Count"},
};
}  // namespace

std::vector<MenuItem> LoadMenu(int id) {
    switch (id) {
        case IDR_MENU_FULL_INFO:
            return {std::begin(kFullInfo), std::end(kFullInfo)};
        case IDR_MENU_SHORT_INFO:
            return {std::begin(kFullInfo), std::begin(kFullInfo) + 6};
        case IDR_MENU_PAGE_INFO:
            return {std::begin(kPageInfo), std::end(kPageInfo)};
        default:
            return {};
    }
}

// Commands outside 32777..32789 give an empty string. The last command maps to
// IDS_FORMAT_PAGE_COUNT, and the others map by offset: 32781 gives string 10 + 4 = 14, "%p", the
// code that the page menu's Page Number inserts.
const char* FormatCodeOfCommand(unsigned command) {
    if (command < ID_FORMAT_FIRST || command > ID_FORMAT_LAST)
        return "";
    if (command == ID_FORMAT_LAST)
        return LoadString(IDS_FORMAT_PAGE_COUNT);
    return LoadString(IDS_FORMAT_FIRST + static_cast<int>(command - ID_FORMAT_FIRST));
}

// Hands out pointers into the embedded data rather than a copy. On failure the outputs are left
// untouched.
bool LoadImageData(int id, const unsigned char** data, std::size_t* size) {
    const ImageEntry* e = FindImage(id);
    if (e == nullptr || data == nullptr || size == nullptr)
        return false;
    *data = e->data;
    *size = *e->size;
    return true;
}

}  // namespace textres
