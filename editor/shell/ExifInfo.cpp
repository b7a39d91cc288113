/*
 * Reads a photo's EXIF properties through GDI+ into an ExifFields record, plus a private text, a
 * processing note and the orientation, and writes back only what changed. Read loads the image and
 * copies all property items into a GdipAlloc'd array. ReadItem decodes each item, and the result
 * is kept as the "read" snapshot. PutChangedItems compares the current values with that snapshot,
 * setting or removing one item per difference. WriteToFile and WriteToMemory both run StartWrite,
 * then PutItems on a loaded or cloned image, then an encoder; a kept source image lets its
 * metadata be copied onto a file saved from pixels.
 */
#include "editor/shell/ExifInfo.h"

#include "editor/shell/ExifEncoding.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileOps.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Wide path buffers hold this many characters, NUL included; a longer path fails ToWide.
constexpr int kMaxWidePath = 1000;
constexpr const char* kSoftwareText = "Quillo, https://quillo.example.org";

// Property ids as GDI+ reports them; kTagEditedMark, kTagPrivateText and kTagProcessing are the
// editor's own items, written only when PutChangedItems allows marks.
enum : PROPID {
    kTagWidth = 256,
    kTagHeight = 257,
    kTagDescription = 270,
    kTagMake = 271,
    kTagModel = 272,
    kTagOrientation = 274,
    kTagXResolution = 282,
    kTagYResolution = 283,
    kTagSoftware = 305,
    kTagDateTime = 306,
    kTagArtist = 315,
    kTagCopyright = 33432,
    kTagExposureTime = 33434,
    kTagFNumber = 33437,
    kTagExifIfd = 34665,
    kTagExposureProgram = 34850,
    kTagIso = 34855,
    kTagDateTimeOriginal = 36867,
    kTagShutterSpeed = 37377,
    kTagAperture = 37378,
    kTagExposureBias = 37380,
    kTagSubjectDistance = 37382,
    kTagMeteringMode = 37383,
    kTagLightSource = 37384,
    kTagFlash = 37385,
    kTagFocalLength = 37386,
    kTagMakerNote = 37500,
    kTagColorSpace = 40961,
    kTagFocalLength35 = 41989,
    kTagSensingMethod = 41495,
    kTagEditedMark = 53088,
    kTagPrivateText = 53089,
    kTagProcessing = 53090,
    kTagThumbnailFirst = 20498,
    kTagThumbnailLast = 20539,
};

bool IsThumbnailTag(PROPID id)
{
    return id >= kTagThumbnailFirst && id <= kTagThumbnailLast;
}

// Least significant byte first, for up to 8 bytes. Example: GetLE on {0x34, 0x12} with 2 gives
// 0x1234.
void PutLE(BYTE* p, ULONGLONG v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

ULONGLONG GetLE(const BYTE* p, int bytes)
{
    ULONGLONG v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// The double's raw bit pattern goes into 8 bytes, so Load gets back exactly what Store wrote.
void PutDouble(BYTE* p, double d)
{
    ULONGLONG bits;
    std::memcpy(&bits, &d, sizeof bits);
    PutLE(p, bits, 8);
}

double GetDouble(const BYTE* p)
{
    const ULONGLONG bits = GetLE(p, 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

const BYTE* Bytes(const PropertyItem& item)
{
    return static_cast<const BYTE*>(item.value);
}

// At most 255 characters, cut at the item's end or its NUL, trailing blanks removed.
bool ReadText(const PropertyItem& item, char* out)
{
    // Other item types leave out untouched and give false; out needs 256 bytes.
    if (item.type != PropertyTagTypeASCII && item.type != PropertyTagTypeUndefined && item.type != PropertyTagTypeByte)
        return false;
    std::size_t n = 0;
    const BYTE* p = Bytes(item);
    while (n < item.length && n < 255 && p[n] != 0)
        ++n;
    std::memcpy(out, p, n);
    out[n] = '\0';
    TrimRight(out);
    return true;
}

void CopyText(char* out, const char* text)
{
    // Fills a 256-byte field, cutting longer text.
    std::snprintf(out, 256, "%s", text);
}

// The GDI+ path's rationals: 1/1000 steps, or 1/n below 0.34 (1/250 s).
exifenc::URational SaveRational(double x)
{
    const double a = std::fabs(x);
    if (a >= 0.34)
        return exifenc::Unsigned(a, 1000, false);
    if (a <= 0)
        return {0, 1};
    // Example: 0.004 s gives floor(250+0.5) = 250, so 1/250; a tiny positive value saturates the
    // denominator.
    const double den = std::floor(1.0 / a + 0.5);
    return {1, den > 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(den)};
}

// Items set on the image being saved, with their values kept alive.
class ItemWriter {
public:
    explicit ItemWriter(GpImage* image) : m_image(image) {}

    void Set(PROPID id, WORD type, const void* value, ULONG length)
    {
        // GDI+ receives a pointer to the caller's bytes, which in Short, Long and the rational
        // writers are locals alive only for this call.
        PropertyItem item{id, length, type, const_cast<void*>(value)};
        GdipSetPropertyItem(m_image, &item); // a failure only leaves the item out
    }
    void Text(PROPID id, const char* text) { Set(id, PropertyTagTypeASCII, text, ULONG(std::strlen(text) + 1)); }
    void Short(PROPID id, WORD v)
    {
        BYTE b[2];
        PutLE(b, v, 2);
        Set(id, PropertyTagTypeShort, b, 2);
    }
    void Long(PROPID id, DWORD v)
    {
        BYTE b[4];
        PutLE(b, v, 4);
        Set(id, PropertyTagTypeLong, b, 4);
    }
    void Rational(PROPID id, double x)
    {
        const exifenc::URational r = SaveRational(x);
        BYTE b[8];
        PutLE(b, r.num, 4);
        PutLE(b + 4, r.den, 4);
        Set(id, PropertyTagTypeRational, b, 8);
    }
    void SRational(PROPID id, double x)
    {
        // Truncated to 1/1000 steps with the sign kept; used for shutter speed, aperture and
        // exposure bias.
        const exifenc::SRational r = exifenc::Signed(x, 1000, false);
        BYTE b[8];
        PutLE(b, static_cast<DWORD>(r.num), 4);
        PutLE(b + 4, static_cast<DWORD>(r.den), 4);
        Set(id, PropertyTagTypeSRational, b, 8);
    }

private:
    GpImage* m_image;
};

bool ToWide(const char* path, WCHAR* out)
{
    // Uses the system ANSI code page.
    return MultiByteToWideChar(CP_ACP, 0, path, -1, out, kMaxWidePath) > 0;
}

} // namespace

// Takes the first value of a SHORT or LONG item; any other type, or a too-short item, gives false.
bool ReadUnsigned(const PropertyItem& item, DWORD* value)
{
    if (item.type == PropertyTagTypeShort && item.length >= 2) {
        *value = static_cast<DWORD>(GetLE(Bytes(item), 2));
        return true;
    }
    if (item.type == PropertyTagTypeLong && item.length >= 4) {
        *value = static_cast<DWORD>(GetLE(Bytes(item), 4));
        return true;
    }
    return false;
}

// Takes the first rational; a zero denominator or a non-finite quotient gives false, though in the
// latter case value was already written.
bool ReadRational(const PropertyItem& item, double* value)
{
    if (item.length < 8 || (item.type != PropertyTagTypeRational && item.type != PropertyTagTypeSRational))
        return false;
    const DWORD num = static_cast<DWORD>(GetLE(Bytes(item), 4));
    const DWORD den = static_cast<DWORD>(GetLE(Bytes(item) + 4, 4));
    if (item.type == PropertyTagTypeRational) {
        if (den == 0)
            return false;
        *value = static_cast<double>(num) / den;
    } else {
        // Signed items reinterpret both words. Example: num 0xFFFFFFFF, den 3 gives -1/3.
        if (static_cast<LONG>(den) == 0)
            return false;
        *value = static_cast<double>(static_cast<LONG>(num)) / static_cast<LONG>(den);
    }
    return std::isfinite(*value);
}

// Fixed little-endian layout: hasExif, width and height at 0, 4 and 8, with bytes 12–15 zero.
// Resolutions are doubles at 16 and 24, and seven 256-byte texts fill 32–1823. Five doubles start
// at 1824 and five shorts at 1864. Focal length, f-number and colour space sit at 1880, 1888 and
// 1896. Load must use the same offsets.
void ExifFields::Store(BYTE out[kFileSize]) const
{
    std::memset(out, 0, kFileSize);
    PutLE(out + 0, hasExif, 4);
    PutLE(out + 4, width, 4);
    PutLE(out + 8, height, 4);
    PutDouble(out + 16, xResolution);
    PutDouble(out + 24, yResolution);
    const char* texts[] = {description, dateTime, software, artist, copyright, model, make};
    for (int i = 0; i < 7; ++i)
        std::memcpy(out + 32 + 256 * i, texts[i], 256);
    const double values[] = {exposureTime, shutterSpeed, aperture, subjectDistance, exposureBias};
    for (int i = 0; i < 5; ++i)
        PutDouble(out + 1824 + 8 * i, values[i]);
    const short shorts[] = {meteringMode, lightSource, flash, exposureProgram, isoSpeed};
    for (int i = 0; i < 5; ++i)
        PutLE(out + 1864 + 2 * i, static_cast<WORD>(shorts[i]), 2);
    PutDouble(out + 1880, focalLength);
    PutDouble(out + 1888, fNumber);
    PutLE(out + 1896, static_cast<WORD>(colorSpace), 2);
}

bool ExifFields::Load(const BYTE* data, std::size_t size)
{
    if (!data || size < kFileSize)
        return false;
    // Data shorter than kFileSize is refused above, leaving the record as it was; past this point
    // every field is zeroed and then read back.
    std::memset(this, 0, sizeof *this);
    hasExif = static_cast<DWORD>(GetLE(data, 4));
    width = static_cast<DWORD>(GetLE(data + 4, 4));
    height = static_cast<DWORD>(GetLE(data + 8, 4));
    xResolution = GetDouble(data + 16);
    yResolution = GetDouble(data + 24);
    char* texts[] = {description, dateTime, software, artist, copyright, model, make};
    for (int i = 0; i < 7; ++i) {
        std::memcpy(texts[i], data + 32 + 256 * i, 255);
        // Forces each text to end by byte 255, whatever the data held.
        texts[i][255] = '\0';
    }
    double* values[] = {&exposureTime, &shutterSpeed, &aperture, &subjectDistance, &exposureBias};
    for (int i = 0; i < 5; ++i)
        *values[i] = GetDouble(data + 1824 + 8 * i);
    short* shorts[] = {&meteringMode, &lightSource, &flash, &exposureProgram, &isoSpeed};
    for (int i = 0; i < 5; ++i)
        *shorts[i] = static_cast<short>(GetLE(data + 1864 + 2 * i, 2));
    focalLength = GetDouble(data + 1880);
    fNumber = GetDouble(data + 1888);
    colorSpace = static_cast<short>(GetLE(data + 1896, 2));
    return true;
}

ExifInfo::ExifInfo()
{
    // Starts in the same state as after a failed read.
    Clear();
}

ExifInfo::~ExifInfo()
{
    GdipFree(m_items);
    if (m_source)
        GdipDisposeImage(m_source);
}

// Frees the item array and the source image. The five coded shorts start at -1, meaning unknown,
// while isoSpeed stays 0, the value PutChangedItems treats as unknown for ISO. The snapshot is set
// equal to the current fields, so a write straight after Clear sees nothing changed.
void ExifInfo::Clear()
{
    GdipFree(m_items);
    m_items = nullptr;
    m_itemsSize = 0;
    m_itemCount = 0;
    std::memset(&m_fields, 0, sizeof m_fields);
    m_fields.meteringMode = -1;
    m_fields.lightSource = -1;
    m_fields.flash = -1;
    m_fields.exposureProgram = -1;
    m_fields.colorSpace = -1;
    m_text[0] = '\0';
    m_processing[0] = '\0';
    m_edited = FALSE;
    m_orientation = 0;
    m_turns = 0;
    if (m_source)
        GdipDisposeImage(m_source);
    m_source = nullptr;
    m_readFields = m_fields;
    m_readText[0] = '\0';
    m_readProcessing[0] = '\0';
    m_readOrientation = 0;
}

int ExifInfo::ReadFromFile(const char* path)
{
    // Decodes the whole bitmap, which Read keeps as m_source on success.
    return Read(path, false);
}

int ExifInfo::ReadItemsFromFile(const char* path)
{
    // Loads through qlgdiplus::LoadItemsFromFile; the image is always disposed and m_source stays
    // null.
    return Read(path, true);
}

// Returns 1 only when the items were read and the EXIF block is not damaged. A damaged block still
// leaves the decoded fields, the snapshot and the source image in place.
int ExifInfo::Read(const char* path, bool itemsOnly)
{
    Clear();
    m_fields.hasExif = 0;
    WCHAR wide[kMaxWidePath];
    if (!path || !ToWide(path, wide))
        return 0;
    GpImage* image = nullptr;
    if (itemsOnly ? qlgdiplus::LoadItemsFromFile(wide, &image) != Ok
                  : GdipCreateBitmapFromFile(wide, reinterpret_cast<GpBitmap**>(&image)) != Ok)
        return 0;
    UINT size = 0, count = 0;
    int result = 0;
    if (GdipGetPropertySize(image, &size, &count) == Ok) {
        // An image with no properties still counts as read.
        if (count == 0) {
            result = 1;
        } else if ((m_items = static_cast<PropertyItem*>(GdipAlloc(size))) != nullptr) {
            if (GdipGetAllPropertyItems(image, size, count, m_items) == Ok) {
                m_itemsSize = size;
                m_itemCount = count;
                for (UINT i = 0; i < count; ++i)
                    if (m_items[i].value && m_items[i].length)
                        ReadItem(m_items[i]);
                result = 1;
            } else {
                // A failed copy frees the array, so Clear and the destructor see none.
                GdipFree(m_items);
                m_items = nullptr;
            }
        }
    }
    m_byteOrder = 0x4949;
    // The snapshot is taken only on success; otherwise it keeps Clear's values.
    if (result) {
        m_readFields = m_fields;
        std::memcpy(m_readText, m_text, sizeof m_text);
        std::memcpy(m_readProcessing, m_processing, sizeof m_processing);
        m_readOrientation = m_orientation;
    }
    // An EXIF block that cannot be read gives no items; the photo's other
    // metadata was read, and a write carries it with the block as it is.
    const bool damaged = qlgdiplus::ExifBlockDamaged(image);
    // Only a full bitmap read keeps the image; WriteToFile may clone it, and PutItems copies its
    // metadata.
    if (result && !itemsOnly)
        m_source = image;
    else
        GdipDisposeImage(image);
    return result && !damaged ? 1 : 0;
}

// Decodes one item; camera marks the items that count as EXIF. hasExif therefore becomes 1 only
// for a text or camera value, not for size, resolution, orientation or the editor's own items.
void ExifInfo::ReadItem(const PropertyItem& item)
{
    ExifFields& f = m_fields;
    DWORD u = 0;
    double d = 0;
    bool camera = false;
    switch (item.id) {
    case kTagWidth:
        if (ReadUnsigned(item, &u))
            f.width = u;
        break;
    case kTagHeight:
        if (ReadUnsigned(item, &u))
            f.height = u;
        break;
    case kTagDescription:
        camera = ReadText(item, f.description);
        break;
    case kTagSoftware:
        camera = ReadText(item, f.software);
        break;
    case kTagArtist:
        camera = ReadText(item, f.artist);
        break;
    case kTagCopyright:
        camera = ReadText(item, f.copyright);
        break;
    case kTagMake:
        camera = ReadText(item, f.make);
        break;
    case kTagModel:
        camera = ReadText(item, f.model);
        break;
    case kTagDateTime:
        // The capture date wins over the file's date, in either order.
        if (f.dateTime[0] == '\0')
            camera = ReadText(item, f.dateTime);
        break;
    case kTagDateTimeOriginal: {
        char text[256] = {};
        if (ReadText(item, text) && text[0] != '\0') {
            // The capture date overwrites any date already taken from kTagDateTime; an empty
            // capture date is ignored.
            std::memcpy(f.dateTime, text, sizeof text);
            camera = true;
        }
        break;
    }
    case kTagOrientation:
        if (ReadUnsigned(item, &u))
            m_orientation = static_cast<WORD>(u);
        break;
    case kTagFocalLength35:
        if (ReadUnsigned(item, &u))
            m_focal35 = static_cast<WORD>(u);
        break;
    case kTagEditedMark:
        m_edited = TRUE;
        break;
    case kTagPrivateText:
        ReadText(item, m_text);
        break;
    case kTagProcessing:
        ReadText(item, m_processing);
        break;
    case kTagXResolution:
        if (ReadRational(item, &d))
            f.xResolution = d;
        break;
    case kTagYResolution:
        if (ReadRational(item, &d))
            f.yResolution = d;
        break;
    case kTagExposureTime:
        if ((camera = ReadRational(item, &d)))
            f.exposureTime = d;
        break;
    case kTagFNumber:
        if ((camera = ReadRational(item, &d)))
            f.fNumber = d;
        break;
    case kTagFocalLength:
        if ((camera = ReadRational(item, &d)))
            f.focalLength = d;
        break;
    case kTagExposureBias:
        if ((camera = ReadRational(item, &d)))
            f.exposureBias = d;
        break;
    case kTagSubjectDistance:
        if ((camera = ReadRational(item, &d)))
            f.subjectDistance = d;
        break;
    case kTagShutterSpeed:
        if ((camera = ReadRational(item, &d))) {
            // APEX value to seconds on a 1/1000 grid. Example: d=8 gives 2^-8 = 0.0039, times 1000
            // is 3.9, rounded to 4, so 0.004 s.
            const double t = std::floor(std::pow(2.0, -d) * 1000 + 0.5) * 0.001;
            f.shutterSpeed = std::isfinite(t) ? t : 0;
        }
        break;
    case kTagAperture:
        if ((camera = ReadRational(item, &d))) {
            // APEX value to f-number to one decimal. Example: d=5 gives 2^2.5 = 5.657, then
            // floor(56.57+0.5) = 57, so 5.7.
            const double a = std::floor(std::pow(2.0, d / 2) * 10 + 0.5) * 0.1;
            f.aperture = std::isfinite(a) ? a : 0;
        }
        break;
    case kTagExposureProgram:
        if ((camera = ReadUnsigned(item, &u)))
            f.exposureProgram = static_cast<short>(u);
        break;
    case kTagIso:
        if ((camera = ReadUnsigned(item, &u)))
            f.isoSpeed = static_cast<short>(u);
        break;
    case kTagMeteringMode:
        if ((camera = ReadUnsigned(item, &u)))
            f.meteringMode = static_cast<short>(u);
        break;
    case kTagLightSource:
        if ((camera = ReadUnsigned(item, &u)))
            f.lightSource = static_cast<short>(u);
        break;
    case kTagFlash:
        if ((camera = ReadUnsigned(item, &u)))
            f.flash = u == 1 ? 1 : 0;
        break;
    case kTagColorSpace:
        if ((camera = ReadUnsigned(item, &u)))
            f.colorSpace = static_cast<short>(u);
        break;
    default:
        break;
    }
    if (camera)
        f.hasExif = 1;
}

int ExifInfo::GetExifByteSize(BOOL withMakerNote) const
{
    // An estimate: the carried segments' bytes plus each item's length with a fixed allowance.
    // Thumbnail items are left out, and the maker note counts only when asked, with a larger
    // allowance. The total is clamped to INT_MAX.
    long long total = static_cast<long long>(qlgdiplus::CarriedSegmentBytes(m_source));
    for (UINT i = 0; m_items && i < m_itemCount; ++i) {
        const PropertyItem& item = m_items[i];
        if (IsThumbnailTag(item.id))
            continue;
        if (item.id == kTagMakerNote) {
            if (withMakerNote)
                total += static_cast<long long>(item.length) + 3016;
        } else {
            total += static_cast<long long>(item.length) + 16;
        }
    }
    return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
}

bool ExifInfo::StartWrite(BOOL always)
{
    ExifFields& f = m_fields;
    // With no EXIF read, no request to write anyway and no other metadata on the source, this
    // declines, and both callers then return 1 without writing.
    if (!f.hasExif && !always && !qlgdiplus::HasMetadata(m_source))
        return false;
    // The software field is cleared when it already contains the editor's name or software marking
    // is off; otherwise it gets the editor's text.
    if (std::strstr(f.software, "Quillo") || !m_writeSoftware)
        f.software[0] = '\0';
    else
        CopyText(f.software, kSoftwareText);
    return true;
}

bool ExifInfo::PutItems(GpImage* image, BOOL keepMakerNote, bool onePicture)
{
    // A file just written from the photo's pixels carries the photo's
    // metadata; a file with its own keeps it.
    bool ready = true;
    // Metadata is copied only when a source was kept and the target has none of its own.
    // onePicture drops the other pictures; otherwise they are turned to match m_turns.
    if (m_source && !qlgdiplus::HasMetadata(image)) {
        ready = qlgdiplus::CopyMetadata(m_source, image) == Ok;
        if (ready && onePicture)
            qlgdiplus::SetOtherPictures(image, {});
        else if (ready)
            ready = TurnOtherPictures(image);
    }
    // m_asRead, set only by WriteAsReadToMemory, keeps the items as they came.
    if (ready && !m_asRead)
        PutChangedItems(image);
    // These removals run even when ready is false.
    GdipRemovePropertyItem(image, kTagSensingMethod);
    if (!keepMakerNote)
        GdipRemovePropertyItem(image, kTagMakerNote);
    return ready;
}

bool ExifInfo::TurnOtherPictures(GpImage* image)
{
    // m_turns counts quarter turns. Example: 2 applies operation 1 twice, while 3 applies
    // operation 3 once.
    if (m_turns == 0 || qlgdiplus::OtherPictures(image).empty())
        return true;
    // Three quarter turns clockwise are one anticlockwise.
    const int operation = m_turns == 3 ? 3 : 1, times = m_turns == 2 ? 2 : 1;
    // A copy is turned, so on failure the image's own pictures stay as they were.
    std::vector<std::vector<BYTE>> turned = qlgdiplus::OtherPictures(image);
    for (std::vector<BYTE>& picture : turned)
        for (int k = 0; k < times; ++k) {
            std::vector<BYTE> next;
            if (!CQLImageCodec::TurnPicture(picture.data(), picture.size(), operation, next)) {
                m_writeFailure = "one of the file's other pictures cannot be turned with the photo (it is damaged "
                                 "or too large)";
                return false;
            }
            picture.swap(next);
        }
    qlgdiplus::SetOtherPictures(image, std::move(turned));
    return true;
}

int ExifInfo::WriteToFile(BOOL keepMakerNote, const char* path, BOOL always)
{
    m_writeFailure.clear();
    // Returns 1 when nothing needs writing: StartWrite declines or the type holds no EXIF.
    if (!StartWrite(always))
        return 1;

    const DWORD type = CQLImageCodec::GetFileType(path);
    const char* mime = type == QL_FILE_JPEG ? "image/jpeg"
                       : type == QL_FILE_PNG ? "image/png"
                       : type == QL_FILE_TIFF ? "image/tiff"
                                              : nullptr;
    if (!mime)
        return 1; // the format holds no EXIF

    // The file is read whole into memory and replaced through a temporary
    // file and a rename, so no working copy is needed and a failure leaves
    // it as it was.
    // The photo read moments ago and not written since need not be read again.
    WCHAR widePath[kMaxWidePath];
    GpImage* image = nullptr;
    if (!ToWide(path, widePath))
        return 0;
    // A clone of the kept source stands in when the file has not changed since it was read.
    const GpStatus opened = qlgdiplus::IsUnchangedFile(m_source, path) ? GdipCloneImage(m_source, &image)
                                                                         : GdipLoadImageFromFile(widePath, &image);
    if (opened != Ok)
        return 0;
    const bool ready = PutItems(image, keepMakerNote);
    CLSID clsid{};
    // A refused PutItems becomes GenericError and a missing encoder NotImplemented; both give 0.
    const GpStatus status = !ready                              ? GenericError
                            : FindEncoder(mime, &clsid) < 0     ? NotImplemented
                                                                : GdipSaveImageToFile(image, widePath, &clsid, nullptr);
    NoteDamagedBlock(image, status);
    GdipDisposeImage(image);
    return status == Ok ? 1 : 0;
}

int ExifInfo::WriteToMemory(BOOL keepMakerNote, const BYTE* file, std::size_t size, std::vector<BYTE>& out,
                            BOOL always, GpStatus* status, bool onePicture)
{
    // out is empty unless a save succeeds. status gets the GDI+ result, and it is Ok also when
    // StartWrite declines and 1 comes back with out empty.
    out.clear();
    m_writeFailure.clear();
    GpStatus result = Ok;
    if (status)
        *status = Ok;
    if (!StartWrite(always))
        return 1;
    GpImage* image = nullptr;
    result = qlgdiplus::LoadImageFromMemory(file, size, &image);
    if (result == Ok) {
        result = PutItems(image, keepMakerNote, onePicture) ? qlgdiplus::SaveImageToMemory(image, file, size, out)
                                                            : GenericError;
        NoteDamagedBlock(image, result);
        GdipDisposeImage(image);
    }
    if (result != Ok)
        out.clear();
    if (status)
        *status = result;
    return result == Ok ? 1 : 0;
}

int ExifInfo::WriteAsReadToMemory(BOOL keepMakerNote, const BYTE* file, std::size_t size, std::vector<BYTE>& out)
{
    // Forces always and keeps PutChangedItems from running, for this one call only.
    m_asRead = true;
    const int written = WriteToMemory(keepMakerNote, file, size, out, TRUE);
    m_asRead = false;
    return written;
}

void ExifInfo::NoteDamagedBlock(const GpImage* image, GpStatus status)
{
    // Only PropertyNotSupported with a damaged block sets the message; other failures leave
    // m_writeFailure as it was.
    if (status == PropertyNotSupported && qlgdiplus::ExifBlockDamaged(image))
        m_writeFailure = "the file's EXIF block is damaged, and the EXIF data changed cannot be written into it";
}

// The record's values that differ from those read, each in its own item;
// an emptied value removes its item. A block that cannot be read gets none
// of the editor's own marks (they would replace it): only what the user
// changed, which its write refuses.
void ExifInfo::PutChangedItems(GpImage* image)
{
    const bool marks = !qlgdiplus::ExifBlockDamaged(image);
    const ExifFields& f = m_fields;
    const ExifFields& was = m_readFields;
    ItemWriter items(image);
    auto text = [&](PROPID id, const char* now, const char* before) {
        if (std::strcmp(now, before) == 0)
            return;
        if (now[0])
            items.Text(id, now);
        else
            GdipRemovePropertyItem(image, id);
    };
    // Rationals and shorts; a value that is no longer known removes its item.
    auto rational = [&](PROPID id, double now, double before, bool known, void (ItemWriter::*put)(PROPID, double)) {
        if (now == before)
            return;
        if (known)
            (items.*put)(id, now);
        else
            GdipRemovePropertyItem(image, id);
    };
    auto shortValue = [&](PROPID id, short now, short before, bool known) {
        if (now == before)
            return;
        if (known)
            items.Short(id, static_cast<WORD>(now));
        else
            GdipRemovePropertyItem(image, id);
    };

    text(kTagDescription, f.description, was.description);
    text(kTagDateTime, f.dateTime, was.dateTime);
    // Both date items follow the one dateTime field, so editing it rewrites the capture date too.
    text(kTagDateTimeOriginal, f.dateTime, was.dateTime);
    // Written on every write with marks allowed, changed or not; an empty field removes the item.
    if (m_writeSoftware && marks) {
        if (f.software[0])
            items.Text(kTagSoftware, f.software);
        else
            GdipRemovePropertyItem(image, kTagSoftware);
    }
    text(kTagArtist, f.artist, was.artist);
    text(kTagCopyright, f.copyright, was.copyright);
    text(kTagMake, f.make, was.make);
    text(kTagModel, f.model, was.model);
    // A resolution of 0 is unknown: the usual 72 dpi stands in.
    if (f.xResolution != was.xResolution)
        items.Rational(kTagXResolution, f.xResolution > 0 ? f.xResolution : 72);
    if (f.yResolution != was.yResolution)
        items.Rational(kTagYResolution, f.yResolution > 0 ? f.yResolution : 72);
    rational(kTagExposureTime, f.exposureTime, was.exposureTime, f.exposureTime > 0, &ItemWriter::Rational);
    // Stored as an APEX value. Example: 0.004 s gives -log2 = 7.9658, truncated to 7965/1000;
    // reading it back gives 2^-7.965 = 0.004002, so 0.004 again.
    if (f.shutterSpeed != was.shutterSpeed) {
        if (f.shutterSpeed > 0)
            items.SRational(kTagShutterSpeed, -std::log2(f.shutterSpeed));
        else
            GdipRemovePropertyItem(image, kTagShutterSpeed);
    }
    if (f.aperture != was.aperture) {
        // Example: f/5.7 gives 2·log2(5.7) = 5.0218, stored as 5021/1000.
        if (f.aperture > 0)
            items.SRational(kTagAperture, 2 * std::log2(f.aperture));
        else
            GdipRemovePropertyItem(image, kTagAperture);
    }
    rational(kTagSubjectDistance, f.subjectDistance, was.subjectDistance, f.subjectDistance > 0,
             &ItemWriter::Rational);
    rational(kTagFocalLength, f.focalLength, was.focalLength, f.focalLength > 0, &ItemWriter::Rational);
    rational(kTagFNumber, f.fNumber, was.fNumber, f.fNumber > 0, &ItemWriter::Rational);
    // Bias 0 counts as unknown and removes the item; negative biases keep their sign through
    // SRational.
    rational(kTagExposureBias, f.exposureBias, was.exposureBias, f.exposureBias != 0, &ItemWriter::SRational);
    // ISO is unsigned: 65535 is a speed like any other, only 0 is unknown.
    shortValue(kTagIso, f.isoSpeed, was.isoSpeed, f.isoSpeed != 0);
    shortValue(kTagFlash, f.flash, was.flash, f.flash != -1);
    shortValue(kTagMeteringMode, f.meteringMode, was.meteringMode, f.meteringMode != -1);
    shortValue(kTagLightSource, f.lightSource, was.lightSource, f.lightSource != -1);
    shortValue(kTagExposureProgram, f.exposureProgram, was.exposureProgram, f.exposureProgram != -1);
    shortValue(kTagColorSpace, f.colorSpace, was.colorSpace, f.colorSpace != -1);
    // Orientation changes only where the pixels were turned upright.
    shortValue(kTagOrientation, static_cast<short>(m_orientation), static_cast<short>(m_readOrientation),
               m_orientation != 0);
    if (m_writeSoftware && marks) {
        // Every write with marks allowed and software marking on sets the edited item, and
        // m_edited follows.
        items.Short(kTagEditedMark, 1);
        m_edited = TRUE;
    }
    // Unlike the other marks, the private text is written even into a damaged block.
    text(kTagPrivateText, m_text, m_readText);
    // A processing note is only ever set here, never removed when emptied.
    if (marks && m_processing[0] && std::strcmp(m_processing, m_readProcessing) != 0)
        items.Text(kTagProcessing, m_processing);
    if (marks)
        items.Long(kTagExifIfd, 0);
}

// Finds the encoder whose MIME type equals mimeType exactly, comparing each ASCII byte with a wide
// character. It sets clsid and returns the index, or returns -1 when the list cannot be had or
// nothing matches.
int FindEncoder(const char* mimeType, CLSID* clsid)
{
    UINT count = 0, size = 0;
    if (GdipGetImageEncodersSize(&count, &size) != Ok || size == 0)
        return -1;
    // The MimeType pointers are read while this buffer is alive.
    std::vector<BYTE> buffer(size);
    auto* infos = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if (GdipGetImageEncoders(count, size, infos) != Ok)
        return -1;
    for (UINT i = 0; i < count; ++i) {
        const WCHAR* w = infos[i].MimeType;
        const char* a = mimeType;
        while (*w && *a && *w == static_cast<unsigned char>(*a))
            ++w, ++a;
        if (*w == 0 && *a == 0) {
            *clsid = infos[i].Clsid;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Reads up to six numbers split by colons or blanks, in the order year, month, day, hour, minute,
// second, and missing parts stay 0. Any part out of range gives an all-zero SYSTEMTIME. Example: a
// text with only a year has month 0 and fails. A day of 0 and an hour of 24 still pass.
SYSTEMTIME ParseExifDateTime(const char* text)
{
    SYSTEMTIME t{};
    int parts[6] = {};
    int count = 0;
    const char* p = text ? text : "";
    while (*p && count < 6) {
        while (*p == ':' || *p == ' ')
            ++p;
        if (!*p)
            break;
        parts[count++] = std::atoi(p);
        while (*p && *p != ':' && *p != ' ')
            ++p;
    }
    const int year = parts[0], month = parts[1], day = parts[2], hour = parts[3], minute = parts[4], second = parts[5];
    // Scanned photos carry dates long before any camera's; the system's file
    // times reach back to 1601.
    if (year < 1601 || year > 2100 || month < 1 || month > 12 || day >= 32 || day < 0 || hour > 24 || hour < 0 ||
        minute > 60 || minute < 0 || second > 60 || second < 0)
        return SYSTEMTIME{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

char* ExifDateToSlashDate(char* text)
{
    // Works in place: colons and dashes become slashes and the first blank ends the text, so a
    // date-and-time keeps only its date.
    for (char* p = text; *p; ++p) {
        if (*p == ':' || *p == '-')
            *p = '/';
        else if (*p == ' ') {
            *p = '\0';
            break;
        }
    }
    return text;
}

char* TrimRight(char* text)
{
    std::size_t n = std::strlen(text);
    // Only spaces are removed, not tabs.
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = '\0';
    return text;
}

namespace {

// The whole text (blanks around it allowed) as a finite number.
bool ReadWholeNumber(const std::string& text, double* value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // Reset so that an ERANGE seen belongs to this call; strtod skips leading blanks, and the loop
    // below skips trailing ones.
    errno = 0;
    *value = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(*value))
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0';
}

} // namespace

double ParseShutterText(const char* text)
{
    const std::string s = text ? text : "";
    double value = 0;
    // Accepts "a/b" with both parts positive numbers, or a single number, giving seconds or 0 when
    // unreadable or not above 0. Example: "1/250" gives 0.004, while "1/0" and "-2" give 0.
    if (const size_t slash = s.find('/'); slash != std::string::npos) {
        double a = 0, b = 0;
        if (!ReadWholeNumber(s.substr(0, slash), &a) || !ReadWholeNumber(s.substr(slash + 1), &b) || a <= 0 ||
            b <= 0)
            return 0;
        value = a / b;
    } else if (!ReadWholeNumber(s, &value)) {
        return 0;
    }
    return value > 0 && std::isfinite(value) ? value : 0;
}

bool ShutterTextIsUnknown(const char* text)
{
    const std::string s = text ? text : "";
    double value = 0;
    // True for blank text or a number equal to 0, which ParseShutterText cannot tell apart from
    // unreadable text.
    return s.find_first_not_of(" \t") == std::string::npos || (ReadWholeNumber(s, &value) && value == 0);
}

std::string FileTimeText(const char* path)
{
    // Falls back to the present time when the file cannot be queried or was created before 1970.
    std::time_t when = std::time(nullptr);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path && *path && GetFileAttributesEx(path, GetFileExInfoStandard, &data)) {
        const unsigned long long ticks =
            (static_cast<unsigned long long>(data.ftCreationTime.dwHighDateTime) << 32) |
            data.ftCreationTime.dwLowDateTime;
        // FILETIME counts 100-ns ticks from 1601; this is the count up to 1970, and 10000000 ticks
        // make a second.
        constexpr unsigned long long kTicksTo1970 = 116444736000000000ULL;
        if (ticks >= kTicksTo1970)
            when = static_cast<std::time_t>((ticks - kTicksTo1970) / 10000000ULL);
    }
    std::tm t{};
    localtime_r(&when, &t);
    char text[64];
    // Local time in the colon-separated EXIF form that ParseExifDateTime reads.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}
