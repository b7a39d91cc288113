// The -i mode: the editor edits the active layer of a layered file that
// QuilloKit reads, shows the kit's merged picture, and hands the result back
// as "<path>.bmp".
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/SaveActions.h"
#include "editor/shell/UITextTable.h"
#include "editor/ui/FileDialog.h"
#include "kit/ComplexImageUtils.h"
#include "platform/afx/MessageBox.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/FileReplace.h"
#include "platform/win/Library.h"

#include <QString>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kKitQuality = 95;
constexpr UINT kOpen = 57601, kSave = 57603, kClose = 57602, kPrint = 57608, kExit = 57665;

BOOL SetText(CBitmapMenu& menu, UINT command, const char* text)
{
    return menu.SetMenuText(command, QString::fromUtf8(text).toStdU16String().c_str(), MF_BYCOMMAND);
}

void Put16(std::string& out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A layer with transparency of its own as a 32-bit BMP whose fourth byte is
// that alpha (bit fields with an alpha mask, bottom-up); empty when the
// picture is too large for the format.
std::string BmpWithAlpha(const CQLImage& image)
{
    constexpr std::uint32_t kFileHeader = 14, kInfoHeader = 108, kBitFields = 3, kSrgb = 0x73524742;
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    const std::uint64_t pixels = 4ull * w * h;
    if (w == 0 || h == 0 || pixels > 0xFFFFFFFFull - kFileHeader - kInfoHeader)
        return {};
    std::string out(kFileHeader + kInfoHeader, '\0');
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(kFileHeader + kInfoHeader + pixels));
    Put32(out, 10, kFileHeader + kInfoHeader);
    Put32(out, 14, kInfoHeader);
    Put32(out, 18, w);
    Put32(out, 22, h);
    Put16(out, 26, 1);
    Put16(out, 28, 32);
    Put32(out, 30, kBitFields);
    Put32(out, 34, static_cast<std::uint32_t>(pixels));
    Put32(out, 38, 2835);
    Put32(out, 42, 2835);
    Put32(out, 54, 0x00FF0000);
    Put32(out, 58, 0x0000FF00);
    Put32(out, 62, 0x000000FF);
    Put32(out, 66, 0xFF000000);
    Put32(out, 70, kSrgb);
    out.reserve(out.size() + pixels);
    for (int y = static_cast<int>(h) - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(image.GetBuffer(0, y)), 4ull * w);
    return out;
}

}  // namespace

BOOL CMainFrame::LoadKit()
{
    HMODULE library = LoadLibrary((ProgramFolder() + kKitLibrary).c_str());
    if (!library)
        return FALSE;
    auto create = reinterpret_cast<CreateQuilloKitInstanceFn>(GetProcAddress(library, "CreateQuilloKitInstance"));
    if (!create)
        return FALSE;
    thePhotoDocument.m_kit = create();
    return thePhotoDocument.m_kit != nullptr;
}

void CMainFrame::TrimMenusForKitMode()
{
    ShowControlBar(&m_toolBar, FALSE, FALSE);
    CBitmapMenu& menu = m_menuImage;
    menu.DeleteMenu(3, MF_BYPOSITION);
    for (UINT command : {kOpen, kSave, kPrint})
        menu.DeleteMenu(command, MF_BYCOMMAND);
    SetText(menu, kClose, theUITextTable.GetText(125));
    SetText(menu, kExit, theUITextTable.GetText(126));
    if (CBitmapMenu* file = menu.SubMenuAt(0)) {
        file->DeleteMenu(1, MF_BYPOSITION);
        file->DeleteMenu(1, MF_BYPOSITION);
    }
    menu.InsertItem(0, MF_BYPOSITION, kClose, theUITextTable.GetText(125));
    // The bar is drawn by the system, from plain text items.
    ::ModifyMenu(menu.GetSafeHmenu(), 0, MF_BYPOSITION | MF_STRING, kClose, theUITextTable.GetText(125));
    if (CBitmapMenu* popup = menu.SubMenuAt(3)) {
        popup->DeleteMenu(2, MF_BYPOSITION);
        popup->DeleteMenu(5, MF_BYPOSITION);
    }
    if (GetMenu() == &m_menuImage)
        DrawMenuBar();
}

BOOL CMainFrame::OpenFromKit(const char* path)
{
    CPhotoDocument& doc = thePhotoDocument;
    // The result of an earlier session would be handed back as this one's
    // when this one ends without Save and Exit, or cannot start.
    std::remove((std::string(path) + ".bmp").c_str());
    if (!doc.m_kit || !doc.m_kit->FromFile(path))
        return FALSE;
    const INTERNAL_IMAGE layer = doc.m_kit->GetImageForEdit();
    if (!IsSoundImage(layer) || doc.m_image.Create(layer.width, layer.height) != 0)
        return FALSE;
    const size_t rowBytes = static_cast<size_t>(layer.width) * 4;
    bool transparent = false;
    for (int y = 0; y < layer.height; ++y) {
        const BYTE* row = layer.bits + rowBytes * y;
        std::memcpy(doc.m_image.GetBuffer(0, y), row, rowBytes);
        for (int x = 0; x < layer.width && !transparent; ++x)
            transparent = row[4 * x + 3] != 255;
    }
    // The layer's transparency is its own: edits keep it, and turns and
    // flips move it with the pixels, as the kit takes it back.
    doc.m_image.SetOwnAlpha(transparent);
    std::snprintf(doc.m_path, sizeof doc.m_path, "%s.bmp", path);
    const unsigned long long bytes = 4ull * layer.width * layer.height;
    doc.m_fileSize = bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes);
    m_view.m_imageView.m_layeredSource = &doc.m_kit;
    m_view.m_imageView.EnableMergedDisplay(TRUE);
    ShowPhoto(theUITextTable.GetText(21));
    return TRUE;
}

BOOL CMainFrame::SaveAndExitKitMode()
{
    const DWORD type = CQLImageCodec::GetFileType(thePhotoDocument.m_path);
    if (type == QL_FILE_GIF || type == QL_FILE_RAW)
        return FALSE;
    if (!(thePhotoDocument.m_ownAlpha ? SaveLayerWithAlpha() : SavePhotoBack(kKitQuality)))
        return FALSE;
    m_deleteOnClose = 0;
    PostMessage(WM_COMMAND, kExit);
    return TRUE;
}

BOOL CMainFrame::SaveLayerWithAlpha()
{
    // The layer's transparency goes back with its pixels: a 24-bit result
    // would lose it.
    CPhotoDocument& doc = thePhotoDocument;
    const std::string path = doc.m_path;
    const PhotoWrite written = WriteOnto(this, path, [&] {
        PhotoWrite result;
        const std::string bytes = BmpWithAlpha(doc.m_image);
        errno = 0;
        if (bytes.empty())
            result.failure = "The picture could not be encoded in this format.";
        else if (!qlwin::ReplaceFileContents(path, bytes))
            result.failure = errno ? std::strerror(errno) : "";
        else
            result.saved = true;
        return result;
    });
    return TakeSavedBack(path, written);
}
