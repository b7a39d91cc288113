// Registration of the common control classes and what they share.
#include "platform/afx/CommCtrlSupport.h"

#include <QColor>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace qlafx {

// Fills in the sender fields of the caller's header and sends WM_NOTIFY to the parent
// synchronously, returning the parent's answer. Without a parent or a header nothing is filled or
// sent and the result is 0.
LRESULT SendNotify(HWND control, UINT code, NMHDR* hdr)
{
    HWND parent = GetParent(control);
    if (!parent || !hdr)
        return 0;
    hdr->hwndFrom = control;
    hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    hdr->code = code;
    return SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

// The position travels in the high word as a signed 16-bit value, so -1 arrives as 0xFFFF and a
// parent reading it back as SHORT gets -1. Values outside -32768 to 32767 keep only their low 16
// bits. The control's own handle is the lParam, as for scroll bar controls.
void SendScroll(HWND control, bool vertical, UINT code, int pos)
{
    HWND parent = GetParent(control);
    if (!parent)
        return;
    SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL,
                MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(static_cast<SHORT>(pos))),
                reinterpret_cast<LPARAM>(control));
}

// XORs white into every frame pixel whose x + y is even, so painting the same frame twice restores
// the pixels. The side loops skip the top and bottom rows so that corners are not flipped twice.
void PaintFocusFrame(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y : {rect.top(), rect.bottom()})
            if ((x + y) % 2 == 0)
                painter.fillRect(x, y, 1, 1, Qt::white);
    for (int y = rect.top() + 1; y < rect.bottom(); ++y)
        for (int x : {rect.left(), rect.right()})
            if ((x + y) % 2 == 0)
                painter.fillRect(x, y, 1, 1, Qt::white);
    painter.restore();
}

QString FromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

std::string ToUtf8(const QString& text) { return text.toStdString(); }

// With no buffer or a non-positive size nothing is copied and 0 is returned before CopyWindowText
// is called.
int CopyText(const QString& text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    return static_cast<int>(CopyWindowText(ToUtf8(text), static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

COLORREF ToColorRef(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

QColor ToQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

// Asks GetDIBits for 32-bit rows with a negative height, which makes them top-down: buffer row y
// is image scanline y and each row is width * 4 bytes, copied as is. A missing bitmap, a failed
// GetObject, a zero size or a failed read all give a null QImage.
QImage BitmapPixels(HBITMAP bitmap)
{
    BITMAP bm{};
    if (!bitmap || GetObject(bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const std::size_t rowBytes = static_cast<std::size_t>(bm.bmWidth) * 4;
    std::vector<BYTE> rows(rowBytes * static_cast<std::size_t>(bm.bmHeight));
    HDC dc = CreateCompatibleDC(nullptr);
    const int got = GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), rows.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (got <= 0)
        return {};
    QImage img(bm.bmWidth, bm.bmHeight, QImage::Format_RGB32);
    for (int y = 0; y < bm.bmHeight; ++y)
        std::memcpy(img.scanLine(y), rows.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    return img;
}

// Sizes below 1 are raised to 1 so the bitmap always exists. The DC's previous object is kept in
// m_old so the destructor can put it back, and the background is filled before any owner drawing.
ItemCanvas::ItemCanvas(int w, int h, COLORREF background) : m_w(std::max(w, 1)), m_h(std::max(h, 1))
{
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateBitmap(m_w, m_h, 1, 32, nullptr);
    m_old = SelectObject(m_dc, m_bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    RECT rc{0, 0, m_w, m_h};
    FillRect(m_dc, &rc, brush);
    DeleteObject(brush);
}

// The original object goes back into the DC before the DC and the bitmap are deleted, so the
// bitmap is no longer selected anywhere when it is freed.
ItemCanvas::~ItemCanvas()
{
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
}

QImage ItemCanvas::Picture() const
{
    // Deselected first: a bitmap is read only while no DC holds it.
    SelectObject(m_dc, m_old);
    QImage img = BitmapPixels(m_bitmap);
    SelectObject(m_dc, m_bitmap);
    return img;
}

// The parent draws through WM_DRAWITEM into a private canvas of the item's size, and the result is
// copied onto the painter at rect. rcItem is exclusive on the right and bottom while QRect's
// right() and bottom() are inclusive, so rect (10,20) of 30 by 15 gives rcItem {10,20,40,35}. The
// negative viewport origin makes drawing at rcItem land at canvas (0,0).
void DrawOwnerItem(HWND hwnd, UINT ctlType, int item, ULONG_PTR data, UINT state, QPainter* painter,
                   const QRect& rect)
{
    HWND parent = GetParent(hwnd);
    if (!parent || rect.isEmpty())
        return;
    ItemCanvas canvas(rect.width(), rect.height(), GetSysColor(COLOR_WINDOW));
    // The parent draws at the item's own coordinates, as on Windows.
    SetViewportOrgEx(canvas.Dc(), -rect.left(), -rect.top(), nullptr);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ctlType;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemID = static_cast<UINT>(item);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = canvas.Dc();
    dis.rcItem = RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    dis.itemData = data;
    SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    painter->drawImage(rect.topLeft(), canvas.Picture());
}

// The parent may change itemHeight in WM_MEASUREITEM. A result of 0 falls back to defaultHeight
// and anything above 255 is capped, so a parent answer of 300 gives 255. With no parent,
// defaultHeight goes through the same cap.
int MeasureOwnerItem(HWND hwnd, UINT ctlType, int item, ULONG_PTR data, int width, int defaultHeight)
{
    HWND parent = GetParent(hwnd);
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ctlType;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    mis.itemID = static_cast<UINT>(item);
    mis.itemWidth = static_cast<UINT>(std::max(width, 0));
    mis.itemHeight = static_cast<UINT>(defaultHeight);
    mis.itemData = data;
    if (parent)
        SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    return mis.itemHeight > 0 ? static_cast<int>(std::min<UINT>(mis.itemHeight, 255)) : defaultHeight;
}

// Qt's selection and focus become ODS_SELECTED and ODS_FOCUS; the row number is the item ID and
// kDataRole supplies the item data. Painting itself is done by the parent through DrawOwnerItem.
void OwnerDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    UINT state = 0;
    if (option.state & QStyle::State_Selected)
        state |= ODS_SELECTED;
    if (option.state & QStyle::State_HasFocus)
        state |= ODS_FOCUS;
    const ULONG_PTR data = static_cast<ULONG_PTR>(index.data(kDataRole).toULongLong());
    DrawOwnerItem(m_hwnd, m_type, index.row(), data, state, painter, option.rect);
}

// A per-item height stored in kHeightRole wins, then fixedHeight when positive, else the font
// height plus 2. The width follows the option rect and is never below 1.
QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant h = index.data(kHeightRole);
    const int height = h.isValid() ? h.toInt() : (fixedHeight > 0 ? fixedHeight : option.fontMetrics.height() + 2);
    return QSize(std::max(option.rect.width(), 1), height);
}

// Searches every item once, wrapping around, starting just after startAfter. An out-of-range
// startAfter starts at 0. With count 5 and startAfter 3 the order is 4, 0, 1, 2, 3. Matching
// ignores case: a prefix match unless exact is set, so an empty text matches the first item
// checked.
int FindListString(const std::function<QString(int)>& textAt, int count, int startAfter, const QString& text,
                   bool exact)
{
    if (count <= 0)
        return -1;
    const int first = (startAfter < 0 || startAfter >= count) ? 0 : startAfter + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) % count;
        const QString t = textAt(i);
        const bool hit = exact ? t.compare(text, Qt::CaseInsensitive) == 0
                               : t.startsWith(text, Qt::CaseInsensitive);
        if (hit)
            return i;
    }
    return -1;
}

// Walks past every entry that compares less than or equal without regard to case, so a new string
// goes after its equals: inserting "B" into a, b, b, c gives position 3.
int SortedInsertPos(const std::function<QString(int)>& textAt, int count, const QString& text)
{
    int i = 0;
    while (i < count && textAt(i).compare(text, Qt::CaseInsensitive) <= 0)
        ++i;
    return i;
}

void RegisterCommonControlClasses()
{
    static std::once_flag once;
    // std::call_once registers every class exactly once, even when several threads initialise at
    // the same time.
    std::call_once(once, [] {
        RegisterTrackbarClass();
        RegisterProgressClass();
        RegisterUpDownClass();
        RegisterScrollBarClass();
        RegisterComboBoxClass();
        RegisterListBoxClass();
        RegisterListViewClass();
        RegisterTreeViewClass();
        RegisterTabControlClass();
        RegisterToolTipClass();
    });
}

}  // namespace qlafx

void InitCommonControls() { qlafx::RegisterCommonControlClasses(); }

// Only the size field is checked; whatever classes the structure names, every common control class
// is registered.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc)
{
    if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    qlafx::RegisterCommonControlClasses();
    return TRUE;
}
