// The few GDI+ flat functions the suite uses for EXIF property items and
// for saving through an image encoder, on Exiv2.
//
// An image here is a photo file's metadata, not its pixels: loading reads
// the EXIF items, and saving writes the file's own pixel data unchanged with
// the edited items (a JPEG keeps its quality). A JPEG's EXIF block is
// patched where it lies (ExifBlock.h): only the items set or removed change,
// every other byte of the file stays; Exiv2 writes the rest. So an image can only be saved
// with the encoder of its own format (JPEG, PNG or TIFF). Saving writes a
// temporary file beside the target and renames it, so a failure leaves the
// target as it was.
//
// Saving metadata taken from another photo (CopyMetadata) makes it true for
// the pixels written: the width, height and pixel-dimension items there are
// state their size.
//
// Items are flat, by tag number, as GDI+ hands them over: the tags of IFD0,
// the Exif IFD and the GPS IFD, values in the machine's byte order
// (little-endian). Thumbnail (IFD1), interoperability and maker-note
// sub-directories are not listed; the IFD pointer tags are placed by the
// writer.
#pragma once

#include "platform/win/WinTypes.h"

#include <cstddef>
#include <vector>

using WCHAR = char16_t;
using PROPID = ULONG;

enum GpStatus : INT {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

// Item value types (the TIFF field types).
inline constexpr WORD PropertyTagTypeByte = 1;
inline constexpr WORD PropertyTagTypeASCII = 2;
inline constexpr WORD PropertyTagTypeShort = 3;
inline constexpr WORD PropertyTagTypeLong = 4;
inline constexpr WORD PropertyTagTypeRational = 5;
inline constexpr WORD PropertyTagTypeUndefined = 7;
inline constexpr WORD PropertyTagTypeSLONG = 9;
inline constexpr WORD PropertyTagTypeSRational = 10;

struct PropertyItem {
    PROPID id;
    ULONG length; // bytes at value
    WORD type;
    void* value;
};

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using CLSID = GUID;

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* DllName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};

struct EncoderParameters; // no encoder takes parameters here

struct GpImage;
struct GpBitmap;

GpStatus GdipLoadImageFromFile(const WCHAR* filename, GpImage** image);
GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap);
GpStatus GdipCloneImage(GpImage* image, GpImage** cloneImage);
GpStatus GdipDisposeImage(GpImage* image);

GpStatus GdipGetPropertySize(GpImage* image, UINT* totalBufferSize, UINT* numProperties);
// The buffer holds numProperties items followed by their values; both
// numbers must be those GdipGetPropertySize gave.
GpStatus GdipGetAllPropertyItems(GpImage* image, UINT totalBufferSize, UINT numProperties, PropertyItem* allItems);
// Replaces any item of the same tag.
GpStatus GdipSetPropertyItem(GpImage* image, const PropertyItem* item);
GpStatus GdipRemovePropertyItem(GpImage* image, PROPID propId);

GpStatus GdipGetImageEncodersSize(UINT* numEncoders, UINT* size);
// The buffer holds numEncoders records followed by their texts.
GpStatus GdipGetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);
GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* clsidEncoder,
                             const EncoderParameters* encoderParams);

void* GdipAlloc(std::size_t size);
void GdipFree(void* ptr);

// Text conversion as the GDI+ callers use it. The "ANSI" code page is UTF-8
// here. cchMultiByte -1 converts up to and including the NUL. Returns the
// UTF-16 units written (or needed when cchWideChar is 0), 0 on failure
// (invalid UTF-8, or the buffer too small).
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* multiByte, int cbMultiByte, WCHAR* wideChar,
                        int cchWideChar);

// Beyond GDI+: what saving a photo as a new file needs.
namespace qlgdiplus {

// The photo file's EXIF items and IPTC as GdipLoadImageFromFile reads them,
// for a reader that only shows them: the XMP packet (and a TIFF's item 700
// that holds it), a JPEG's segments and trailers are not read or kept, which
// take tens of megabytes in some files. Such an image carries nothing else
// of the file, so a save or copy of its metadata would lose the rest.
GpStatus LoadItemsFromFile(const WCHAR* filename, GpImage** image);

// Whether the image's file carries metadata of its own: any EXIF item (for a
// TIFF, beyond the tags that lay out its pixels), IPTC, XMP, a JPEG's
// segments beyond those that say how its pixels are coded, or its trailers.
bool HasMetadata(const GpImage* image);
// Whether the image's file is a JPEG whose EXIF block no reader can follow.
// Its other metadata was read; the block has no items, goes along byte for
// byte in every save of the image and of metadata copied from it, and a save
// that sets an item in it is refused (PropertyNotSupported) rather than
// replacing it.
bool ExifBlockDamaged(const GpImage* image);
// Whether the file at path is the very file the image was read from, not
// written since: its items are then the image's.
bool IsUnchangedFile(const GpImage* image, const char* path);
// Gives `to` the whole metadata of `from`'s photo: every EXIF item with the
// maker note and its directories, IPTC, XMP, the ICC profile and the
// comment; of a JPEG, every APPn and comment segment, however many and large,
// carried byte for byte when `to` is saved as a JPEG or a TIFF, and the
// trailers after its picture (AFCP, FotoStation, PhotoMechanic, CanonVRD,
// MIE, Samsung), carried after a JPEG's with their offsets made true. The
// items that lay out a TIFF's pixels stay `to`'s own. The thumbnail is left
// out: it shows the other file's pixels.
GpStatus CopyMetadata(const GpImage* from, GpImage* to);
// The pictures after a JPEG's first that its index names and that are no
// previews (a stereo pair's second), which a save of new pixels for the
// first carries after them: the image's own, or those of the photo whose
// metadata it was given.
const std::vector<std::vector<BYTE>>& OtherPictures(const GpImage* image);
// Those pictures as a save is to carry them, in the index's order; none
// saves the first picture alone, without the index.
void SetOtherPictures(GpImage* image, std::vector<std::vector<BYTE>> pictures);
// The bytes of a JPEG's segments and trailers that a save carries beside its
// EXIF block (profile, XMP, IPTC, comments, makers' own); the JFIF and Adobe
// segments, which say how the pixels are coded, and a multi-picture index do
// not count.
std::size_t CarriedSegmentBytes(const GpImage* image);
// An image of a photo file held in memory (JPEG, PNG or TIFF), such as one
// just encoded: its items as GdipLoadImageFromFile reads them from a file.
// It has no file, so it is saved with SaveImageToMemory, not to a file.
GpStatus LoadImageFromMemory(const BYTE* data, std::size_t size, GpImage** image);
// The photo file at data, of the image's format, with the image's items
// written into it as GdipSaveImageToFile writes them into a file, into out.
// Exiv2 may write a TIFF's items into data itself: data is the caller's scratch.
GpStatus SaveImageToMemory(GpImage* image, const BYTE* data, std::size_t size, std::vector<BYTE>& out);
// A JPEG's EXIF made true for its pixels after a turn: the size items
// restated, the thumbnail and the previews that followed the old picture
// (a maker note's, a multi-picture index's) dropped with their pointers.
// False when its metadata cannot be read or written; the bytes are then as
// they were.
bool RestateJpegMetadata(std::vector<BYTE>& jpeg);
// The same for a JPEG made from the photo file at from (a turn): the
// trailers after from's picture (metadata in their own formats) follow
// jpeg's, their stated offsets made true there.
bool RestateJpegMetadata(std::vector<BYTE>& jpeg, const BYTE* from, std::size_t fromSize);
// The trailers after from's picture following jpeg's end (when jpeg has
// none), their stated offsets made true there.
void CarryJpegTrailer(std::vector<BYTE>& jpeg, const BYTE* from, std::size_t fromSize);

} // namespace qlgdiplus
