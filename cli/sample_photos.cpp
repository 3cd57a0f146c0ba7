// Writes the sample photos of share/corvantis/samples/photos: gradients and
// simple shapes drawn pixel by pixel, saved with libjpeg and libpng, so the
// build needs no downloaded pictures. The output is the same on every run.
//
//   cv-sample-photos FOLDER
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Pixels are packed RGB, 3 bytes each, top row first, with no row padding. This is the layout both
// WriteJpeg and WritePng read. Set checks no bounds, so x must be below width and y below height.
struct Image {
    int width, height;
    std::vector<unsigned char> rgb;
    Image(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {}
    void Set(int x, int y, int r, int g, int b) {
        unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = static_cast<unsigned char>(r);
        p[1] = static_cast<unsigned char>(g);
        p[2] = static_cast<unsigned char>(b);
    }
};

// Straight-line blend rounded to the nearest integer. For example, Mix(120, 255, 0.5) = 187.5 +
// 0.5, which truncates to 188. With t in [0, 1] the result stays between a and b.
int Mix(int a, int b, double t) {
    return static_cast<int>(a + (b - a) * t + 0.5);
}

// An evening sky from orange to violet, a sun and a dark sea.
Image Sunset() {
    // Later assignments win. The sky gradient comes first, then the sun disc of radius 90 at (400,
    // 380), then the sea below row 400, which hides the lower part of the disc.
    Image img(800, 600);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const double t = static_cast<double>(y) / img.height;
            int r = Mix(120, 255, t), g = Mix(60, 150, t), b = Mix(160, 60, t);
            const double dx = x - 400, dy = y - 380;
            if (dx * dx + dy * dy < 90 * 90) {
                r = 255;
                g = 220;
                b = 90;
            }
            if (y > 400) {
                const double s = (y - 400) / 200.0;
                r = Mix(40, 10, s);
                g = Mix(50, 20, s);
                b = Mix(110, 60, s);
                // Dashes appear where (y/8 + x/40) is a multiple of 7. Their half-width shrinks by
                // a third of the depth below the horizon: 120 at row 400, and about 54 at row 599.
                if ((y / 8 + x / 40) % 7 == 0 && std::abs(x - 400) < 120 - (y - 400) / 3)
                    r = 230, g = 180, b = 90;  // the sun's reflection
            }
            img.Set(x, y, r, g, b);
        }
    }
    return img;
}

// Green hills under a blue sky with white clouds.
Image Meadow() {
    Image img(800, 600);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            // The hill line is 330 plus two sine waves, so it stays between 270 and 390. Below it,
            // t runs from 0 at the line to 1 at the bottom edge. Above it, t runs from 0 at the
            // top edge to 1 at the line.
            const double hill = 330 + 40 * std::sin(x / 90.0) + 20 * std::sin(x / 31.0);
            int r, g, b;
            if (y > hill) {
                const double t = (y - hill) / (img.height - hill);
                r = Mix(90, 30, t);
                g = Mix(170, 100, t);
                b = Mix(60, 30, t);
            } else {
                const double t = static_cast<double>(y) / hill;
                r = Mix(60, 170, t);
                g = Mix(120, 210, t);
                b = Mix(220, 250, t);
                for (const auto& c :
                     {std::pair{200, 110}, std::pair{250, 95}, std::pair{560, 150}}) {
                    // Scaling dy by 1.8 flattens each cloud into an ellipse 60 pixels wide in
                    // radius and about 33 high.
                    const double dx = x - c.first, dy = (y - c.second) * 1.8;
                    if (dx * dx + dy * dy < 60 * 60)
                        r = g = b = 245;
                }
            }
            img.Set(x, y, r, g, b);
        }
    }
    return img;
}

// Mountains: grey triangles with snow caps, portrait.
Image Mountains() {
    Image img(600, 800);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const double t = static_cast<double>(y) / img.height;
            int r = Mix(150, 230, t), g = Mix(190, 230, t), b = Mix(240, 230, t);
            // Each peak widens by 0.9 pixels per row below its top. Snow covers the first 60 rows.
            // The second peak is tested after the first, so it wins where they overlap, and the
            // ground below row 650 covers both.
            for (const auto& m : {std::pair{180, 300}, std::pair{420, 240}}) {
                const int top = m.second;
                if (y > top && std::abs(x - m.first) < (y - top) * 0.9) {
                    const bool snow = y < top + 60;
                    r = snow ? 250 : Mix(110, 70, t);
                    g = snow ? 250 : Mix(110, 80, t);
                    b = snow ? 255 : Mix(120, 90, t);
                }
            }
            if (y > 650)
                r = 60, g = 110, b = 50;
            img.Set(x, y, r, g, b);
        }
    }
    return img;
}

// Waves: blue stripes bending across the picture.
Image Waves() {
    Image img(800, 533);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            // Row y is shifted by a sine of x, so the stripes bend. Red uses t squared, which
            // keeps the troughs darker and bluer than a straight blend would.
            const double v = std::sin((y + 25 * std::sin(x / 60.0)) / 18.0);
            const double t = (v + 1) / 2;
            img.Set(x, y, Mix(20, 200, t * t), Mix(90, 230, t), Mix(160, 255, t));
        }
    }
    return img;
}

bool WriteJpeg(const Image& img, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    // libjpeg's standard error handler ends the process on a fatal error, so this function reports
    // only failures to open and close the file. jpeg_set_defaults must follow the colour-space
    // setting, which it reads.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(img.width);
    cinfo.image_height = static_cast<JDIMENSION>(img.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 88, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's row type is not const, but compression only reads the rows.
        JSAMPROW row = const_cast<JSAMPROW>(
            &img.rgb[static_cast<size_t>(cinfo.next_scanline) * img.width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The fclose result counts, so a failed final flush is reported as a failure.
    return std::fclose(f) == 0;
}

bool WritePng(const Image& img, const std::string& path) {
    png_image out{};
    // Uses libpng's simplified API. A stride of 0 means rows are packed at width*3 bytes, and no
    // colour map is passed. The call returns nonzero on success.
    out.version = PNG_IMAGE_VERSION;
    out.width = static_cast<png_uint_32>(img.width);
    out.height = static_cast<png_uint_32>(img.height);
    out.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&out, path.c_str(), 0, img.rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cv-sample-photos FOLDER\n");
        return 1;
    }
    const std::string dir = argv[1];
    // && stops at the first failed write and leaves earlier files in place. FOLDER must already
    // exist, since nothing here creates it.
    const bool ok =
        WriteJpeg(Sunset(), dir + "/sunset.jpg") && WritePng(Meadow(), dir + "/meadow.png") &&
        WriteJpeg(Mountains(), dir + "/mountains.jpg") && WritePng(Waves(), dir + "/waves.png");
    if (!ok) {
        std::fprintf(stderr, "cv-sample-photos: cannot write the photos into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
