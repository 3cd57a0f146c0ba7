// JPEG.ZPL's codec on libjpeg-turbo: colour, greyscale and CMYK/YCCK photos,
// baseline, progressive or arithmetic-coded. For a wanted size the photo is
// decoded at the smallest DCT scale M/8 whose output still covers it. The
// EXIF orientation (tag 274) is applied while the rows are written, so the
// bitmap and the sizes reported are upright.
//
// libjpeg reports errors through error_exit, which by default prints and
// calls exit(); ours longjmps back instead. Every libjpeg call is made from
// a function whose frame holds only plain values (ReadHeaderJpeg, Run); the
// objects that own memory live in their callers and are cleaned up there, so
// the jump skips no destructor.
#include "plugins/jpeg/jpeg_decoder.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <libexif/exif-data.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace jpegcodec {

namespace {

using photo::Input;

struct Error {
    jpeg_error_mgr mgr;  // first: libjpeg hands out a pointer to it
    std::jmp_buf jump;
    bool endReached;   // the data ran out and a made-up end marker was given
    bool dataMissing;  // the entropy decoder wanted bits past the end marker
};

void ErrorExit(j_common_ptr c) {
    std::longjmp(reinterpret_cast<Error*>(c->err)->jump, 1);
}
// Warnings about corrupt data are tolerated (many cameras' photos have a
// stray byte or two), except pixel data missing: the entropy decoder ran
// into the end marker (the file's own, or the one given when the data ran
// out) while it still needed bits, so the rest of the photo would be made up.
void EmitMessage(j_common_ptr c, int level) {
    auto* e = reinterpret_cast<Error*>(c->err);
    if (level < 0) {
        ++e->mgr.num_warnings;
        if (e->mgr.msg_code == JWRN_HIT_MARKER && c->is_decompressor &&
            reinterpret_cast<j_decompress_ptr>(c)->unread_marker == JPEG_EOI) {
            // Stop at once rather than make up the rest of the rows.
            e->dataMissing = true;
            std::longjmp(e->jump, 1);
        }
    }
}
void OutputMessage(j_common_ptr) {}

// The source: the photo's bytes from the host's memory, asking for more as
// the decoder needs them.
struct Source {
    jpeg_source_mgr mgr;  // first: libjpeg hands out a pointer to it
    Input* input;
    std::size_t given;
};

const JOCTET kEnd[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr c) {
    auto* s = reinterpret_cast<Source*>(c->src);
    if (s->input->Ensure(s->given + 1)) {
        s->mgr.next_input_byte = s->input->Data() + s->given;
        s->mgr.bytes_in_buffer = s->input->Size() - s->given;
        s->given = s->input->Size();
        return TRUE;
    }
    reinterpret_cast<Error*>(c->err)->endReached = true;
    s->mgr.next_input_byte = kEnd;
    s->mgr.bytes_in_buffer = 2;
    return TRUE;
}

void SkipInput(j_decompress_ptr c, long count) {
    if (count <= 0)
        return;
    auto* s = reinterpret_cast<Source*>(c->src);
    std::size_t n = std::size_t(count);
    while (n > s->mgr.bytes_in_buffer) {
        n -= s->mgr.bytes_in_buffer;
        s->mgr.bytes_in_buffer = 0;
        FillInput(c);
        if (reinterpret_cast<Error*>(c->err)->endReached)
            return;  // the made-up end marker stays
    }
    s->mgr.next_input_byte += n;
    s->mgr.bytes_in_buffer -= n;
}

// One decompression: libjpeg's object, its error handler and source.
struct Jpeg {
    jpeg_decompress_struct info;
    Error error;
    Source source;

    explicit Jpeg(Input* input) {
        std::memset(&info, 0, sizeof info);
        std::memset(&error, 0, sizeof error);
        std::memset(&source, 0, sizeof source);
        info.err = jpeg_std_error(&error.mgr);
        error.mgr.error_exit = ErrorExit;
        error.mgr.emit_message = EmitMessage;
        error.mgr.output_message = OutputMessage;
        source.input = input;
        source.mgr.init_source = InitSource;
        source.mgr.fill_input_buffer = FillInput;
        source.mgr.skip_input_data = SkipInput;
        source.mgr.resync_to_restart = jpeg_resync_to_restart;
        source.mgr.term_source = TermSource;
    }
    ~Jpeg() { jpeg_destroy_decompress(&info); }
};

// Creates the decompressor and reads the header. Called only from a
// function that has set the error jump.
void Begin(Jpeg* j, bool saveExif) {
    jpeg_create_decompress(&j->info);
    j->info.src = &j->source.mgr;
    if (saveExif)
        jpeg_save_markers(&j->info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&j->info, TRUE);
}

bool HasSignature(Input& in) {
    return in.Ensure(3) && in.Data()[0] == 0xFF && in.Data()[1] == 0xD8 && in.Data()[2] == 0xFF;
}

// The orientation in an EXIF block (APP1 "Exif\0\0"), read with libexif:
// tag 274 of the first image directory, 1 when absent, malformed or out of
// range. The block is read as it stands (no entries added or "fixed").
int ExifOrientation(const jpeg_saved_marker_ptr markers) {
    for (jpeg_saved_marker_ptr m = markers; m != nullptr; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 ||
            std::memcmp(m->data, "Exif\0\0", 6) != 0)
            continue;
        ExifData* exif = exif_data_new();
        if (exif == nullptr)
            return 1;
        exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        exif_data_load_data(exif, m->data, m->data_length);
        int orientation = 1;
        if (ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
            entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 &&
            entry->data != nullptr && entry->size >= 2) {
            const unsigned value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
            if (value >= 1 && value <= 8)
                orientation = int(value);
        }
        exif_data_unref(exif);
        return orientation;
    }
    return 1;
}

// Orientations 5 to 8 swap width and height.
bool Transposed(int orientation) {
    return orientation >= 5;
}

int ReadHeaderJpeg(Jpeg* j, photo::Header* header) {
    if (setjmp(j->error.jump))
        return IDP_ERR_FAILED;
    Begin(j, true);
    if (j->error.endReached)
        return IDP_ERR_FAILED;
    const std::int64_t w = j->info.image_width, h = j->info.image_height;
    if (w <= 0 || h <= 0 || w * h > photo::kMaxPhotoPixels)
        return IDP_ERR_FAILED;
    header->orientation = ExifOrientation(j->info.marker_list);
    const bool turn = Transposed(header->orientation);
    header->width = int(turn ? h : w);
    header->height = int(turn ? w : h);
    header->grey = j->info.jpeg_color_space == JCS_GRAYSCALE;
    return IDP_OK;
}

int ReadHeader(Input& in, photo::Header* header) {
    if (!HasSignature(in))
        return IDP_ERR_NOT_SUPPORTED;
    Jpeg j(&in);
    return ReadHeaderJpeg(&j, header);
}

// The smallest M (1 … 8) for which the photo decoded at M/8 is at least as
// large as the wanted size in each direction that has one; 8 when no scale
// covers it or nothing is wanted.
int ScaleFor(int width, int height, int wantedWidth, int wantedHeight) {
    if (wantedWidth <= 0 && wantedHeight <= 0)
        return 8;
    for (int m = 1; m < 8; ++m) {
        const std::int64_t w = (std::int64_t(width) * m + 7) / 8;
        const std::int64_t h = (std::int64_t(height) * m + 7) / 8;
        if ((wantedWidth <= 0 || w >= wantedWidth) && (wantedHeight <= 0 || h >= wantedHeight))
            return m;
    }
    return 8;
}

// Everything one decode works on; owned by Decode, filled and used by Run.
struct Job {
    Jpeg* j;
    const photo::Header* header;
    int wantedWidth, wantedHeight;
    photo::Bitmap* bitmap;
    std::vector<std::uint8_t>* row;
    std::vector<std::uint8_t>* converted;
};

// CMYK samples to BGR. Photos with an Adobe marker store the inks inverted
// (0 = full ink), as Adobe's programs write them; others store them plainly.
void CmykToBgr(const std::uint8_t* src, int width, bool inverted, std::uint8_t* dst) {
    for (int x = 0; x < width; ++x, src += 4, dst += 3) {
        unsigned c = src[0], m = src[1], y = src[2], k = src[3];
        if (!inverted) {
            c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        }
        dst[0] = std::uint8_t((y * k + 127) / 255);
        dst[1] = std::uint8_t((m * k + 127) / 255);
        dst[2] = std::uint8_t((c * k + 127) / 255);
    }
}

// Writes stored row `sy` (of sw × sh stored pixels) into the upright bitmap.
void PlaceRow(photo::Bitmap* out, int orientation, const std::uint8_t* src, int sy, int sw,
              int sh) {
    const int ch = out->Channels();
    const std::size_t rowBytes = std::size_t(sw) * std::size_t(ch);
    if (!Transposed(orientation)) {
        const bool flipRows = orientation == 3 || orientation == 4;
        const bool mirror = orientation == 2 || orientation == 3;
        std::uint8_t* dst = out->RowFromTop(flipRows ? sh - 1 - sy : sy);
        if (!mirror) {
            std::memcpy(dst, src, rowBytes);
            return;
        }
        for (int x = 0; x < sw; ++x)
            std::memcpy(dst + std::size_t(sw - 1 - x) * ch, src + std::size_t(x) * ch,
                        std::size_t(ch));
        return;
    }
    // The stored row becomes a column: x = sy (5, 8) or sh - 1 - sy (6, 7),
    // running down (5, 6) or up (7, 8) the picture.
    const int column = orientation == 5 || orientation == 8 ? sy : sh - 1 - sy;
    const bool down = orientation == 5 || orientation == 6;
    const std::ptrdiff_t stride = std::ptrdiff_t(out->Stride());
    // Rows are stored bottom-up: going down the picture goes back in memory.
    std::uint8_t* dst = out->RowFromTop(down ? 0 : sw - 1) + std::size_t(column) * ch;
    const std::ptrdiff_t step = down ? -stride : stride;
    if (ch == 1) {
        for (int x = 0; x < sw; ++x, dst += step)
            *dst = src[x];
    } else {
        for (int x = 0; x < sw; ++x, dst += step, src += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
}

int Run(Job* job) {
    Jpeg* j = job->j;
    jpeg_decompress_struct* info = &j->info;
    if (setjmp(j->error.jump))
        return IDP_ERR_FAILED;
    Begin(j, false);
    if (j->error.endReached)
        return IDP_ERR_FAILED;
    const photo::Header& header = *job->header;
    const bool turn = Transposed(header.orientation);
    const int storedWidth = int(info->image_width), storedHeight = int(info->image_height);
    if ((turn ? storedHeight : storedWidth) != header.width ||
        (turn ? storedWidth : storedHeight) != header.height)
        return IDP_ERR_FAILED;
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    if (header.grey)
        info->out_color_space = JCS_GRAYSCALE;
    else if (cmyk)
        info->out_color_space = JCS_CMYK;
    else
        info->out_color_space = JCS_EXT_BGR;
    info->scale_num =
        unsigned(ScaleFor(storedWidth, storedHeight, turn ? job->wantedHeight : job->wantedWidth,
                          turn ? job->wantedWidth : job->wantedHeight));
    info->scale_denom = 8;
    jpeg_calc_output_dimensions(info);
    const int sw = int(info->output_width), sh = int(info->output_height);
    if (!job->bitmap->Create(turn ? sh : sw, turn ? sw : sh, header.grey))
        return IDP_ERR_FAILED;
    job->row->resize(std::size_t(sw) * std::size_t(info->out_color_components));
    if (cmyk)
        job->converted->resize(std::size_t(sw) * 3);
    jpeg_start_decompress(info);
    // A photo of several scans is read whole by now: running out means
    // scans are missing.
    if (j->error.endReached || int(info->output_width) != sw || int(info->output_height) != sh)
        return IDP_ERR_FAILED;
    JSAMPROW row = job->row->data();
    while (info->output_scanline < info->output_height) {
        const int y = int(info->output_scanline);
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return IDP_ERR_FAILED;
        const std::uint8_t* src = row;
        if (cmyk) {
            CmykToBgr(row, sw, info->saw_Adobe_marker != 0, job->converted->data());
            src = job->converted->data();
        }
        PlaceRow(job->bitmap, header.orientation, src, y, sw, sh);
    }
    if (j->error.dataMissing)
        return IDP_ERR_FAILED;
    return IDP_OK;
}

int Decode(Input& in, const photo::Header& header, int wantedWidth, int wantedHeight,
           HGLOBAL* result) {
    if (!HasSignature(in))
        return IDP_ERR_FAILED;
    Jpeg j(&in);
    photo::Bitmap bitmap;
    std::vector<std::uint8_t> row, converted;
    Job job{&j, &header, wantedWidth, wantedHeight, &bitmap, &row, &converted};
    const int code = Run(&job);
    if (code != IDP_OK)
        return code;
    *result = bitmap.Release();
    return IDP_OK;
}

}  // namespace

const photo::Codec kCodec = {kFormatCode, "JPEG Image", ReadHeader, Decode};

}  // namespace jpegcodec
