// Reading a photo's metadata when its picture is followed by a long tail:
// zero padding of 1 to 60 MB before a 52-byte trailer, and chains of 10,000
// to 1,000,000 ten-byte trailer records. Ours opens the photo's items as the
// editor, the album and the collage do (the trailers found from the file's
// end); the peer, exiftool, reads the same file's metadata, its trailers
// among them, in a process of its own. Ours grows with the tail's length;
// the same padding with no trailer after it shows what the search adds.
#include "BenchSupport.h"

#include "platform/codec/QLImageCodec.h"
#include "platform/gdiplus/GdiPlus.h"

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void PutBe(Bytes& b, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

const Bytes& Picture()
{
    static const Bytes picture = [] {
        CQLImage image;
        image.Create(64, 48);
        CQLImageCodec codec;
        BYTE* bytes = nullptr;
        DWORD length = 0;
        codec.SaveToJpegMem(&bytes, &length, &image, 90);
        Bytes b(bytes, bytes + length);
        delete[] bytes;
        return b;
    }();
    return picture;
}

Bytes PhotoMechanic()
{
    Bytes t = {0x1C, 0x02, 0x0A, 0x00, 0x01, '5'};
    t.resize(40, 0);
    PutBe(t, static_cast<std::uint32_t>(t.size()), 4);
    for (char c : std::string("cbipcbbl"))
        t.push_back(static_cast<unsigned char>(c));
    return t;
}

// The photo with its tail, written once into the bench's folder.
std::string Photo(const std::string& name, std::size_t zeros, std::size_t records, bool trailer)
{
    const std::string path = BenchFolder() + "/" + name + ".jpg";
    Bytes file = Picture();
    file.resize(file.size() + zeros, 0);
    for (std::size_t i = 0; i < records; ++i) {
        PutBe(file, 1, 2);
        PutBe(file, 10, 4);
        PutBe(file, 0xA1B2C3D4u, 4);
    }
    if (trailer) {
        const Bytes pm = PhotoMechanic();
        file.insert(file.end(), pm.begin(), pm.end());
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

struct Tail {
    std::string name;
    std::size_t zeros, records;
    bool trailer;
};

// Each tail's photo, made when a benchmark first asks for it.
const std::string& PhotoOf(const Tail& tail)
{
    static std::map<std::string, std::string> made;
    auto it = made.find(tail.name);
    if (it == made.end())
        it = made.emplace(tail.name, Photo(tail.name, tail.zeros, tail.records, tail.trailer)).first;
    return it->second;
}

void Ours(benchmark::State& state, const Tail& tail)
{
    const std::string& path = PhotoOf(tail);
    const std::u16string wide(path.begin(), path.end());
    for (auto _ : state) {
        GpImage* image = nullptr;
        if (GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(wide.c_str()), &image) != Ok) {
            state.SkipWithError("the photo could not be read");
            return;
        }
        GdipDisposeImage(image);
    }
}

void Peer(benchmark::State& state, const Tail& tail)
{
    RunPeer(state, "exiftool -q -q -a -G1 " + PhotoOf(tail) + " >/dev/null");
}

const int kRegistered = [] {
    std::vector<Tail> tails;
    for (std::size_t mb : {1, 4, 16, 60})
        tails.push_back({"TrailerAfter" + std::to_string(mb) + "MBOfZeros", mb << 20, 0, true});
    for (std::size_t k : {10, 100, 1000})
        tails.push_back({"TrailerChainOf" + std::to_string(k) + "kRecords", 0, k * 1000, false});
    tails.push_back({"NoTrailerAfter60MBOfZeros", std::size_t{60} << 20, 0, false});
    for (const Tail& tail : tails) {
        benchmark::RegisterBenchmark((tail.name + "/ours").c_str(), Ours, tail)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // The peer walks a chain of a million records for minutes (215 s here).
        if (tail.records <= 100000)
            benchmark::RegisterBenchmark((tail.name + "/peer").c_str(), Peer, tail)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    return 0;
}();

} // namespace
