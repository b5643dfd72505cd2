// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image/Image.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace brevimo::image {

namespace {

// True when bytes begins with magic; a run shorter than magic never matches, so substr is never
// asked for more than it holds.
bool StartsWith(std::string_view bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && bytes.substr(0, magic.size()) == magic;
}

// Decoded pixels, 8 bits a sample: RGB (3 channels) or RGBA (4, not premultiplied).
struct Pixels {
    // Rows are packed with no padding: sample c of pixel (x, y) sits at (y * width + x) * channels
    // + c, so data holds width * height * channels bytes.
    int width = 0, height = 0, channels = 3;
    std::vector<uint8_t> data;
};

// --- JPEG ----------------------------------------------------------------------------------

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// the call that set the jump buffer.
struct JpegError {
    // mgr must stay the first member: libjpeg hands the callbacks a pointer to it, and they cast
    // that pointer back to the whole JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    // Set by OnJpegMessage when libjpeg warns that the data ran out; DecodeJpeg reads it only
    // after every row has been read.
    bool truncated = false;
    // Filled before each jump, either with libjpeg's own text or by OnJpegProgress, and read by
    // the caller's setjmp branch.
    char message[JMSG_LENGTH_MAX] = {};
};

// Replaces libjpeg's default exit handler, which would print and end the program; the message is
// formatted into the JpegError and control returns to the caller's setjmp with value 1.
[[noreturn]] void OnJpegError(j_common_ptr common) {
    auto* error = reinterpret_cast<JpegError*>(common->err);
    (*common->err->format_message)(common, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings stay quiet; running out of data is one, and a truncated picture is not decoded
// into a half-grey one.
void OnJpegMessage(j_common_ptr common, int level) {
    // A level below zero is a warning and zero or above is trace output; nothing is printed for
    // either, and only the end-of-data warning is recorded.
    auto* error = reinterpret_cast<JpegError*>(common->err);
    if (level < 0 && common->err->msg_code == JWRN_JPEG_EOF) error->truncated = true;
}

// A progressive picture may hold thousands of scans, each a pass over the whole picture;
// real ones have about ten.
constexpr int kMaxJpegScans = 100;

void OnJpegProgress(j_common_ptr common) {
    // The callback type is shared with compressors, so the cast to a decompress struct is made
    // only when is_decompressor is set.
    if (!common->is_decompressor) return;
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    // The first scan past kMaxJpegScans aborts through the same jump as a fatal error, so
    // DecodeJpeg reports it as a damaged picture.
    if (info->input_scan_number > kMaxJpegScans) {
        auto* error = reinterpret_cast<JpegError*>(common->err);
        std::snprintf(error->message, sizeof error->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(error->jump, 1);
    }
}

// Reads two bytes in the byte order the TIFF header named: for bytes 0x12 0x34, big gives 0x1234
// and little gives 0x3412.
uint16_t Get16(const uint8_t* p, bool big) {
    return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

// The four-byte counterpart of Get16; each byte is widened to 32 bits before it is shifted.
uint32_t Get32(const uint8_t* p, bool big) {
    return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
               : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The EXIF orientation (1..8) of an APP1 block, 1 when it names none. A camera stores the
// sensor's rows and this number; the encoded copy carries no EXIF, so the rows are turned.
int ExifOrientation(const uint8_t* data, size_t size) {
    // Fourteen bytes are the six-byte Exif header plus the eight-byte TIFF header (byte order, a
    // 2-byte marker, a 4-byte first IFD offset); anything shorter has no IFD to read.
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
    // Offsets inside the block count from the TIFF header, not from the start of the APP1 data.
    const uint8_t* tiff = data + 6;
    const size_t length = size - 6;
    const bool big = tiff[0] == 'M';
    // Only II (little-endian) and MM (big-endian) are accepted; big was set from the first byte
    // alone and is used only after this check passes.
    if (!(tiff[0] == 'I' && tiff[1] == 'I') && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    const uint32_t ifd = Get32(tiff + 4, big);
    // Written this way so that ifd + 2 cannot overflow: the IFD must start inside the block and
    // leave room for its 2-byte entry count.
    if (ifd > length || length - ifd < 2) return 1;
    const unsigned count = Get16(tiff + ifd, big);
    // Entries are 12 bytes each (tag, type, 4-byte count, 4-byte value); a count larger than the
    // block can hold is cut short by the bounds check instead of being trusted.
    for (unsigned i = 0; i < count; ++i) {
        const size_t at = size_t(ifd) + 2 + size_t(i) * 12;
        if (at + 12 > length) break;
        // The first entry whose tag and type both match is read as a 2-byte value from the start
        // of its value field, at offset 8.
        if (Get16(tiff + at, big) == 0x0112 && Get16(tiff + at + 2, big) == 3) {
            const int value = Get16(tiff + at + 8, big);
            // Values outside 1..8 are treated as no orientation.
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

// Decodes at the smallest of libjpeg's scales (n/8) that keeps the longer side at least twice
// `side`, so a large photo is never held at full size; the area average does the rest.
bool DecodeJpeg(std::string_view bytes, int side, Pixels& out, int& orientation, std::string& why) {
    // All state the error branch uses is set up before setjmp, so a later longjmp from any libjpeg
    // call can land there.
    jpeg_decompress_struct info{};
    JpegError error;
    jpeg_progress_mgr progress{};
    std::vector<uint8_t> row;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = OnJpegError;
    error.mgr.emit_message = OnJpegMessage;
    // Reached a second time by a longjmp from OnJpegError or OnJpegProgress; the decoder is
    // destroyed and the formatted message becomes the reason.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        why = std::string("damaged JPEG picture (") + error.message + ")";
        return false;
    }
    jpeg_create_decompress(&info);
    // The monitor is installed before any data is read, so the scan limit holds from the first
    // scan onward.
    progress.progress_monitor = OnJpegProgress;
    info.progress = &progress;
    // Decodes straight from the caller's bytes, which must outlive this call; the size is narrowed
    // to the unsigned long that jpeg_mem_src takes.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    // Keeps APP1 blocks of up to 0xFFFF bytes each in memory, so the orientation can be read once
    // the header is in.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    // With TRUE, a stream that holds no picture is an error and jumps to the handler instead of
    // returning.
    jpeg_read_header(&info, TRUE);
    // Widened before multiplying, so two large dimensions cannot wrap; the check runs after the
    // header but before jpeg_start_decompress allocates anything.
    const long long pixels = static_cast<long long>(info.image_width) * info.image_height;
    if (pixels > kMaxSourcePixels) {
        why = "JPEG picture of " + std::to_string(info.image_width) + " x " +
              std::to_string(info.image_height) + " pixels is too large to decode";
        jpeg_destroy_decompress(&info);
        return false;
    }
    orientation = 1;
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1) orientation = ExifOrientation(m->data, m->data_length);
    // Picks the smallest n in 1..7 whose output longer side, rounded up, is at least 2 × side; if
    // none qualifies, 8/8 stays. For 4000 × 3000 and side 1000, n = 1, 2, 3 give 500, 1000, 1500,
    // and n = 4 gives 2000, so decoding runs at 2000 × 1500.
    const unsigned longer = std::max(info.image_width, info.image_height);
    info.scale_denom = 8;
    info.scale_num = 8;
    for (unsigned n = 1; n < 8; ++n) {
        if ((longer * n + 7) / 8 >= 2u * unsigned(side)) {
            info.scale_num = n;
            break;
        }
    }
    // CMYK and YCCK both come out of libjpeg as four CMYK samples a pixel, which the row loop
    // turns into RGB; every other colour space is asked for as RGB.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    out.channels = 3;
    // Filled with zeros first, so rows left unread after a short read stay black.
    out.data.assign(size_t(out.width) * size_t(out.height) * 3, 0);
    // One row at the decoder's width: three samples a pixel for RGB, four for CMYK.
    row.resize(size_t(info.output_width) * size_t(info.output_components));
    while (info.output_scanline < info.output_height) {
        // output_scanline is read before jpeg_read_scanlines advances it, so y is the index of the
        // row about to be decoded.
        const size_t y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        uint8_t* to = &out.data[y * size_t(out.width) * 3];
        if (!cmyk) {
            std::memcpy(to, row.data(), size_t(out.width) * 3);
            continue;
        }
        // Adobe's CMYK JPEGs store the inks inverted.
        const bool inverted = info.saw_Adobe_marker;
        // Each channel is its ink scaled by the key: an inverted pixel 200, 100, 50, 255 gives RGB
        // 200, 100, 50, while a key sample of 128 halves those to 100, 50, 25.
        for (int x = 0; x < out.width; ++x) {
            const uint8_t* s = &row[size_t(x) * 4];
            const int k = inverted ? s[3] : 255 - s[3];
            for (int c = 0; c < 3; ++c) {
                const int ink = inverted ? s[c] : 255 - s[c];
                to[x * 3 + c] = uint8_t(ink * k / 255);
            }
        }
    }
    // A truncated stream skips jpeg_finish_decompress; destroy runs in both cases, and the rows
    // already in out are left unused because false is returned.
    const bool truncated = error.truncated;
    if (!truncated) jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (truncated) {
        why = "truncated JPEG picture";
        return false;
    }
    return true;
}

// Encodes packed 3-channel RGB only, since input_components is fixed at 3, so callers drop alpha
// first; a libjpeg error returns false after freeing the buffer.
bool EncodeJpeg(const Pixels& in, int quality, std::string& out) {
    jpeg_compress_struct info{};
    JpegError error;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = OnJpegError;
    error.mgr.emit_message = OnJpegMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates buffer, grows it as it writes and sets size at finish; the buffer is
    // released with free on both the success and the error path.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(in.width);
    info.image_height = JDIMENSION(in.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE keeps the quantisation tables within baseline limits; the quality values come from
    // kQualities.
    jpeg_set_quality(&info, quality, TRUE);
    // Costs an extra pass to build Huffman tables fitted to this picture, giving smaller output at
    // the same quality.
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    // Feeds one row at a time straight from in.data; the const_cast is needed only because
    // JSAMPROW is a non-const pointer type.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {
            const_cast<uint8_t*>(&in.data[size_t(info.next_scanline) * size_t(in.width) * 3])};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    out.assign(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}

// --- PNG -----------------------------------------------------------------------------------

bool DecodePng(std::string_view bytes, Pixels& out, std::string& why) {
    // Uses libpng's simplified API: begin reads only the header, the size check runs on that
    // header, and finish decodes into a buffer sized for the format chosen in between.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        why = std::string("damaged PNG picture (") + image.message + ")";
        return false;
    }
    if (static_cast<long long>(image.width) * image.height > kMaxSourcePixels) {
        why = "PNG picture of " + std::to_string(image.width) + " x " +
              std::to_string(image.height) + " pixels is too large to decode";
        png_image_free(&image);
        return false;
    }
    // Whatever the file stores, libpng is asked for 8-bit RGB, or for RGBA when begin_read
    // reported alpha.
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.channels = alpha ? 4 : 3;
    // PNG_IMAGE_SIZE is read after format has changed, so it counts 3 or 4 bytes a pixel.
    out.data.assign(PNG_IMAGE_SIZE(image), 0);
    // With a null background and colormap and a row stride of 0, libpng writes rows packed at
    // width × channels, the layout Pixels expects.
    if (!png_image_finish_read(&image, nullptr, out.data.data(), 0, nullptr)) {
        why = std::string("damaged PNG picture (") + image.message + ")";
        return false;
    }
    return true;
}

bool EncodePng(const Pixels& in, std::string& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(in.width);
    image.height = png_uint_32(in.height);
    image.format = in.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // A null buffer asks only for the size needed, which comes back in size; nothing is written by
    // this call.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, in.data.data(), 0, nullptr))
        return false;
    out.assign(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, in.data.data(), 0, nullptr))
        return false;
    // The second call stores the byte count it actually wrote, and out is cut to that length.
    out.resize(size);
    return true;
}

// --- Pixels --------------------------------------------------------------------------------

// The source samples each target sample covers, with the share of each (a box filter that
// weighs partly covered samples by their part).
struct Taps {
    // first[i] and count[i] give the run of source samples for target i; their weights lie at a
    // running offset in weights, so readers walk it in target order.
    std::vector<int> first, count;
    std::vector<float> weights;  // count[i] weights for target i, one after another
};

// Target o covers the source span [o × scale, (o+1) × scale), and each sample weighs the part of
// it inside the span over the span length, so each target's weights sum to 1. From 5 to 2, scale
// is 2.5: target 0 takes samples 0, 1, 2 at 0.4, 0.4, 0.2, and target 1 takes 2, 3, 4 at 0.2, 0.4,
// 0.4.
Taps AreaTaps(int from, int to) {
    Taps taps;
    const double scale = double(from) / to;
    for (int o = 0; o < to; ++o) {
        const double a = o * scale, b = (o + 1) * scale;
        const int i0 = int(std::floor(a));
        // Clamped to from, so rounding in the last span never reaches past the last sample.
        const int i1 = std::min(from, int(std::ceil(b)));
        taps.first.push_back(i0);
        taps.count.push_back(i1 - i0);
        for (int i = i0; i < i1; ++i) {
            const double cover = std::min(b, double(i + 1)) - std::max(a, double(i));
            taps.weights.push_back(float(cover / scale));
        }
    }
    return taps;
}

// Scales to width × height by area averaging; alpha weighs the colour it carries.
Pixels AreaScale(const Pixels& in, int width, int height) {
    const size_t ch = size_t(in.channels), W = size_t(width), H = size_t(height);
    const size_t inW = size_t(in.width), inH = size_t(in.height);
    // The scaling is separable: each source row is first reduced horizontally into float rows W
    // wide, and groups of those rows are then summed into each output row.
    const Taps horizontal = AreaTaps(in.width, width);
    const Taps vertical = AreaTaps(in.height, height);
    std::vector<float> rows(W * inH * ch);
    for (size_t y = 0; y < inH; ++y) {
        const uint8_t* src = &in.data[y * inW * ch];
        float* dst = &rows[y * W * ch];
        size_t w = 0;
        for (size_t x = 0; x < W; ++x) {
            float sum[4] = {};
            // w walks horizontal.weights in step with the taps and restarts at 0 for every source
            // row, because every row uses the same taps.
            for (int k = 0; k < horizontal.count[x]; ++k, ++w) {
                const uint8_t* p = src + size_t(horizontal.first[x] + k) * ch;
                const float weight = horizontal.weights[w];
                // With alpha, colour is weighed by its alpha before summing, so a transparent
                // pixel adds no colour; the alpha sum itself is not weighed.
                const float a = ch == 4 ? p[3] / 255.0f : 1.0f;
                for (size_t c = 0; c < 3; ++c) sum[c] += p[c] * a * weight;
                if (ch == 4) sum[3] += p[3] * weight;
            }
            for (size_t c = 0; c < ch; ++c) dst[x * ch + c] = sum[c];
        }
    }
    Pixels out;
    out.width = width;
    out.height = height;
    out.channels = in.channels;
    out.data.resize(W * H * ch);
    // Unlike the horizontal pass, w runs on across output rows, because each output row has its
    // own taps in vertical.
    size_t w = 0;
    for (size_t y = 0; y < H; ++y) {
        std::vector<float> sum(W * ch, 0.0f);
        for (int k = 0; k < vertical.count[y]; ++k, ++w) {
            const float* src = &rows[size_t(vertical.first[y] + k) * W * ch];
            const float weight = vertical.weights[w];
            for (size_t i = 0; i < sum.size(); ++i) sum[i] += src[i] * weight;
        }
        uint8_t* dst = &out.data[y * W * ch];
        for (size_t x = 0; x < W; ++x) {
            // sum[3] is the averaged alpha in 0..255, and dividing by a undoes the weighting.
            // Opaque red and a fully transparent blue at 0.5 each give alpha 128 after rounding,
            // with red 255 and no blue.
            const float a = ch == 4 ? sum[x * ch + 3] / 255.0f : 1.0f;
            for (size_t c = 0; c < ch; ++c) {
                float v = sum[x * ch + c];
                // A fully transparent result has no colour to recover and is stored as 0.
                if (c < 3 && ch == 4) v = a > 0 ? v / a : 0;
                // Rounded to nearest and clamped, as float sums can stray just outside 0..255.
                dst[x * ch + c] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
    return out;
}

// Turns the rows by an EXIF orientation so the picture shows upright without it.
Pixels Orient(const Pixels& in, int orientation) {
    // An orientation of 1, or any value outside 2..8, returns the input as it is.
    if (orientation <= 1 || orientation > 8) return in;
    const int W = in.width, H = in.height, ch = in.channels;
    // Orientations 5 to 8 swap the axes, so the output's width is the source's height.
    const bool swap = orientation >= 5;
    Pixels out;
    out.width = swap ? H : W;
    out.height = swap ? W : H;
    out.channels = ch;
    // The byte count is the same either way, because swapping width and height keeps W × H × ch.
    out.data.resize(in.data.size());
    // Each output pixel is fetched from the source position its orientation maps it to. For 6 with
    // a 4 × 2 source, the output is 2 × 4 and out(0, 0) reads in(0, 1), the source's bottom-left:
    // a quarter turn clockwise.
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2:
                    sx = W - 1 - x;
                    break;
                case 3:
                    sx = W - 1 - x, sy = H - 1 - y;
                    break;
                case 4:
                    sy = H - 1 - y;
                    break;
                case 5:
                    sx = y, sy = x;
                    break;
                case 6:
                    sx = y, sy = H - 1 - x;
                    break;
                case 7:
                    sx = W - 1 - y, sy = H - 1 - x;
                    break;
                case 8:
                    sx = W - 1 - y, sy = x;
                    break;
            }
            std::memcpy(&out.data[(size_t(y) * size_t(out.width) + size_t(x)) * size_t(ch)],
                        &in.data[(size_t(sy) * size_t(W) + size_t(sx)) * size_t(ch)], size_t(ch));
        }
    }
    return out;
}

// Only an alpha below 255 counts, so a fully opaque RGBA picture is treated as having no
// transparency.
bool HasTransparency(const Pixels& p) {
    if (p.channels != 4) return false;
    for (size_t i = 3; i < p.data.size(); i += 4)
        if (p.data[i] != 255) return true;
    return false;
}

// Keeps the first three samples of every four; ShrinkPicture calls this only after HasTransparency
// found every alpha at 255.
Pixels DropAlpha(const Pixels& in) {
    Pixels out;
    out.width = in.width;
    out.height = in.height;
    out.channels = 3;
    out.data.resize(size_t(in.width) * size_t(in.height) * 3);
    for (size_t i = 0, j = 0; j < out.data.size(); i += 4, j += 3)
        std::memcpy(&out.data[j], &in.data[i], 3);
    return out;
}

// Returns the input when it already fits; otherwise both sides are scaled by side / longer,
// rounded, and kept at least 1. For 2000 × 1500 and side 1000 the factor is 0.5, giving 1000 ×
// 750; for 3000 × 10 and side 100 the short side rounds to 0 and is kept at 1.
Pixels FitWithin(const Pixels& in, int side) {
    const int longer = std::max(in.width, in.height);
    if (longer <= side) return in;
    const double f = double(side) / longer;
    const int w = std::max(1, int(std::lround(in.width * f)));
    const int h = std::max(1, int(std::lround(in.height * f)));
    return AreaScale(in, w, h);
}

// The smallest longer side tried before a picture is given up.
constexpr int kSmallestSide = 32;
// JPEG qualities tried in order at each size, from 90 down by 8 to 42; the first that fits is
// kept, so the largest working size is used at the least loss that fits it.
constexpr int kQualities[] = {90, 82, 74, 66, 58, 50, 42};

}  // namespace

// Looks at leading magic bytes only and checks nothing past them; an unmatched run gives the empty
// string.
std::string SniffMime(std::string_view bytes) {
    if (StartsWith(bytes, "\xFF\xD8\xFF")) return "image/jpeg";
    if (StartsWith(bytes, "\x89PNG\r\n\x1A\n")) return "image/png";
    if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) return "image/gif";
    if (StartsWith(bytes, "BM")) return "image/bmp";
    // WebP needs 12 bytes: RIFF at the start and WEBP at offset 8, with the four bytes between
    // them not checked.
    if (bytes.size() >= 12 && StartsWith(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP")
        return "image/webp";
    return {};
}

Shrunk ShrinkPicture(std::string_view bytes, const SizeRule& rule) {
    Shrunk result;
    result.mime = SniffMime(bytes);
    // A limitBytes of 0 turns the rule off; a picture within the limit is returned byte for byte
    // even when its type is unknown, in which case mime is empty.
    if (rule.limitBytes == 0 || bytes.size() <= rule.limitBytes) {
        result.status = ShrinkStatus::kKept;
        result.data.assign(bytes);
        return result;
    }
    // A maxPixels below 1 is treated as 1.
    const int side = std::max(rule.maxPixels, 1);
    Pixels decoded;
    int orientation = 1;
    bool ok = false;
    // Only JPEG and PNG are decoded; GIF, BMP, WebP and unknown data over the limit are refused
    // with a reason.
    if (result.mime == "image/jpeg") {
        ok = DecodeJpeg(bytes, side, decoded, orientation, result.reason);
    } else if (result.mime == "image/png") {
        ok = DecodePng(bytes, decoded, result.reason);
    } else {
        result.reason = "not a JPEG or PNG picture";
    }
    // status stays at its default of kRefused, and mime is cleared so that a refused result names
    // no type.
    if (!ok) {
        result.mime.clear();
        return result;
    }
    // PNG is chosen only when some pixel is not fully opaque; an opaque RGBA picture loses its
    // alpha and, like every other picture, becomes JPEG.
    const bool png = HasTransparency(decoded);
    if (!png && decoded.channels == 4) decoded = DropAlpha(decoded);
    // Turned before scaling, so the width and height reported below are those of the upright
    // picture.
    decoded = Orient(decoded, orientation);
    std::string encoded;
    // Tries side first, then three quarters of the last size rounded down, for as long as the size
    // stays at least kSmallestSide; side itself is tried even when it is smaller. For side 1000
    // the sizes are 1000, 750, 562, 421, 315, 236, 177, 132, 99, 74, 55 and 41, and 30 ends the
    // loop.
    for (int fit = side; fit >= kSmallestSide || fit == side; fit = fit * 3 / 4) {
        // Each size is scaled from the full decoded picture, not from the previous attempt.
        const Pixels scaled = FitWithin(decoded, fit);
        bool fits = false;
        if (png) {
            // PNG has no quality setting, so each size gets a single encode.
            fits = EncodePng(scaled, encoded) && encoded.size() <= rule.limitBytes;
        } else {
            for (int quality : kQualities) {
                // An encoder error ends the quality search at this size and moves on to the next
                // smaller size.
                if (!EncodeJpeg(scaled, quality, encoded)) break;
                if (encoded.size() <= rule.limitBytes) {
                    fits = true;
                    break;
                }
            }
        }
        if (fits) {
            result.status = ShrinkStatus::kShrunk;
            result.data = std::move(encoded);
            result.mime = png ? "image/png" : "image/jpeg";
            result.width = scaled.width;
            result.height = scaled.height;
            return result;
        }
        // Stops once a side smaller than kSmallestSide has been tried, which happens only when
        // side itself was that small.
        if (fit < kSmallestSide) break;
    }
    // No size fitted: the picture is refused, with the smallest tried size given in the reason.
    result.mime.clear();
    result.reason =
        "picture stays over the size limit even at " + std::to_string(kSmallestSide) + " pixels";
    return result;
}

}  // namespace brevimo::image
