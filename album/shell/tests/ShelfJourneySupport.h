// What the album's journeys do as its user does, in the list and the tree.
#pragma once

#include "album/shell/MainFrame.h"
#include "album/shell/PhotoListView.h"
#include "platform/afx/tests/Journey.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace shelfjourney {

// A click on a tree item's label, as a person opens its folder; false when
// the item is not shown.
inline bool ClickTreeItem(journey::Journey& j, CTreeCtrl& tree, HTREEITEM item)
{
    RECT r{};
    if (!item || !tree.GetItemRect(item, &r, TRUE))
        return false;
    j.Click(tree.m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return j.WaitIdle();
}

// The lines of the Properties pane, as shown.
inline std::vector<std::string> PropertiesLines(shelf::CMainFrame& frame)
{
    CListCtrl& list = frame.m_layout.m_exifBar.m_list;
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetItemCount(); ++i)
        lines.emplace_back(list.GetItemText(i, 0).GetString());
    return lines;
}

// The Properties pane's line of the file's size.
inline std::string KbytesOf(const std::string& path)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f Kbytes", static_cast<double>(std::filesystem::file_size(path)) / 1024.0);
    return text;
}

// The photos chosen in the list as a person does: a click on the first,
// which takes the focus there for the keys, and Ctrl and a click on the
// others. False when one is not listed or the list has not the focus.
inline bool ChoosePhotos(journey::Journey& j, shelf::CPhotoListView& list, const std::vector<std::string>& captions)
{
    bool first = true;
    for (const std::string& caption : captions) {
        int index = list.GetItemCount() - 1;
        while (index >= 0 && caption != list.GetItem(index).text)
            --index;
        if (index < 0)
            return false;
        if (first) {
            const RECT r = list.GetItemRect(index);
            j.Click(list.m_hWnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        } else {
            list.SelectItem(MK_CONTROL, index);
        }
        first = false;
    }
    return j.WaitIdle() && ::GetFocus() == list.m_hWnd;
}

// Ctrl+A in the list, with the character the keyboard gives for it, which
// the list takes as select all: photos and folders alike.
inline bool SelectAllByKeys(journey::Journey& j, shelf::CPhotoListView& list)
{
    ::SetFocus(list.m_hWnd);
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return false;
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
        QApplication::sendEvent(focused, &key);
    }
    return j.WaitIdle();
}

}  // namespace shelfjourney
