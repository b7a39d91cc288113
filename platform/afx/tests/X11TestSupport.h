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

#include <gtest/gtest.h>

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

// A click of the button (1 left) at the point in screen coordinates.
inline bool ClickAt(QPoint global, int button = 1)
{
    return XdoTool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click",
                    QString::number(button)});
}

// Keys in xdotool's notation ("Tab", "alt+a", "ctrl+shift+Tab", "KP_Left").
inline bool PressKeys(const QString& keys)
{
    return XdoTool({"key", keys});
}

// Once the window manager framed the window (it has frame margins), it
// manages it. The margins are the window's own, which Qt reads again after
// every configure event; the widget's frameGeometry() is refreshed only when
// the window moves or resizes, and a manager may frame a window in place.
inline bool WaitManaged(QWidget* w)
{
    return PumpUntil(
        [w] { return w->isVisible() && w->windowHandle() && !w->windowHandle()->frameMargins().isNull(); });
}

// The top-left corner of a top-level window's client area on the screen, as
// the X server has it: Qt's own position of the window can lag behind when
// the manager frames it in place.
inline QPoint ScreenOrigin(QWidget* w)
{
    const std::optional<QByteArray> out = XdoToolOutput({"getwindowgeometry", "--shell", QString::number(w->winId())});
    QPoint origin;
    if (!out) {
        ADD_FAILURE() << "xdotool getwindowgeometry failed";
        return origin;
    }
    for (const QByteArray& line : out->split('\n')) {
        if (line.startsWith("X="))
            origin.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            origin.setY(line.mid(2).toInt());
    }
    return origin;
}

// A top-level window's frame on the screen, as the X server has it.
inline QRect ScreenFrame(QWidget* w)
{
    const QMargins margins = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
    return QRect(ScreenOrigin(w), w->size()).marginsAdded(margins);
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
