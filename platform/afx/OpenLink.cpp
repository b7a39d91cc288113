/*
 * Opens a target through qlwin::ShellOpen and tells the user, with the target, when nothing
 * handled it: at once if the opener returns 32 or less, or by a queued call onto the application's
 * thread when the completion callback reports a nonzero code.
 */
#include "platform/afx/OpenLink.h"

#include "platform/afx/MessageBox.h"
#include "platform/win/Process.h"

#include <QCoreApplication>

#include <cstdint>

namespace qlafx {

void OpenLink(const std::string& target, const std::string& what)
{
    const std::string text = "No program to " + what + " was found:\n" + target;
    const auto unseen = [text] { AfxMessageBox(text.c_str(), MB_OK | MB_ICONINFORMATION); };
    // The opener's end is heard on a thread of its own.
    const HINSTANCE opened = qlwin::ShellOpen(target, [unseen](int code) {
        if (QCoreApplication* app = QCoreApplication::instance(); app && code != 0)
            QMetaObject::invokeMethod(app, unseen, Qt::QueuedConnection);
    });
    if (reinterpret_cast<std::uintptr_t>(opened) <= 32)
        unseen();
}

} // namespace qlafx
