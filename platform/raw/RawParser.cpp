/*
 * Runs CRawParser on one LibRaw object and its flags, shared by the whole process and guarded by a
 * mutex. LoadCCDDataOnly opens and unpacks a file into that object and records whether it is a
 * mosaic, the white-balance choice and the shooting data. Interpolate or FinalConvert then runs
 * dcraw_process, ImageToBitmap copies the result, and Close or Stop recycles the object. The
 * shooting data outlive Forget, so AddExif can write them into a file or byte stream made later.
 * RawFileDevelopment does the same open, develop and copy on its own object, without the mutex.
 */
#include "platform/raw/RawParser.h"

#include "imagecore/16BitBitmap.h"
#include "imagecore/QLImage.h"
#include "platform/raw/RawDevelop.h"
#include "platform/raw/RawInternal.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <omp.h>

namespace {

using ShootingData = RawShootingData;

// The shooting data of a file open and unpacked in raw.
ShootingData ReadShootingData(const LibRaw& raw, int flash)
{
    ShootingData d;
    // snprintf cuts an over-long name to 63 characters and always ends it with a NUL.
    std::snprintf(d.make, sizeof d.make, "%s", raw.imgdata.idata.make);
    std::snprintf(d.model, sizeof d.model, "%s", raw.imgdata.idata.model);
    const libraw_imgother_t& o = raw.imgdata.other;
    d.flash = static_cast<WORD>(flash);
    // Clamped before rounding so an out-of-range float cannot wrap in the WORD: 100000 becomes
    // 65535 and a negative value becomes 0.
    d.iso = static_cast<WORD>(std::lround(std::clamp(o.iso_speed, 0.0f, 65535.0f)));
    d.exposure = o.shutter;
    d.fNumber = o.aperture;
    d.focalLength = o.focal_len;
    // A zero or negative timestamp leaves dateTime empty, which FillExif reads as no date.
    if (o.timestamp > 0) {
        std::tm t{};
        const time_t stamp = o.timestamp;
        // localtime_r, not localtime, because RawFileDevelopment may call this on several threads
        // at once; the 19 characters of the format plus the NUL fill the 20-byte field exactly.
        if (localtime_r(&stamp, &t))
            std::strftime(d.dateTime, sizeof d.dateTime, "%Y:%m:%d %H:%M:%S", &t);
    }
    return d;
}

// Loaded data belong to the library: one state for the whole process.
struct LibraryState {
    std::mutex mutex;
    std::unique_ptr<LibRaw> raw;
    bool loaded = false;
    bool processed = false;
    bool mosaic = false;
    // The white-balance choice of the load: Step 2 develops on a new object.
    int autoBalance = 0;
    // Forget leaves this and autoBalance alone; only a new successful load replaces them.
    ShootingData shot; // of the last loaded file, kept for AddExif after Close
};

LibraryState& State()
{
    // Created on first use; every caller reaches the same object.
    static LibraryState state;
    return state;
}

// Lazily creates the shared object; every caller in this file holds s.mutex.
LibRaw& Raw(LibraryState& s)
{
    if (!s.raw)
        s.raw = std::make_unique<LibRaw>();
    return *s.raw;
}

// recycle frees the library's buffers but keeps the object for the next load, and the flags fall
// back so that Interpolate, FinalConvert and ImageToBitmap return 0 until something is loaded
// again.
void Forget(LibraryState& s)
{
    if (s.raw)
        s.raw->recycle();
    s.loaded = s.processed = s.mosaic = false;
}

// The stages of dcraw_process, RAW2_IMAGE to STRETCH, as a percentage.
int StagePercent(LibRaw_progress stage)
{
    // Takes the lowest set bit of stage. Bits below 4 give 0 and bits above 19 give 99; in between
    // (bit - 4) * 99 / 15 applies, so bit 12 gives 52. 100 is left for Interpolate to report once
    // it has finished.
    int bit = 0;
    while (bit < 31 && !(static_cast<unsigned>(stage) & (1u << bit)))
        ++bit;
    return bit < 4 ? 0 : bit > 19 ? 99 : (bit - 4) * 99 / 15;
}

int Progress(void* data, LibRaw_progress stage, int, int)
{
    // The user callback travels through LibRaw's void* data; its return value is ignored.
    if (auto callback = reinterpret_cast<CRawParser::ProgressCallback>(data))
        callback(1, static_cast<UINT>(StagePercent(stage)));
    return 0;
}

int Process(LibraryState& s, int quality, int autoBalance, CRawParser::ProgressCallback callback)
{
    LibRaw& raw = Raw(s);
    rawlib::SetDevelopParams(raw, quality, autoBalance != 0, false);
    raw.set_progress_handler(callback ? Progress : nullptr, reinterpret_cast<void*>(callback));
    const int err = raw.dcraw_process();
    // Cleared at once so that a later dcraw_process on the shared object cannot call a callback
    // the caller has since replaced.
    raw.set_progress_handler(nullptr, nullptr);
    s.processed = err == LIBRAW_SUCCESS;
    return s.processed ? 1 : 0;
}

} // namespace

CRawParser::CRawParser() = default;

CRawParser::~CRawParser() = default;

void CRawParser::Start()
{
    LibraryState& s = State();
    std::lock_guard lock(s.mutex);
    // Only creates the object when it is absent, so repeated calls do nothing more.
    Raw(s);
}

void CRawParser::Stop()
{
    LibraryState& s = State();
    std::lock_guard lock(s.mutex);
    Forget(s);
}

void CRawParser::SetAutoBalance(int automatic)
{
    m_nWhiteBalance = automatic;
}

int CRawParser::LoadCCDDataOnly(const char* path, C16BitBitmap*)
{
    LibraryState& s = State();
    std::lock_guard lock(s.mutex);
    try {
        // Frees the previous file's data and resets its flags before the new file is opened.
        Forget(s);
        LibRaw& raw = Raw(s);
        int flash = 0;
        if (!rawlib::OpenChecked(raw, path, &flash) || raw.unpack() != LIBRAW_SUCCESS) {
            // On failure loaded stays false, so the later steps return 0 rather than work on
            // half-read data.
            Forget(s);
            return 0;
        }
        s.loaded = true;
        s.mosaic = rawlib::IsMosaic(raw);
        // The choice is captured now: a SetAutoBalance after the load does not change this
        // development.
        s.autoBalance = m_nWhiteBalance;
        s.shot = ReadShootingData(raw, flash);
        CopyShootingData();
        m_nThreeColor = s.mosaic && raw.imgdata.idata.colors == 3 ? 1 : 0;
        return s.mosaic ? 1 : 2;
    } catch (...) {
        Forget(s);
        return 0;
    }
}

// Reads the state without locking; its only caller already holds the mutex. The copy sizes match
// the 64-, 64- and 20-byte fields on both sides.
void CRawParser::CopyShootingData()
{
    const ShootingData& d = State().shot;
    std::memcpy(m_szMake, d.make, sizeof m_szMake);
    std::memcpy(m_szModel, d.model, sizeof m_szModel);
    m_wFlash = d.flash;
    m_wISO = d.iso;
    m_fExposure = d.exposure;
    m_fFNumber = d.fNumber;
    m_fFocalLength = d.focalLength;
    std::memcpy(m_szDateTime, d.dateTime, sizeof m_szDateTime);
}

int CRawParser::Interpolate(int method)
{
    LibraryState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.loaded)
        return 0;
    try {
        // method goes to SetDevelopParams as the quality. On failure loaded stays true, so the
        // call may be tried again.
        const int ok = Process(s, method, s.autoBalance, m_callback);
        if (ok && m_callback)
            m_callback(1, 100);
        return ok;
    } catch (...) {
        s.processed = false;
        return 0;
    }
}

int CRawParser::FinalConvert()
{
    LibraryState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.loaded)
        return 0;
    if (s.processed)
        return 1; // Interpolate's development converted the colours already
    try {
        // Data not yet developed are developed at quality 3 without progress reports.
        return Process(s, 3, s.autoBalance, nullptr);
    } catch (...) {
        return 0;
    }
}

int CRawParser::ImageToBitmap(C16BitBitmap* bitmap)
{
    LibraryState& s = State();
    std::lock_guard lock(s.mutex);
    if (!bitmap || !s.processed)
        return 0;
    try {
        // Needs a finished development; if the copy throws, the bitmap is freed so no partial
        // picture is left in it.
        return rawlib::CopyDeveloped(Raw(s), *bitmap) ? 1 : 0;
    } catch (...) {
        bitmap->Free();
        return 0;
    }
}

// Works only on the caller's bitmap, so the library state and its mutex are not touched.
void CRawParser::UniformImage(C16BitBitmap* bitmap)
{
    if (bitmap)
        UniformRawImage(*bitmap);
}

void CRawParser::Close()
{
    LibraryState& s = State();
    std::lock_guard lock(s.mutex);
    Forget(s);
}

void CRawParser::SetCallback(ProgressCallback callback)
{
    m_callback = callback;
}

int CRawParser::LoadThumbnail(const char* path, CQLImage* out)
{
    // A null image counts as an error (4) without the file being opened.
    if (!out)
        return 4;
    return LoadRawThumbnail(path, *out);
}

int CRawParser::AddExifToJpeg(const char* path)
{
    // Both path overloads do the same; Exiv2 decides the format from the file's contents.
    return AddExif(path);
}

int CRawParser::AddExifToTiff(const char* path)
{
    return AddExif(path);
}

namespace {

// EXIF keeps these as unsigned rationals: 1/n below a second, the way
// cameras write shutter times.
Exiv2::URationalValue UnsignedRational(float x)
{
    // Below a second the value is snapped to 1/n when it lies within 0.01 % of it: 0.004 gives n =
    // 250 and 1/250 exactly. 0.3 gives n = 3, too far off, so Exiv2's cast stands; values from 1
    // up, such as 5.6 (28/5), always keep that cast.
    Exiv2::Rational r = Exiv2::floatToRationalCast(x);
    if (x > 0 && x < 1) {
        const double n = std::floor(1.0 / x + 0.5);
        if (std::fabs(1.0 / n - x) <= x * 1e-4)
            r = {1, static_cast<std::int32_t>(n)};
    }
    Exiv2::URationalValue value;
    // Signs are dropped, because EXIF's unsigned rational cannot hold them.
    value.value_.push_back({static_cast<std::uint32_t>(r.first < 0 ? -r.first : r.first),
                            static_cast<std::uint32_t>(r.second < 0 ? -r.second : r.second)});
    return value;
}

void FillExif(Exiv2::ExifData& exif, const ShootingData& d)
{
    // Make and model are always written; the date and the numbers only when present (non-empty or
    // above zero), so absent data overwrite nothing. Flash is written even when it is 0.
    exif["Exif.Image.Make"] = std::string(d.make);
    exif["Exif.Image.Model"] = std::string(d.model);
    if (d.dateTime[0]) {
        exif["Exif.Image.DateTime"] = std::string(d.dateTime);
        exif["Exif.Photo.DateTimeOriginal"] = std::string(d.dateTime);
    }
    if (d.exposure > 0)
        exif["Exif.Photo.ExposureTime"] = UnsignedRational(d.exposure);
    if (d.fNumber > 0)
        exif["Exif.Photo.FNumber"] = UnsignedRational(d.fNumber);
    if (d.focalLength > 0)
        exif["Exif.Photo.FocalLength"] = UnsignedRational(d.focalLength);
    if (d.iso > 0)
        exif["Exif.Photo.ISOSpeedRatings"] = static_cast<uint16_t>(d.iso);
    exif["Exif.Photo.Flash"] = static_cast<uint16_t>(d.flash);
}

ShootingData LastShootingData()
{
    LibraryState& s = State();
    std::lock_guard lock(s.mutex);
    // Returns a copy taken under the lock, so a load on another thread cannot change it halfway
    // through a write.
    return s.shot;
}

} // namespace

int CRawParser::AddExif(const char* path)
{
    const ShootingData d = LastShootingData();
    // An empty make means there is nothing to write, for instance before any successful load.
    if (!path || !d.make[0])
        return 0;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        if (!image.get())
            return 0;
        // Existing metadata are read first so that writeMetadata keeps them, adding only these
        // fields.
        image->readMetadata();
        FillExif(image->exifData(), d);
        image->writeMetadata();
        return 1;
    } catch (...) {
        return 0;
    }
}

int CRawParser::AddExifToJpeg(std::string& bytes)
{
    return AddExifInMemory(bytes, static_cast<int>(Exiv2::ImageType::jpeg));
}

int CRawParser::AddExifToTiff(std::string& bytes)
{
    return AddExifInMemory(bytes, static_cast<int>(Exiv2::ImageType::tiff));
}

int CRawParser::AddExifInMemory(std::string& bytes, int imageType)
{
    return AddRawShootingData(bytes, imageType == static_cast<int>(Exiv2::ImageType::jpeg), LastShootingData()) ? 1 : 0;
}

bool AddRawShootingData(std::string& bytes, bool jpeg, const RawShootingData& d)
{
    const int imageType = static_cast<int>(jpeg ? Exiv2::ImageType::jpeg : Exiv2::ImageType::tiff);
    if (bytes.empty() || !d.make[0])
        return false;
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size()));
        // Refuses bytes whose detected format differs from the one asked for, such as a TIFF given
        // with jpeg true.
        if (!image.get() || static_cast<int>(image->imageType()) != imageType)
            return false;
        image->readMetadata();
        FillExif(image->exifData(), d);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        // After writeMetadata the rewritten stream lives in the image's io; it is reopened to be
        // read out whole.
        if (io.open() != 0)
            return false;
        std::string out(static_cast<std::size_t>(io.size()), '\0');
        const long read = io.read(reinterpret_cast<Exiv2::byte*>(out.data()), static_cast<long>(out.size()));
        io.close();
        if (read != static_cast<long>(out.size()))
            return false;
        // bytes change only here, after a complete read, so every failure leaves them as they
        // were.
        bytes.swap(out);
        return true;
    } catch (...) {
        return false;
    }
}

RawFileDevelopment::RawFileDevelopment() = default;
RawFileDevelopment::~RawFileDevelopment() = default;

int RawFileDevelopment::Open(const char* path, int autoBalance)
{
    try {
        // Each Open makes a new object, discarding any earlier file's buffers; the failure paths
        // reset it so that Process and Copy return false.
        m_raw = std::make_unique<LibRaw>();
        int flash = 0;
        if (!rawlib::OpenChecked(*m_raw, path, &flash) || m_raw->unpack() != LIBRAW_SUCCESS) {
            m_raw.reset();
            return 0;
        }
        m_mosaic = rawlib::IsMosaic(*m_raw);
        m_autoBalance = autoBalance;
        m_shot = ReadShootingData(*m_raw, flash);
        return m_mosaic ? 1 : 2;
    } catch (...) {
        m_raw.reset();
        return 0;
    }
}

bool RawFileDevelopment::Process()
{
    if (!m_raw)
        return false;
    try {
        // Always quality 3 (AHD), with no progress handler; after a failure m_raw is kept, so
        // Process may be called again.
        rawlib::SetDevelopParams(*m_raw, 3, m_autoBalance != 0, false);
        m_processed = m_raw->dcraw_process() == LIBRAW_SUCCESS;
    } catch (...) {
        m_processed = false;
    }
    return m_processed;
}

bool RawFileDevelopment::Copy(C16BitBitmap& out)
{
    if (!m_raw || !m_processed)
        return false;
    bool copied = false;
    try {
        copied = rawlib::CopyDeveloped(*m_raw, out);
    } catch (...) {
        out.Free();
    }
    // Released whether or not the copy worked, so each Open gives at most one Copy.
    m_raw.reset(); // the library's buffers go before the next step's
    // Only mosaic data are brightened, as CRawParser's callers do after interpolation.
    if (copied && m_mosaic)
        UniformRawImage(out);
    return copied;
}

int SetRawLibraryThreads(int count)
{
    const int before = omp_get_max_threads();
    // Counts below 1 become 1; the value returned is what omp_get_max_threads gave beforehand, so
    // callers can restore it.
    omp_set_num_threads(count < 1 ? 1 : count);
    return before;
}
