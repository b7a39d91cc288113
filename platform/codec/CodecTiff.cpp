// TIFF on libtiff: the first page through the RGBA interface (every
// photometric, depth and compression that libtiff reads), 8- and 16-bit RGB,
// RGBA and grey and 16-bit CMYK read a row at a time (16 bits rounded to the
// nearest 8-bit value), rows in the order the file stores them (the
// Orientation tag is not applied, as EXIF orientation is not applied to
// JPEG). Written as 8-bit RGB or RGBA, LZW with the horizontal predictor,
// 72 dpi.

#include "platform/codec/CodecInternal.h"

#include "imagecore/ImageLimits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>
#include <unistd.h>

#include <tiffio.h>

namespace qlcodec {
namespace {

// A band of rows read at once through the RGBA interface when the rows go
// to a thumbnail rather than into the picture.
constexpr std::size_t kBandBytes = std::size_t{32} << 20;

// An entry of the first directory shown to libtiff other than it is: from
// its type field on, the 10 bytes in shown.
struct HiddenEntry {
    toff_t at;
    BYTE shown[10];
};

struct SourceTiff {
    ByteReader* in;
    toff_t pos;
    std::vector<HiddenEntry> hidden;
};

tsize_t ReadProc(thandle_t h, tdata_t buf, tsize_t n)
{
    SourceTiff* m = static_cast<SourceTiff*>(h);
    if (n <= 0)
        return 0;
    const std::size_t k = m->in->ReadAt(m->pos, buf, static_cast<std::size_t>(n));
    for (const HiddenEntry& e : m->hidden) {
        const toff_t from = std::max(m->pos, e.at), to = std::min(m->pos + k, e.at + sizeof e.shown);
        if (from < to)
            std::memcpy(static_cast<BYTE*>(buf) + (from - m->pos), e.shown + (from - e.at), to - from);
    }
    m->pos += k;
    return static_cast<tsize_t>(k);
}

tsize_t WriteProc(thandle_t, tdata_t, tsize_t)
{
    return 0;
}

toff_t SeekProc(thandle_t h, toff_t off, int whence)
{
    SourceTiff* m = static_cast<SourceTiff*>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = m->pos;
    else if (whence == SEEK_END)
        base = m->in->Size();
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    m->pos = base + off; // off is unsigned; wraps for negative moves
    return m->pos;
}

int CloseProc(thandle_t)
{
    return 0;
}

toff_t SizeProc(thandle_t h)
{
    return static_cast<SourceTiff*>(h)->in->Size();
}

// Bytes already in memory are handed over as they are; a file is read.
int MapProc(thandle_t h, tdata_t* base, toff_t* size)
{
    const ByteReader* in = static_cast<SourceTiff*>(h)->in;
    if (!in->Memory())
        return 0;
    *base = const_cast<BYTE*>(in->Memory());
    *size = in->Size();
    return 1;
}

void UnmapProc(thandle_t, tdata_t, toff_t) {}

int QuietHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1; // handled: print nothing
}

// The first directory's items that hold metadata blocks (XMP packet, IPTC,
// Photoshop resources, ICC profile), shown as holding one byte: the pixels
// need none of them, and libtiff reads every item's value whole on each open
// (a 60 MB packet, three times over, for one photo opened). Classic TIFF
// only; a directory that cannot be read is left to libtiff to refuse.
void HideMetadataBlocks(SourceTiff& source)
{
    BYTE head[8];
    if (source.in->ReadAt(0, head, 8) != 8)
        return;
    const bool be = head[0] == 'M';
    auto get16 = [&](const BYTE* p) { return be ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]); };
    auto get32 = [&](const BYTE* p) {
        return be ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                  : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    if (get16(head + 2) != 42)
        return;
    const toff_t dir = get32(head + 4);
    BYTE countBytes[2];
    if (source.in->ReadAt(dir, countBytes, 2) != 2)
        return;
    std::vector<BYTE> entries(std::size_t{get16(countBytes)} * 12);
    if (source.in->ReadAt(dir + 2, entries.data(), entries.size()) != entries.size())
        return;
    static const uint8_t kUnit[14] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    for (std::size_t at = 0; at < entries.size(); at += 12) {
        const BYTE* e = &entries[at];
        const uint16_t tag = get16(e), type = get16(e + 2);
        const bool block = tag == TIFFTAG_XMLPACKET || tag == TIFFTAG_RICHTIFFIPTC || tag == TIFFTAG_PHOTOSHOP ||
                           tag == TIFFTAG_ICCPROFILE;
        if (!block || type >= 14 || std::uint64_t{kUnit[type]} * get32(e + 4) <= 4)
            continue;
        HiddenEntry hidden{dir + 2 + at + 2, {}};
        hidden.shown[be ? 1 : 0] = TIFF_BYTE;
        hidden.shown[be ? 5 : 2] = 1;
        source.hidden.push_back(hidden);
    }
}

TIFF* OpenSource(SourceTiff& source)
{
    HideMetadataBlocks(source);
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts)
        return nullptr;
    // No strip or tile buffer larger than a picture may be.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(imagecore::DecodeByteLimit()));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, QuietHandler, nullptr);
    // Read through ReadProc, not from memory, where entries are hidden.
    TIFF* tif = TIFFClientOpenExt("picture", source.hidden.empty() ? "r" : "rm", &source, ReadProc, WriteProc,
                                  SeekProc, CloseProc, SizeProc, MapProc, UnmapProc, opts);
    TIFFOpenOptionsFree(opts);
    return tif;
}

// A 16-bit sample as the nearest 8-bit one, v x 255 / 65535 rounded (it is
// never halfway); the RGBA interface keeps the high byte alone.
inline BYTE Nearest8(unsigned v)
{
    return static_cast<BYTE>((v * 255u + 32767u) / 65535u);
}

// The samples of one row after another, contiguous (w x spp samples),
// from strips or tiles, stored contiguous or in planes. Tiles, and strips
// of planes, are read a row of them at a time, each decoded once.
class SampleRows {
public:
    SampleRows(TIFF* tif, uint32_t w, uint32_t h, uint16_t spp, uint16_t bps)
        : m_tif(tif), m_w(w), m_h(h), m_spp(spp), m_bps(bps)
    {
    }

    bool Init()
    {
        uint16_t planar = PLANARCONFIG_CONTIG;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_PLANARCONFIG, &planar);
        m_planar = planar == PLANARCONFIG_SEPARATE && m_spp > 1;
        m_tiled = TIFFIsTiled(m_tif);
        if ((m_planar || m_tiled) && m_bps % 8 != 0)
            return false;
        m_rowBytes = (std::size_t{m_w} * m_spp * m_bps + 7) / 8;
        const std::size_t per = m_planar ? 1 : m_spp; // samples a pixel has in a block
        if (m_tiled) {
            TIFFGetField(m_tif, TIFFTAG_TILEWIDTH, &m_tileW);
            TIFFGetField(m_tif, TIFFTAG_TILELENGTH, &m_tileH);
            if (TIFFTileSize64(m_tif) != uint64_t{m_tileW} * m_tileH * per * m_bps / 8)
                return false;
        } else if (m_planar) {
            // A strip of a plane is read as a tile as wide as the picture.
            m_tileW = m_w;
            TIFFGetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &m_tileH);
            m_tileH = std::min(m_tileH, m_h);
            if (TIFFStripSize64(m_tif) != uint64_t{m_tileW} * m_tileH * m_bps / 8)
                return false;
        } else {
            if (TIFFScanlineSize64(m_tif) != m_rowBytes)
                return false;
            m_band.reset(new (std::nothrow) BYTE[m_rowBytes]);
            return m_band != nullptr;
        }
        if (m_tileW == 0 || m_tileH == 0)
            return false;
        m_tileBytes = std::size_t{m_tileW} * m_tileH * per * m_bps / 8;
        m_bandRows = std::min(m_tileH, m_h);
        const ULONGLONG most = imagecore::DecodeByteLimit();
        if (m_tileBytes > most || ULONGLONG{m_rowBytes} * m_bandRows > most)
            return false;
        m_tile.reset(new (std::nothrow) BYTE[m_tileBytes]);
        m_band.reset(new (std::nothrow) BYTE[m_rowBytes * m_bandRows]);
        return m_tile && m_band;
    }

    // Row y's samples; rows are asked for in order. Null on a read error.
    const BYTE* Row(uint32_t y)
    {
        if (!m_tile)
            return TIFFReadScanline(m_tif, m_band.get(), y, 0) == 1 ? m_band.get() : nullptr;
        if (y % m_tileH == 0 && !ReadTileRow(y))
            return nullptr;
        return m_band.get() + (y % m_tileH) * m_rowBytes;
    }

private:
    bool ReadTileRow(uint32_t y)
    {
        const std::size_t bytes = m_bps / 8, pixel = bytes * m_spp;
        const std::size_t per = m_planar ? bytes : pixel; // bytes a pixel takes in a tile
        for (uint32_t x0 = 0; x0 < m_w; x0 += m_tileW)
            for (uint16_t s = 0; s < (m_planar ? m_spp : 1); ++s) {
                const tmsize_t read = m_tiled
                    ? TIFFReadEncodedTile(m_tif, TIFFComputeTile(m_tif, x0, y, 0, s), m_tile.get(), tmsize_t(m_tileBytes))
                    : TIFFReadEncodedStrip(m_tif, TIFFComputeStrip(m_tif, y, s), m_tile.get(), tmsize_t(m_tileBytes));
                if (read < 0)
                    return false;
                const uint32_t n = std::min(m_tileW, m_w - x0);
                for (uint32_t r = 0; r < m_bandRows; ++r) {
                    const BYTE* from = m_tile.get() + std::size_t{r} * m_tileW * per;
                    BYTE* row = m_band.get() + std::size_t{r} * m_rowBytes + std::size_t{x0} * pixel;
                    if (m_planar)
                        Interleave(from, n, row, s);
                    else
                        std::memcpy(row, from, n * pixel);
                }
            }
        return true;
    }

    // n samples of plane s into their places among a row's pixels.
    void Interleave(const BYTE* plane, uint32_t n, BYTE* pixels, uint16_t s) const
    {
        const std::size_t bytes = m_bps / 8, pixel = bytes * m_spp;
        for (uint32_t x = 0; x < n; ++x)
            std::memcpy(pixels + x * pixel + s * bytes, plane + x * bytes, bytes);
    }

    TIFF* m_tif;
    uint32_t m_w, m_h;
    uint16_t m_spp, m_bps;
    bool m_planar = false, m_tiled = false;
    uint32_t m_tileW = 0, m_tileH = 0, m_bandRows = 0; // rows of tiles past the picture are not kept
    std::size_t m_rowBytes = 0, m_tileBytes = 0;
    std::unique_ptr<BYTE[]> m_tile, m_band;
};

// A colour sample stored premultiplied by alpha a (both of most), as the
// nearest 8-bit straight value.
inline BYTE Straight8(unsigned v, unsigned a)
{
    return a == 0 ? 0 : static_cast<BYTE>(std::min(255u, static_cast<unsigned>((ULONGLONG{v} * 255 + a / 2) / a)));
}

// A 16-bit ink and black as the nearest 8-bit level of the light left,
// (1 - ink) x (1 - black).
inline BYTE Light8(unsigned ink, unsigned black)
{
    constexpr ULONGLONG kFull = 65535ull * 65535;
    return static_cast<BYTE>((ULONGLONG{65535 - ink} * (65535 - black) * 255 + kFull / 2) / kFull);
}

// CIE L*a*b* (D65 white, as the conversions that write these files assume)
// as sRGB, with the exact formulas: f^-1 linear below 6/29 (which makes
// Y = L* / kappa below L* = 8), and the sRGB curve with its linear toe.
// Shadows would be crushed to black by an approximation of either.
class LabToSrgb {
public:
    LabToSrgb()
    {
        for (std::size_t i = 0; i < m_encode.size(); ++i) {
            const double c = double(i) / double(m_encode.size() - 1);
            const double v = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
            m_encode[i] = static_cast<BYTE>(std::lround(v * 255));
        }
    }
    // L* 0..100, a* and b* as stored; B, G, R into d.
    void Convert(double l, double a, double b, BYTE* d) const
    {
        const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
        const double x = 0.95047 * Inverse(fx), y = Inverse(fy), z = 1.08883 * Inverse(fz);
        d[2] = Encode(3.2404542 * x - 1.5371385 * y - 0.4985314 * z);
        d[1] = Encode(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z);
        d[0] = Encode(0.0556434 * x - 0.2040259 * y + 1.0572252 * z);
    }

private:
    static double Inverse(double t)
    {
        constexpr double kDelta = 6.0 / 29;
        return t > kDelta ? t * t * t : 3 * kDelta * kDelta * (t - 4.0 / 29);
    }
    BYTE Encode(double linear) const
    {
        const double c = std::clamp(linear, 0.0, 1.0);
        return m_encode[static_cast<std::size_t>(c * double(m_encode.size() - 1) + 0.5)];
    }
    // Fine enough that the steep toe stays within a twentieth of a level.
    std::array<BYTE, 65536> m_encode;
};

const LabToSrgb& LabConversion()
{
    static const LabToSrgb conversion;
    return conversion;
}

// What the scanline reader makes of a page.
struct ScanlineKind {
    uint16_t bps = 0, spp = 0;
    bool grey = false, white = false, cmyk = false, lab = false, alpha = false, associated = false;
    int colours = 1;
};

// The page's kind when the scanline reader takes it, else false.
bool ReadScanlineKind(TIFF* tif, ScanlineKind& k)
{
    uint16_t photometric = 0, extraCount = 0, inks = INKSET_CMYK;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &k.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &k.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1)
        return false;
    const bool bytes = k.bps == 8 || k.bps == 16;
    const bool rgb = photometric == PHOTOMETRIC_RGB && bytes;
    k.grey = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)
        && (k.bps == 1 || bytes);
    k.white = photometric == PHOTOMETRIC_MINISWHITE;
    // 8-bit CMYK is the RGBA interface's; it has nothing for 16 bits.
    k.cmyk = photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK && k.bps == 16;
    k.lab = photometric == PHOTOMETRIC_CIELAB && bytes;
    k.colours = rgb || k.lab ? 3 : k.cmyk ? 4 : 1;
    k.alpha = extraCount == 1 && extra
        && (extra[0] == EXTRASAMPLE_UNASSALPHA || extra[0] == EXTRASAMPLE_ASSOCALPHA);
    k.associated = k.alpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    return (rgb || k.grey || k.cmyk || k.lab) && k.spp == k.colours + (k.alpha ? 1 : 0)
        && (extraCount == 0 || k.alpha) && !(k.alpha && k.bps == 1) && !(k.bps == 1 && TIFFIsTiled(tif))
        && !((k.cmyk || k.lab) && k.associated);
}

// 8- or 16-bit RGB, CIE L*a*b* or grey, with or without one alpha sample
// (unassociated for Lab), 1-bit grey, or 16-bit CMYK with or without
// unassociated alpha: in strips or tiles,
// contiguous or in planes, read a row at a time (never more than a row of
// tiles besides the picture, even when the whole picture is one strip).
// Alpha comes out straight: unassociated alpha exact (the RGBA interface
// would premultiply it), associated alpha's colours divided by it; 16-bit
// samples rounded. Grey comes out as the RGBA interface gives it. -1 when
// the file is not of that kind, else 1 or 0.
int ReadScanlines(TIFF* tif, RowSink& sink, uint32_t w, uint32_t h)
{
    ScanlineKind kind;
    if (!ReadScanlineKind(tif, kind))
        return -1;
    const uint16_t bps = kind.bps, spp = kind.spp;
    const bool grey = kind.grey, white = kind.white, alpha = kind.alpha, associated = kind.associated;
    const int colours = kind.colours;
    const LabToSrgb* lab = kind.lab ? &LabConversion() : nullptr;
    SampleRows rows(tif, w, h, spp, bps);
    if (!rows.Init())
        return 0;
    if (!sink.Begin(w, h, false))
        return 0;
    for (uint32_t y = 0; y < h; ++y) {
        const BYTE* s = rows.Row(y);
        if (!s)
            return 0;
        BYTE* d = reinterpret_cast<BYTE*>(sink.RowAt(y));
        if (grey && bps == 1) {
            for (uint32_t x = 0; x < w; ++x, d += 4) {
                const bool set = (s[x >> 3] >> (7 - (x & 7))) & 1;
                const BYTE v = set != white ? 255 : 0;
                d[0] = d[1] = d[2] = v;
                d[3] = 255;
            }
            sink.RowDone(y);
            continue;
        }
        // libtiff hands 16-bit samples over in this machine's order.
        const auto* s16 = reinterpret_cast<const uint16_t*>(s);
        auto sample = [&](uint32_t x, int c) -> unsigned {
            const std::size_t at = std::size_t{x} * spp + c;
            return bps == 16 ? s16[at] : s[at];
        };
        const unsigned most = bps == 16 ? 65535u : 255u;
        for (uint32_t x = 0; x < w; ++x, d += 4) {
            const unsigned a = alpha ? sample(x, colours) : most;
            auto level = [&](int c) -> BYTE {
                const unsigned v = sample(x, c);
                if (associated)
                    return Straight8(v, a);
                return bps == 16 ? Nearest8(v) : static_cast<BYTE>(v);
            };
            if (grey) {
                const BYTE g = level(0);
                d[0] = d[1] = d[2] = white ? 255 - g : g;
            } else if (kind.cmyk) {
                const unsigned black = sample(x, 3);
                d[0] = Light8(sample(x, 2), black);
                d[1] = Light8(sample(x, 1), black);
                d[2] = Light8(sample(x, 0), black);
            } else if (kind.lab) {
                // L* unsigned over 0..100; a* and b* signed, in 1/256 steps at 16 bits.
                if (bps == 16)
                    lab->Convert(sample(x, 0) * (100.0 / 65535), int16_t(sample(x, 1)) / 256.0,
                                int16_t(sample(x, 2)) / 256.0, d);
                else
                    lab->Convert(sample(x, 0) * (100.0 / 255), int8_t(sample(x, 1)), int8_t(sample(x, 2)), d);
            } else {
                d[0] = level(2);
                d[1] = level(1);
                d[2] = level(0);
            }
            d[3] = bps == 16 ? Nearest8(a) : static_cast<BYTE>(a);
        }
        sink.RowDone(y);
    }
    return 1;
}

// libtiff's packed word is R, G, B, A from the lowest byte up.
void SwapRedBlue(BYTE* p, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
        const BYTE r = p[0];
        p[0] = p[2];
        p[2] = r;
    }
}

// Everything else through the RGBA interface, in bands of whole strips or
// tile rows, so that each strip or tile is decoded once and nothing the size
// of the picture is held besides it. Rows as stored: no flip for the
// Orientation tag. -1 when the bands would be too large for a sink that
// does not hold the picture.
int ReadThroughRgba(TIFF* tif, RowSink& sink, uint32_t w, uint32_t h)
{
    char message[1024] = {};
    TIFFRGBAImage rgba;
    std::memset(&rgba, 0, sizeof rgba);
    if (TIFFRGBAImageOK(tif, message) != 1 || TIFFRGBAImageBegin(&rgba, tif, 1, message) != 1)
        return 0;
    struct End {
        TIFFRGBAImage* img;
        ~End() { TIFFRGBAImageEnd(img); }
    } end{&rgba};
    rgba.req_orientation = rgba.orientation;
    if (rgba.width != w || rgba.height != h)
        return 0;
    uint32_t band = h;
    if (TIFFIsTiled(tif)) {
        uint32_t tileLength = 0;
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
        band = tileLength;
    } else {
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        band = rowsPerStrip;
    }
    if (band == 0 || band > h)
        band = h;
    // Small strips are read several at a time.
    const std::size_t rowBytes = std::size_t{w} * 4;
    band = static_cast<uint32_t>(std::min<ULONGLONG>(h, ULONGLONG(band) * std::max<std::size_t>(1, kBandBytes / (rowBytes * band))));
    const bool direct = sink.HoldsPicture();
    std::vector<uint32_t> scratch;
    if (!direct) {
        if (rowBytes * band > kBandBytes * 2)
            return -1;
        try {
            scratch.resize(std::size_t{w} * band);
        } catch (...) {
            return 0;
        }
    }
    if (!sink.Begin(w, h, false))
        return 0;
    for (uint32_t y0 = 0; y0 < h; y0 += band) {
        const uint32_t n = std::min(band, h - y0);
        uint32_t* raster = direct ? reinterpret_cast<uint32_t*>(sink.RowAt(y0)) : scratch.data();
        rgba.row_offset = static_cast<int>(y0);
        if (TIFFRGBAImageGet(&rgba, raster, w, n) != 1)
            return 0;
        for (uint32_t i = 0; i < n; ++i) {
            BYTE* row = reinterpret_cast<BYTE*>(raster + std::size_t{w} * i);
            SwapRedBlue(row, w);
            if (!direct)
                std::memcpy(sink.RowAt(y0 + i), row, rowBytes);
            sink.RowDone(y0 + i);
        }
    }
    return 1;
}

// Whether the strips or tiles the file names, cut at its end, can hold the
// picture before it is allocated, for the compressions whose most a stored
// byte can give is known.
bool DataCanHold(TIFF* tif, ULONGLONG fileSize, uint32_t w, uint32_t h)
{
    uint16_t compression = COMPRESSION_NONE, bits = 1, samples = 1, photometric = 0;
    // Subsampled colour stores less than a sample a pixel.
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 1 && photometric == PHOTOMETRIC_YCBCR)
        return true;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    ULONGLONG most = 0;
    switch (compression) {
    case COMPRESSION_NONE: most = 1; break;
    case COMPRESSION_PACKBITS: most = 64; break;  // two bytes repeat one 128 times
    case COMPRESSION_LZW: most = 4096; break;     // a code of 9 bits or more, 4096 bytes at most
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE: most = 1032; break;
    default: return true;
    }
    const uint32_t n = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    ULONGLONG stored = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tif, i);
        if (offset < fileSize)
            stored += std::min<uint64_t>(TIFFGetStrileByteCount(tif, i), fileSize - offset);
    }
    return stored >= ULONGLONG{w} * h * bits * samples / 8 / most;
}

// -1 when the rows cannot be streamed into sink (see ReadThroughRgba).
int ReadTiff(ByteReader& in, RowSink* sink, UINT& width, UINT& height)
{
    width = height = 0;
    BYTE order[2];
    if (in.Size() < 8 || in.ReadAt(0, order, 2) != 2)
        return 0;
    const bool ii = order[0] == 'I' && order[1] == 'I';
    const bool mm = order[0] == 'M' && order[1] == 'M';
    if (!ii && !mm)
        return 0;
    SourceTiff source{&in, 0, {}};
    TIFF* tif = OpenSource(source);
    if (!tif)
        return 0;
    uint32_t w = 0, h = 0;
    int result = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) == 1
        && ShapeOk(w, h) && (!sink || (DecodeSizeOk(w, h) && DataCanHold(tif, in.Size(), w, h)));
    if (result == 1 && sink) {
        result = ReadScanlines(tif, *sink, w, h);
        if (result < 0)
            result = ReadThroughRgba(tif, *sink, w, h);
    }
    TIFFClose(tif);
    if (result == 1) {
        width = w;
        height = h;
    }
    return result;
}

} // namespace

bool DecodeTiff(ByteReader& in, CQLImage& image)
{
    UINT w = 0, h = 0;
    ImageSink sink(image);
    if (ReadTiff(in, &sink, w, h) == 1)
        return true;
    image.Free();
    return false;
}

bool DecodeTiff(const BYTE* data, std::size_t size, CQLImage& image)
{
    MemoryReader in(data, size);
    return DecodeTiff(in, image);
}

bool StreamTiff(ByteReader& in, RowSink& sink)
{
    UINT w = 0, h = 0;
    const int result = ReadTiff(in, &sink, w, h);
    if (result >= 0)
        return result == 1;
    // Strips too tall to be read in bands: from a whole picture.
    return ThroughWholePicture(sink, [&](CQLImage& whole) { return DecodeTiff(in, whole); });
}

bool ShapeTiff(ByteReader& in, UINT& width, UINT& height)
{
    return ReadTiff(in, nullptr, width, height) == 1;
}

bool ShapeTiff(const BYTE* data, std::size_t size, UINT& width, UINT& height)
{
    MemoryReader in(data, size);
    return ShapeTiff(in, width, height);
}

bool TiffKindSupported(const BYTE* data, std::size_t size)
{
    MemoryReader in(data, size);
    SourceTiff source{&in, 0, {}};
    TIFF* tif = OpenSource(source);
    if (!tif)
        return true;
    uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    // The RGBA interface may take a page in general and still have no
    // conversion for its depth (16-bit CMYK): only beginning tells.
    bool supported = format != SAMPLEFORMAT_IEEEFP;
    ScanlineKind kind;
    if (supported && !ReadScanlineKind(tif, kind)) {
        char message[1024] = {};
        TIFFRGBAImage rgba;
        std::memset(&rgba, 0, sizeof rgba);
        supported = TIFFRGBAImageBegin(&rgba, tif, 1, message) == 1;
        if (supported)
            TIFFRGBAImageEnd(&rgba);
    }
    TIFFClose(tif);
    return supported;
}

bool TiffLeadsLikeCameraRaw(ByteReader& in)
{
    constexpr uint16_t kLinearRaw = 34892;
    SourceTiff source{&in, 0, {}};
    TIFF* tif = OpenSource(source);
    if (!tif)
        return false;
    uint32_t subfile = 0;
    uint16_t photometric = 0;
    uint8_t* dngVersion = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SUBFILETYPE, &subfile);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool raw = (subfile & FILETYPE_REDUCEDIMAGE) != 0 || photometric == PHOTOMETRIC_CFA
        || photometric == kLinearRaw || TIFFGetField(tif, TIFFTAG_DNGVERSION, &dngVersion) == 1;
    TIFFClose(tif);
    return raw;
}

int TiffBitsPerSample(ByteReader& in)
{
    SourceTiff source{&in, 0, {}};
    TIFF* tif = OpenSource(source);
    if (!tif)
        return 0;
    uint16_t bits = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFClose(tif);
    return bits;
}

bool EncodeTiff(const CQLImage& image, int fd)
{
    if (!image.GetAreaByteSize())
        return false;
    const int own = ::dup(fd);
    if (own < 0)
        return false;
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) {
        ::close(own);
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(opts, QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, QuietHandler, nullptr);
    TIFF* tif = TIFFFdOpenExt(own, "image.tif", "w", opts);
    TIFFOpenOptionsFree(opts);
    if (!tif) {
        ::close(own);
        return false;
    }
    const UINT w = Width(image), h = Height(image);
    const bool alpha = WritesAlpha(image);
    const int spp = alpha ? 4 : 3;
    bool ok = true;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    if (alpha) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 72.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::unique_ptr<BYTE[]> row(new (std::nothrow) BYTE[std::size_t{w} * 4]);
    ok = row != nullptr;
    for (UINT y = 0; ok && y < h; ++y) {
        const BYTE* s = Row(image, y);
        BYTE* d = row.get();
        for (UINT x = 0; x < w; ++x, s += 4, d += spp) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (alpha)
                d[3] = s[3];
        }
        ok = TIFFWriteScanline(tif, row.get(), y, 0) == 1;
    }
    if (ok)
        ok = TIFFFlush(tif) == 1;
    TIFFClose(tif); // closes own
    return ok;
}

} // namespace qlcodec
