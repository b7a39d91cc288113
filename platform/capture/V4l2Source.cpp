// V4L2 capture devices, by memory-mapped streaming through libv4l2, which
// turns whatever a camera delivers (YUYV, MJPEG, Bayer, vendor formats...)
// into BGR24 frames.
#include "platform/capture/FrameConvert.h"
#include "platform/capture/VideoSource.h"

#include <libv4l2.h>
#include <linux/videodev2.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qlcapture {

namespace {

// Retries `v4l2_ioctl` while a signal interrupts it (EINTR), so callers see only real results: 0
// on success, negative with errno set otherwise.
int Ioctl(int fd, unsigned long request, void* arg)
{
    int r;
    do
        r = v4l2_ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// What the library hands over for every format it can convert.
constexpr std::uint32_t kFormat = V4L2_PIX_FMT_BGR24;

// Owns a descriptor wrapped by `v4l2_fd_open` and closes it on destruction. `Apply` sets `m_size`
// and `m_stride`; `Start` maps and queues buffers and turns streaming on; `ReadFrame` dequeues one
// buffer, converts it and queues it again; `Stop` undoes `Start`.
class V4l2Source final : public VideoSource {
public:
    V4l2Source(std::string node, int fd) : m_node(std::move(node)), m_fd(fd) {}
    // Streaming is stopped and the buffers unmapped while the descriptor is still open.
    ~V4l2Source() override
    {
        Stop();
        v4l2_close(m_fd);
    }

    // The device's current size in BGR24; false when the library cannot
    // deliver that from anything the device has.
    bool Choose()
    {
        // Reads the size the device is set to now, then asks for that same size in BGR24; `Apply`
        // refuses when the library cannot give kFormat.
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(m_fd, VIDIOC_G_FMT, &f) != 0)
            return false;
        return Apply(VideoSize{static_cast<int>(f.fmt.pix.width), static_cast<int>(f.fmt.pix.height)});
    }

    // Falls back on the node path when the card name is empty.
    std::string Name() const override { return m_name.empty() ? m_node : m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    bool Start() override
    {
        if (m_streaming)
            return true;
        // Asks for four mmap buffers; the driver may grant another count, so the returned
        // `req.count` drives the loop, and zero granted counts as failure.
        v4l2_requestbuffers req{};
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(m_fd, VIDIOC_REQBUFS, &req) != 0 || req.count < 1)
            return false;
        // For each buffer: query its length and offset, map it, record it, then queue it so the
        // driver can fill it. Recording it before QBUF means a failed QBUF still unmaps it.
        for (unsigned i = 0; i < req.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (Ioctl(m_fd, VIDIOC_QUERYBUF, &b) != 0)
                return Fail();
            void* p = v4l2_mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, b.m.offset);
            if (p == MAP_FAILED)
                return Fail();
            m_buffers.push_back({p, b.length});
            if (Ioctl(m_fd, VIDIOC_QBUF, &b) != 0)
                return Fail();
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Streaming starts only after every buffer is queued.
        if (Ioctl(m_fd, VIDIOC_STREAMON, &type) != 0)
            return Fail();
        m_streaming = true;
        return true;
    }

    // May be called when not streaming; `Unmap` runs either way.
    void Stop() override
    {
        if (m_streaming) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            Ioctl(m_fd, VIDIOC_STREAMOFF, &type);
            m_streaming = false;
        }
        Unmap();
    }

    // Waits up to timeoutMs for a filled buffer; a timeout or poll error gives false. The dequeued
    // BGR24 data, rows `m_stride` bytes apart, is converted into `frame->bits`, sized
    // DibStride24(w) * h, and the buffer is queued again whatever the conversion gave.
    bool ReadFrame(VideoFrame* frame, int timeoutMs) override
    {
        if (!m_streaming)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(m_fd, VIDIOC_DQBUF, &b) != 0 || b.index >= m_buffers.size())
            return false;
        const auto* data = static_cast<const std::uint8_t*>(m_buffers[b.index].first);
        // bytesused is capped at the mapped length, so the converter never reads past the mapping.
        const std::size_t used = std::min<std::size_t>(b.bytesused, m_buffers[b.index].second);
        const int w = m_size.width, h = m_size.height;
        frame->width = w;
        frame->height = h;
        frame->bits.resize(DibStride24(w) * static_cast<std::size_t>(h));
        const bool ok = Rgb24ToDib24(data, used, m_stride, w, h, false, frame->bits.data());
        // The frame is already copied out, so the buffer goes back to the driver; the result is
        // ignored.
        Ioctl(m_fd, VIDIOC_QBUF, &b);
        return ok;
    }

    VideoSize Size() const override { return m_size; }

    // Lists the BGR24 frame sizes. Discrete sizes are listed one by one; a stepwise or continuous
    // range gives only its two ends, for example 160x120 and 1920x1080. With none listed, the
    // current size is returned.
    std::vector<VideoSize> Sizes() override
    {
        std::vector<VideoSize> out;
        v4l2_frmsizeenum e{};
        e.pixel_format = kFormat;
        for (e.index = 0; Ioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &e) == 0; ++e.index) {
            if (e.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                // A range: its two ends.
                out.push_back({static_cast<int>(e.stepwise.min_width), static_cast<int>(e.stepwise.min_height)});
                out.push_back({static_cast<int>(e.stepwise.max_width), static_cast<int>(e.stepwise.max_height)});
                break;
            }
            out.push_back({static_cast<int>(e.discrete.width), static_cast<int>(e.discrete.height)});
        }
        if (out.empty())
            out.push_back(m_size);
        return out;
    }

    // Streaming is stopped first because V4L2 refuses a format change while buffers are allocated.
    // Streaming resumes only if it was on; `Start`'s result is not checked, so the return value is
    // `Apply`'s. A refused size leaves `m_size` unchanged.
    bool SetSize(VideoSize size) override
    {
        const bool was = m_streaming;
        Stop();
        const bool ok = Apply(size);
        if (was)
            Start();
        return ok;
    }

    // Walks every control: each query with NEXT_CTRL returns the next control after `q.id`, until
    // the ioctl fails past the last one. Only integer and boolean controls that are not disabled,
    // read-only or inactive, and whose value can be read, are kept; a step of 0 becomes 1.
    std::vector<VideoControl> Controls() override
    {
        std::vector<VideoControl> out;
        v4l2_queryctrl q{};
        q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
        while (Ioctl(m_fd, VIDIOC_QUERYCTRL, &q) == 0) {
            const bool usable = !(q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE));
            if (usable && (q.type == V4L2_CTRL_TYPE_INTEGER || q.type == V4L2_CTRL_TYPE_BOOLEAN)) {
                v4l2_control c{};
                c.id = q.id;
                if (Ioctl(m_fd, VIDIOC_G_CTRL, &c) == 0)
                    out.push_back({q.id, reinterpret_cast<const char*>(q.name), q.minimum, q.maximum,
                                   std::max(1, q.step), c.value, q.type == V4L2_CTRL_TYPE_BOOLEAN});
            }
            // `q.id` now holds the returned control's id; setting the flag asks for the one after
            // it.
            q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
        }
        return out;
    }

    // No range check here: the driver accepts or refuses the value.
    bool SetControl(std::uint32_t id, int value) override
    {
        v4l2_control c{};
        c.id = id;
        c.value = value;
        return Ioctl(m_fd, VIDIOC_S_CTRL, &c) == 0;
    }

private:
    // Requests the size in BGR24, progressive. The driver may adjust the size, and the granted one
    // is stored: asking 1000x700 and getting 1024x768 gives `m_size` 1024x768. A changed pixel
    // format, a zero side or a side above 16384 is refused before anything is stored.
    bool Apply(VideoSize size)
    {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.width = static_cast<std::uint32_t>(size.width);
        f.fmt.pix.height = static_cast<std::uint32_t>(size.height);
        f.fmt.pix.pixelformat = kFormat;
        f.fmt.pix.field = V4L2_FIELD_NONE;
        if (Ioctl(m_fd, VIDIOC_S_FMT, &f) != 0 || f.fmt.pix.pixelformat != kFormat || f.fmt.pix.width == 0 ||
            f.fmt.pix.height == 0 || f.fmt.pix.width > 16384 || f.fmt.pix.height > 16384)
            return false;
        m_size = {static_cast<int>(f.fmt.pix.width), static_cast<int>(f.fmt.pix.height)};
        m_stride = f.fmt.pix.bytesperline;
        // A driver reporting no line length gets tight rows, width * 3, so 640 gives 1920.
        if (m_stride == 0)
            m_stride = f.fmt.pix.width * 3;
        return true;
    }

    bool Fail()
    {
        Unmap();
        return false;
    }

    // Unmaps each buffer, then a REQBUFS with count 0 releases the driver's buffers; this also
    // runs when nothing is mapped.
    void Unmap()
    {
        for (auto& [p, n] : m_buffers)
            v4l2_munmap(p, n);
        m_buffers.clear();
        v4l2_requestbuffers req{};
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        Ioctl(m_fd, VIDIOC_REQBUFS, &req);
    }

    std::string m_node;
    std::string m_name;
    // The library-wrapped descriptor, owned and closed by the destructor.
    int m_fd;
    VideoSize m_size;
    std::size_t m_stride = 0;
    bool m_streaming = false;
    // Address and length of each mapping, at the driver's buffer index, because `Start` pushes
    // them in index order.
    std::vector<std::pair<void*, std::size_t>> m_buffers;
};

// video2 before video10.
bool NaturalLess(const std::string& a, const std::string& b)
{
    // Orders by the number in the first run of digits, then by whole string: "video2" gives 2 and
    // "video10" gives 10, so video2 comes first; names without digits get -1 and sort ahead.
    const auto num = [](const std::string& s) {
        const std::size_t i = s.find_first_of("0123456789");
        return i == std::string::npos ? -1L : std::strtol(s.c_str() + i, nullptr, 10);
    };
    const long na = num(a), nb = num(b);
    return na != nb ? na < nb : a < b;
}

} // namespace

// A folder that cannot be read sets ec instead of throwing and yields an empty list.
std::vector<std::string> VideoDeviceNodes(const std::string& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // The prefix test, the size check and the digits-only rest admit "video0" and "video10"
        // but not "video", "videox" or "vbi0".
        if (name.rfind("video", 0) == 0 && name.size() > 5 &&
            name.find_first_not_of("0123456789", 5) == std::string::npos)
            out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return NaturalLess(std::filesystem::path(a).filename().string(), std::filesystem::path(b).filename().string());
    });
    return out;
}

// Returns null when the node cannot be opened, the library cannot take it, it lacks capture or
// streaming, or no BGR24 size can be set. O_NONBLOCK keeps a dequeue from blocking, since
// `ReadFrame` waits in poll.
std::unique_ptr<VideoSource> OpenV4l2Source(const std::string& node)
{
    const int raw = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (raw < 0)
        return nullptr;
    // From here on the library owns the descriptor and converts its frames.
    const int fd = v4l2_fd_open(raw, 0);
    // The library did not take the descriptor, so it is closed here.
    if (fd < 0) {
        close(raw);
        return nullptr;
    }
    v4l2_capability cap{};
    // When DEVICE_CAPS is set, device_caps describes this node rather than the whole device. A
    // failed query gives 0 and the node is refused, as with /dev/null.
    const std::uint32_t caps = Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0
                                   ? ((cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities)
                                   : 0;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        v4l2_close(fd);
        return nullptr;
    }
    // From here `src` owns fd; returning null after a failed `Choose` destroys `src`, which closes
    // it.
    auto src = std::make_unique<V4l2Source>(node, fd);
    src->SetName(reinterpret_cast<const char*>(cap.card));
    if (!src->Choose())
        return nullptr;
    return src;
}

// With QUILLO_CAMERA set to "pattern", index 0 is the pattern source and cameras shift by one, so
// index 1 is the first camera that opens.
std::unique_ptr<VideoSource> OpenVideoSource(int index)
{
    if (index < 0)
        return nullptr;
    if (const char* c = std::getenv("QUILLO_CAMERA"); c && std::strcmp(c, "pattern") == 0) {
        if (index == 0)
            return OpenPatternSource();
        --index;
    }
    for (const std::string& node : VideoDeviceNodes()) {
        auto src = OpenV4l2Source(node);
        // The short-circuit counts only nodes that opened; others, and opened ones before the
        // wanted index, are destroyed at the end of the iteration.
        if (src && index-- == 0)
            return src;
    }
    return nullptr;
}

} // namespace qlcapture
