// What the editor's journeys share: the editor started as a user who has
// run it before starts it, and where its history bar's rows are.
#pragma once

#include "editor/shell/EditorApp.h"
#include "editor/shell/MainFrame.h"
#include "editor/shell/PhotoDocument.h"
#include "editor/shell/PluginHost.h"
#include "editor/shell/SaveModeDlg.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/tests/Journey.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace editorjourney {

inline constexpr const char* kCameraPhoto = "exif-samples/jpg/Canon_PowerShot_S40.jpg";

// The menu commands the journeys give, by the editor's command ids.
inline constexpr UINT kOpenCommand = 57601;
inline constexpr UINT kSaveCommand = 57603;
inline constexpr UINT kPasteCommand = 57637;
inline constexpr UINT kRotateRight = 32785;
inline constexpr UINT kRotateLeft = 32786;
inline constexpr UINT kFlipHorizontally = 32787;
inline constexpr UINT kBlurCommand = 32802;
inline constexpr UINT kAddFrameCommand = 32805;
inline constexpr UINT kEditTemplatesCommand = 32806;
inline constexpr UINT kWhiteBalanceCommand = 32808;
inline constexpr UINT kTransformCommand = 32810;
inline constexpr UINT kInsertTextCommand = 32827;
inline constexpr UINT kInsertImageCommand = 32828;
inline constexpr UINT kFreeRotateCommand = 32837;
inline constexpr UINT kPaintModeCommand = 32850;
inline constexpr UINT kEditExifCommand = 32851;
inline constexpr UINT kMultiShootCommand = 32875;

// The editor started on this command line (none: empty) with a user name
// and no tips; more holds further keys of the profile's "Open" section,
// then further sections. Its main frame, NULL when it did not start.
inline CMainFrame* StartEditor(journey::Journey& j, const std::vector<std::string>& args,
                               const std::string& more = {})
{
    j.WriteProfile("[General]\nUserName=Tester\n[Tip]\nStartUp=1\n[Open]\nTip=0\n" + more);
    j.MakeApp<CEditorApp>();
    if (!j.Start(args) || !j.WaitIdle())
        return nullptr;
    return dynamic_cast<CMainFrame*>(j.MainWnd());
}

// A file's bytes; empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The open photo's size.
inline UINT PhotoWidth()
{
    UINT w = 0, h = 0;
    thePhotoDocument.m_image.GetSize(&w, &h);
    return w;
}

inline UINT PhotoHeight()
{
    UINT w = 0, h = 0;
    thePhotoDocument.m_image.GetSize(&w, &h);
    return h;
}

// The open photo's pixels.
inline QImage DocumentPicture()
{
    return journey::PictureOf(thePhotoDocument.m_image);
}

// How much neighbouring pixels differ inside a picture's middle half: a
// blurred photo shows less of it. Mostly-flat pictures give near 0.
inline double Detail(const QImage& picture)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    const int x0 = img.width() / 4, x1 = img.width() * 3 / 4;
    const int y0 = img.height() / 4, y1 = img.height() * 3 / 4;
    double sum = 0;
    long n = 0;
    for (int y = y0; y < y1; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = x0; x + 1 < x1; ++x, ++n)
            sum += std::abs(qGreen(row[x]) - qGreen(row[x + 1]));
    }
    return n ? sum / static_cast<double>(n) : 0;
}

// A mouse event at a client point of the window, as the mouse gives it:
// presses, drags and releases that only a sequence of them makes.
inline void Mouse(HWND hwnd, QEvent::Type type, POINT at, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys = {})
{
    QWidget* w = qlafx::WidgetOf(hwnd);
    ASSERT_NE(w, nullptr);
    const QPointF local(at.x, at.y), global(w->mapToGlobal(QPoint(at.x, at.y)));
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, keys);
    QApplication::sendEvent(w, &event);
}

// The answers a Save back asks for, as the user gives them: Save back in the
// save mode's dialog, yes to overwriting the original.
inline void AnswerSaveBack(journey::Journey& j)
{
    j.OnDialog("select save mode", [](journey::DialogDriver& d) {
        d.Click(ID_SAVE_BACK);
        if (::IsWindow(d.Hwnd()) && ::IsWindowVisible(d.Hwnd()))
            d.Cancel();
    });
    j.OnMessage(IDYES, "overwrite the original");
}

// The names of the photo's history steps as the bar lists them, "Open File,Blur".
inline std::string StepNames()
{
    char text[2048] = {};
    std::string names = thePhotoDocument.m_history.GetActionText(sizeof text, text);
    if (!names.empty() && names.back() == ',')
        names.pop_back();
    return names;
}

// A folder made read-only for the rest of the case, as an installed
// program's folder is: root loses its right to write past the permission
// bits too, on this thread and the threads it starts.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string folder) : m_folder(std::move(folder))
    {
        ::chmod(m_folder.c_str(), 0555);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2]{};
        if (::syscall(SYS_capget, &header, caps) == 0) {
            caps[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
            caps[0].permitted &= ~(1u << CAP_DAC_OVERRIDE);
            ::syscall(SYS_capset, &header, caps);
        }
    }
    ~ReadOnlyFolder() { ::chmod(m_folder.c_str(), 0755); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool Holds() const { return ::access(m_folder.c_str(), W_OK) != 0; }

private:
    std::string m_folder;
};

// A point on row k of the history bar's list.
inline POINT HistoryRow(const CMainFrame& frame, int k)
{
    const RECT& list = frame.m_view.m_historyBar.m_list;
    return {list.left + 60, list.top + 20 * k + 10};
}

// The menu command of the loaded effect plug-in named name (the menu gives
// each its key plus one), 0 when none is loaded.
inline UINT PluginCommand(const char* name)
{
    for (int key = static_cast<int>(kManagePluginsCmd); key < static_cast<int>(kManagePluginsCmd) + 200; ++key)
        if (PluginModule* m = FindPluginByKey(thePluginTable.root, key);
            m && m->record && std::string(m->record->name) == name)
            return static_cast<UINT>(key + 1);
    return 0;
}

}  // namespace editorjourney
