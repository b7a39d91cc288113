/*
 * Edits the main values of one photo's EXIF record in a dialog. The record is turned into text and
 * number values when the dialog is made or a file is imported. DoDataExchange moves those values
 * between the boxes and checks their limits, and OnOK also checks the shutter text and the date
 * before closing. EditExifOfFile turns both the values first shown and the values edited back into
 * records, keeps what was read wherever a box was left alone, and writes the photo.
 * ExportExifToFile saves the photo's record into a ".exif" file.
 */
#include "album/tools/EditExifDlg.h"

#include "album/shell/AlbumGlobals.h"
#include "album/shell/AlbumTextTable.h"
#include "album/shell/FileFailure.h"
#include "album/tools/FailureText.h"
#include "platform/afx/CommDlg.h"
#include "platform/afx/DataExchange.h"
#include "platform/afx/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace shelf {

namespace {
constexpr int kTimeChars = 64, kAuthorChars = 32, kTextChars = 64;
// The tag is an unsigned 16-bit value; the record keeps its bits.
constexpr int kMaxIso = 65535;

// The boxes' limits are characters, as their message says; a character
// takes one to four bytes of the record's field, which holds all of them
// in the 32-character box and all but the longest scripts in the others.
void DDV_MaxTextChars(CDataExchange* pDX, const CString& value, int nChars)
{
    // When the boxes are filled, the standard check only sets the box's limit; the count in
    // characters is done here, and only when saving.
    if (!pDX->m_bSaveAndValidate) {
        DDV_MaxChars(pDX, value, nChars);
        return;
    }
    const std::string text = value.GetString();
    // Counts characters by skipping UTF-8 continuation bytes (10xxxxxx): "é" is the bytes C3 A9,
    // and only C3 counts, so it is one character.
    const auto chars = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    std::string prompt;
    if (chars > nChars)
        prompt = MaxCharsPrompt(nChars);
    else if (text.size() >= sizeof ExifFields::artist)
        prompt = "Please enter no more than " + std::to_string(sizeof ExifFields::artist - 1) + " bytes of text.";
    else
        return;
    AfxMessageBox(prompt.c_str(), MB_ICONEXCLAMATION);
    // Fail ends the exchange, so UpdateData reports failure and OnOK leaves the dialog open.
    pDX->Fail();
}

// Why the record could not be written into the photo at path: its own
// read-only bits, else what the system says of the photo and its folder.
std::string WriteRefusal(const std::string& path, int error)
{
    // The photo counts as read-only when none of its owner, group or other write bits is set; when
    // stat fails, the system's reason is used instead.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return "the photo is read-only";
    return UnwritableReason(path, error);
}
} // namespace

// The button 1059 imports values from another photo or a ".exif" file.
BEGIN_MESSAGE_MAP(CEditExifDlg, CSkinDialog)
    ON_BN_CLICKED(1059, OnImport)
END_MESSAGE_MAP()

CEditExifDlg::CEditExifDlg(const ExifFields& fields, const char* path, const char* userName, CWnd* parent)
    : CSkinDialog(kTemplate, parent), m_userName(userName ? userName : "")
{
    // The values are ready before DoModal, so EditExifOfFile can copy them as first shown.
    Fill(fields, path);
}

void CEditExifDlg::Fill(const ExifFields& fields, const char* path)
{
    m_values = ValuesFromRecord(fields, path, m_userName.c_str());
}

BOOL CEditExifDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    return TRUE;
}

void CEditExifDlg::DoDataExchange(CDataExchange* pDX)
{
    CSkinDialog::DoDataExchange(pDX);
    ExifEditValues& v = m_values;
    // Text values go through CString copies; the numbers are exchanged directly into m_values.
    CString time = v.time.c_str(), shutter = v.shutter.c_str(), model = v.model.c_str(), author = v.author.c_str(),
            copyright = v.copyright.c_str();
    DDX_Text(pDX, 1088, time);
    DDV_MaxTextChars(pDX, time, kTimeChars);
    // Each number is bounded: aperture 0 to 128, flash -1 to 10, ISO 0 to kMaxIso, bias -10 to 10,
    // focal length 0 to 6000. A value outside its range fails the exchange.
    DDX_Text(pDX, 1023, v.aperture);
    DDV_MinMaxDouble(pDX, v.aperture, 0, 128);
    DDX_Text(pDX, 1024, shutter);
    DDX_Text(pDX, 1025, v.flash);
    DDV_MinMaxInt(pDX, v.flash, -1, 10);
    DDX_Text(pDX, 1031, v.iso);
    DDV_MinMaxInt(pDX, v.iso, 0, kMaxIso);
    DDX_Text(pDX, 1030, v.exposureBias);
    DDV_MinMaxDouble(pDX, v.exposureBias, -10, 10);
    DDX_Text(pDX, 1029, v.focalLength);
    DDV_MinMaxDouble(pDX, v.focalLength, 0, 6000);
    DDX_Text(pDX, 1028, model);
    DDV_MaxTextChars(pDX, model, kTextChars);
    DDX_Text(pDX, 1117, author);
    DDV_MaxTextChars(pDX, author, kAuthorChars);
    DDX_Text(pDX, 1101, copyright);
    DDV_MaxTextChars(pDX, copyright, kTextChars);
    // Only on saving do the edited texts go back into m_values; on filling they are only shown.
    if (pDX->m_bSaveAndValidate) {
        v.time = time.GetString();
        v.shutter = shutter.GetString();
        v.model = model.GetString();
        v.author = author.GetString();
        v.copyright = copyright.GetString();
    }
}

void CEditExifDlg::OnOK()
{
    // A failed limit check keeps the dialog open with the user's text.
    if (!UpdateData(TRUE))
        return;
    // Zero or nothing is a speed not known, as the box shows one.
    const bool unknownShutter = ShutterTextIsUnknown(m_values.shutter.c_str());
    // m_shutterSeconds is kept for EditExifOfFile, which writes it into the record.
    m_shutterSeconds = unknownShutter ? 0 : ParseShutterText(m_values.shutter.c_str());
    // Text that does not parse to a positive number of seconds is refused.
    if (!unknownShutter && m_shutterSeconds <= 0) {
        AfxMessageBox("Shutter speed: Input wrong format!", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The date must parse to a nonzero year; text 74 tells the user otherwise.
    if (ParseExifDateTime(m_values.time.c_str()).wYear == 0) {
        AfxMessageBox(theAlbumTexts.GetText(74), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    EndDialog(IDOK);
}

void CEditExifDlg::OnImport()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, theAlbumTexts.GetText(76), this);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName().GetString();
    ExifFields fields{};
    ExifFileResult result{};
    // Only a file of the wrong size is reported (text 81); any other failure leaves the boxes as
    // they were.
    if (!ReadRecordFrom(path, fields, &result)) {
        if (result == ExifFileResult::WrongSize)
            AfxMessageBox(theAlbumTexts.GetText(81), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The imported record replaces the values, and UpdateData(FALSE) shows them in the boxes.
    Fill(fields, path.c_str());
    UpdateData(FALSE);
}

namespace {

bool Same(double a, double b)
{
    // Uses a tolerance relative to a, or absolute when |a| < 1: with a = 1000 and b =
    // 1000.0000005, the difference 5e-7 is within 1e-6, so the two count as the same.
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
}

// A box left as it showed the photo's value keeps that value as read: the
// boxes show it rounded, and writing it back would change the photo.
void KeepUnedited(const ExifFields& read, const ExifFields& shown, ExifFields& edited)
{
    // The read date is restored only when the record had one; otherwise the box showed the file's
    // time, and that text is written.
    if (std::strcmp(edited.dateTime, shown.dateTime) == 0 && read.dateTime[0])
        std::memcpy(edited.dateTime, read.dateTime, sizeof read.dateTime);
    if (std::strcmp(edited.model, shown.model) == 0)
        std::memcpy(edited.model, read.model, sizeof read.model);
    if (std::strcmp(edited.artist, shown.artist) == 0)
        std::memcpy(edited.artist, read.artist, sizeof read.artist);
    if (std::strcmp(edited.copyright, shown.copyright) == 0 && read.copyright[0])
        std::memcpy(edited.copyright, read.copyright, sizeof read.copyright);
    // Both fields of each pair are restored, because ValuesIntoRecord sets both from one box.
    if (Same(edited.fNumber, shown.fNumber)) {
        edited.fNumber = read.fNumber;
        edited.aperture = read.aperture;
    }
    if (Same(edited.exposureTime, shown.exposureTime)) {
        edited.exposureTime = read.exposureTime;
        edited.shutterSpeed = read.shutterSpeed;
    }
    if (edited.flash == shown.flash)
        edited.flash = read.flash;
    if (edited.isoSpeed == shown.isoSpeed)
        edited.isoSpeed = read.isoSpeed;
    if (Same(edited.exposureBias, shown.exposureBias))
        edited.exposureBias = read.exposureBias;
    if (Same(edited.focalLength, shown.focalLength))
        edited.focalLength = read.focalLength;
}

} // namespace

bool EditExifOfFile(const char* path, CWnd* parent)
{
    // A photo whose EXIF cannot be read ends the command with no message.
    ExifInfo exif;
    if (!path || !exif.ReadFromFile(path))
        return false;
    const char* user = theAlbum ? theAlbum->m_userName.c_str() : "";
    CEditExifDlg dialog(exif.GetFields(), path, user, parent);
    // A copy of the values before editing, used later to find the boxes the user left alone.
    const ExifEditValues shownValues = dialog.m_values;
    if (dialog.DoModal() != IDOK)
        return false;
    // Both records start from the one read, so fields the dialog does not show keep their values.
    ExifFields fields = exif.GetFields(), shown = exif.GetFields();
    ValuesIntoRecord(dialog.m_values, dialog.m_shutterSeconds, fields);
    // The shown values go through the same conversion as the edited ones, so an unchanged box
    // compares equal.
    ValuesIntoRecord(shownValues, ParseShutterText(shownValues.shutter.c_str()), shown);
    KeepUnedited(exif.GetFields(), shown, fields);
    exif.SetFields(fields);
    // errno is cleared so that WriteRefusal sees the write's own error.
    errno = 0;
    if (!exif.WriteToFile(TRUE, path, TRUE)) {
        const std::string text = std::string(theAlbumTexts.GetText(75)) + "\n" + path + ": " + WriteRefusal(path, errno);
        AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void ExportExifToFile(const char* path, CWnd* parent)
{
    if (!path)
        return;
    // The proposed name is the photo's path with its extension replaced by ".exif".
    const std::string proposed = ExifExportName(path);
    CFileDialog dialog(FALSE, "exif", proposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "EXIF data file (*.exif) |*.exif|All files(*.*)|*.*||", parent);
    if (dialog.DoModal() != IDOK)
        return;
    ExifInfo exif;
    // The photo is read only after the user picks a target; a photo without EXIF saves nothing and
    // shows no message.
    if (!exif.ReadFromFile(path) || !exif.GetFields().hasExif)
        return;
    const std::string target = dialog.GetPathName().GetString();
    errno = 0;
    if (SaveExifRecord(target, exif.GetFields()) != ExifFileResult::Ok) {
        // errno is kept before building the message, which could change it.
        const int error = errno;
        CString message;
        message.Format(theAlbumTexts.GetText(18), target.c_str());
        const std::string text = std::string(message.GetString()) + ": " + WriteFailureText(error, "the file could not be written");
        AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
}

} // namespace shelf
