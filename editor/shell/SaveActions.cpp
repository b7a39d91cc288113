/*
 * Saves the current photo back over its own file, as a print-sized JPEG, as a TIFF for editing, in
 * a type picked by name, or as a size-budgeted JPEG copy. Each way picks a path through
 * ChooseSavePath, which refuses RAW sources and names of the wrong kind and asks before replacing,
 * then hands a write function to WriteOnto. WriteOnto asks about an own file changed on disk, runs
 * the write in the background and remembers the file afterwards. WritePhoto encodes, adds EXIF,
 * IPTC and XMP, and Place replaces the whole file at once. A PhotoWrite carries saved, declined
 * and a failure or warning text back to Finish, which reports it and clears the modified flag.
 */
#include "editor/shell/SaveActions.h"

#include "algorithms/JpegSlimSettings.h"
#include "algorithms/JpegSlimmingAlgorithm.h"
#include "editor/shell/BackgroundWork.h"
#include "editor/shell/ExifEncoding.h"
#include "editor/shell/ExifJpegWriter.h"
#include "editor/shell/JpegQualityDlg.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveForPrintDlg.h"
#include "editor/shell/SaveSchemes.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/FileDialog.h"
#include "platform/afx/CommDlg.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileReplace.h"
#include "platform/win/Folders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace {

// MFC filter strings: pairs of label and pattern separated by "|", ended by "||".
const char kJpegFilter[] = "Jpeg File Format(*.jpg)|*.jpg||";
const char kTiffFilter[] = "Tagged Image File Format(*.tif)|*.tif||";
// The order here fixes the 1-based indexes that CustomFilterIndex returns.
const char kCustomFilter[] =
    "Jpeg Files(*.jpg)|*.jpg|Tagged Image File Format(*.tif)|*.tif|Portable Network Graphics(*.png)|*.png|"
    "Windows Bitmap Files(*.bmp)|*.bmp|Truevision Targa(*.tga)|*.tga||";
constexpr int kFileDpi = 72;
constexpr int kBackQuality = 192;  // 92 with full colour resolution
constexpr int kPrintQuality = 90;
// As the decoders' cap: a print size beyond it is refused, not attempted.
constexpr unsigned long long kMaxPixels = 500ull * 1000 * 1000;

std::string Title()
{
    char title[512];
    thePhotoDocument.GetFileTitle(title);
    return title;
}

// The history's applied steps into the EXIF record's processing text.
void PutProcessingText()
{
    thePhotoDocument.m_history.GetActionText(256, thePhotoDocument.m_exif.GetProcessingText());
}

// The file type a new file of this name gets: by its extension only.
DWORD TypeByName(const std::string& path)
{
    // Only the file name counts, so a dot in a folder's name has no effect on the type.
    return CQLImageCodec::GetFileType(std::filesystem::path(path).filename().string().c_str());
}

// The place of a file type among Custom saving's "Files of type"; JPEG's
// for a type it does not offer.
DWORD CustomFilterIndex(DWORD type)
{
    // JPEG, and any type kCustomFilter does not offer, maps to index 1.
    switch (type) {
    case QL_FILE_TIFF:
        return 2;
    case QL_FILE_PNG:
        return 3;
    case QL_FILE_BMP:
        return 4;
    case QL_FILE_TGA:
        return 5;
    default:
        return 1;
    }
}

int FileBytes(const char* path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A missing file, or one over 0x7FFFFFFF bytes, reports 0.
    return error || size > 0x7FFFFFFF ? 0 : static_cast<int>(size);
}

// A slimmed copy is never larger than this.
constexpr std::size_t kMaxCopyBytes = std::size_t{1} << 30;

// Why the metadata writer failed; known: its own reason, where its status
// cannot tell it.
std::string MetadataReason(GpStatus status, const std::string& known)
{
    // The writer's own text wins; otherwise the status is mapped, with out-of-memory given the
    // system's ENOMEM text.
    if (!known.empty())
        return known;
    return status == OutOfMemory                                        ? std::strerror(ENOMEM)
           : status == NotImplemented || status == UnknownImageFormat ? "the file's format cannot hold it"
           : status == ValueOverflow                                  ? "they do not fit in the file's EXIF block"
                                                                      : "the metadata writer refused it";
}

std::string MetadataFailure(GpStatus status, const std::string& known = {})
{
    return "The photo's EXIF, IPTC and XMP could not be written: " + MetadataReason(status, known) + ".";
}

// The whole file at path by one replace; what result says so far stays.
PhotoWrite Place(const std::string& path, const std::string& bytes, PhotoWrite result)
{
    // Cleared first so an errno left by earlier calls is not reported; if the replace sets none,
    // the failure text is empty.
    errno = 0;
    if (!qlwin::ReplaceFileContents(path, bytes)) {
        // Only what stopped the write itself: a missing metadata note would
        // not matter any more.
        result.failure = errno ? std::strerror(errno) : "";
        return result;
    }
    // A warning already in result, such as a metadata note, stays with a successful save for
    // Finish to show.
    result.saved = true;
    return result;
}

// The question about the photo's own file at path, empty when the file is
// as the editor read it.
std::string ChangedOnDiskQuestion(const std::string& path)
{
    // A file unchanged since it was read gives an empty question, so WriteOnto writes without
    // asking.
    switch (thePhotoDocument.GetFileChange()) {
    case CPhotoDocument::kFileChanged:
        return path + "\nThis file has changed on disk since it was opened.\nOverwrite it with this photo?";
    case CPhotoDocument::kFileGone:
        return path + "\nThis file has been moved or deleted since it was opened.\nSave this photo there anyway?";
    default:
        return {};
    }
}

}  // namespace

PhotoWrite WritePhoto(const std::string& path, const CQLImage& image, ExifInfo& exif, const std::string& from,
                      DWORD type, int quality, int dpi, bool bareOnMetadataFailure)
{
    PhotoWrite result;
    std::string bytes;
    // Encoded into memory first; the disk is touched only by Place, after every earlier step.
    if (!CQLImageCodec().SaveToMem(bytes, &image, type, quality, dpi)) {
        result.failure = "The picture could not be encoded in this format.";
        return result;
    }
    // PNG chunks are carried only from a PNG source into a PNG save.
    if (type == QL_FILE_PNG && !from.empty() && CQLImageCodec::GetFileType(from.c_str()) == QL_FILE_PNG)
        CQLImageCodec::CarryPngChunks(from.c_str(), bytes);
    // Only JPEG, PNG and TIFF receive metadata; any other type is written as encoded.
    if (type == QL_FILE_JPEG || type == QL_FILE_PNG || type == QL_FILE_TIFF) {
        std::vector<BYTE> withMetadata;
        GpStatus status = Ok;
        const BYTE* encoded = reinterpret_cast<const BYTE*>(bytes.data());
        if (!exif.WriteToMemory(TRUE, encoded, bytes.size(), withMetadata, TRUE, &status)) {
            result.failure = MetadataFailure(status, exif.GetWriteFailure());
            // Without the fallback, a metadata failure writes nothing and the failure is reported.
            if (!bareOnMetadataFailure)
                return result;
            // A new file keeps the photo's metadata as it was read (a damaged
            // EXIF block as it is) rather than none, when only the changes
            // could not go in.
            const std::string why = MetadataReason(status, exif.GetWriteFailure());
            // If writing the record as read also fails, the plain encoded bytes are saved and the
            // first failure text stays as the warning.
            if (exif.WriteAsReadToMemory(TRUE, encoded, bytes.size(), withMetadata) && !withMetadata.empty()) {
                result.failure = "The photo was saved with its metadata as it was read, without the EXIF data "
                                 "changed: " + why + ".";
                bytes.assign(reinterpret_cast<const char*>(withMetadata.data()), withMetadata.size());
            }
        } else if (!withMetadata.empty()) {
            bytes.assign(reinterpret_cast<const char*>(withMetadata.data()), withMetadata.size());
        }
    }
    return Place(path, bytes, std::move(result));
}

PhotoWrite WriteOnto(CWnd* owner, const std::string& path, const std::function<PhotoWrite()>& write)
{
    CPhotoDocument& doc = thePhotoDocument;
    // Only the photo's own file is checked for outside changes, and No is the default answer.
    const bool own = doc.IsOwnFile(path.c_str());
    const std::string question = own ? ChangedOnDiskQuestion(path) : std::string();
    if (!question.empty() && ::MessageBox(owner ? owner->GetSafeHwnd() : nullptr, question.c_str(), "Warning",
                                          MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
        PhotoWrite declined;
        declined.declined = true;
        return declined;
    }
    PhotoWrite written;
    // The write runs off the interface thread, and its own PhotoWrite becomes the result, so its
    // failure text reaches the caller.
    RunInBackground(owner, [&] {
        written = write();
        return 1;
    });
    // What the editor wrote is what the photo now stands for on disk.
    if (written.saved && own)
        doc.RememberFile();
    return written;
}

bool DeeperThanPhoto(const std::string& path)
{
    return CQLImageCodec::GetBitsPerSample(path.c_str()) > 8;
}

std::string SlimmedJpegScratch()
{
    char folder[MAX_PATH] = {};
    if (!GetTempPath(sizeof folder, folder))
        return {};
    // One scratch name per process in the temp folder; an empty result means no temp path, which
    // FastCopy reports as a failure.
    return std::string(folder) + "slimmed-" + std::to_string(::getpid()) + ".jpg";
}

PhotoWrite PlaceSlimmedJpeg(const std::string& scratch, const std::string& path, bool withExif)
{
    PhotoWrite result;
    std::vector<BYTE> file;
    errno = 0;
    // Read with a 1 GiB cap and removed at once, whether the read succeeded or not, so no scratch
    // copy remains.
    const bool read = exifenc::ReadFile(scratch.c_str(), file, kMaxCopyBytes);
    std::remove(scratch.c_str());
    if (!read) {
        result.failure = errno ? std::strerror(errno) : "";
        return result;
    }
    GpStatus status = Ok;
    // The metadata goes in only when the budget left room for it; a failure there writes nothing.
    if (withExif && !ExifJpegWriter::Apply(file, thePhotoDocument.m_exif, &status)) {
        result.failure = MetadataFailure(status);
        return result;
    }
    return Place(path, std::string(reinterpret_cast<const char*>(file.data()), file.size()), std::move(result));
}

int JpegMetadataBytes(ExifInfo& exif)
{
    // Measured on a JPEG of a few pixels: what the writer adds does not
    // depend on them, and estimating it item by item leaves out the maker
    // note and the rest that the writer carries. Where the measure cannot be
    // made, the record's own estimate stands, so that a save still tries the
    // metadata and says why it failed.
    CQLImage probe;
    BYTE* data = nullptr;
    DWORD length = 0;
    // The codec's buffer is copied and freed with delete[] below; if the probe cannot be made or
    // written, GetExifByteSize gives the estimate.
    if (probe.Create(8, 8) != 0 || !CQLImageCodec().SaveToJpegMem(&data, &length, &probe, 75))
        return exif.GetExifByteSize(TRUE);
    std::vector<BYTE> file(data, data + length);
    delete[] data;
    if (!ExifJpegWriter::Apply(file, exif))
        return exif.GetExifByteSize(TRUE);
    // A file that did not grow gives 0, and the count is capped at 0x7FFFFFFF to fit the int.
    const std::size_t added = file.size() > length ? file.size() - length : 0;
    return added > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(added);
}

std::string CSaveActions::PrintName(const char* photoTitle, int sizeIndex)
{
    return std::string(photoTitle) + CSaveForPrintDlg::Suffix(sizeIndex);
}

std::string CSaveActions::FastCopyName(const char* photoTitle, const char* schemeName)
{
    // An empty or null title falls back to "untittle"; title "beach" and scheme "web" give
    // "beach.web.jpg".
    const std::string title = photoTitle && photoTitle[0] ? photoTitle : "untittle";
    return title + "." + schemeName + ".jpg";
}

std::string SaveRefusal(const std::string& path, DWORD type)
{
    const std::string head = std::string(theUITextTable.GetText(18)) + "\n" + path + "\n";
    // A RAW source is refused first, whatever the type.
    if (thePhotoDocument.IsDevelopedFrom(path.c_str()))
        return head + "The photo was developed from this camera RAW file, and the editor never writes over it. "
                      "Save the photo under another name.";
    // kKindOfName lets the name decide the type, so only saves of a fixed type check the
    // extension: a TIFF save named "x.jpg" is refused.
    if (type != kKindOfName && TypeByName(path) != type) {
        const bool tiff = type == QL_FILE_TIFF;
        return head + "This save writes " + (tiff ? "a TIFF file" : "a JPEG file") +
               ", and the name says another kind of file. Give it a name that ends in " + (tiff ? ".tif." : ".jpg.");
    }
    return {};
}

std::string ChooseSavePath(CFileDialog& dialog, DWORD type, CWnd* owner)
{
    // Asked here, after the refusal: a Yes must never lead to a refused file.
    dialog.m_ofn.Flags &= ~OFN_OVERWRITEPROMPT;
    // Loops while the user declines to replace an existing file; a cancel or a refusal ends with
    // an empty path.
    for (;;) {
        if (RunFileDialog(dialog) != IDOK)
            return {};
        const std::string path(dialog.GetPathName());
        if (const std::string refused = SaveRefusal(path, type); !refused.empty()) {
            AfxMessageBox(refused.c_str(), MB_OK | MB_ICONERROR);
            return {};
        }
        if (MayReplaceFile(path, owner))
            return path;
    }
}

std::string CSaveActions::AskPath(const char* name, const char* filter, const char* defExt, DWORD type,
                                  DWORD filterIndex)
{
    CLongPathFileDialog dialog(FALSE, defExt, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, m_owner);
    // The entry of the filter list that the dialog starts on.
    dialog.m_ofn.nFilterIndex = filterIndex;
    return ChooseSavePath(dialog, type, m_owner);
}

void CSaveActions::ReportFailure(const std::string& path, const std::string& reason)
{
    AfxMessageBox(SaveFailureText(path, reason).c_str(), MB_OK | MB_ICONERROR);
}

PhotoWrite CSaveActions::Write(const std::string& path, const CQLImage& image, DWORD type, int quality, int dpi,
                               bool bareOnMetadataFailure)
{
    return WriteOnto(m_owner, path, [&] {
        // ExifToSave and m_path are read inside the background write, together with the image.
        return WritePhoto(path, image, thePhotoDocument.ExifToSave(), thePhotoDocument.m_path, type, quality, dpi,
                          bareOnMetadataFailure);
    });
}

BOOL CSaveActions::Finish(const PhotoWrite& written, const std::string& path)
{
    // A decline is silent; a failed save is reported; a save with a warning shows it and still
    // counts as saved.
    if (written.declined)
        return FALSE;
    if (!written.saved) {
        ReportFailure(path, written.failure);
        return FALSE;
    }
    if (!written.failure.empty())
        AfxMessageBox((path + "\n" + written.failure).c_str(), MB_OK | MB_ICONWARNING);
    // Only a completed save clears the modified flag.
    thePhotoDocument.m_history.SetModified(FALSE);
    return TRUE;
}

BOOL CSaveActions::SaveBack()
{
    CPhotoDocument& doc = thePhotoDocument;
    // Needs a photo loaded from a file of its own, and the user's Yes to overwrite it.
    if (!doc.m_path[0] || !doc.IsLoaded())
        return FALSE;
    const HWND owner = m_owner ? m_owner->GetSafeHwnd() : nullptr;
    if (::MessageBox(owner, theUITextTable.GetText(127), "Warning", MB_YESNO | MB_ICONWARNING) != IDYES)
        return FALSE;
    const std::string path = doc.m_path;
    const DWORD type = CQLImageCodec::GetFileType(path.c_str());
    // An 8-bit save over a file of deeper samples would lose them as it
    // would a GIF's.
    if (type == QL_FILE_GIF || type == QL_FILE_RAW || DeeperThanPhoto(path))
        return SaveElsewhere();
    // Only a JPEG gets the history's text in its EXIF.
    if (type == QL_FILE_JPEG)
        PutProcessingText();
    // kBackQuality is 92 plus the 100 that SaveCustom adds for high quality.
    const PhotoWrite written = Write(path, doc.ImageToSave(), type, kBackQuality, kFileDpi);
    // The new size is recorded, so the document's file size matches what is on disk.
    if (written.saved)
        doc.m_fileSize = FileBytes(path.c_str());
    return Finish(written, path);
}

BOOL CSaveActions::AcceptEightBits(const std::string& path, DWORD type)
{
    const CPhotoDocument& doc = thePhotoDocument;
    // Asks only for a PNG or TIFF save of a photo read from a file with more than 8 bits per
    // sample; the text differs when the save goes over that same file.
    if ((type != QL_FILE_PNG && type != QL_FILE_TIFF) || !doc.m_path[0])
        return TRUE;
    const int bits = CQLImageCodec::GetBitsPerSample(doc.m_path);
    if (bits <= 8)
        return TRUE;
    char text[256];
    if (doc.IsOwnFile(path.c_str()))
        std::snprintf(text, sizeof text,
                      "The photo's file has %d bits per sample; the editor works with 8.\n"
                      "Written over, the file will have 8 bits per sample.",
                      bits);
    else
        std::snprintf(text, sizeof text,
                      "The photo's file has %d bits per sample; the editor works with 8.\n"
                      "The new file will have 8 bits per sample; the original keeps its %d.",
                      bits, bits);
    return ::MessageBox(m_owner ? m_owner->GetSafeHwnd() : nullptr, text, "Warning",
                        MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

BOOL CSaveActions::SaveElsewhere(const std::string& why)
{
    ::MessageBox(m_owner ? m_owner->GetSafeHwnd() : nullptr, why.empty() ? theUITextTable.GetText(12) : why.c_str(),
                 "Error", MB_OK | MB_ICONERROR);
    // The error is shown first, then the Custom save offers another name and type.
    return SaveCustom();
}

BOOL CSaveActions::SaveForPrint()
{
    CPhotoDocument& doc = thePhotoDocument;
    CSaveForPrintDlg dialog(m_owner);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    UINT w = 0, h = 0;
    doc.m_image.GetSize(&w, &h);
    int width = 0, height = 0;
    // The pixel size is worked out from the chosen size and dpi before the path is asked for.
    CSaveForPrintDlg::PrintSize(dialog.m_sizeIndex, dialog.m_dpi, static_cast<int>(w), static_cast<int>(h), &width,
                                &height);
    const std::string path =
        AskPath((PrintName(Title().c_str(), dialog.m_sizeIndex)).c_str(), kJpegFilter, "jpg", QL_FILE_JPEG);
    if (path.empty())
        return FALSE;
    // Size index 0 keeps the photo's pixels and its EXIF resolution.
    const bool keep = dialog.m_sizeIndex == 0;
    const int dpi = dialog.m_dpi;
    const CQLImage& photo = doc.ImageToSave();
    const PhotoWrite written = WriteOnto(m_owner, path, [&] {
        CQLImage resized;
        const CQLImage* image = &photo;
        if (!keep) {
            // A non-positive size, one over kMaxPixels or a failed resample returns an empty
            // PhotoWrite: not saved, with no reason given.
            if (width < 1 || height < 1 || static_cast<unsigned long long>(width) * height > kMaxPixels ||
                !CQLImageCodec().Resample(&photo, &resized, width, height, 1))
                return PhotoWrite{};
            image = &resized;
        }
        // A copy resampled for print states the resolution it was made for,
        // not the photo's: the record lends it for this write only.
        ExifFields& fields = doc.m_exif.GetFields();
        const double was[2] = {fields.xResolution, fields.yResolution};
        if (!keep)
            fields.xResolution = fields.yResolution = dpi;
        const PhotoWrite done =
            WritePhoto(path, *image, doc.ExifToSave(), doc.m_path, QL_FILE_JPEG, kPrintQuality, dpi);
        // The EXIF resolution is put back after the write, whatever its result.
        fields.xResolution = was[0];
        fields.yResolution = was[1];
        return done;
    });
    return Finish(written, path);
}

BOOL CSaveActions::SaveForEdit()
{
    CPhotoDocument& doc = thePhotoDocument;
    const std::string path = AskPath(Title().c_str(), kTiffFilter, "tif", QL_FILE_TIFF);
    // The eight-bit warning comes after the path, since its text depends on whether the path is
    // the photo's own file.
    if (path.empty() || !AcceptEightBits(path, QL_FILE_TIFF))
        return FALSE;
    return Finish(Write(path, doc.ImageToSave(), QL_FILE_TIFF, 95, kFileDpi), path);
}

BOOL CSaveActions::SaveCustom()
{
    CPhotoDocument& doc = thePhotoDocument;
    // The dialog starts on the photo's own type, or on JPEG for a photo without a file.
    const DWORD own = doc.m_path[0] ? CQLImageCodec::GetFileType(doc.m_path) : QL_FILE_JPEG;
    const std::string path = AskPath(Title().c_str(), kCustomFilter, "jpg", kKindOfName, CustomFilterIndex(own));
    if (path.empty())
        return FALSE;
    const DWORD type = TypeByName(path);
    if (!AcceptEightBits(path, type))
        return FALSE;
    if (type != QL_FILE_JPEG)
        return Finish(Write(path, doc.ImageToSave(), type, 95, kFileDpi), path);
    CJpegQualityDlg quality(m_owner);
    if (quality.DoModal() != IDOK)
        return FALSE;
    // High quality adds 100 to the chosen quality, the same form as kBackQuality.
    const int codecQuality = quality.m_highQuality ? quality.m_quality + 100 : quality.m_quality;
    if (quality.m_exportSteps)
        PutProcessingText();
    // A JPEG whose metadata cannot be written is saved plain, and the user told so.
    return Finish(Write(path, doc.ImageToSave(), type, codecQuality, kFileDpi, true), path);
}

BOOL CSaveActions::FastCopy(const JpegSlimSettings& scheme, const char* schemeName)
{
    CPhotoDocument& doc = thePhotoDocument;
    const std::string path =
        AskPath(FastCopyName(Title().c_str(), schemeName).c_str(), kJpegFilter, "jpg", QL_FILE_JPEG);
    if (path.empty())
        return FALSE;
    JpegSlimSettings settings = scheme;
    // The flags are replaced by kMeasure alone, whatever the scheme carried.
    settings.flags = JpegSlimSettings::kMeasure;
    const int exifBytes = JpegMetadataBytes(doc.m_exif);
    if (settings.includeExif)
        settings.targetKB = BudgetLessExif(settings.targetKB, exifBytes);
    // Written aside first, so that the copy with its metadata is put in place at once.
    const std::string scratch = SlimmedJpegScratch();
    if (scratch.empty() || !settings.SetPath(scratch.c_str())) {
        ReportFailure(path);
        return FALSE;
    }
    // A record measured at 0 bytes is not written even when the scheme includes EXIF.
    const bool withExif = settings.includeExif && exifBytes > 0;
    const PhotoWrite written = WriteOnto(m_owner, path, [&] {
        JpegSlimmingAlgorithm slimming;
        CQLImage result;
        slimming.SetImages(&doc.m_image, &result);
        // A failed slimming removes the scratch file and returns an empty PhotoWrite.
        if (slimming.Apply(&settings) != 0) {
            std::remove(scratch.c_str());
            return PhotoWrite{};
        }
        // The budget left room for the block: it goes into the copy.
        return PlaceSlimmedJpeg(scratch, path, withExif);
    });
    // Unlike Finish, this leaves the photo's modified flag as it is.
    if (written.declined)
        return FALSE;
    if (!written.saved) {
        ReportFailure(path, written.failure);
        return FALSE;
    }
    return TRUE;
}
