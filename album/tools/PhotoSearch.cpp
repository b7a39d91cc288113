/*
 * Walks a stack of folders and tests each listed photo against a SearchCriteria, reporting
 * progress and hits through a Notify callback and keeping the hits under m_mutex for other threads
 * to read. Start and Stop only leave a request; the walking thread takes it in TakePending at the
 * top of each Step, and each Step does one bounded slice: reading a folder's property-file records
 * and listing the folder, or finishing one file. A folder's property-file records stand in for the
 * photo wherever they can: EXIF values, size, dimensions and thumbnail. Files are queued in
 * m_ahead under m_aheadMutex and tested by tester threads, the walk testing the front itself when
 * no tester has claimed it, so hits are stored in queue order.
 */
#include "album/tools/PhotoSearch.h"

#include "editor/shell/ExifInfo.h"
#include "imagecore/AlphaStrip.h"
#include "imagecore/ParallelFor.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileFind.h"
#include "platform/win/FileOps.h"
#include "platform/win/Timing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace shelf {

// A request from Start awaiting the walk; moved out whole under m_mutex, so criteria and folders
// are always taken together.
struct PhotoSearch::Pending {
    SearchCriteria criteria;
    std::vector<std::string> folders;
};

namespace {

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Case-insensitive test that every keyword occurs in text; an empty keyword list matches anything,
// as all_of over nothing is true.
bool containsAll(const std::string& text, const std::vector<std::string>& keywords)
{
    const std::string haystack = upper(text);
    return std::all_of(keywords.begin(), keywords.end(),
                       [&](const std::string& k) { return haystack.find(upper(k)) != std::string::npos; });
}

// The first reading above zero wins, so an absent value (0 or negative) falls through to the
// other: (0, 2.8) gives 2.8f, (0, 0) gives 0.
float firstPositive(double a, double b)
{
    return a > 0 ? static_cast<float>(a) : b > 0 ? static_cast<float>(b) : 0.0f;
}

SearchDate dateOf(const SYSTEMTIME& t) { return {t.wYear, t.wMonth, t.wDay}; }

// A zero date when the attributes or the conversion fail; FileTimeToSystemTime gives UTC, as no
// local-time conversion is done.
SearchDate fileDate(const std::string& path, bool lastWrite)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    SYSTEMTIME t{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        !FileTimeToSystemTime(lastWrite ? &data.ftLastWriteTime : &data.ftCreationTime, &t))
        return {};
    return dateOf(t);
}

// Only the low 32 bits of the size are returned; 0 when the attributes cannot be read.
DWORD fileSizeLow(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}

// format 0 or any unlisted value accepts every type.
bool formatMatches(int format, DWORD type)
{
    switch (format) {
    case 1: return type == QL_FILE_JPEG;
    case 2: return type == QL_FILE_TIFF;
    case 3: return type == QL_FILE_BMP;
    case 4: return type == QL_FILE_GIF;
    // Pictures the first four choices leave out.
    case 5: return type == QL_FILE_PNG || type == QL_FILE_PCX || type == QL_FILE_TGA || type == QL_FILE_RAW;
    default: return true;
    }
}

// test 3 is equal, 6 at least, 7 at most, 5 near; any other code passes. equalNear picks the
// tolerances: with it, equal is within 0.05 and near within 1.5; without it, equal is exact and
// near is within a factor of two, so near 1/100 s accepts 1/200 to 1/50.
bool rangeTest(int test, float value, float target, bool equalNear)
{
    switch (test) {
    case 3: return equalNear ? std::fabs(value - target) <= 0.05f : value == target;
    case 7: return value <= target;
    case 6: return value >= target;
    case 5: return equalNear ? std::fabs(value - target) <= 1.5f : value >= target / 2 && value <= target * 2;
    default: return true;
    }
}

// A folder reached through a symbolic link is not walked.
bool isRealFolder(const std::string& path)
{
    // lstat reports the link itself, so a link to a folder is not S_ISDIR; an entry lstat cannot
    // read is skipped too.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

ExposureFacts FactsOf(const PhotoFileInfo& info)
{
    ExposureFacts f;
    f.fNumber = info.fFNumber;
    f.exposureTime = info.fExposureTime;
    // 0xFFFF in the entry means no flash value; it becomes -1, the value ExifValuesMatch treats as
    // unknown.
    f.flash = info.wFlash == 0xFFFF ? -1 : info.wFlash;
    f.iso = info.wISO;
    f.distance = info.fSubjectDistance;
    f.model = info.szModel;
    return f;
}

ExposureFacts FactsOf(const ExifFields& fields)
{
    ExposureFacts f;
    f.fNumber = firstPositive(fields.fNumber, fields.aperture);
    f.exposureTime = firstPositive(fields.shutterSpeed, fields.exposureTime);
    f.flash = fields.flash;
    f.iso = static_cast<WORD>(fields.isoSpeed);
    f.distance = static_cast<float>(fields.subjectDistance);
    f.model = fields.model;
    return f;
}

bool EntryHasExif(const PhotoFileInfo& info)
{
    // Any recorded exposure value counts; a flash field other than 0xFFFF alone is enough.
    return info.fExposureTime > 0 || info.fFNumber > 0 || info.fFocalLength > 0 || info.wISO != 0 ||
           info.wFlash != 0xFFFF;
}

// ISO times exposure time over 2^(f/2), with ISO 0 read as 100: ISO 100, 1/100 s, f/4 gives 1/4 =
// 0.25. Any flash value but 0, unknown -1 included, triples it.
float ExposureQuantity(const ExposureFacts& f)
{
    const double iso = f.iso ? f.iso : 100;
    double q = iso * f.exposureTime / std::pow(2.0, f.fNumber / 2.0);
    if (f.flash != 0)
        q *= 3;
    return static_cast<float>(q);
}

// The classes overlap: 0.25 matches class 1 (at most 0.8) and class 3 (0.2 to 4), and 3.5 matches
// classes 2 and 3.
bool ExposureClassMatches(int exposureClass, const ExposureFacts& facts)
{
    const float q = ExposureQuantity(facts);
    switch (exposureClass) {
    case 1: return q <= 0.8f;
    case 2: return q >= 3.0f;
    case 3: return q >= 0.2f && q <= 4.0f;
    default: return true;
    }
}

bool ExifValuesMatch(const SearchCriteria& c, bool hasExif, const ExposureFacts& f)
{
    // A file without EXIF matches only when noExifRule is 0; none of the value tests are applied
    // to it.
    if (!hasExif)
        return c.noExifRule == 0;
    // noExifRule 1 also rejects a file whose EXIF lacks the value a test asks about; otherwise the
    // missing value (0) is compared as it stands.
    const bool skip = c.noExifRule == 1;
    if (c.apertureTest) {
        if (skip && f.fNumber <= 0)
            return false;
        if (!rangeTest(c.apertureTest, f.fNumber, c.fNumber, true))
            return false;
    }
    if (c.shutterTest) {
        if (skip && f.exposureTime <= 0)
            return false;
        if (!rangeTest(c.shutterTest, f.exposureTime, c.exposureTime, false))
            return false;
    }
    if (c.flashTest) {
        if (f.flash == -1 && skip)
            return false;
        // flashTest 1 wants any value but 0 (unknown -1 included when not rejected above), 2 wants
        // exactly 0.
        if (c.flashTest == 1 && f.flash == 0)
            return false;
        if (c.flashTest == 2 && f.flash != 0)
            return false;
    }
    // The ISO and focus ranges are always applied; an unrecorded ISO is 0 and passes only when
    // isoFrom is 0.
    if (f.iso < c.isoFrom || f.iso > c.isoTo)
        return false;
    // Distance in tenths, truncated: 2.37 becomes 23 for the focusFrom to focusTo test.
    const float tenths = std::trunc(f.distance * 10);
    if (tenths < c.focusFrom || tenths > c.focusTo)
        return false;
    if (!c.modelKeywords.empty() && !containsAll(f.model, c.modelKeywords))
        return false;
    return c.exposureClass == 0 || ExposureClassMatches(c.exposureClass, f);
}

// Gathers everything ToneMatches reads in two passes over the thumbnail: a grey histogram from the
// first three bytes weighted 1, 6 and 3 (summing to 10, so the index stays within 0 to 255), then
// hue, saturation and value counts after conversion. An empty thumbnail leaves pixels 0, which
// ToneMatches rejects.
void MeasureTone(const CQLImage& thumb, CQLImageCodec& codec, ToneStats& s)
{
    s = ToneStats{};
    UINT w = 0, h = 0;
    thumb.GetSize(&w, &h);
    const std::uint32_t n = w * h;
    s.pixels = n;
    if (!n)
        return;
    // A copy, since RGB2HSB converts in place and the thumbnail is const.
    std::vector<BYTE> hsb(std::size_t{n} * 4);
    std::memcpy(hsb.data(), thumb.GetBuffer(0, 0), hsb.size());
    std::uint32_t grey[256] = {};
    for (std::uint32_t i = 0; i < n; ++i) {
        const BYTE* p = &hsb[std::size_t{i} * 4];
        ++grey[(p[0] + 6 * p[1] + 3 * p[2]) / 10];
    }
    for (int i = 0; i < 64; ++i)
        s.dark += grey[i];
    for (int i = 192; i < 256; ++i)
        s.bright += grey[i];
    codec.RGB2HSB(hsb.data(), static_cast<int>(n));
    std::uint64_t hueSum = 0, satSum = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const BYTE* p = &hsb[std::size_t{i} * 4];
        // After conversion the first three bytes hold value, saturation and hue, each on a 0 to
        // 255 scale.
        const int H = p[2], S = p[1], V = p[0];
        if (H > 40 && H < 128 && S > 44 && V > 10 && V < 220)
            ++s.green;
        if (H > 128 && H < 192 && S > 32 && (V > 128 || (V < 128 && S > 128 && V > 1)))
            ++s.sky;
        if ((H < 45 || H > 230) && V > 80 && S + V > 128)
            ++s.skin;
        ++s.hueCount[H];
        // Saturation in sixteenths weights each hue, so near-grey pixels barely count toward warm
        // or cold: S 200 adds 12, S 15 adds nothing.
        s.hueWeight[H] += S / 16;
        s.totalWeight += S / 16;
        hueSum += H;
        satSum += S;
    }
    s.meanHue = static_cast<int>(hueSum / n);
    s.meanSaturation = static_cast<int>(satSum / n);
}

bool ToneTestWanted(const SearchCriteria& c) { return c.tone || c.temperature || c.green || c.sky || c.skin; }

// Every chosen test must pass; an empty thumbnail fails every tone search.
bool ToneMatches(const SearchCriteria& c, const ToneStats& s)
{
    const std::uint64_t n = s.pixels;
    if (!n)
        return false;
    const auto percent = [n](std::uint64_t count) { return count * 100 / n; };
    switch (c.tone) {
    case 1:
        // Dark wants at least half the pixels with grey below 64, bright at least half at 192 or
        // above.
        if (s.dark * 2 < n)
            return false;
        break;
    case 2:
        if (s.bright * 2 < n)
            return false;
        break;
    case 3:
        // At least 60% in the two ends together and 5% in each: of 1000 pixels, dark plus bright
        // at least 600, each at least 50.
        if ((std::uint64_t{s.dark} + s.bright) * 5 < 3 * n || s.dark * 20 < n || s.bright * 20 < n)
            return false;
        break;
    case 4:
        // A nearly grey picture (mean saturation 12 or less) passes; otherwise 90% of pixels must
        // lie within 16 hue steps of the mean hue, the index wrapping from 255 to 0.
        if (s.meanSaturation > 12) {
            std::uint64_t around = 0;
            for (int d = -16; d < 16; ++d)
                around += s.hueCount[(s.meanHue + d + 256) & 255];
            if (around * 10 < n * 9)
                return false;
        }
        break;
    case 5:
        if (s.meanSaturation < 64)
            return false;
        break;
    default: break;
    }
    // 1 wants at least 15% of pixels, 2 at most 15%; percent rounds down, so 159 of 1000 counts as
    // 15.
    if ((c.green == 1 && percent(s.green) < 15) || (c.green == 2 && percent(s.green) > 15))
        return false;
    if ((c.sky == 1 && percent(s.sky) < 15) || (c.sky == 2 && percent(s.sky) > 15))
        return false;
    // skin 1 wants between 8% and 80% of pixels.
    if (c.skin == 1 && (percent(s.skin) < 8 || percent(s.skin) > 80))
        return false;
    // Uses the saturation-weighted hue sums: warm is hue 0 to 39 and 228 to 255, cold 100 to 205;
    // 1 wants 70% warm, 2 70% cold, 3 at least 80% in the two with 10% of each. A mean saturation
    // under 16 fails any temperature test.
    if (c.temperature) {
        if (s.meanSaturation < 16 || s.totalWeight == 0)
            return false;
        std::uint64_t warm = 0, cold = 0;
        for (int i = 0; i < 40; ++i)
            warm += s.hueWeight[i];
        for (int i = 228; i < 256; ++i)
            warm += s.hueWeight[i];
        for (int i = 100; i <= 205; ++i)
            cold += s.hueWeight[i];
        const std::uint64_t warmPct = warm * 100 / s.totalWeight, coldPct = cold * 100 / s.totalWeight;
        if (c.temperature == 1 && warmPct < 70)
            return false;
        if (c.temperature == 2 && coldPct < 70)
            return false;
        if (c.temperature == 3 && ((warm + cold) * 100 / s.totalWeight < 80 || warmPct < 10 || coldPct < 10))
            return false;
    }
    return true;
}

int CompareDates(const SearchDate& a, const SearchDate& b)
{
    // One ordered integer per date; months below 13 and days below 32 keep the fields apart, so
    // every day of a year sorts before each day of the next.
    const auto key = [](const SearchDate& d) { return (d.year * 13 + d.month) * 32 + d.day; };
    const int ka = key(a), kb = key(b);
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

bool TimeMatches(const SearchCriteria& c, const SearchDate& date)
{
    // 1 is on or before fromDate, 2 on or after, 4 from fromDate to toDate inclusive; a zero date
    // from a failed lookup sorts earliest.
    switch (c.timeTest) {
    case 1: return CompareDates(date, c.fromDate) <= 0;
    case 2: return CompareDates(date, c.fromDate) >= 0;
    case 4: return CompareDates(date, c.fromDate) >= 0 && CompareDates(date, c.toDate) <= 0;
    default: return true;
    }
}

// Draws the stored thumbnails onto one 880x880 sheet filled with byte 240, in 110-pixel cells from
// offset 5: x and y run 5, 115, ... 775, so eight rows of eight at most. False when the property
// file won't open or the sheet isn't created.
bool BuildFolderSheet(const std::string& folder, CQLImage& target)
{
    constexpr int kSheet = 880, kCell = 110, kFirst = 5, kLast = 800;
    target.Free();
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += kPropertyFileName;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    const bool made = target.Create(kSheet, kSheet) == 0;
    if (made)
        std::memset(target.GetBuffer(0, 0), 240, std::size_t{kSheet} * kSheet * 4);
    int x = kFirst, y = kFirst;
    PhotoEntry entry;
    // Stops at the end of the file, at a record that fails to read, or once the rows pass 800.
    while (made && y <= kLast && entry.Serialize(file, 1)) {
        UINT w = 0, h = 0;
        entry.m_thumb.GetSize(&w, &h);
        // Only whole thumbnails of the album's size take a cell.
        if (w == 0 || h == 0 || w > kMaxThumbSide || h > kMaxThumbSide || (w != kMaxThumbSide && h != kMaxThumbSide))
            continue;
        // Centred in its cell: an 80-pixel-high thumbnail in the first row starts at top 5 + (110
        // - 80) / 2 = 20.
        const int left = x + (kCell - static_cast<int>(w)) / 2, top = y + (kCell - static_cast<int>(h)) / 2;
        for (UINT row = 0; row < h; ++row)
            std::memcpy(target.GetBuffer(left, top + static_cast<int>(row)), entry.m_thumb.GetBuffer(0, row), w * 4);
        x += kCell;
        if (x > kLast) {
            x = kFirst;
            y += kCell;
        }
    }
    std::fclose(file);
    return made;
}

// One record of the folder's property file: its values decoded as the
// folder cache's reader decodes them; its thumbnail stays in the file until a
// tone test or a hit needs it (most files of a search need neither).
struct PhotoSearch::StoredEntry {
    PhotoFileInfo info;
    std::uint64_t at = 0;   // the record's offset in the property file
    std::uint32_t size = 0; // its bytes, length word included
    // Set when the record's thumbnail frame has a nonzero width; only then is the record reread
    // for its pixels.
    bool hasThumb = false;
};

namespace {

// Loops because pread may return fewer bytes than asked; an interrupted call is retried, and end
// of file (0) or any other error fails. pread leaves the descriptor's offset alone, so several
// threads can read one descriptor.
bool readAt(int fd, std::uint64_t at, void* into, std::size_t size)
{
    auto* p = static_cast<BYTE*>(into);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        at += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The record at the given offset of a property file of fileSize bytes. Stops
// where the folder cache's reader stops: a short or refused record, or a
// thumbnail block whose frame is wrong; only the packed pixels are checked
// later, when they are unpacked. Reads the record's head, not its pixels.
template <class Entry>
bool readStoredEntry(int fd, std::uint64_t at, std::uint64_t fileSize, Entry& out)
{
    // The length word, the fixed info block and the 12 bytes after it from which the thumbnail
    // frame is read.
    constexpr std::size_t kHead = 2 + kPhotoFileInfoSize + 12;
    BYTE head[kHead];
    if (at + 2 > fileSize || !readAt(fd, at, head, 2))
        return false;
    // Little-endian: head[0] is the low byte of the record's length after its length word.
    const std::size_t length = head[0] | std::size_t{head[1]} << 8;
    // A record too short for the info block, over the limit or running past the file's end ends
    // the reading of the folder's records.
    if (length < kPhotoFileInfoSize || length > kMaxRecordLength || at + 2 + length > fileSize)
        return false;
    // A record with fewer than 12 bytes after its info reads only those, so the head never runs
    // into the next record.
    const std::size_t headSize = std::min(kHead, 2 + length);
    if (!readAt(fd, at + 2, head + 2, headSize - 2) || !out.info.Decode(head + 2))
        return false;
    out.at = at;
    out.size = static_cast<std::uint32_t>(2 + length);
    ThumbFrame frame;
    if (!ReadThumbFrame(head + 2 + kPhotoFileInfoSize, length - kPhotoFileInfoSize, frame))
        return false;
    out.hasThumb = frame.width != 0;
    return true;
}

// The record's thumbnail through the folder cache's own reader.
bool unpackThumb(const std::string& record, CQLImage& thumb)
{
    thumb.Free();
    FILE* file = fmemopen(const_cast<char*>(record.data()), record.size(), "rb");
    if (!file)
        return false;
    PhotoEntry entry;
    const bool ok = entry.Serialize(file, 1) && entry.m_thumb.GetAreaByteSize();
    std::fclose(file);
    if (ok)
        thumb = std::move(entry.m_thumb);
    return ok;
}

} // namespace

// One queued file: what its test needs, and its outcome once tested.
struct PhotoSearch::Ahead {
    // Queued until a thread claims it, Testing while that thread runs TestFile without the lock,
    // Tested once match and result are final; the state changes only under m_aheadMutex.
    enum State { Queued, Testing, Tested };
    std::string name;
    std::string path;
    // Points into m_entries, which stays unchanged while files are ahead; null when the folder has
    // no record for the name.
    const StoredEntry* entry = nullptr;
    SearchResult result;
    bool match = false;
    bool shared = false; // worth handing to a tester; else the walk tests it
    State state = Queued;
};

// What one thread needs to test files.
struct PhotoSearch::Scratch {
    CQLImageCodec codec;
    std::string record; // a record read for its thumbnail
};

// The walk's own scratch; each tester builds its own in RunTester, so no codec is shared between
// threads.
PhotoSearch::PhotoSearch() : m_scratch(std::make_unique<Scratch>()) {}

PhotoSearch::~PhotoSearch()
{
    // CloseFolder waits for every tester still inside a file; then m_quit is set and every tester
    // is woken to see it, return and be joined.
    CloseFolder();
    {
        std::lock_guard lock(m_aheadMutex);
        m_quit = true;
    }
    m_aheadWake.notify_all();
    for (std::thread& t : m_testers)
        t.join();
}

// Only stores the request. Results are cleared and m_generation raised at once, so readers see the
// new search; the walk's own state is reset by TakePending on its next Step.
void PhotoSearch::Start(SearchCriteria criteria, std::vector<std::string> folders)
{
    auto pending = std::make_unique<Pending>();
    pending->criteria = std::move(criteria);
    pending->folders = std::move(folders);
    std::lock_guard lock(m_mutex);
    m_pending = std::move(pending);
    m_results.clear();
    m_latest.clear();
    ++m_generation;
    // A Stop not yet taken is cancelled; TakePending still clears the walk because a request is
    // pending.
    m_stopRequest.store(false);
    m_running.store(true);
}

// m_running false makes Step return right after TakePending; m_stopRequest also ends a listing in
// progress and makes the next TakePending clear the walk.
void PhotoSearch::Stop()
{
    std::lock_guard lock(m_mutex);
    m_pending.reset();
    m_stopRequest.store(true);
    m_running.store(false);
}

// Kept open while the folder's files are tested: a hit's thumbnail is read
// from it. The folder cache replaces the file by renaming a new one over
// it, so the records read stay the ones this descriptor reads.
void PhotoSearch::OpenPropertyFile()
{
    // m_folder always ends in '/', as NextFolder makes sure.
    const std::string path = m_folder + kPropertyFileName;
    m_propertyFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Anything but a regular file is closed again, so reading records never blocks on a FIFO or
    // device; the folder is then searched without records.
    if (m_propertyFd >= 0 && (::fstat(m_propertyFd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(m_propertyFd);
        m_propertyFd = -1;
    }
    m_propertySize = m_propertyFd >= 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    m_recordAt = 0;
    // Without a property file each file is tested from its own contents.
    m_readingRecords = m_propertyFd >= 0;
}

// Rereads the whole record, length word included; an empty string and false when the file is gone
// or short.
bool PhotoSearch::ReadRecord(const StoredEntry& entry, std::string& record) const
{
    record.resize(entry.size);
    if (m_propertyFd >= 0 && readAt(m_propertyFd, entry.at, record.data(), record.size()))
        return true;
    record.clear();
    return false;
}

void PhotoSearch::CloseFolder()
{
    // Testers may still hold pointers into m_entries, so the queue is drained before the entries
    // are cleared below.
    DropAhead();
    m_readingFolder = false;
    m_readingRecords = false;
    if (m_propertyFd >= 0)
        ::close(m_propertyFd);
    m_propertyFd = -1;
    if (m_find)
        FindClose(m_find);
    m_find = nullptr;
    m_listed = false;
    m_entries.clear();
    m_entryIndex.clear();
}

void PhotoSearch::Clear()
{
    m_files.clear();
    m_folders.clear();
    CloseFolder();
    m_folder.clear();
}

// Runs only on the walk, at the top of each Step: takes the request under m_mutex, then resets the
// walk's own state without holding it. m_walkGeneration records which search the walk serves, so a
// hit found for an older one is not stored.
void PhotoSearch::TakePending()
{
    std::unique_ptr<Pending> pending;
    bool stop = false;
    {
        std::lock_guard lock(m_mutex);
        stop = m_stopRequest.exchange(false);
        pending = std::move(m_pending);
        if (pending)
            m_walkGeneration = m_generation;
    }
    // A stop or a new request both abandon the current walk.
    if (stop || pending)
        Clear();
    if (!pending)
        return;
    m_criteria = std::move(pending->criteria);
    // m_folders is a stack: NextFolder takes from its back, so the last folder given is searched
    // first.
    m_folders.assign(pending->folders.begin(), pending->folders.end());
    m_endPosted = false;
}

// One slice of work; returns whether more Steps are wanted, false after the end was posted or a
// Stop. m_busy is set for the length of the slice.
bool PhotoSearch::Step(const Notify& notify)
{
    TakePending();
    if (!m_running.load() || m_endPosted)
        return false;
    m_busy.store(true);
    if (m_readingFolder)
        ContinueFolder(notify);
    else if (!m_files.empty() || !m_ahead.empty()) // only the walk changes m_ahead
        NextFile(notify);
    else
        NextFolder(notify);
    m_busy.store(false);
    return m_running.load() && !m_endPosted;
}

void PhotoSearch::SetLatest(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_latest = path;
}

std::string PhotoSearch::LatestPath() const
{
    std::lock_guard lock(m_mutex);
    return m_latest;
}

void PhotoSearch::NextFolder(const Notify& notify)
{
    // notify(2, 0) posts the end; m_endPosted keeps Step idle until a new Start.
    if (m_folders.empty()) {
        m_endPosted = true;
        CloseFolder();
        notify(2, 0);
        return;
    }
    m_folder = m_folders.back();
    m_folders.pop_back();
    if (m_folder.empty() || m_folder.back() != '/')
        m_folder += '/';
    CloseFolder();
    OpenPropertyFile();
    m_readingFolder = true;
    ContinueFolder(notify);
}

// Reads the property file's records, then lists the folder, until the step's
// time is up: a folder of thousands of photos must not keep a stop or a
// preview waiting.
void PhotoSearch::ContinueFolder(const Notify& notify)
{
    using Clock = std::chrono::steady_clock;
    // m_folderBudget bounds one slice; a folder with many records takes several Steps, resuming at
    // m_recordAt.
    const Clock::time_point due = Clock::now() + m_folderBudget;
    ++m_folderSteps;
    while (m_readingRecords) {
        StoredEntry entry;
        if (!readStoredEntry(m_propertyFd, m_recordAt, m_propertySize, entry)) {
            m_readingRecords = false;
            break;
        }
        m_recordAt += entry.size;
        m_entryIndex.emplace(entry.info.szFileName, m_entries.size());
        m_entries.push_back(entry);
        if (Clock::now() >= due)
            return;
    }
    // The listing starts once, after all records are read; notify(0, 0) follows m_latest being set
    // to the folder.
    if (!m_listed) {
        m_listed = true;
        SetLatest(m_folder);
        notify(0, 0);
        const HANDLE find = FindFirstFile((m_folder + "*.*").c_str(), &m_found);
        m_find = find == INVALID_HANDLE_VALUE ? nullptr : find;
    }
    while (m_find) {
        // A Stop ends the listing at once; the folder is then treated as fully listed.
        if (m_stopRequest.load())
            break;
        const std::string name = m_found.cFileName;
        if (m_found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (name != "." && name != ".." && isRealFolder(m_folder + name))
                m_folders.push_back(m_folder + name + '/');
        } else if (CQLImageCodec::GetFileType(name.c_str()) != QL_FILE_UNKNOWN) {
            // Typed by its name, as the folder cache lists a folder: the
            // listing opens no file.
            m_files.push_back(name);
        }
        // FindNextFile fails at the end of the listing; the handle is closed below either way.
        if (!FindNextFile(m_find, &m_found))
            break;
        if (Clock::now() >= due)
            return;
    }
    if (m_find)
        FindClose(m_find);
    m_find = nullptr;
    m_readingFolder = false;
}

void PhotoSearch::NextFile(const Notify& notify)
{
    std::unique_ptr<Ahead> file;
    // With nothing ahead, a file not worth sharing is tested here without touching the testers;
    // one worth sharing is queued first and takes the path below.
    if (m_ahead.empty()) {
        file = TakeNextFile();
        if (file->shared) {
            std::lock_guard lock(m_aheadMutex);
            m_ahead.push_back(std::move(file)); // heads the files ahead
        }
    }
    if (file) {
        // Nothing is ahead and a tester would not pay: tested here.
        file->match = TestFile(*file, file->result, *m_scratch);
    } else {
        // Tops up the queue, then takes its front: the walk tests it if no tester has claimed it,
        // else waits for that tester, so hits come out in listing order.
        FillAhead();
        std::unique_lock lock(m_aheadMutex);
        Ahead& front = *m_ahead.front();
        if (front.state == Ahead::Queued) {
            front.state = Ahead::Testing;
            lock.unlock();
            front.match = TestFile(front, front.result, *m_scratch);
            lock.lock();
            front.state = Ahead::Tested;
        } else {
            WaitForTesters(lock, [&] { return front.state == Ahead::Tested; });
        }
        file = std::move(m_ahead.front());
        m_ahead.pop_front();
    }
    SetLatest(file->path);
    // A miss's record is kept in m_spare for TakeNextFile to reuse.
    if (!file->match) {
        m_spare = std::move(file);
        return;
    }
    int index = -1;
    bool reached = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_walkGeneration != m_generation)
            return; // a new search started during the test
        m_results.push_back(std::make_unique<SearchResult>(std::move(file->result)));
        index = static_cast<int>(m_results.size()) - 1;
        // With stopCount at or below the hit count the end is sent before the hit; with stopCount
        // 0 or less every hit sends it.
        reached = static_cast<int>(m_results.size()) >= m_criteria.stopCount;
    }
    if (reached)
        notify(2, 0);
    notify(1, index);
}

// Whether a file's test opens the file or unpacks a thumbnail: only then
// does handing it to another core save more than the hand-over costs.
bool PhotoSearch::WorthSharing(const StoredEntry* entry) const
{
    // A file with no record, or a record without a thumbnail, must be opened; a tone test unpacks
    // or builds a thumbnail.
    return !entry || !entry->hasThumb || ToneTestWanted(m_criteria);
}

// Queues the next files (last listed first), starting the testers on first
// use: one fewer than the cores, as the walk tests too.
void PhotoSearch::FillAhead()
{
    if (m_testers.empty()) {
        // Where ThreadCount is 1 no tester starts, the depth below is 1, and the walk tests every
        // file itself.
        const std::size_t cores = imagecore::ThreadCount();
        for (std::size_t i = 1; i < cores; ++i)
            m_testers.emplace_back([this] { RunTester(); });
    }
    // Two files per tester plus the one the walk takes: 3 testers give 7.
    const std::size_t depth = 2 * m_testers.size() + 1;
    int shared = 0;
    {
        std::lock_guard lock(m_aheadMutex);
        while (m_ahead.size() < depth && !m_files.empty()) {
            std::unique_ptr<Ahead> file = TakeNextFile();
            shared += file->shared;
            m_ahead.push_back(std::move(file));
        }
    }
    // One wake per shared file queued; files not shared wait for the walk.
    for (int i = 0; i < shared; ++i)
        m_aheadWake.notify_one();
}

// The file at the back of the queue, in the record a miss left behind.
std::unique_ptr<PhotoSearch::Ahead> PhotoSearch::TakeNextFile()
{
    std::unique_ptr<Ahead> file = m_spare ? std::move(m_spare) : std::make_unique<Ahead>();
    file->name = std::move(m_files.back());
    m_files.pop_back();
    file->path = m_folder + file->name;
    file->entry = FindEntry(file->name);
    // A record of another photo that had the name is none of this one's.
    if (file->entry && file->entry->info.nFileId) {
        const std::uint64_t id = FileIdOf(file->path.c_str());
        if (id && id != file->entry->info.nFileId)
            file->entry = nullptr;
    }
    // The reused record's previous thumbnail and packed record are dropped.
    file->result.thumb.Free();
    file->result.packedThumb.clear();
    file->match = false;
    file->shared = WorthSharing(file->entry);
    file->state = Ahead::Queued;
    return file;
}

template <class Ready>
void PhotoSearch::WaitForTesters(std::unique_lock<std::mutex>& lock, Ready ready)
{
    // m_walkWaits tells testers to signal m_aheadDone; it is read and written only under
    // m_aheadMutex.
    m_walkWaits = true;
    m_aheadDone.wait(lock, ready);
    m_walkWaits = false;
}

// Forgets the files ahead once no tester is inside one of them.
void PhotoSearch::DropAhead()
{
    std::unique_lock lock(m_aheadMutex);
    // Files being tested are left to finish, since their tester writes into them; queued ones can
    // go, as testers claim only under the lock.
    WaitForTesters(lock, [this] {
        return std::none_of(m_ahead.begin(), m_ahead.end(), [](const auto& f) { return f->state == Ahead::Testing; });
    });
    m_ahead.clear();
}

void PhotoSearch::RunTester()
{
    Scratch scratch;
    std::unique_lock lock(m_aheadMutex);
    for (;;) {
        Ahead* file = nullptr;
        // Claims the first queued shared file in queue order; with none, sleeps until FillAhead
        // wakes it or m_quit is set. A tester returns only when no such file is waiting.
        m_aheadWake.wait(lock, [&] {
            for (const auto& f : m_ahead)
                if (f->shared && f->state == Ahead::Queued) {
                    file = f.get();
                    return true;
                }
            return m_quit;
        });
        if (!file)
            return;
        file->state = Ahead::Testing;
        lock.unlock();
        file->match = TestFile(*file, file->result, scratch);
        lock.lock();
        file->state = Ahead::Tested;
        // Signalled only while the walk is inside WaitForTesters.
        if (m_walkWaits)
            m_aheadDone.notify_one();
    }
}

std::size_t PhotoSearch::QueuedFiles() const
{
    std::lock_guard lock(m_aheadMutex);
    return m_files.size() + m_ahead.size();
}

const PhotoSearch::StoredEntry* PhotoSearch::FindEntry(const std::string& name) const
{
    const auto it = m_entryIndex.find(name);
    return it == m_entryIndex.end() ? nullptr : &m_entries[it->second];
}

// Runs on any tester: reads only what stays fixed while files are ahead.
bool PhotoSearch::TestFile(const Ahead& file, SearchResult& result, Scratch& scratch) const
{
    // Cheap tests come first: format and name, then EXIF values, dates, sizes and shapes, the
    // thumbnail-based tone test last, so most misses never decode pixels. Reads m_criteria and the
    // property file's entries, both fixed while files are ahead.
    const SearchCriteria& c = m_criteria;
    const std::string& name = file.name;
    const std::string& path = file.path;
    const StoredEntry* entry = file.entry;
    if (c.visitedTest && !entry)
        return false;
    // The file's content decides its type; a file the property file keeps
    // is not opened unless a test needs its type.
    DWORD type = QL_FILE_UNKNOWN;
    if (!entry || c.fileFormat || c.tagKeywords.GetCount() > 0) {
        type = CQLImageCodec::GetFileType(path.c_str());
        if (type == QL_FILE_UNKNOWN)
            return false;
    }
    if (c.fileFormat && !formatMatches(c.fileFormat, type))
        return false;
    if (!c.nameKeywords.empty() && !containsAll(name, c.nameKeywords))
        return false;
    // The file's EXIF, read at most once for the tag and the EXIF tests.
    ExifInfo exif;
    // -1 until read, then ReadFromFile's result; 0 means the read failed.
    int exifRead = -1;
    const auto readExif = [&] {
        if (exifRead < 0)
            exifRead = exif.ReadFromFile(path.c_str());
        return exifRead != 0;
    };
    if (c.tagKeywords.GetCount() > 0) {
        // Only JPEG files can match tags. A JPEG whose EXIF cannot be read has an empty tag set
        // and fails each tag.
        if (type != QL_FILE_JPEG)
            return false;
        CTagSet tags;
        if (readExif())
            tags.Parse(exif.GetPrivateText());
        for (int i = 0; i < c.tagKeywords.GetCount(); ++i)
            if (tags.Find(c.tagKeywords.GetAt(i)) < 0)
                return false;
    }
    bool hasExif = false;
    ExposureFacts facts;
    SYSTEMTIME exifTaken{};
    // The record's stored values stand in for the file's EXIF.
    if (entry) {
        hasExif = EntryHasExif(entry->info);
        facts = FactsOf(entry->info);
    } else if (type == QL_FILE_JPEG || type == QL_FILE_TIFF) {
        // A file whose reading found no camera field has no EXIF.
        hasExif = readExif() && exif.GetFields().hasExif;
        if (hasExif) {
            facts = FactsOf(exif.GetFields());
            exifTaken = ParseExifDateTime(exif.GetFields().dateTime);
        }
    }
    if (c.timeTest) {
        SearchDate date;
        // timeSource 1 is creation time, 2 last write, else the date taken from the record or
        // EXIF, falling back to creation time.
        if (c.timeSource == 1)
            date = fileDate(path, false);
        else if (c.timeSource == 2)
            date = fileDate(path, true);
        else if (entry && entry->info.stDateTaken.wYear)
            date = dateOf(entry->info.stDateTaken);
        else if (exifTaken.wYear)
            date = dateOf(exifTaken);
        else
            date = fileDate(path, false);
        if (!TimeMatches(c, date))
            return false;
    }
    if (c.sizeTest) {
        // Whole KiB, rounded down: 1500 bytes is 1.
        const DWORD kb = (entry ? static_cast<DWORD>(entry->info.nFileSize) : fileSizeLow(path)) / 1024;
        if (kb < c.sizeFrom || kb > c.sizeTo)
            return false;
    }
    if (c.widthTest || c.heightTest || c.aspect != 0) {
        int w = 0, h = 0;
        // A record with width 0 falls back to the file's header; if that fails too, w and h stay
        // 0.
        if (entry && entry->info.nWidth) {
            w = entry->info.nWidth;
            h = entry->info.nHeight;
        } else {
            CQLImageCodec::GetFileShape(path.c_str(), &w, &h);
        }
        if (c.widthTest && (w < 0 || static_cast<DWORD>(w) < c.widthFrom || static_cast<DWORD>(w) > c.widthTo))
            return false;
        if (c.heightTest && (h < 0 || static_cast<DWORD>(h) < c.heightFrom || static_cast<DWORD>(h) > c.heightTo))
            return false;
        // aspect above 0 is a width/height ratio within 0.1: 1.5 accepts 3000x2000 and 1450x1000.
        // -1 rejects width above height, -2 height above width.
        if (c.aspect > 0 && (h <= 0 || std::fabs(static_cast<double>(w) / h - c.aspect) > 0.1))
            return false;
        if (c.aspect == -1.0f && h < w)
            return false;
        if (c.aspect == -2.0f && w < h)
            return false;
    }
    // The entry's thumbnail, once unpacked; it becomes the hit's.
    CQLImage stored;
    if (ToneTestWanted(c)) {
        const CQLImage* thumb = nullptr;
        // The record's thumbnail is preferred; otherwise one is built into result.thumb, and a
        // file the codec cannot thumbnail fails.
        if (entry && entry->hasThumb && ReadRecord(*entry, scratch.record) && unpackThumb(scratch.record, stored))
            thumb = &stored;
        if (!thumb) {
            int w = 0, h = 0;
            if (!scratch.codec.CreateThumbnail(path.c_str(), &result.thumb, kSearchThumbSize, &w, &h, 0))
                return false;
            thumb = &result.thumb;
        }
        ToneStats stats;
        MeasureTone(*thumb, scratch.codec, stats);
        if (!ToneMatches(c, stats))
            return false;
    }
    if (!ExifValuesMatch(c, hasExif, facts))
        return false;
    result.path = path;
    result.name = name;
    // A hit without a thumbnail takes the unpacked one, else keeps its raw record in packedThumb
    // for GetResult to unpack, else builds one; a failed build leaves the hit without one.
    if (!result.thumb.GetAreaByteSize()) {
        // The entry's thumbnail is the same picture at the same size.
        if (stored.GetAreaByteSize())
            result.thumb = std::move(stored);
        else if (entry && entry->hasThumb && ReadRecord(*entry, result.packedThumb)) {
        } else {
            int w = 0, h = 0;
            scratch.codec.CreateThumbnail(path.c_str(), &result.thumb, kSearchThumbSize, &w, &h, 0);
        }
    }
    // On white, as the album's own thumbnails.
    if (imagecore::HasAlphaToBlend(result.thumb))
        imagecore::AlphaStrip(result.thumb, RGB(255, 255, 255));
    return true;
}

int PhotoSearch::GetResultCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_results.size());
}

// Copies out under m_mutex but unpacks a packed thumbnail after unlocking, so the walk is not held
// up by the decode. Null out-pointers are skipped; an index out of range returns false.
bool PhotoSearch::GetResult(int index, std::string* path, std::string* name, CQLImage* thumb) const
{
    std::string packed;
    std::unique_lock lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_results.size()))
        return false;
    const SearchResult& r = *m_results[static_cast<std::size_t>(index)];
    if (path)
        *path = r.path;
    if (name)
        *name = r.name;
    if (thumb) {
        thumb->Free();
        if (r.thumb.GetAreaByteSize())
            thumb->DuplicateFrom(&r.thumb);
        else
            packed = r.packedThumb;
    }
    lock.unlock();
    if (thumb && !packed.empty())
        unpackThumb(packed, *thumb);
    return true;
}

// A copy of every hit's path in the order found.
std::vector<std::string> PhotoSearch::ResultPaths() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> paths;
    for (const auto& r : m_results)
        paths.push_back(r->path);
    return paths;
}

} // namespace shelf
