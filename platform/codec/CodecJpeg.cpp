// JPEG on libjpeg-turbo: decoding straight into the image buffer (JCS_EXT_BGRA),
// encoding straight from it (JCS_EXT_BGRX), DCT-scaled decoding for
// thumbnails, and lossless quarter turns with TurboJPEG.
//
// libjpeg reports errors by longjmp. The functions that call setjmp keep
// every C++ object they own outside the protected stretch or untouched by it,
// and the callbacks that libjpeg calls own none.

#include "platform/codec/CodecInternal.h"
#include "platform/codec/QLImageCodec.h"

#include "imagecore/AlphaStrip.h"
#include "imagecore/ImageLimits.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#include <turbojpeg.h>

namespace qlcodec {
namespace {

// A progressive file with more scans than this is refused: real files have
// about ten, and every scan is a pass over the whole coefficient store.
constexpr int kMaxScans = 256;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool prematureEnd;
};

void ErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0) {
        ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        // A file that ends early decodes to grey from there: a failed load.
        if (err->pub.msg_code == JWRN_JPEG_EOF)
            err->prematureEnd = true;
        err->pub.num_warnings++;
    }
}

void OutputMessage(j_common_ptr) {}

void InitErrors(ErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    err.pub.output_message = OutputMessage;
    err.prematureEnd = false;
}

struct ScanLimit {
    jpeg_progress_mgr pub;
};

void CheckScans(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            cinfo->err->msg_code = JERR_NOT_COMPILED;
            cinfo->err->error_exit(cinfo);
        }
    }
}

// Adobe files store CMYK inverted; others plainly.
void CmykRowToBgra(BYTE* p, UINT width, bool inverted)
{
    for (UINT x = 0; x < width; ++x, p += 4) {
        int c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const int r = (c * k + 127) / 255;
        const int g = (m * k + 127) / 255;
        const int b = (y * k + 127) / 255;
        p[0] = static_cast<BYTE>(b);
        p[1] = static_cast<BYTE>(g);
        p[2] = static_cast<BYTE>(r);
        p[3] = 255;
    }
}

// The natural (row-major) position of each zigzag index.
constexpr int kNaturalOrder[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Destination into a buffer from new BYTE[], doubled as needed.
struct ArrayDestination {
    jpeg_destination_mgr pub;
    BYTE* buffer;
    std::size_t capacity;
};

void InitDestination(j_compress_ptr cinfo)
{
    ArrayDestination* d = reinterpret_cast<ArrayDestination*>(cinfo->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = d->capacity;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    ArrayDestination* d = reinterpret_cast<ArrayDestination*>(cinfo->dest);
    const std::size_t bigger = d->capacity * 2;
    BYTE* grown = new (std::nothrow) BYTE[bigger];
    if (!grown) {
        cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    std::memcpy(grown, d->buffer, d->capacity);
    delete[] d->buffer;
    d->buffer = grown;
    d->pub.next_output_byte = grown + d->capacity;
    d->pub.free_in_buffer = bigger - d->capacity;
    d->capacity = bigger;
    return TRUE;
}

void TermDestination(j_compress_ptr) {}

// Files of more than one scan keep every DCT coefficient of the picture
// (2 bytes each, 64 a block, blocks padded to whole MCUs) from
// jpeg_start_decompress on, whatever the output scale: checked as a
// full-size buffer is, before it is allocated.
bool CoefficientStoreOk(j_decompress_ptr cinfo)
{
    if (!jpeg_has_multiple_scans(cinfo))
        return true;
    ULONGLONG bytes = 0;
    for (int i = 0; i < cinfo->num_components; ++i) {
        const jpeg_component_info& c = cinfo->comp_info[i];
        const ULONGLONG h = ULONGLONG(c.h_samp_factor), v = ULONGLONG(c.v_samp_factor);
        const ULONGLONG wide = (ULONGLONG(c.width_in_blocks) + h - 1) / h * h;
        const ULONGLONG high = (ULONGLONG(c.height_in_blocks) + v - 1) / v * v;
        bytes += wide * high * DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes <= imagecore::DecodeByteLimit();
}

// A Huffman-coded progressive file begins with a DC scan that spends at
// least one bit on every block of its components; a file too short for that
// cannot load (a short file is refused), so it is refused before the
// coefficient store is allocated and zeroed on the header's word alone. A
// first scan that is not a DC scan is a broken progression.
bool FirstScanFits(j_decompress_ptr cinfo, ULONGLONG size)
{
    if (!cinfo->progressive_mode || cinfo->arith_code)
        return true;
    if (cinfo->Ss != 0 || cinfo->Ah != 0)
        return false;
    ULONGLONG blocks = 0;
    for (int i = 0; i < cinfo->comps_in_scan; ++i) {
        const jpeg_component_info* c = cinfo->cur_comp_info[i];
        blocks += ULONGLONG(c->width_in_blocks) * c->height_in_blocks;
    }
    return size * 8 >= blocks;
}

// libjpeg's source of bytes from a reader, a block at a time, so that a file
// is never read whole; at the end, an end marker and libjpeg's warning of a
// premature end, as its own memory source gives.
struct ReaderSource {
    jpeg_source_mgr pub;
    ByteReader* in;
    ULONGLONG at;
    JOCTET block[64 * 1024];
};

void InitSource(j_decompress_ptr) {}

void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo)
{
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    auto* src = reinterpret_cast<ReaderSource*>(cinfo->src);
    const std::size_t n = src->in->ReadAt(src->at, src->block, sizeof src->block);
    if (n == 0) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = kEnd;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->at += n;
    src->pub.next_input_byte = src->block;
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<ReaderSource*>(cinfo->src);
    if (count <= 0)
        return;
    const auto n = static_cast<std::size_t>(count);
    if (n <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += n;
        src->pub.bytes_in_buffer -= n;
        return;
    }
    src->at += n - src->pub.bytes_in_buffer;
    src->pub.bytes_in_buffer = 0;
}

void SetSource(jpeg_decompress_struct& cinfo, ReaderSource& src, ByteReader& in)
{
    src.pub.init_source = InitSource;
    src.pub.fill_input_buffer = FillInput;
    src.pub.skip_input_data = SkipInput;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = TermSource;
    src.pub.next_input_byte = nullptr;
    src.pub.bytes_in_buffer = 0;
    src.in = &in;
    src.at = 0;
    cinfo.src = &src.pub;
}

// With a receiver, image holds only a band of rows at a time, handed over
// as each is decoded.
bool ShapeOrDecode(ByteReader& in, CQLImage* image, int minSide, bool fast, UINT& fullW, UINT& fullH,
                   CQLRowReceiver* receiver = nullptr)
{
    const ULONGLONG size = in.Size();
    if (size < 4)
        return false;
    const std::unique_ptr<ReaderSource> source(new (std::nothrow) ReaderSource);
    if (!source)
        return false;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    ScanLimit progress;
    InitErrors(err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (image)
            image->Free();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    progress.pub.progress_monitor = CheckScans;
    cinfo.progress = &progress.pub;
    SetSource(cinfo, *source, in);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    fullW = cinfo.image_width;
    fullH = cinfo.image_height;
    // A thumbnail's reduced scale does not lift the limit: the coefficient
    // store and the decoding work follow the full size.
    if (!ShapeOk(fullW, fullH)
        || (image && (!DecodeSizeOk(fullW, fullH) || !CoefficientStoreOk(&cinfo) || !FirstScanFits(&cinfo, size)))) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (!image) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    if (fast) {
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
    }
    cinfo.scale_num = 8;
    cinfo.scale_denom = 8;
    if (minSide > 0) {
        for (unsigned num = 1; num <= 8; ++num) {
            cinfo.scale_num = num;
            jpeg_calc_output_dimensions(&cinfo);
            const JDIMENSION longer = cinfo.output_width > cinfo.output_height ? cinfo.output_width : cinfo.output_height;
            if (longer >= static_cast<JDIMENSION>(minSide))
                break;
        }
    }
    jpeg_calc_output_dimensions(&cinfo);
    constexpr JDIMENSION kBand = 16;
    if (cinfo.output_components != 4
        || (receiver && !receiver->Begin(cinfo.output_width, cinfo.output_height))
        || !MakeImage(*image, cinfo.output_width,
                      receiver && cinfo.output_height > kBand ? kBand : cinfo.output_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[kBand];
        const JDIMENSION first = cinfo.output_scanline;
        JDIMENSION n = cinfo.output_height - first;
        if (n > kBand)
            n = kBand;
        for (JDIMENSION i = 0; i < n; ++i)
            rows[i] = Row(*image, receiver ? i : first + i);
        const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, n);
        if (cmyk)
            for (JDIMENSION i = 0; i < got; ++i)
                CmykRowToBgra(rows[i], cinfo.output_width, inverted);
        if (got == 0 || err.prematureEnd)
            break;
        if (receiver)
            receiver->Take(first, got, rows);
    }
    if (!err.prematureEnd && cinfo.output_scanline == cinfo.output_height)
        jpeg_finish_decompress(&cinfo);
    const bool ok = !err.prematureEnd && cinfo.output_scanline == cinfo.output_height;
    jpeg_destroy_decompress(&cinfo);
    if (!ok)
        image->Free();
    return ok;
}

} // namespace

bool DecodeJpeg(const BYTE* data, std::size_t size, CQLImage& image, int minSide, bool fast, UINT* fullWidth,
                UINT* fullHeight)
{
    MemoryReader in(data, size);
    return DecodeJpeg(in, image, minSide, fast, fullWidth, fullHeight);
}

bool DecodeJpeg(ByteReader& in, CQLImage& image, int minSide, bool fast, UINT* fullWidth, UINT* fullHeight)
{
    UINT w = 0, h = 0;
    const bool ok = ShapeOrDecode(in, &image, minSide, fast, w, h);
    if (!ok)
        image.Free(); // also when the header was refused before any decoding
    if (fullWidth)
        *fullWidth = ok ? w : 0;
    if (fullHeight)
        *fullHeight = ok ? h : 0;
    return ok;
}

bool StreamJpeg(ByteReader& in, CQLRowReceiver& receiver)
{
    CQLImage band;
    UINT w = 0, h = 0;
    return ShapeOrDecode(in, &band, 0, false, w, h, &receiver);
}

bool ShapeJpeg(const BYTE* data, std::size_t size, UINT& width, UINT& height)
{
    width = height = 0;
    UINT w = 0, h = 0;
    MemoryReader in(data, size);
    if (!ShapeOrDecode(in, nullptr, 0, false, w, h))
        return false;
    width = w;
    height = h;
    return true;
}

JpegKind ReadJpegKind(const BYTE* data, std::size_t size)
{
    // Segments are walked by their lengths, so a JPEG inside an APP segment
    // (an EXIF thumbnail) is not counted; after a scan's header its coded
    // bytes run to the next marker that is not a restart or a stuffed 0xFF.
    JpegKind kind;
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return kind;
    std::size_t pos = 2;
    while (pos + 1 < size) {
        if (data[pos] != 0xFF) {
            ++pos;
            continue;
        }
        const BYTE m = data[pos + 1];
        if (m == 0xFF) {
            ++pos;
            continue;
        }
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (m == 0xD9 || pos + 4 > size)
            break;
        const std::size_t length = (std::size_t{data[pos + 2]} << 8) | data[pos + 3];
        const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame && pos + 4 < size) {
            kind.precision = data[pos + 4];
            kind.lossless = (m & 3) == 3;
        } else if (m == 0xDA) {
            ++kind.scans;
        }
        pos += 2 + length;
    }
    return kind;
}

bool JpegKindSupported(const JpegKind& kind)
{
    return kind.precision == 8 && !kind.lossless;
}

bool JpegScansAllowed(const JpegKind& kind)
{
    return kind.scans <= kMaxScans;
}

bool EncodeJpeg(const CQLImage& image, int quality, int dpi, const unsigned int* qTable, BYTE*& bytes,
                std::size_t& length)
{
    bytes = nullptr;
    length = 0;
    if (!image.GetAreaByteSize())
        return false;
    const UINT width = Width(image), height = Height(image);
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return false;
    // JPEG has no alpha: a picture's own transparency is laid onto white,
    // 16 rows at a time, so the colour kept under it is never written. Made
    // before the error jump, which must not leave it behind.
    std::unique_ptr<BYTE[]> blended;
    if (imagecore::HasAlphaToBlend(image)) {
        blended.reset(new (std::nothrow) BYTE[std::size_t{width} * 4 * 16]);
        if (!blended)
            return false;
    }
    const bool fullChroma = quality > 100;
    // Read after the error jump's set-up: volatile, so that it is not
    // clobbered.
    const int asked = fullChroma ? quality - 100 : quality;
    volatile const int q = asked < 1 ? 1 : (asked > 100 ? 100 : asked);

    jpeg_compress_struct cinfo;
    ErrorManager err;
    ArrayDestination dest;
    InitErrors(err);
    cinfo.err = &err.pub;
    dest.capacity = std::size_t{width} * height / 2 + 65536;
    dest.buffer = new (std::nothrow) BYTE[dest.capacity];
    if (!dest.buffer)
        return false;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        delete[] dest.buffer;
        return false;
    }
    jpeg_create_compress(&cinfo);
    dest.pub.init_destination = InitDestination;
    dest.pub.empty_output_buffer = EmptyOutputBuffer;
    dest.pub.term_destination = TermDestination;
    cinfo.dest = &dest.pub;

    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, q, TRUE);
    if (qTable) {
        unsigned int natural[64];
        for (int k = 0; k < 64; ++k) {
            const unsigned int v = qTable[k];
            natural[kNaturalOrder[k]] = v < 1 ? 1 : (v > 255 ? 255 : v);
        }
        // Scaled by the quality like the standard tables; force_baseline
        // clamps every final entry to 1..255.
        jpeg_add_quant_table(&cinfo, 0, natural, jpeg_quality_scaling(q), TRUE);
    }
    if (fullChroma) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
    }
    const int d = dpi < 1 ? 1 : (dpi > 65535 ? 65535 : dpi);
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1; // dots per inch
    cinfo.X_density = static_cast<UINT16>(d);
    cinfo.Y_density = static_cast<UINT16>(d);

    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[16];
        const JDIMENSION first = cinfo.next_scanline;
        JDIMENSION n = cinfo.image_height - first;
        if (n > 16)
            n = 16;
        for (JDIMENSION i = 0; i < n; ++i) {
            rows[i] = Row(image, first + i);
            if (blended) {
                BYTE* row = blended.get() + std::size_t{width} * 4 * i;
                imagecore::BlendRowOnto(rows[i], row, width, RGB(255, 255, 255));
                rows[i] = row;
            }
        }
        jpeg_write_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_compress(&cinfo);
    length = dest.capacity - dest.pub.free_in_buffer;
    bytes = dest.buffer;
    jpeg_destroy_compress(&cinfo);
    return true;
}

namespace {

// A quarter turn of a w x h buffer of n-byte pixels: clockwise (op 1) or
// anticlockwise (op 3).
void TurnPixels(const BYTE* src, BYTE* dst, std::size_t w, std::size_t h, std::size_t n, int op)
{
    const std::size_t outW = h;
    for (std::size_t y = 0; y < h; ++y) {
        const BYTE* row = src + y * w * n;
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t tx = op == 1 ? h - 1 - y : y;
            const std::size_t ty = op == 1 ? x : w - 1 - x;
            std::memcpy(dst + (ty * outW + tx) * n, row + x * n, n);
        }
    }
}

struct Reencoding {
    jpeg_decompress_struct d;
    jpeg_compress_struct c;
    ErrorManager err;
    ScanLimit progress;
    ArrayDestination dest;
    std::unique_ptr<BYTE[]> pixels;
    std::unique_ptr<BYTE[]> turned;
    bool compressing = false;
};

// Decodes in the file's own colour space, turns, and encodes again with the
// file's quantisation tables (turned with the blocks), its sampling (turned)
// and its markers: the photo's own quality at its whole size.
bool TurnReencoded(const BYTE* data, std::size_t size, int op, std::unique_ptr<BYTE[]>& out, std::size_t& outSize)
{
    auto r = std::make_unique<Reencoding>();
    InitErrors(r->err);
    r->d.err = &r->err.pub;
    r->c.err = &r->err.pub;
    r->dest.buffer = nullptr;
    if (setjmp(r->err.jump)) {
        if (r->compressing)
            jpeg_destroy_compress(&r->c);
        jpeg_destroy_decompress(&r->d);
        delete[] r->dest.buffer;
        return false;
    }
    jpeg_decompress_struct& d = r->d;
    jpeg_create_decompress(&d);
    r->progress.pub.progress_monitor = CheckScans;
    d.progress = &r->progress.pub;
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&d, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m)
        jpeg_save_markers(&d, JPEG_APP0 + m, 0xFFFF);
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK || !DecodeSizeOk(d.image_width, d.image_height)
        || !CoefficientStoreOk(&d) || !FirstScanFits(&d, size)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    d.out_color_space = d.jpeg_color_space; // no colour conversion either way
    jpeg_start_decompress(&d);
    const std::size_t w = d.output_width, h = d.output_height, n = std::size_t(d.output_components);
    r->pixels.reset(new (std::nothrow) BYTE[w * h * n]);
    r->turned.reset(new (std::nothrow) BYTE[w * h * n]);
    if (!r->pixels || !r->turned) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = r->pixels.get() + std::size_t(d.output_scanline) * w * n;
        if (jpeg_read_scanlines(&d, &row, 1) != 1 || r->err.prematureEnd) {
            jpeg_destroy_decompress(&d);
            return false;
        }
    }
    TurnPixels(r->pixels.get(), r->turned.get(), w, h, n, op);

    jpeg_compress_struct& c = r->c;
    jpeg_create_compress(&c);
    r->compressing = true;
    r->dest.capacity = w * h * n / 4 + 65536;
    r->dest.buffer = new (std::nothrow) BYTE[r->dest.capacity];
    if (!r->dest.buffer)
        std::longjmp(r->err.jump, 1);
    r->dest.pub.init_destination = InitDestination;
    r->dest.pub.empty_output_buffer = EmptyOutputBuffer;
    r->dest.pub.term_destination = TermDestination;
    c.dest = &r->dest.pub;
    c.image_width = JDIMENSION(h);
    c.image_height = JDIMENSION(w);
    c.input_components = int(n);
    c.in_color_space = d.jpeg_color_space;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, d.jpeg_color_space);
    for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
        if (!d.quant_tbl_ptrs[t])
            continue;
        if (!c.quant_tbl_ptrs[t])
            c.quant_tbl_ptrs[t] = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(&c));
        // A 0 entry decodes its coefficient as 0 but would divide by zero in
        // the encoder: 1 keeps that 0 and the turn goes on.
        for (int k = 0; k < DCTSIZE2; ++k) {
            const UINT16 v = d.quant_tbl_ptrs[t]->quantval[(k % 8) * 8 + k / 8];
            c.quant_tbl_ptrs[t]->quantval[k] = v ? v : 1;
        }
        c.quant_tbl_ptrs[t]->sent_table = FALSE;
    }
    for (int i = 0; i < c.num_components && i < d.num_components; ++i) {
        c.comp_info[i].h_samp_factor = d.comp_info[i].v_samp_factor;
        c.comp_info[i].v_samp_factor = d.comp_info[i].h_samp_factor;
        c.comp_info[i].quant_tbl_no = d.comp_info[i].quant_tbl_no;
    }
    if (d.progressive_mode)
        jpeg_simple_progression(&c);
    c.optimize_coding = TRUE;
    // The file's own APP0, APP14 and the rest are copied below.
    c.write_JFIF_header = FALSE;
    c.write_Adobe_marker = FALSE;
    jpeg_start_compress(&c, TRUE);
    for (jpeg_saved_marker_ptr m = d.marker_list; m; m = m->next)
        jpeg_write_marker(&c, m->marker, m->data, m->data_length);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = r->turned.get() + std::size_t(c.next_scanline) * h * n;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_finish_decompress(&d);
    outSize = r->dest.capacity - r->dest.pub.free_in_buffer;
    out.reset(r->dest.buffer);
    r->dest.buffer = nullptr;
    jpeg_destroy_compress(&c);
    jpeg_destroy_decompress(&d);
    return true;
}

} // namespace

int TransformJpeg(const BYTE* data, std::size_t size, int op, std::unique_ptr<BYTE[]>& out, std::size_t& outSize)
{
    out.reset();
    outSize = 0;
    if (!data || size < 4 || size > ~static_cast<unsigned long>(0) || (op != 1 && op != 3))
        return 0;
    tjhandle handle = tjInitTransform();
    if (!handle)
        return 0;
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    bool ok = tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &w, &h, &subsamp, &colorspace) == 0
        && SizeOk(static_cast<ULONGLONG>(w), static_cast<ULONGLONG>(h));
    unsigned char* dst = nullptr;
    unsigned long dstSize = 0;
    bool perfect = false;
    if (ok) {
        tjtransform xform;
        std::memset(&xform, 0, sizeof xform);
        xform.op = op == 1 ? TJXOP_ROT90 : TJXOP_ROT270;
        xform.options = TJXOPT_PERFECT;
        const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
        perfect = tjTransform(handle, data, static_cast<unsigned long>(size), 1, &dst, &dstSize, &xform, flags) == 0;
    }
    if (perfect) {
        int tw = 0, th = 0;
        perfect = tjDecompressHeader3(handle, dst, dstSize, &tw, &th, &subsamp, &colorspace) == 0 && tw == h && th == w;
    }
    if (perfect) {
        out.reset(new (std::nothrow) BYTE[dstSize]);
        perfect = out != nullptr;
        if (perfect) {
            std::memcpy(out.get(), dst, dstSize);
            outSize = dstSize;
        }
    }
    tjFree(dst);
    tjDestroy(handle);
    if (perfect)
        return 1;
    // An edge of no whole number of blocks cannot be turned block by block:
    // trimming it would lose pixels, so the photo is encoded again.
    return ok && TurnReencoded(data, size, op, out, outSize) ? 2 : 0;
}

} // namespace qlcodec
