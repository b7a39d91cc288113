/*
 * Helpers shared by the codec tests: a temporary folder removed on destruction, generators of test
 * pictures, pixel comparisons between two CQLImages, and small file utilities. The picture helpers
 * fill an image created by CQLImage::Create at 4 bytes per pixel. The comparisons walk the same
 * layout, skipping every fourth byte where alpha is left out.
 */
#include "platform/codec/tests/CodecTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

namespace fs = std::filesystem;

namespace codectest {

TempDir::TempDir()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the template is a writable std::string
    // whose data() is passed.
    std::string tmpl = (fs::temp_directory_path() / "qlcodec-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form keeps the destructor from throwing if removal fails.
    fs::remove_all(m_path, ec);
}

void MakePicture(CQLImage& image, unsigned width, unsigned height, bool withAlpha, unsigned seed)
{
    if (image.Create(width, height) != 0)
        std::abort();
    // A seeded linear congruential sequence adds a small noise n, its top three bits, 0 to 7, to
    // smooth ramps, so each seed always gives the same picture.
    unsigned noise = seed * 2654435761u + 17;
    for (unsigned y = 0; y < height; ++y) {
        BYTE* p = image.GetBuffer(0, static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x, p += 4) {
            noise = noise * 1664525u + 1013904223u;
            const unsigned n = (noise >> 28) & 7;
            // std::max(1u, width - 1) keeps a 1-pixel-wide picture from dividing by zero; at the
            // last column the ramp reaches 247, and 247 + 7 stays under 255.
            p[0] = static_cast<BYTE>(std::min(255u, x * 247 / std::max(1u, width - 1) + n));
            p[1] = static_cast<BYTE>(std::min(255u, y * 247 / std::max(1u, height - 1) + n));
            // x + 2y stays below 2(width + height), so this ramp stays under 194, and with 80 + n
            // it can pass 255, which std::min caps.
            p[2] = static_cast<BYTE>(std::min(255u, (x + 2 * y) * 97 / std::max(1u, width + height) + 80 + n));
            p[3] = withAlpha ? static_cast<BYTE>((x * 37 + y * 11) & 255) : 255;
        }
    }
    image.SetOwnAlpha(withAlpha);
}

void MakeFewColours(CQLImage& image, unsigned width, unsigned height, unsigned colours)
{
    if (image.Create(width, height) != 0)
        std::abort();
    for (unsigned y = 0; y < height; ++y) {
        BYTE* p = image.GetBuffer(0, static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x, p += 4) {
            // The colour index steps every 3 columns and every 2 rows; with colours = 4, x = 3 and
            // y = 2 give (1 + 7) % 4 = 0.
            const unsigned c = ((x / 3) + (y / 2) * 7) % colours;
            p[0] = static_cast<BYTE>(c * 53);
            p[1] = static_cast<BYTE>(c * 29 + 7);
            p[2] = static_cast<BYTE>(255 - c * 13);
            p[3] = 255;
        }
    }
}

UINT W(const CQLImage& image)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    return w;
}

UINT H(const CQLImage& image)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    return h;
}

bool Empty(const CQLImage& image)
{
    return image.GetAreaByteSize() == 0 && image.GetBuffer(0, 0) == nullptr;
}

bool SameSize(const CQLImage& a, const CQLImage& b)
{
    return W(a) == W(b) && H(a) == H(b);
}

int MaxDiff(const CQLImage& a, const CQLImage& b, bool withAlpha)
{
    // 1000 exceeds any byte difference, so a size mismatch fails any tolerance a test checks.
    if (!SameSize(a, b))
        return 1000;
    const BYTE* p = a.GetBuffer(0, 0);
    const BYTE* q = b.GetBuffer(0, 0);
    int m = 0;
    for (std::size_t i = 0; i < a.GetAreaByteSize(); ++i) {
        if (!withAlpha && (i & 3) == 3)
            continue;
        m = std::max(m, std::abs(int(p[i]) - int(q[i])));
    }
    return m;
}

double Psnr(const CQLImage& a, const CQLImage& b)
{
    if (!SameSize(a, b) || a.GetAreaByteSize() == 0)
        return 0;
    const BYTE* p = a.GetBuffer(0, 0);
    const BYTE* q = b.GetBuffer(0, 0);
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.GetAreaByteSize(); ++i) {
        if ((i & 3) == 3)
            continue;
        const double d = double(p[i]) - double(q[i]);
        sum += d * d;
        ++n;
    }
    // Identical pictures have no error at all, and 99 stands in for the unbounded ratio.
    if (sum == 0)
        return 99;
    // Peak signal to noise over colour bytes only; a mean squared error of 1 gives 10 x
    // log10(65025), about 48.1.
    return 10 * std::log10(255.0 * 255.0 / (sum / n));
}

std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteAllBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path)
{
    return fs::exists(path);
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // directory_iterator throws if the folder cannot be opened.
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Sorted so tests can compare the list to a fixed vector whatever order the directory gives.
    std::sort(names.begin(), names.end());
    return names;
}

std::string CorpusDir()
{
    const std::string dir = QUILLO_CORPUS_DIR;
    // An empty string tells callers the corpus is absent, and they skip what needs it.
    return fs::is_directory(dir) ? dir : std::string();
}

} // namespace codectest
