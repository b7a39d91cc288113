// The save modes of the save-mode dialog: each asks what it needs, writes
// the file through the codec (a temporary file renamed over the target) and
// the photo's EXIF block, and tells the user when saving failed.
#pragma once

#include "platform/afx/Afx.h"

#include <functional>
#include <string>

class CFileDialog;
class CQLImage;
class ExifInfo;
struct JpegSlimSettings;

// What writing the photo into a file came to.
struct PhotoWrite {
    bool saved = false;
    // For the user: what failed or was left out, and why; empty when the
    // whole photo was written.
    std::string failure;
    // The user chose not to overwrite the file: nothing was written.
    bool declined = false;
};

// Every write of the photo into a file goes through here, on the window's
// thread. When path is the file the photo was opened from and another
// program has written, replaced or removed it since, the user is asked
// whether to overwrite it (No by default; No writes nothing). write then
// runs on a worker while owner keeps painting. A save onto the photo's own
// file makes that file the one the photo was read from.
PhotoWrite WriteOnto(CWnd* owner, const std::string& path, const std::function<PhotoWrite()>& write);

// A save whose kind of file is the one its chosen name says.
inline constexpr DWORD kKindOfName = 0xFFFFFFFF;

// Why the photo may not be saved at path as a file of kind type (QL_FILE_*):
// the camera RAW file the photo was developed from is never written, and a
// file is never given a name that says another kind. Empty when it may.
std::string SaveRefusal(const std::string& path, DWORD type);

// The path chosen in dialog (a save dialog) for a file of kind type
// (QL_FILE_*, or kKindOfName): one SaveRefusal names is refused at once with
// its words, before anything is asked or written; an existing file is then
// asked about (No by default, and the dialog again). Empty when the user
// cancelled or the path was refused.
std::string ChooseSavePath(CFileDialog& dialog, DWORD type, CWnd* owner);

// The file at path has samples of more than 8 bits: a save of the photo,
// which has 8, would lose what they hold beyond them.
bool DeeperThanPhoto(const std::string& path);

// The photo written to path as one file: its pixels in the format type
// (QL_FILE_*; a JPEG at quality and dpi) and, where the format holds them,
// its EXIF, IPTC, XMP and the rest of its metadata (a PNG from a PNG file
// also what that file said of its picture: profile, colour, texts), put in
// place by one replace (or created), so that the file on disk is at every
// moment the old one (or none) or the whole new one. Metadata that cannot be
// written stops the save with the file as it was, unless
// bareOnMetadataFailure: then the pixels alone are saved and the failure
// tells what was left out. from is the photo's own file, or empty.
PhotoWrite WritePhoto(const std::string& path, const CQLImage& image, ExifInfo& exif, const std::string& from,
                      DWORD type, int quality, int dpi, bool bareOnMetadataFailure = false);

// Where the JPEG slimming writes a copy before it is put in place: in the
// user's private temporary folder, a name of this process's own.
std::string SlimmedJpegScratch();
// The JPEG that the slimming wrote to scratch, with the photo's metadata
// when withExif, put at path by one replace (or created), as WritePhoto;
// scratch is removed.
PhotoWrite PlaceSlimmedJpeg(const std::string& scratch, const std::string& path, bool withExif);
// The bytes the photo's metadata adds to a JPEG written for it with
// PlaceSlimmedJpeg, what a size budget must leave room for; 0 when it adds
// nothing. Metadata the writer refuses counts as the record estimates it.
int JpegMetadataBytes(ExifInfo& exif);

class CSaveActions {
public:
    explicit CSaveActions(CWnd* owner) : m_owner(owner) {}

    // Each returns TRUE when the photo was saved: the photo is then marked
    // unmodified. FALSE after a cancel or a failure (UI text 18 shown).
    BOOL SaveBack();
    BOOL SaveForPrint();
    BOOL SaveForEdit();
    BOOL SaveCustom();
    // A JPEG copy made with a scheme's settings; the photo stays as it is.
    BOOL FastCopy(const JpegSlimSettings& scheme, const char* schemeName);
    // Save back refused: why (UI text 12 when not given), then Custom saving.
    BOOL SaveElsewhere(const std::string& why = {});

    // Proposed file names.
    static std::string PrintName(const char* photoTitle, int sizeIndex);
    static std::string FastCopyName(const char* photoTitle, const char* schemeName);

private:
    // The chosen path for a file of kind type (as ChooseSavePath), empty
    // when the user cancelled or it was refused; filterIndex is the type
    // (from 1) proposed under "Files of type".
    std::string AskPath(const char* name, const char* filter, const char* defExt, DWORD type,
                        DWORD filterIndex = 1);
    // A photo read from a file of deeper samples, to be written to path in
    // a file type that could hold them: the user is told it gets the
    // editor's 8 (OK goes on, Cancel writes nothing).
    BOOL AcceptEightBits(const std::string& path, DWORD type);
    void ReportFailure(const std::string& path, const std::string& reason = {});
    // Writes the photo on a worker thread while the window paints.
    PhotoWrite Write(const std::string& path, const CQLImage& image, DWORD type, int quality, int dpi,
                     bool bareOnMetadataFailure = false);
    // UI text 18 with the path and the reason for a failed save, what was
    // left out of a saved one; a saved photo is marked unmodified.
    BOOL Finish(const PhotoWrite& written, const std::string& path);

    CWnd* m_owner;
};
