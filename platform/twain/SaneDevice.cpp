/*
 * Drives a SANE scanner through function pointers loaded at run time and turns each scanned page
 * into a 24-bit bottom-up DIB in a GlobalAlloc block. SaneApi::Load must succeed before a
 * SaneDevice uses it, and Open stores the handle that the option methods and ReadPage need.
 * ReadPage streams a single frame of known height line by line into the DIB through StreamPage.
 * Any other page is read frame by frame through ReadFrame and merged in a DibAssembler, whose
 * Finish flips the rows and swaps them to BGR. Both paths cap the page at kMaxPixels and cancel
 * the backend after a failed page.
 */
#include "platform/twain/SaneDevice.h"

#include "imagecore/ImageLimits.h"
#include "platform/win/WinTypes.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace qltwain {

namespace {

template <typename F>
bool Resolve(void* lib, const char* name, F* fn)
{
    *fn = reinterpret_cast<F>(dlsym(lib, name));
    // The symbol is cast to the member's function-pointer type; a missing symbol leaves it null
    // and gives false.
    return *fn != nullptr;
}

// A page larger than any picture the suite reads is refused, not allocated.
constexpr std::uint64_t kMaxPixels = imagecore::kPixelCap;
// Reads ask for at most 64 KiB per call, and StreamPage's buffer is at least this large.
constexpr std::size_t kReadChunk = 64 * 1024;

// The high byte of a host-order 16-bit sample.
inline std::uint8_t High(const std::uint8_t* s)
{
    std::uint16_t v;
    // memcpy reads the two bytes without assuming alignment.
    std::memcpy(&v, s, 2);
    return static_cast<std::uint8_t>(v >> 8);
}

// One sample of a one-channel line: 16-bit gives its high byte, 1-bit is
// black where the bit is set.
inline std::uint8_t Sample(const std::uint8_t* src, int x, int depth)
{
    // A 1-bit line packs its first pixel in the top bit: x = 10 reads byte 1 shifted right by 7 -
    // 2 = 5.
    return depth == 16 ? High(src + x * 2) : depth == 8 ? src[x] : ((src[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255);
}

// An RGB or grey line into packed R, G, B.
void LineToRgb(const SANE_Parameters& p, const std::uint8_t* src, std::uint8_t* dst)
{
    const int w = p.pixels_per_line;
    if (p.format == SANE_FRAME_RGB) {
        // For RGB, 8-bit samples copy straight across; at 16 bits, each of the w * 3 samples gives
        // its high byte.
        if (p.depth == 8)
            std::memcpy(dst, src, std::size_t(w) * 3);
        else
            for (int i = 0; i < w * 3; ++i)
                dst[i] = High(src + i * 2);
        return;
    }
    // A grey line repeats its sample in all three channels.
    for (int x = 0; x < w; ++x)
        dst[x * 3] = dst[x * 3 + 1] = dst[x * 3 + 2] = Sample(src, x, p.depth);
}

void RgbToBgr(const std::uint8_t* src, std::uint8_t* dst, int width)
{
    // Swaps the first and third byte of each pixel into the order a DIB stores.
    for (int x = 0; x < width; ++x) {
        dst[x * 3] = src[x * 3 + 2];
        dst[x * 3 + 1] = src[x * 3 + 1];
        dst[x * 3 + 2] = src[x * 3];
    }
}

// DIB rows are padded to a multiple of four bytes: width 5 needs 15 bytes, and (15 + 3) & ~3 gives
// 16.
std::size_t DibStride(int width) { return (std::size_t(width) * 3 + 3) & ~std::size_t(3); }

// A zeroed 24-bit bottom-up DIB with its header; NULL when it cannot be had.
HGLOBAL NewDib(int width, int height, int dpi)
{
    const std::size_t stride = DibStride(width);
    // GHND gives zeroed memory, so unwritten pixels are black. If the allocation fails, GlobalLock
    // gets NULL and NULL is returned.
    HGLOBAL block = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + stride * std::size_t(height));
    auto* out = static_cast<std::uint8_t*>(GlobalLock(block));
    if (!out)
        return nullptr;
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    // A positive height makes the DIB bottom-up: the image's last row is stored first.
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = 0;
    h.biSizeImage = static_cast<DWORD>(stride * std::size_t(height));
    // Dots per inch become pixels per metre: 300 dpi gives 300 * 10000 / 254 = 11811.
    h.biXPelsPerMeter = h.biYPelsPerMeter = static_cast<LONG>(dpi * 10000 / 254);
    std::memcpy(out, &h, sizeof h);
    GlobalUnlock(block);
    return block;
}

// A frame's parameters are ones we can read, and its line holds its pixels.
bool FrameUsable(const SANE_Parameters& p)
{
    // Only depths 1, 8 and 16 are handled, and 1-bit RGB is refused next.
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16))
        return false;
    const bool rgb = p.format == SANE_FRAME_RGB;
    if (rgb && p.depth == 1)
        return false;
    // The range check relies on SANE's order of frame formats, from grey through RGB to the three
    // single-colour planes.
    if (p.format < SANE_FRAME_GRAY || p.format > SANE_FRAME_BLUE)
        return false;
    // The stated line length must hold all its bits: 100 RGB pixels at 16 bits need 4800 bits, so
    // bytes_per_line must be at least 600.
    const std::uint64_t needBits = std::uint64_t(p.pixels_per_line) * (rgb ? 3 : 1) * p.depth;
    return std::uint64_t(p.bytes_per_line) * 8 >= needBits;
}

// Backends end their reader threads by cancelling them asynchronously, also
// as a page's last bytes arrive. The C library loads its unwinder, holding
// the loader's lock, at the first pthread_exit of the process; a reader
// cancelled then takes that lock with it, and every later dlopen or dlclose
// (sane_exit's among them) waits for ever. One thread that exits here loads
// it before any reader runs.
void LoadThreadUnwinder()
{
    // The lambda runs once per process, under the static's initialisation guard; a failed
    // pthread_create only skips the preload.
    static const bool loaded = [] {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, [](void*) -> void* { pthread_exit(nullptr); }, nullptr) != 0)
            return false;
        pthread_join(thread, nullptr);
        return true;
    }();
    (void)loaded;
}

} // namespace

bool SaneApi::Load(const char* library)
{
    // The unwinder is loaded before libsane can start any reader thread.
    LoadThreadUnwinder();
    // libsane keeps global state: it is loaded once and never unloaded.
    void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib)
        return false;
    // Resolution stops at the first missing symbol, leaving the later pointers unset.
    const bool ok = Resolve(lib, "sane_init", &init) && Resolve(lib, "sane_exit", &exit) &&
                    Resolve(lib, "sane_get_devices", &get_devices) && Resolve(lib, "sane_open", &open) &&
                    Resolve(lib, "sane_close", &close) &&
                    Resolve(lib, "sane_get_option_descriptor", &get_option_descriptor) &&
                    Resolve(lib, "sane_control_option", &control_option) &&
                    Resolve(lib, "sane_get_parameters", &get_parameters) && Resolve(lib, "sane_start", &start) &&
                    Resolve(lib, "sane_read", &read) && Resolve(lib, "sane_cancel", &cancel) &&
                    Resolve(lib, "sane_strstatus", &strstatus);
    // On failure every pointer is reset, so no partial set is left behind; the library itself
    // stays loaded.
    if (!ok)
        *this = SaneApi{};
    return ok;
}

// ---- frames into a bitmap -------------------------------------------------------

bool DibAssembler::AddFrame(const SANE_Parameters& p, const std::uint8_t* data, std::size_t size)
{
    if (!FrameUsable(p))
        return false;
    // The data decides the height: a hand scanner does not know it first.
    const std::size_t lines = size / std::size_t(p.bytes_per_line);
    // The division drops a trailing partial line; a frame with zero lines or more than kMaxPixels
    // pixels is refused.
    if (lines == 0 || std::uint64_t(lines) * std::uint64_t(p.pixels_per_line) > kMaxPixels)
        return false;
    // plane is -1 for grey and RGB frames, which fill all three channels; otherwise it is the
    // channel index of a single-colour frame.
    const int plane = p.format == SANE_FRAME_RED ? 0 : p.format == SANE_FRAME_GREEN ? 1 : p.format == SANE_FRAME_BLUE ? 2 : -1;
    // The first frame fixes width and height and allocates a zeroed RGB buffer; each later frame
    // must match that width.
    if (m_width == 0) {
        m_width = p.pixels_per_line;
        m_height = static_cast<int>(lines);
        m_rgb.assign(std::size_t(m_width) * m_height * 3, 0);
    } else if (m_width != p.pixels_per_line) {
        return false;
    }
    // A later frame shorter than the first leaves its lower rows zero in that channel, and extra
    // lines are ignored.
    const int rows = std::min<int>(m_height, static_cast<int>(lines));
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* src = data + std::size_t(y) * p.bytes_per_line;
        std::uint8_t* dst = m_rgb.data() + std::size_t(y) * m_width * 3;
        if (plane < 0)
            LineToRgb(p, src, dst);
        else
            for (int x = 0; x < m_width; ++x)
                dst[x * 3 + plane] = Sample(src, x, p.depth);
    }
    // m_have records which channels have arrived; Finish needs all three.
    if (plane >= 0)
        m_have[plane] = true;
    else
        m_have[0] = m_have[1] = m_have[2] = true;
    return true;
}

HGLOBAL DibAssembler::Finish(int dpi)
{
    // A page missing a colour plane yields no bitmap.
    if (m_width == 0 || !m_have[0] || !m_have[1] || !m_have[2])
        return nullptr;
    HGLOBAL block = NewDib(m_width, m_height, dpi);
    auto* out = static_cast<std::uint8_t*>(GlobalLock(block));
    if (!out)
        return nullptr;
    const std::size_t stride = DibStride(m_width);
    std::uint8_t* pixels = out + sizeof(BITMAPINFOHEADER);
    // Row y of the top-down buffer goes to DIB row m_height - 1 - y and is turned into BGR on the
    // way.
    for (int y = 0; y < m_height; ++y)
        RgbToBgr(m_rgb.data() + std::size_t(y) * m_width * 3, pixels + std::size_t(m_height - 1 - y) * stride,
                 m_width);
    GlobalUnlock(block);
    // Swapping with an empty vector releases the buffer's memory, which clear would keep.
    std::vector<std::uint8_t>().swap(m_rgb);
    return block;
}

// ---- the device ------------------------------------------------------------------

SANE_Status SaneDevice::Open(const std::string& name)
{
    // Closing first releases any handle already held; m_handle is set only when open succeeds.
    Close();
    SANE_Handle handle = nullptr;
    const SANE_Status status = m_api.open(name.c_str(), &handle);
    if (status == SANE_STATUS_GOOD)
        m_handle = handle;
    return status;
}

void SaneDevice::EndScan()
{
    // Cancel stops the current scan but keeps the device open.
    if (m_handle)
        m_api.cancel(m_handle);
}

void SaneDevice::Close()
{
    if (m_handle)
        m_api.close(m_handle);
    m_handle = nullptr;
}

int SaneDevice::FindOption(const char* name) const
{
    if (!m_handle)
        return -1;
    // The scan starts at 1 because SANE's option 0 is the option count, and it ends at the first
    // null descriptor.
    for (int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = m_api.get_option_descriptor(m_handle, i);
        if (!d)
            return -1;
        // An inactive option counts as absent, so callers get -1 for both cases.
        if (d->name && std::strcmp(d->name, name) == 0)
            return SANE_OPTION_IS_ACTIVE(d->cap) ? i : -1;
    }
}

std::vector<std::string> SaneDevice::StringChoices(const char* option) const
{
    std::vector<std::string> out;
    const int i = FindOption(option);
    if (i < 0)
        return out;
    const SANE_Option_Descriptor* d = m_api.get_option_descriptor(m_handle, i);
    // The string list ends at a null entry.
    if (d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s)
            out.emplace_back(*s);
    return out;
}

std::string SaneDevice::GetString(const char* option) const
{
    const int i = FindOption(option);
    if (i < 0)
        return {};
    const SANE_Option_Descriptor* d = m_api.get_option_descriptor(m_handle, i);
    if (d->type != SANE_TYPE_STRING || d->size <= 0)
        return {};
    // The buffer is one byte longer than the option and all zero, so the result ends in a
    // terminator even when the backend fills every byte.
    std::vector<char> value(std::size_t(d->size) + 1, 0);
    if (m_api.control_option(m_handle, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return {};
    return value.data();
}

SANE_Status SaneDevice::SetString(const char* option, const std::string& value)
{
    const int i = FindOption(option);
    if (i < 0)
        return SANE_STATUS_UNSUPPORTED;
    const SANE_Option_Descriptor* d = m_api.get_option_descriptor(m_handle, i);
    // The value must leave room for its terminator: with size 32, at most 31 characters are
    // accepted, and a size below 1 rejects every value.
    if (d->type != SANE_TYPE_STRING || value.size() >= std::size_t(std::max(d->size, 0)))
        return SANE_STATUS_INVAL;
    // The buffer has the option's full size and starts zeroed, so the copied string is terminated
    // and padded.
    std::vector<char> buffer(std::size_t(d->size), 0);
    std::memcpy(buffer.data(), value.data(), value.size());
    return m_api.control_option(m_handle, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
}

int SaneDevice::GetResolution() const
{
    const int i = FindOption(SANE_NAME_SCAN_RESOLUTION);
    if (i < 0)
        return 0;
    const SANE_Option_Descriptor* d = m_api.get_option_descriptor(m_handle, i);
    // Non-numeric options, and ones smaller than one word, give 0.
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size < SANE_Int(sizeof(SANE_Word)))
        return 0;
    // The option may hold several words; only the first is reported.
    std::vector<SANE_Word> value(std::size_t(d->size) / sizeof(SANE_Word), 0);
    if (m_api.control_option(m_handle, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return 0;
    // A fixed-point value is rounded to the nearest integer: 299.6 gives 300.
    return d->type == SANE_TYPE_FIXED ? static_cast<int>(SANE_UNFIX(value[0]) + 0.5) : value[0];
}

std::vector<int> SaneDevice::ResolutionChoices() const
{
    std::vector<int> out;
    const int i = FindOption(SANE_NAME_SCAN_RESOLUTION);
    if (i < 0)
        return out;
    const SANE_Option_Descriptor* d = m_api.get_option_descriptor(m_handle, i);
    const bool fixed = d->type == SANE_TYPE_FIXED;
    auto dpi = [fixed](SANE_Word w) { return fixed ? static_cast<int>(SANE_UNFIX(w) + 0.5) : w; };
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word* list = d->constraint.word_list;
        // A word list's first entry is its count, so the values run from index 1 to list[0].
        for (SANE_Word n = 1; list && n <= list[0]; ++n)
            out.push_back(dpi(list[n]));
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        const int lo = dpi(d->constraint.range->min), hi = dpi(d->constraint.range->max);
        // For a range, only the common steps inside it are offered: 100 to 600 gives 100, 150,
        // 200, 300, 400 and 600.
        for (int v : {50, 75, 100, 150, 200, 300, 400, 600, 1200, 2400})
            if (v >= lo && v <= hi)
                out.push_back(v);
    }
    const int current = GetResolution();
    // The current setting is added when missing, and the list is sorted again.
    if (current > 0 && std::find(out.begin(), out.end(), current) == out.end()) {
        out.push_back(current);
        std::sort(out.begin(), out.end());
    }
    return out;
}

SANE_Status SaneDevice::SetResolution(int dpi)
{
    const int i = FindOption(SANE_NAME_SCAN_RESOLUTION);
    if (i < 0)
        return SANE_STATUS_UNSUPPORTED;
    const SANE_Option_Descriptor* d = m_api.get_option_descriptor(m_handle, i);
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size < SANE_Int(sizeof(SANE_Word)))
        return SANE_STATUS_INVAL;
    // Every word of the option gets the same value, converted to fixed point when the option is of
    // that type.
    std::vector<SANE_Word> value(std::size_t(d->size) / sizeof(SANE_Word),
                                 d->type == SANE_TYPE_FIXED ? SANE_FIX(dpi) : dpi);
    return m_api.control_option(m_handle, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
}

SANE_Status SaneDevice::ReadFrame(const std::atomic<bool>& cancel, SANE_Parameters* params,
                                  std::vector<std::uint8_t>* data,
                                  const std::function<void(std::size_t, std::size_t)>& progress)
{
    SANE_Status status = SANE_STATUS_GOOD;
    if (params->bytes_per_line <= 0)
        return SANE_STATUS_INVAL;
    // With a known line count the buffer is sized exactly; otherwise it starts at 1 MiB and grows.
    const std::size_t expected =
        params->lines > 0 ? std::size_t(params->bytes_per_line) * std::size_t(params->lines) : 0;
    const std::size_t limit = std::size_t(kMaxPixels) * 6; // 16-bit RGB at the pixel cap
    data->clear();
    data->resize(expected ? expected : std::size_t(1) << 20);
    std::size_t have = 0;
    for (;;) {
        // Cancellation is checked before each read and also tells the backend to stop.
        if (cancel.load()) {
            m_api.cancel(m_handle);
            return SANE_STATUS_CANCELLED;
        }
        if (have == data->size()) {
            // Unknown height, or a device that sends more than it said.
            if (data->size() >= limit)
                return SANE_STATUS_NO_MEM;
            // The buffer doubles but never past limit; once it is full at limit, the read fails
            // with NO_MEM.
            data->resize(std::min(limit, data->size() * 2));
        }
        // Backends may touch the whole buffer they are given on every call:
        // ask for as much as a pipe holds.
        const SANE_Int want = static_cast<SANE_Int>(std::min<std::size_t>(data->size() - have, kReadChunk));
        SANE_Int got = 0;
        status = m_api.read(m_handle, data->data() + have, want, &got);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD)
            return status;
        // A negative byte count from the backend is treated as 0.
        have += std::size_t(std::max(got, 0));
        // progress receives 0 as the total when the height is unknown.
        if (progress)
            progress(have, expected);
    }
    data->resize(have);
    return SANE_STATUS_GOOD;
}

SANE_Status SaneDevice::StreamPage(const std::atomic<bool>& cancel, const SANE_Parameters& p, int dpi,
                                   SanePage* page, const std::function<void(std::size_t, std::size_t)>& progress)
{
    const int w = p.pixels_per_line, lines = p.lines;
    // The pixel cap is checked before any DIB memory is allocated.
    if (std::uint64_t(lines) * std::uint64_t(w) > kMaxPixels)
        return SANE_STATUS_NO_MEM;
    HGLOBAL block = NewDib(w, lines, dpi);
    auto* out = static_cast<std::uint8_t*>(GlobalLock(block));
    if (!out)
        return SANE_STATUS_NO_MEM;
    std::uint8_t* pixels = out + sizeof(BITMAPINFOHEADER);
    const std::size_t stride = DibStride(w), bpl = std::size_t(p.bytes_per_line);
    const std::size_t expected = bpl * std::size_t(lines);
    // The chunk holds at least two lines, so after a carried-over partial line there is always
    // room to read at least one whole line more.
    std::vector<std::uint8_t> chunk(std::max(kReadChunk, bpl * 2)), rgb(std::size_t(w) * 3);
    std::size_t have = 0, total = 0;
    int y = 0;
    SANE_Status status = SANE_STATUS_GOOD;
    for (;;) {
        if (cancel.load()) {
            status = SANE_STATUS_CANCELLED;
            break;
        }
        SANE_Int got = 0;
        // Each read appends after the bytes left over from the previous one.
        status = m_api.read(m_handle, chunk.data() + have, static_cast<SANE_Int>(chunk.size() - have), &got);
        if (status == SANE_STATUS_EOF) {
            status = SANE_STATUS_GOOD;
            break;
        }
        if (status != SANE_STATUS_GOOD)
            break;
        have += std::size_t(std::max(got, 0));
        // have counts the bytes now in chunk; total counts every byte received, for progress.
        total += std::size_t(std::max(got, 0));
        if (progress)
            progress(total, expected);
        std::size_t used = 0;
        // Whole lines are converted and written bottom-up, so row y lands at DIB row lines - 1 -
        // y.
        for (; have - used >= bpl; used += bpl) {
            // Lines past the promised height are dropped.
            if (y < lines) {
                LineToRgb(p, chunk.data() + used, rgb.data());
                RgbToBgr(rgb.data(), pixels + std::size_t(lines - 1 - y) * stride, w);
                ++y;
            }
        }
        // A trailing partial line moves to the front of the chunk for the next read.
        std::memmove(chunk.data(), chunk.data() + used, have - used);
        have -= used;
    }
    // A page that ends without one complete line is an error.
    if (status == SANE_STATUS_GOOD && y == 0)
        status = SANE_STATUS_INVAL;
    // On any failure the block is freed and page is left untouched.
    if (status != SANE_STATUS_GOOD) {
        GlobalUnlock(block);
        GlobalFree(block);
        return status;
    }
    if (y < lines) {
        // A short page: its rows move down to the start, the header shrinks.
        std::memmove(pixels, pixels + std::size_t(lines - y) * stride, std::size_t(y) * stride);
        BITMAPINFOHEADER h;
        std::memcpy(&h, out, sizeof h);
        h.biHeight = y;
        h.biSizeImage = static_cast<DWORD>(stride * std::size_t(y));
        std::memcpy(out, &h, sizeof h);
    }
    GlobalUnlock(block);
    page->dib = block;
    page->width = w;
    page->height = y;
    return SANE_STATUS_GOOD;
}

SanePage SaneDevice::ReadPage(const std::atomic<bool>& cancel,
                              const std::function<void(std::size_t, std::size_t)>& progress)
{
    SanePage page;
    if (!m_handle) {
        page.status = SANE_STATUS_INVAL;
        return page;
    }
    // The resolution is read before scanning so the DIB carries it; it is 0 when the device has no
    // resolution option.
    const int dpi = GetResolution();
    DibAssembler dib;
    std::vector<std::uint8_t> data;
    // At most three frames are read, one per colour plane, for scanners that send the planes
    // separately.
    for (int frame = 0; frame < 3; ++frame) {
        page.status = m_api.start(m_handle);
        if (page.status != SANE_STATUS_GOOD)
            break;
        SANE_Parameters params{};
        page.status = m_api.get_parameters(m_handle, &params);
        if (page.status != SANE_STATUS_GOOD)
            break;
        // A one-frame page of known height goes straight into its bitmap.
        if (frame == 0 && params.last_frame && params.lines > 0 && params.format <= SANE_FRAME_RGB &&
            FrameUsable(params)) {
            // The streamed path returns here directly and cancels the device itself on failure.
            page.status = StreamPage(cancel, params, dpi, &page, progress);
            if (page.status != SANE_STATUS_GOOD)
                m_api.cancel(m_handle);
            return page;
        }
        // Every other frame, including any of unknown height, is read whole and then merged.
        page.status = ReadFrame(cancel, &params, &data, progress);
        if (page.status != SANE_STATUS_GOOD)
            break;
        if (!dib.AddFrame(params, data.data(), data.size())) {
            page.status = SANE_STATUS_INVAL;
            break;
        }
        // The backend's last_frame flag ends the loop early, as it does after a grey or RGB frame.
        if (params.last_frame)
            break;
    }
    // A failed page ends the batch on the device's side; a good one leaves
    // the feeder ready for the next.
    if (page.status != SANE_STATUS_GOOD) {
        m_api.cancel(m_handle);
        return page;
    }
    // Width and height are taken before Finish, which frees the assembled pixels.
    page.width = dib.Width();
    page.height = dib.Height();
    page.dib = dib.Finish(dpi);
    // A null result from Finish, whether from a missing plane or a failed allocation, is reported
    // as NO_MEM.
    if (!page.dib)
        page.status = SANE_STATUS_NO_MEM;
    return page;
}

} // namespace qltwain
