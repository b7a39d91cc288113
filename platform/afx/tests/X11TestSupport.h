// Helpers of the interaction tests on a real X server. The programs run under
// cmake/run-x11-test.sh (Xvfb and openbox; see quillo_add_x11_test), xdotool
// drives the pointer and the keyboard, a test waits for the event it checks,
// and each test saves a screenshot as build/tests/x11-<name>.png.
#pragma once

#include "platform/afx/tests/WndTestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace x11test {

// Runs xdotool to its end; its output, nothing when it failed.
inline std::optional<QByteArray> XdoToolOutput(const QStringList& args)
{
    QProcess tool;
    tool.start("xdotool", args);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

// Runs xdotool to its end; true when it succeeded.
inline bool XdoTool(const QStringList& args)
{
    return XdoToolOutput(args).has_value();
}

// The window the window manager holds active (_NET_ACTIVE_WINDOW), 0 for none.
inline WId ActiveWindowId()
{
    const std::optional<QByteArray> out = XdoToolOutput({"getactivewindow"});
    return out ? static_cast<WId>(out->trimmed().toULongLong()) : 0;
}

// Qt's own connection to the X server.
inline xcb_connection_t* XConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Whether the window manager has taken the window into a frame of its own
// and shows it.
inline bool FramedOnServer(QWidget* w)
{
    xcb_connection_t* c = XConnection();
    if (!c)
        return false;
    const auto id = static_cast<xcb_window_t>(w->winId());
    bool framed = false, shown = false;
    if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr)) {
        framed = tree->parent != tree->root;
        std::free(tree);
    }
    if (auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr)) {
        shown = a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
    }
    return framed && shown;
}

// Once the window manager framed the window, it manages it; and Qt knows
// the frame's margins, which it reads again after every configure event
// (the widget's frameGeometry() is refreshed only when the window moves or
// resizes, and a manager may frame a window in place). Qt may know the
// margins before: the layer asks the manager for them ahead.
inline bool WaitManaged(QWidget* w)
{
    return PumpUntil([w] {
        return w->isVisible() && w->windowHandle() && !w->windowHandle()->frameMargins().isNull() &&
               FramedOnServer(w);
    });
}

// Where the pointer is on the screen, as the X server has it.
inline std::optional<QPoint> PointerPosition()
{
    xcb_connection_t* c = XConnection();
    if (!c)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::optional<QPoint> at;
    if (auto* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr)) {
        at = QPoint(p->root_x, p->root_y);
        std::free(p);
    }
    return at;
}

// A click of the button (1 left) at the point in screen coordinates. A
// "mousemove --sync" to where the pointer already is waits for a move that
// never comes, until xdotool gives up after many seconds: the pointer that is
// there already just clicks.
inline bool ClickAt(QPoint global, int button = 1)
{
    if (PointerPosition() == global)
        return XdoTool({"click", QString::number(button)});
    return XdoTool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click",
                    QString::number(button)});
}

// Keys in xdotool's notation ("Tab", "alt+a", "ctrl+shift+Tab", "KP_Left").
inline bool PressKeys(const QString& keys)
{
    return XdoTool({"key", keys});
}

// A top-level window's client area on the screen, as the X server has it:
// Qt's own position of the window can lag behind when the manager frames it
// in place (and xdotool's window geometry counts the frame's offset twice).
inline QRect ServerClientRect(QWidget* w)
{
    xcb_connection_t* c = XConnection();
    QRect r;
    if (!c) {
        ADD_FAILURE() << "no X connection";
        return r;
    }
    const auto id = static_cast<xcb_window_t>(w->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr)) {
        r.moveTopLeft(QPoint(at->dst_x, at->dst_y));
        std::free(at);
    }
    if (auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr)) {
        r.setSize(QSize(g->width, g->height));
        std::free(g);
    }
    return r;
}

// The frame the window manager put around a top-level window, as it tells
// the window (_NET_FRAME_EXTENTS).
inline QMargins ServerFrameMargins(QWidget* w)
{
    xcb_connection_t* c = XConnection();
    if (!c)
        return {};
    const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    QMargins m;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, static_cast<xcb_window_t>(w->winId()), atom->atom, XCB_ATOM_CARDINAL, 0, 4),
            nullptr);
        if (p && p->format == 32 && xcb_get_property_value_length(p) == 16) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(p));
            m = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3]));
        }
        std::free(p);
    }
    std::free(atom);
    return m;
}

// The top-left corner of a top-level window's client area on the screen.
inline QPoint ScreenOrigin(QWidget* w)
{
    return ServerClientRect(w).topLeft();
}

// A top-level window's frame on the screen, as the X server has it.
inline QRect ScreenFrame(QWidget* w)
{
    return ServerClientRect(w).marginsAdded(ServerFrameMargins(w));
}

inline bool WaitActive(QWidget* w)
{
    return PumpUntil([w] { return w->isActiveWindow(); });
}

// Returns once the window manager has handled everything sent before: it
// moves a small probe window of its own through the manager and waits for
// the move to arrive, as the manager takes its requests in order.
class WmBarrier {
public:
    WmBarrier()
    {
        m_probe = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus);
        m_probe->setAttribute(Qt::WA_ShowWithoutActivating);
        m_probe->setWindowTitle("probe");
        m_probe->resize(16, 16);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        m_probe->move(area.right() - 60, area.bottom() - 60);
        m_probe->show();
        WaitManaged(m_probe.get());
    }
    bool Sync()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        m_flip = !m_flip;
        const QPoint to(area.right() - (m_flip ? 120 : 60), area.bottom() - 60);
        if (!XdoTool({"windowmove", "--sync", QString::number(m_probe->winId()), QString::number(to.x()),
                      QString::number(to.y())}))
            return false;
        const QPoint before = m_probe->frameGeometry().topLeft();
        return PumpUntil([&] { return m_probe->frameGeometry().topLeft() != before; }, 10000);
    }

private:
    std::unique_ptr<QWidget> m_probe;
    bool m_flip = false;
};

// The screen as the person sees it, decorations included.
inline QImage Screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

inline QRgb ScreenPixel(QPoint global)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
    return shot.isNull() ? 0 : shot.pixel(0, 0) & 0xFFFFFF;
}

// Saves the screen as build/tests/x11-<name>.png.
inline void SaveScreenshot(const char* name)
{
    const QString path = QString(QUILLO_TEST_OUTPUT_DIR) + "/x11-" + name + ".png";
    EXPECT_TRUE(Screen().save(path)) << path.toStdString();
}

// The centre of a top-level window in screen coordinates.
inline QPoint CentreOf(QWidget* w)
{
    return ScreenOrigin(w) + QPoint(w->width() / 2, w->height() / 2);
}

}  // namespace x11test
