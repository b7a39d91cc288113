// The EXIF data of the open photo: a fixed record of camera, exposure, date
// and text fields, the property items as they were read, and a few extras.
// ExifFields is also the album's EXIF export record, byte for byte.
#pragma once

#include "platform/gdiplus/GdiPlus.h"
#include "platform/win/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

struct ExifFields {
    static constexpr std::size_t kFileSize = 1904;

    DWORD hasExif; // 1 once any camera field was read or set
    DWORD width;
    DWORD height;
    DWORD reserved0;
    double xResolution;
    double yResolution;
    char description[256];
    char dateTime[256]; // year:month:day hour:minute:second
    char software[256];
    char artist[256];
    char copyright[256];
    char model[256];
    char make[256];
    double exposureTime;    // seconds
    double shutterSpeed;    // seconds
    double aperture;        // F-number
    double subjectDistance; // metres
    double exposureBias;    // EV
    short meteringMode;     // -1 unknown
    short lightSource;      // -1 unknown
    short flash;            // 1 fired, 0 not, -1 unknown
    short exposureProgram;  // -1 unknown
    short isoSpeed;         // 0 unknown
    BYTE reserved1[6];
    double focalLength; // millimetres
    double fNumber;
    short colorSpace; // 1 sRGB, -1 unknown
    BYTE reserved2[6];

    // The stored record, little-endian, field by field.
    void Store(BYTE out[kFileSize]) const;
    // false when fewer than kFileSize bytes are given; texts are cut to
    // their last byte so that each ends with a NUL.
    bool Load(const BYTE* data, std::size_t size);
};

class ExifInfo {
public:
    ExifInfo();
    virtual ~ExifInfo();
    ExifInfo(const ExifInfo&) = delete;
    ExifInfo& operator=(const ExifInfo&) = delete;

    // 1 when the file could be opened and its items read, else 0. A JPEG
    // whose EXIF block cannot be read gives 0 too, yet its other metadata was
    // read (HasSource): a write carries it, the block as it is.
    int ReadFromFile(const char* path);
    // The items alone, for a reader that shows them: the photo's other
    // metadata (XMP, a JPEG's segments) is not read, and a write carries none.
    int ReadItemsFromFile(const char* path);
    void Clear();
    ExifFields& GetFields() { return m_fields; }
    const ExifFields& GetFields() const { return m_fields; }
    void SetFields(const ExifFields& fields) { m_fields = fields; }
    char* GetProcessingText() { return m_processing; }
    char* GetPrivateText() { return m_text; }
    void SetWriteSoftware(BOOL write) { m_writeSoftware = write; }
    BOOL GetWriteSoftware() const { return m_writeSoftware; }
    BOOL GetEditedMark() const { return m_edited; }
    WORD GetFocalLength35() const { return m_focal35; }
    WORD GetOrientation() const { return m_orientation; }
    void SetOrientation(WORD orientation) { m_orientation = orientation; }
    // The photo's pixels stand this many quarter turns clockwise from its
    // file's: a JPEG written with its metadata has the pictures its file
    // holds after the first (a stereo pair's second) turned alike.
    void SetTurns(int quarterTurns) { m_turns = quarterTurns & 3; }
    WORD GetByteOrder() const { return m_byteOrder; }
    UINT GetItemCount() const { return m_itemCount; }
    const PropertyItem* GetItems() const { return m_items; }
    // Whether the record was read from a file, whose metadata a write carries.
    bool HasSource() const { return m_source != nullptr; }

    // Bytes the read items take in a saved file (thumbnail items left out,
    // the maker note only when asked for), and the photo's other segments
    // that a save carries with them (profile, XMP, IPTC, comments); 0 when
    // there are none.
    int GetExifByteSize(BOOL withMakerNote) const;

    // Puts the record into the file at path: 1 on success or when there is
    // nothing to write, 0 on failure. Only the record's values that differ
    // from those read are written; every other item keeps the file's own
    // value. A file without metadata of its own (one the codec just wrote)
    // gets all of the photo's that was read, less its thumbnail.
    int WriteToFile(BOOL keepMakerNote, const char* path, BOOL always);
    // The same for a photo file held in memory (one the codec just encoded),
    // for a caller that writes it out in one go: out gets the file with the
    // metadata; it is left empty when there is nothing to write (the file
    // stands as it is) and on failure, whose status goes into *status and
    // whose reason, where the status cannot tell it, into GetWriteFailure.
    // With onePicture the file holds the picture shown alone (a copy for
    // the web), none of the others its file held.
    int WriteToMemory(BOOL keepMakerNote, const BYTE* file, std::size_t size, std::vector<BYTE>& out,
                      BOOL always = FALSE, GpStatus* status = nullptr, bool onePicture = false);
    // The same with the photo's metadata as it was read and none of the
    // record's changes: for a new file whose metadata would otherwise be
    // lost because the changes could not be written.
    int WriteAsReadToMemory(BOOL keepMakerNote, const BYTE* file, std::size_t size, std::vector<BYTE>& out);
    const std::string& GetWriteFailure() const { return m_writeFailure; }

private:
    int Read(const char* path, bool itemsOnly);
    void ReadItem(const PropertyItem& item);
    // False when there is nothing to write; else sets the Software text.
    bool StartWrite(BOOL always);
    // The photo's metadata and the record's changes on image; false when the
    // photo's could not be given to it (its other pictures among it: none
    // with onePicture).
    bool PutItems(GpImage* image, BOOL keepMakerNote, bool onePicture = false);
    // The pictures after the first that image carries turned by m_turns;
    // false, with the reason in m_writeFailure, when one cannot be turned.
    bool TurnOtherPictures(GpImage* image);
    void PutChangedItems(GpImage* image);
    // The reason of a write refused because it would replace a damaged EXIF block.
    void NoteDamagedBlock(const GpImage* image, GpStatus status);

    WORD m_byteOrder = 0x4949; // "II"
    PropertyItem* m_items = nullptr;
    UINT m_itemsSize = 0;
    UINT m_itemCount = 0;
    ExifFields m_fields;
    char m_text[256];       // private tag 53089
    char m_processing[256]; // private tag 53090: the applied edits
    BOOL m_writeSoftware = TRUE;
    BOOL m_edited = FALSE; // private tag 53088 seen or written
    WORD m_focal35 = 0;
    WORD m_orientation = 0;
    int m_turns = 0;
    bool m_asRead = false; // a write puts none of the record's changes
    std::string m_writeFailure;

    // The photo as read: its whole metadata, and the record's values then.
    GpImage* m_source = nullptr;
    ExifFields m_readFields;
    char m_readText[256];
    char m_readProcessing[256];
    WORD m_readOrientation = 0;
};

// The first value of a SHORT or LONG item; false for another type.
bool ReadUnsigned(const PropertyItem& item, DWORD* value);
// The first value of a RATIONAL or SRATIONAL item; false for another type,
// a zero denominator or a value that is not finite.
bool ReadRational(const PropertyItem& item, double* value);

// Six numbers of "year:month:day hour:minute:second"; all zero when a part
// is out of range.
SYSTEMTIME ParseExifDateTime(const char* text);
// ":" and "-" become "/", and the text ends at its first blank.
char* ExifDateToSlashDate(char* text);
char* TrimRight(char* text);

// The shutter box of Edit EXIF data: "a/b" as a ÷ b when both are above 0,
// else a plain number; 0 for anything that does not read whole or is not
// above 0.
double ParseShutterText(const char* text);
// Whether a shutter text states no speed: blank, or zero as the box shows
// a speed the record does not know ("0.000000").
bool ShutterTextIsUnknown(const char* text);
// "year:month:day hour:minute:second" of the file's creation time, or of now
// when the file cannot be read: the time of a record that has none.
std::string FileTimeText(const char* path);

// Index of the encoder with this MIME type, with its class id; -1 when none.
int FindEncoder(const char* mimeType, CLSID* clsid);
