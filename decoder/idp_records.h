// The image-decoder plug-in interface: the records and entry points that cross
// the boundary between a host and a decoder module (`*.ZPL`). The page decoder
// speaks it in both directions: hosts drive `PageDecoder.ZPL` through it, and
// the page decoder's plug-in manager drives the photo decoders through it.
//
// Integers keep their documented widths and every record keeps its field
// order and text sizes. Pointer and handle fields are native pointers, so on
// a 64-bit build the records that hold pointers are wider than their 32-bit
// layout; the static_asserts below pin the 64-bit layout (it is listed in
// docs/architecture.md). Texts are 8-bit and NUL-terminated.
//
// Bitmaps handed back by IDP_PageDecode are global memory blocks from
// libcvplatform (platform/global_memory.h); the caller owns and frees them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/global_memory.h"

#ifdef __cplusplus
extern "C" {
#endif

// Result codes shared by every IDP_ entry point and the manager's wrappers.
enum {
    IDP_OK = 0,
    IDP_ERR_FAILED = -1,            // cannot read, build, allocate or draw
    IDP_ERR_ENTRY_MISSING = -4,     // the plug-in does not export the entry point
    IDP_ERR_NOT_SUPPORTED = -6,     // not this decoder's format / object not created
    IDP_ERR_PAGE_RANGE = -9,        // page index out of range
    IDP_ERR_PLUGIN_UNUSABLE = -14,  // plug-in disabled, not loadable, or it threw
};

enum { IDP_INTERFACE_VERSION = 100 };

// Given by the host to IDP_Init; read-only for the plug-in.
typedef struct IDP_InitInfo {
    int32_t hostKind;   // the plug-in manager puts 1 here
    char hostText[40];  // first host text, handed on unchanged
    char hostName[36];  // the host's display name, used in error reports
} IDP_InitInfo;

// One format a plug-in decodes.
typedef struct IDP_FormatInfo {
    uint32_t formatCode;  // four bytes, e.g. "PLP\0" = 0x00504C50
    uint32_t formatCode2;
    char description[40];
    char extension[8];          // principal extension, no dot
    const char* extensionList;  // "EXT1\0EXT2\0\0"
    char extension2[8];
    uint32_t capabilityFlags;
    int32_t reserved;
    const char* text;  // optional, may be null
} IDP_FormatInfo;

// A plug-in's information, handed out by pointer from IDP_GetPlugInInfo.
typedef struct IDP_PlugInInfo {
    int32_t reserved0;
    int32_t version;  // IDP_INTERFACE_VERSION
    char name[40];
    int32_t reserved1;
    int32_t formatCount;
    IDP_FormatInfo* formats;  // formatCount consecutive records
} IDP_PlugInInfo;

// Host routine that makes more of a file's contents available: asks for
// `wanted` bytes in all and stores how many are now available at the
// contents pointer. Returns 0 on success.
typedef int32_t (*IDP_ReadMoreFn)(void* context, int32_t wanted, int32_t* available);

// Given by the host to IDP_OpenImage.
typedef struct IDP_OpenParams {
    uint32_t flags;
    const char* path;      // full path of the file
    const void* contents;  // the file's contents in memory, or null
    int32_t contentsSize;  // bytes available at `contents`
    IDP_ReadMoreFn readMore;
    void* readMoreContext;
} IDP_OpenParams;

// Filled by IDP_GetImageInfo; the caller zeroes it first.
typedef struct IDP_ImageInfo {
    uint32_t flags;  // bit 0: more than one page
    uint32_t formatCode;
    int32_t width;
    int32_t height;
    int32_t bitsPerChannel;
    int32_t channels;
    int32_t pageCount;
} IDP_ImageInfo;

// Filled by IDP_GetPageInfo.
typedef struct IDP_PageInfo {
    uint32_t one;
    int32_t width;
    int32_t height;
    int32_t bitsPerChannel;
    int32_t channels;
    int32_t reserved;
    char description[40];
} IDP_PageInfo;

// Given to IDP_PageDecode.
typedef struct IDP_DecodeParams {
    int32_t reserved0;
    int32_t pageIndex;  // zero-based
    int32_t reserved8[4];
    int32_t width;   // wanted bitmap width in pixels (0: decoder's choice)
    int32_t height;  // wanted bitmap height in pixels
    int32_t reserved32;
    int32_t options36;
    int32_t options40;
} IDP_DecodeParams;

// Filled by IDP_PageDecode.
typedef struct IDP_DecodeResult {
    int32_t reserved0;
    HGLOBAL bitmap;  // packed DIB: 40-byte header, palette, rows
    void* metafile;  // vector output: a cairo_surface_t* recording surface, or null
    int32_t reserved[4];
} IDP_DecodeResult;

// The entry points, by name "IDP_" + the name below.
typedef int32_t (*IDP_InitFn)(const IDP_InitInfo* info);
typedef int32_t (*IDP_FreeFn)(void);
typedef int32_t (*IDP_GetPlugInInfoFn)(IDP_PlugInInfo** info);
typedef int32_t (*IDP_OpenImageFn)(const IDP_OpenParams* params, void** image);
typedef int32_t (*IDP_CloseImageFn)(void* image);
typedef int32_t (*IDP_GetImageInfoFn)(void* image, IDP_ImageInfo* info);
typedef int32_t (*IDP_GetPageInfoFn)(void* image, int32_t page, IDP_PageInfo* info);
typedef int32_t (*IDP_PageDecodeFn)(void* image, const IDP_DecodeParams* params,
                                    IDP_DecodeResult* result);
// Asked what to do after an exception inside the plug-in; `reportOption`
// points at the host's report option. The low byte of the result is the
// answer: bit 0 report, bit 1 disable and remember, bit 2 disable.
typedef int32_t (*IDP_ErrorHandlerFn)(int32_t* reportOption);

#ifdef __cplusplus
}

// The 64-bit layout (LP64): texts and integers at their documented places
// up to the first pointer; each pointer aligned to 8 bytes.
static_assert(sizeof(IDP_InitInfo) == 80);
static_assert(offsetof(IDP_InitInfo, hostText) == 4 && offsetof(IDP_InitInfo, hostName) == 44);
static_assert(offsetof(IDP_PlugInInfo, name) == 8 && offsetof(IDP_PlugInInfo, formatCount) == 52);
static_assert(offsetof(IDP_PlugInInfo, formats) == 56 && sizeof(IDP_PlugInInfo) == 64);
static_assert(offsetof(IDP_FormatInfo, description) == 8 &&
              offsetof(IDP_FormatInfo, extension) == 48);
static_assert(offsetof(IDP_FormatInfo, extensionList) == 56 &&
              offsetof(IDP_FormatInfo, extension2) == 64);
static_assert(offsetof(IDP_FormatInfo, capabilityFlags) == 72 &&
              offsetof(IDP_FormatInfo, text) == 80 && sizeof(IDP_FormatInfo) == 88);
static_assert(offsetof(IDP_OpenParams, path) == 8 && offsetof(IDP_OpenParams, contents) == 16 &&
              offsetof(IDP_OpenParams, contentsSize) == 24 &&
              offsetof(IDP_OpenParams, readMore) == 32 &&
              offsetof(IDP_OpenParams, readMoreContext) == 40 && sizeof(IDP_OpenParams) == 48);
static_assert(sizeof(IDP_ImageInfo) == 28 && offsetof(IDP_ImageInfo, pageCount) == 24);
static_assert(sizeof(IDP_PageInfo) == 64 && offsetof(IDP_PageInfo, description) == 24);
static_assert(sizeof(IDP_DecodeParams) == 44 && offsetof(IDP_DecodeParams, pageIndex) == 4 &&
              offsetof(IDP_DecodeParams, width) == 24 && offsetof(IDP_DecodeParams, height) == 28);
static_assert(offsetof(IDP_DecodeResult, bitmap) == 8 &&
              offsetof(IDP_DecodeResult, metafile) == 16 && sizeof(IDP_DecodeResult) == 40);
#endif
