/*
 * Keeps Win32 menus, menu resources and accelerator tables as in-process records and shows them
 * with Qt widgets. Every HMENU is a key into a locked map of MenuRec records made by NewMenu, and
 * the Win32-style functions edit those records, while CMenu wraps a handle with one permanent
 * object or a per-thread temporary one. Nothing exists in Qt until a menu is shown: TrackPopupMenu
 * and BuildBar turn records into QMenus, and each pop-up rebuilds its actions from its record on
 * aboutToShow, after the owner has had WM_INITMENUPOPUP, so changes its handler makes are shown. A
 * chosen item reaches the owner as WM_COMMAND through Choose, owner-drawn items go through
 * WM_MEASUREITEM and WM_DRAWITEM, and menu resources are encoded as standard menu templates and
 * parsed back.
 */
#include "platform/afx/Menu.h"

#include "platform/afx/Controls.h"
#include "platform/afx/DC.h"
#include "platform/afx/WinApp.h"
#include "platform/afx/WndRecord.h"
#include "platform/win/GlobalMemory.h"

#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QWidgetAction>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace qlafx {
namespace {

// One item of a menu; a pop-up item is one whose sub is set, and its id then holds the sub-menu
// handle cast to UINT.
struct MenuItemRec {
    UINT type = 0;   // MFT_* bits
    UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HILITE, MF_DEFAULT
    UINT id = 0;
    // The pop-up this item opens, null for commands and separators; MakeItem and ApplyItemInfo
    // store only handles that Rec knows.
    HMENU sub = nullptr;
    std::string text;
    // Owner-draw data (MakeItem takes it from the item pointer argument) or MIIM_DATA; handed back
    // in MEASUREITEMSTRUCT and DRAWITEMSTRUCT.
    ULONG_PTR data = 0;
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;
    HBITMAP bitmap = nullptr;
};

// The state behind one HMENU; popup is set by CreatePopupMenu and also whenever the menu is
// attached as another item's sub-menu.
struct MenuRec {
    bool popup = false;
    std::vector<MenuItemRec> items;
    // The CMenu attached by CMenu::Attach, or null; DestroyMenu clears that object's handle so its
    // destructor does not destroy the menu again.
    CMenu* permanent = nullptr;
};

// Guards the menu map, the handle counters, the resource blocks and the accelerator maps. It is a
// plain std::mutex, so code holding it must not call a function that takes it again; DestroyMenu
// and LoadAccelerators release it before such calls.
std::mutex g_lock;

// Allocated once and never destroyed, so lookups made while other statics are being destroyed at
// exit still find a live map.
std::map<HMENU, std::shared_ptr<MenuRec>>& Menus()
{
    static auto* menus = new std::map<HMENU, std::shared_ptr<MenuRec>>;
    return *menus;
}

// Above every 16-bit command id, so a pop-up item's id (the handle, as on
// Windows) never equals a command, and apart from window handles, so a menu
// handle in a window's place (DRAWITEMSTRUCT's hwndItem) names no window.
std::uintptr_t g_nextMenu = 0x70000000;

// Looks up under the lock but returns a shared_ptr, so the record stays alive for the caller even
// if DestroyMenu erases it meanwhile; unknown or null handles give null.
std::shared_ptr<MenuRec> Rec(HMENU menu)
{
    std::lock_guard lock(g_lock);
    auto it = Menus().find(menu);
    return it == Menus().end() ? nullptr : it->second;
}

HMENU NewMenu(bool popup)
{
    auto rec = std::make_shared<MenuRec>();
    rec->popup = popup;
    std::lock_guard lock(g_lock);
    // Steps of 0x10 from the base: the first menu is 0x70000010, the next 0x70000020, and no
    // handle is reused within a run.
    g_nextMenu += 0x10;
    auto h = reinterpret_cast<HMENU>(g_nextMenu);
    Menus()[h] = rec;
    return h;
}

// Temporary CMenu objects of FromHandle, per handle until it is destroyed.
std::map<HMENU, std::unique_ptr<CMenu>>& TempMenus()
{
    // Per thread, so another thread gets its own temporary CMenu for the same handle.
    static thread_local std::map<HMENU, std::unique_ptr<CMenu>> temps;
    return temps;
}

// Window menus (menu bars) and system menus.
std::map<HWND, HMENU>& WindowMenus()
{
    static auto* m = new std::map<HWND, HMENU>;
    return *m;
}
std::map<HWND, HMENU>& SystemMenus()
{
    static auto* m = new std::map<HWND, HMENU>;
    return *m;
}

// Where an item was found: the record holding it, its index there and that record's handle, which
// may be a sub-menu of the menu searched.
struct Found {
    std::shared_ptr<MenuRec> menu;
    size_t index = 0;
    HMENU handle = nullptr;
};

// By command: depth first, an item before the pop-ups after it, as Windows
// searches.
bool FindByCommand(HMENU menu, UINT id, Found& out, int depth = 0)
{
    auto rec = Rec(menu);
    // The depth cap stops the search after 33 nested levels, so a menu placed inside itself cannot
    // recurse without end.
    if (!rec || depth > 32)
        return false;
    for (size_t i = 0; i < rec->items.size(); ++i) {
        const MenuItemRec& item = rec->items[i];
        // Pop-up items are never matched by id, only searched into, so a command id never hits a
        // pop-up's handle-derived id.
        if (!item.sub && item.id == id) {
            out = {rec, i, menu};
            return true;
        }
        if (item.sub && FindByCommand(item.sub, id, out, depth + 1))
            return true;
    }
    return false;
}

// MF_BYPOSITION looks only in menu itself, anything else searches the whole tree by command;
// callers pass their own flags word straight through, so the same word picks the lookup mode.
bool FindItem(HMENU menu, UINT item, UINT flags, Found& out)
{
    if (flags & MF_BYPOSITION) {
        auto rec = Rec(menu);
        if (!rec || item >= rec->items.size())
            return false;
        out = {rec, item, menu};
        return true;
    }
    return FindByCommand(menu, item, out);
}

// An item as AppendMenu, InsertMenu and ModifyMenu describe it.
bool MakeItem(UINT flags, UINT_PTR idNewItem, LPCSTR newItem, MenuItemRec& item)
{
    // Starts from an empty item, so nothing from the caller's variable survives.
    item = {};
    // A pop-up's sub-menu comes through idNewItem; an unknown handle fails the call before any
    // menu changes, and a known one is marked as a pop-up.
    if (flags & MF_POPUP) {
        item.sub = reinterpret_cast<HMENU>(idNewItem);
        auto sub = Rec(item.sub);
        if (!sub)
            return false;
        sub->popup = true;
    }
    item.id = static_cast<UINT>(idNewItem);
    // One content kind wins, owner-drawn before bitmap before text; a separator gets no text even
    // when a string is passed.
    if (flags & MF_OWNERDRAW) {
        item.type |= MFT_OWNERDRAW;
        item.data = reinterpret_cast<ULONG_PTR>(newItem);
    } else if (flags & MF_BITMAP) {
        item.type |= MFT_BITMAP;
        item.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(newItem));
    } else if (!(flags & MF_SEPARATOR)) {
        item.text = newItem ? newItem : "";
    }
    if (flags & MF_SEPARATOR)
        item.type |= MFT_SEPARATOR;
    // Break and right-justify flags go to type and the four state bits to state; MF_BYPOSITION and
    // MF_POPUP are kept in neither.
    item.type |= flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE);
    return true;
}

// Rebuilds the GetMenuState word from the item's type and state.
UINT ItemFlags(const MenuItemRec& item)
{
    UINT f = item.type | item.state;
    if (item.sub) {
        auto sub = Rec(item.sub);
        // A pop-up also reports MF_POPUP and its item count, capped at 255, in bits 8 to 15: a
        // sub-menu of 3 items adds 0x0300.
        f |= MF_POPUP | ((sub ? static_cast<UINT>(std::min<size_t>(sub->items.size(), 255)) : 0u) << 8);
    }
    return f;
}

bool Enabled(const MenuItemRec& item) { return !(item.state & (MF_GRAYED | MF_DISABLED)); }

// ---- templates and resources ----

void PutWord(std::vector<BYTE>& out, WORD w)
{
    // Little-endian, as menu templates store words.
    out.push_back(static_cast<BYTE>(w & 0xFF));
    out.push_back(static_cast<BYTE>(w >> 8));
}

void PutText(std::vector<BYTE>& out, const char* text)
{
    // The UTF-8 text becomes UTF-16 code units, each written as a word, ended by a zero word.
    const QString s = QString::fromUtf8(text ? text : "");
    for (QChar c : s)
        PutWord(out, c.unicode());
    PutWord(out, 0);
}

// Writes one level of a menu template: per item a flags word, an id word only for non-pop-ups,
// then the text, with a pop-up's children right after it and MF_END on the last item of each
// level. A level holding a "&File" pop-up with one command 100 "E&xit" gives MF_POPUP|MF_END,
// "&File", 0, then MF_END, 100, "E&xit", 0.
void PutLevel(std::vector<BYTE>& out, const std::vector<MenuItem>& items)
{
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        const WORD end = i + 1 == items.size() ? MF_END : 0;
        const bool popup = !item.items.empty();
        // An item with children is always a pop-up; otherwise the separator flag, or no text
        // together with id 0, makes a separator.
        const bool separator = !popup && ((item.flags & MF_SEPARATOR) || (!item.text && item.id == 0));
        if (separator) {
            // Three zero words (flags, id, empty text), apart from MF_END on a last item, which
            // ReadLevel reads back as MF_SEPARATOR.
            PutWord(out, end);
            PutWord(out, 0);
            PutWord(out, 0);
            continue;
        }
        // Structural bits are cleared from the table's flags and set again from the item's actual
        // shape, so an entry without children never gets MF_POPUP.
        WORD flags = static_cast<WORD>(item.flags & ~(MF_POPUP | MF_END | MF_SEPARATOR)) | end;
        if (popup)
            flags |= MF_POPUP;
        PutWord(out, flags);
        if (!popup)
            PutWord(out, static_cast<WORD>(item.id));
        PutText(out, item.text);
        if (popup)
            PutLevel(out, item.items);
    }
}

// Reads little-endian words from a template of known size; every read checks the bytes left and
// fails instead of reading past size.
struct TemplateReader {
    const BYTE* data;
    size_t size;
    size_t pos = 0;

    bool Word(WORD& w)
    {
        // Written as a difference so no sum can overflow; pos never exceeds size, since it only
        // grows by amounts already checked to fit.
        if (size - pos < 2)
            return false;
        w = static_cast<WORD>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return true;
    }
    // Collects UTF-16 code units up to a zero word and returns them as UTF-8; running out before
    // the terminator fails the read.
    bool Text(std::string& out)
    {
        QString s;
        for (WORD c;;) {
            if (!Word(c))
                return false;
            if (c == 0)
                break;
            s.append(QChar(c));
        }
        out = s.toStdString();
        return true;
    }
};

// Parses one level into target until an item with MF_END, recursing for pop-ups. On failure target
// may keep the items already appended; MenuFromTemplate then destroys the whole tree.
bool ReadLevel(TemplateReader& r, HMENU target, int depth)
{
    if (depth > 32)
        return false;
    for (;;) {
        WORD flags = 0, id = 0;
        std::string text;
        if (!r.Word(flags))
            return false;
        // Pop-up entries carry no id word, matching PutLevel.
        if (!(flags & MF_POPUP) && !r.Word(id))
            return false;
        if (!r.Text(text))
            return false;
        const UINT itemFlags = flags & ~MF_END;
        if (flags & MF_POPUP) {
            // The sub-menu is filled before it is appended, and destroyed if either step fails so
            // it is not left in the map.
            HMENU sub = ::CreatePopupMenu();
            if (!ReadLevel(r, sub, depth + 1) || !::AppendMenu(target, itemFlags, reinterpret_cast<UINT_PTR>(sub),
                                                               text.c_str())) {
                ::DestroyMenu(sub);
                return false;
            }
        } else if (id == 0 && text.empty() && !(itemFlags & ~MF_SEPARATOR)) {
            ::AppendMenu(target, MF_SEPARATOR, 0, nullptr);
        } else {
            ::AppendMenu(target, itemFlags, id, text.c_str());
        }
        // Only MF_END ends a level; without it reading goes on until the data runs out and the
        // read fails.
        if (flags & MF_END)
            return true;
    }
}

// Resource data made from the tables once and kept for the run.
struct ResourceBlock {
    // The encoded template, built by MenuTemplateBytes on the first FindResource for its table.
    std::vector<BYTE> bytes;
    // Fixed global memory holding a copy of bytes, made on the first LoadResource and then reused.
    HGLOBAL global = nullptr;
};

// Keyed by the MenuTable's address, so each table is encoded at most once; entries are never
// erased.
std::map<const void*, std::unique_ptr<ResourceBlock>>& Blocks()
{
    static auto* blocks = new std::map<const void*, std::unique_ptr<ResourceBlock>>;
    return *blocks;
}

// MAKEINTRESOURCE(id) or "#id"; 0 for other names.
UINT ResourceId(LPCSTR name)
{
    // MAKEINTRESOURCE(12) yields 12.
    if (IS_INTRESOURCE(name))
        return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    // "#12" yields 12; text that strtoul cannot parse, such as "#x", yields 0, which callers treat
    // as no resource.
    if (name && name[0] == '#')
        return static_cast<UINT>(std::strtoul(name + 1, nullptr, 10));
    return 0;
}

// ---- accelerators ----
std::map<QlAccelRecord*, std::vector<ACCEL>>& AccelTables()
{
    static auto* t = new std::map<QlAccelRecord*, std::vector<ACCEL>>;
    return *t;
}
// One handle per compiled table, so loading the same table twice returns the same handle.
std::map<const AcceleratorTable*, HACCEL>& LoadedAccels()
{
    static auto* t = new std::map<const AcceleratorTable*, HACCEL>;
    return *t;
}
std::uintptr_t g_nextAccel = 0x10;

// The counter starts at 0x10 and steps by 0x10 before use, so the first handle made is 0x20.
HACCEL NewAccel(std::vector<ACCEL> entries)
{
    std::lock_guard lock(g_lock);
    g_nextAccel += 0x10;
    auto h = reinterpret_cast<HACCEL>(g_nextAccel);
    AccelTables()[h] = std::move(entries);
    return h;
}

// ---- Qt menus ----

// One menu being shown (a pop-up and its sub-menus, or a menu bar's).
struct Track {
    // Shared through shared_ptr by every QMenu, filter and lambda of one showing, so it lives as
    // long as any of them; owner receives every message.
    HWND owner = nullptr;
    bool notify = true;    // WM_INITMENUPOPUP and friends
    bool post = true;      // WM_COMMAND for the chosen item
    // The command Choose recorded, or 0 when the menu closed without a choice; TrackPopupMenu
    // returns it for TPM_RETURNCMD.
    UINT chosen = 0;
    QPointer<QMenu> top;   // closed when an item is chosen
    QMenu* prepared = nullptr;  // already initialised for its next aboutToShow
};

// MEASUREITEMSTRUCT has no field for the menu, so the menu being measured is kept here while
// WM_MEASUREITEM is sent and MeasureMenuItemThroughMenu reads it; thread-local as each thread
// sends its own.
thread_local HMENU t_measuring = nullptr;

void Populate(QMenu* qm, HMENU menu, const std::shared_ptr<Track>& track);

// Sends WM_INITMENUPOPUP (when notifying) and builds the Qt items from the
// menu as the handlers left it.
void Prepare(QMenu* qm, HMENU menu, UINT index, const std::shared_ptr<Track>& track)
{
    // The low word of lParam is the pop-up's position in its parent menu; the high word stays 0.
    if (track->notify && IsWindow(track->owner))
        SendMessage(track->owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(static_cast<WORD>(index), 0));
    // Built after the message returns, so items the handler enabled, checked or renamed appear as
    // changed.
    Populate(qm, menu, track);
}

void Choose(const std::shared_ptr<Track>& track, UINT id)
{
    // Recorded before closing, since closing ends exec and TrackPopupMenu reads chosen right
    // after.
    track->chosen = id;
    // Posted, not sent, so the command runs after the menu has closed; a high word of 0 marks it
    // as coming from a menu.
    if (track->post && IsWindow(track->owner))
        PostMessage(track->owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    // A menu bar's Track has no top, and Qt closes its drop-downs itself.
    if (track->top)
        track->top->close();
}

// The menu font as a GDI font, for owner-drawn items: what Qt's menus show,
// never the DC's default bold system font.
HFONT MenuFont(const QWidget* menu)
{
    // Falls back to the application's QMenu font when there is no menu widget; the caller owns the
    // returned font and must delete it.
    const QFont font = menu ? menu->font() : QApplication::font("QMenu");
    LOGFONT lf{};
    LogFontOf(font, &lf);
    return CreateFontIndirect(&lf);
}

// An owner-drawn item: its size is what the owner measured, its pixels what
// the owner draws into a surface DC. Mouse events go to the menu, which
// highlights, opens and triggers it as any other item.
class OwnerDrawnItem : public QWidget {
public:
    // Measures once, at construction, by sending WM_MEASUREITEM with the item's id and data; the
    // size holds until Populate rebuilds the menu.
    OwnerDrawnItem(HMENU menu, UINT pos, HWND owner, QMenu* parentMenu, QAction* action)
        : QWidget(parentMenu), m_menu(menu), m_pos(pos), m_owner(owner), m_parentMenu(parentMenu), m_action(action)
    {
        // Mouse input passes through to the QMenu, which treats this widget's action as an
        // ordinary item.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Width and height start at 0, so an owner that ignores the message yields an empty size.
        MEASUREITEMSTRUCT mis{ODT_MENU, 0, 0, 0, 0, 0};
        if (auto rec = Rec(menu); rec && pos < rec->items.size()) {
            mis.itemID = rec->items[pos].id;
            mis.itemData = rec->items[pos].data;
        }
        // Saved and restored rather than cleared, so a measure nested inside another handler
        // leaves the outer value intact.
        HMENU saved = t_measuring;
        t_measuring = menu;
        SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        t_measuring = saved;
        // An answer of 0 wide and 20 high becomes 1 by 20 below; 0 by 0 stays empty.
        m_size = QSize(static_cast<int>(mis.itemWidth), static_cast<int>(mis.itemHeight));
        // A separator measures no width and takes the menu's; a menu leaves
        // out an item of no width, so it needs one pixel to be laid out.
        if (m_size.height() > 0)
            m_size.setWidth(std::max(m_size.width(), 1));
        // Room for the sub-menu arrow the menu draws beside the owner's part.
        if (auto rec = Rec(menu); rec && pos < rec->items.size() && rec->items[pos].sub)
            m_size.rwidth() += ArrowRect(m_size).width() + 2 * kArrowMargin;
        // The minimum keeps the layout from shrinking the item below what the owner asked; for a
        // 20-high pop-up item the arrow room added above is 8 + 2 * 3 = 14 pixels.
        setMinimumSize(m_size);
    }

    QSize sizeHint() const override { return m_size; }

protected:
    // Each paint reads the record again and asks the owner to draw the whole item (ODA_DRAWENTIRE)
    // into a fresh image, then copies it to the widget, so state changes show on the next paint.
    void paintEvent(QPaintEvent*) override
    {
        auto rec = Rec(m_menu);
        if (!rec || m_pos >= rec->items.size() || width() <= 0 || height() <= 0)
            return;
        const MenuItemRec& item = rec->items[m_pos];
        // At the screen's pixel density, as every window surface.
        const qreal dpr = devicePixelRatioF();
        // In device pixels: a 100 by 20 item at ratio 1.5 gets a 150 by 30 image, and
        // setDevicePixelRatio makes drawImage place it back at 100 by 20.
        QImage surface(dpr == 1 ? size() : (QSizeF(size()) * dpr).toSize(), QImage::Format_RGB32);
        surface.setDevicePixelRatio(dpr);
        const COLORREF menuColor = GetSysColor(COLOR_MENU);
        // Pre-filled with the menu colour, so parts the owner leaves unpainted look like menu
        // background.
        surface.fill(QColor(GetRValue(menuColor), GetGValue(menuColor), GetBValue(menuColor)));
        UINT state = 0;
        // Selection follows the menu's active action; the hovered connection in MakeQMenu repaints
        // when it moves.
        if (m_parentMenu && m_parentMenu->activeAction() == m_action)
            state |= ODS_SELECTED;
        if (item.state & MF_GRAYED)
            state |= ODS_GRAYED;
        if (item.state & MF_DISABLED)
            state |= ODS_DISABLED;
        if (item.state & MF_CHECKED)
            state |= ODS_CHECKED;
        // The font is selected back out before the DC is released and deleted only after that, in
        // reverse order of creation.
        HDC dc = CreateSurfaceDC(&surface, m_owner);
        HFONT font = MenuFont(m_parentMenu);
        HGDIOBJ oldFont = SelectObject(dc, font);
        // hwndItem carries the menu handle, which DrawMenuItemThroughMenu turns back into the
        // menu's CMenu.
        DRAWITEMSTRUCT dis{ODT_MENU, 0, item.id, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(m_menu), dc,
                           RECT{0, 0, width(), height()}, item.data};
        SendMessage(m_owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
        SelectObject(dc, oldFont);
        ReleaseSurfaceDC(dc);
        DeleteObject(font);
        QPainter painter(this);
        painter.drawImage(0, 0, surface);
        // Drawn over the owner's pixels, in the space the constructor added.
        if (item.sub)
            DrawSubMenuArrow(painter, state);
    }

private:
    static constexpr int kArrowMargin = 3;

    // As styles place a sub-menu arrow: a square half the item high at its
    // right end.
    static QRect ArrowRect(QSize item)
    {
        // A 120 by 20 item gives dim 8 and the rect (109, 6, 8, 8); items under 14 high still get
        // a side of 5.
        const int dim = std::max(5, (item.height() - 4) / 2);
        return QRect(item.width() - kArrowMargin - dim, (item.height() - dim) / 2, dim, dim);
    }

    // Windows draws the arrow of an owner-drawn pop-up item over what the
    // owner drew; here the application's style draws it, in the colour the
    // style gives a menu item's text in that state.
    void DrawSubMenuArrow(QPainter& painter, UINT state)
    {
        QStyleOption opt;
        opt.initFrom(m_parentMenu ? static_cast<QWidget*>(m_parentMenu) : this);
        opt.rect = ArrowRect(size());
        const bool enabled = !(state & (ODS_GRAYED | ODS_DISABLED));
        opt.state.setFlag(QStyle::State_Enabled, enabled);
        opt.state.setFlag(QStyle::State_Selected, (state & ODS_SELECTED) != 0);
        const QPalette& pal = opt.palette;
        const QColor color = !enabled ? pal.color(QPalette::Disabled, QPalette::Text)
                             : (state & ODS_SELECTED) ? pal.color(QPalette::HighlightedText)
                                                      : pal.color(QPalette::Text);
        // The same colour goes to all three roles, so the arrow takes it whichever role the style
        // paints with.
        opt.palette.setColor(QPalette::ButtonText, color);
        opt.palette.setColor(QPalette::WindowText, color);
        opt.palette.setColor(QPalette::Text, color);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowRight, &opt, &painter, this);
    }

    HMENU m_menu;
    // Index into m_menu's record; paintEvent checks it against the record's size before each use.
    UINT m_pos;
    HWND m_owner;
    QPointer<QMenu> m_parentMenu;
    // Compared with the parent's active action to decide ODS_SELECTED.
    QAction* m_action;
    QSize m_size;
};

// Whether a QMenu item text has c as its mnemonic ("&c", not "&&").
bool HasMnemonic(const QString& text, QChar c)
{
    // The loop stops one short of the end, as a trailing '&' names no character.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        // "&&" is a literal ampersand and both characters are skipped: in "A&&B" 'b' is no
        // mnemonic, while in "Fish && &Chips" 'c' is.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        // Case is ignored, so 'S' and 's' match "&Save" alike.
        if (text[i + 1].toLower() == c.toLower())
            return true;
    }
    return false;
}

// Keys no item of a menu answers go to the owner as WM_MENUCHAR.
class MenuCharFilter : public QObject {
public:
    // Parented to the menu, so it is deleted with it; the shared track keeps the owner reachable.
    MenuCharFilter(QMenu* menu, HMENU hmenu, std::shared_ptr<Track> track)
        : QObject(menu), m_menu(menu), m_hmenu(hmenu), m_track(std::move(track))
    {
    }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        // Only key presses on its own menu are handled; every other event passes on.
        if (obj != m_menu || e->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent*>(e)->text();
        // Only one printable character counts, so arrows, Escape and Enter stay with Qt.
        if (text.size() != 1 || !text[0].isPrint())
            return false;
        // If any item answers the key, Qt's own mnemonic handling runs.
        for (QAction* a : m_menu->actions())
            if (HasMnemonic(a->text(), text[0]))
                return false;
        const WORD ch = text[0].unicode();
        // wParam holds the character with MF_POPUP in its high word; lParam is the menu's handle.
        const LRESULT r = SendMessage(m_track->owner, WM_MENUCHAR, MAKEWPARAM(ch, MF_POPUP),
                                      reinterpret_cast<LPARAM>(m_hmenu));
        // The position indexes the QMenu's actions, which match the record's items one for one
        // because Populate adds an action for every item, separators included.
        const WORD pos = LOWORD(static_cast<DWORD>(r));
        const QList<QAction*> actions = m_menu->actions();
        switch (HIWORD(static_cast<DWORD>(r))) {
        case MNC_EXECUTE:
            // A disabled or out-of-range position still consumes the key, doing nothing.
            if (pos < actions.size() && actions[pos]->isEnabled()) {
                if (actions[pos]->menu()) {
                    // A pop-up item opens its pop-up, as the arrow key opens it.
                    m_menu->setActiveAction(actions[pos]);
                    QKeyEvent open(QEvent::KeyPress, m_menu->isRightToLeft() ? Qt::Key_Left : Qt::Key_Right,
                                   Qt::NoModifier);
                    QCoreApplication::sendEvent(m_menu, &open);
                } else {
                    actions[pos]->trigger();
                }
            }
            return true;
        case MNC_SELECT:
            if (pos < actions.size())
                m_menu->setActiveAction(actions[pos]);
            return true;
        case MNC_CLOSE:
            m_menu->close();
            return true;
        // Any other answer, such as 0, returns false so Qt handles the key.
        default:
            return false;
        }
    }

private:
    QMenu* m_menu;
    HMENU m_hmenu;
    std::shared_ptr<Track> m_track;
};

// barMenu: the menu bar this pop-up drops from, which is told first (WM_INITMENU).
QMenu* MakeQMenu(HMENU menu, UINT index, const std::shared_ptr<Track>& track, QWidget* parent, HMENU barMenu = nullptr)
{
    // Parented to the enclosing QMenu or menu bar when one is given, so it is deleted with it;
    // TrackPopupMenu passes none and owns its top menu itself.
    auto* qm = new QMenu(parent);
    // The handle is kept on the widget as a qulonglong property named qlafx_hmenu.
    qm->setProperty("qlafx_hmenu", QVariant::fromValue(reinterpret_cast<qulonglong>(menu)));
    qm->installEventFilter(new MenuCharFilter(qm, menu, track));
    // Runs on every showing, so each opening rebuilds the items from the record.
    QObject::connect(qm, &QMenu::aboutToShow, qm, [qm, menu, index, track, barMenu] {
        // TrackPopupMenu has already built this menu; the mark is used once and cleared, so a
        // later opening notifies again.
        if (track->prepared == qm) {
            track->prepared = nullptr;
            return;
        }
        // Only a menu bar's drop-down sends WM_INITMENU, naming the bar's menu, before its
        // WM_INITMENUPOPUP.
        if (barMenu && track->notify && IsWindow(track->owner))
            SendMessage(track->owner, WM_INITMENU, reinterpret_cast<WPARAM>(barMenu), 0);
        Prepare(qm, menu, index, track);
    });
    // Owner-drawn items show their selection as the pointer moves.
    QObject::connect(qm, &QMenu::hovered, qm, [qm](QAction*) {
        // Every owner-drawn widget is repainted, which redraws the item losing the selection as
        // well as the one gaining it.
        for (QAction* a : qm->actions())
            if (auto* wa = qobject_cast<QWidgetAction*>(a); wa && wa->defaultWidget())
                wa->defaultWidget()->update();
    });
    return qm;
}

void Populate(QMenu* qm, HMENU menu, const std::shared_ptr<Track>& track)
{
    // Sub-menus of an earlier build are children of qm, not of their actions, so clear leaves
    // them; deleteLater removes them once control returns to the event loop.
    for (QMenu* old : qm->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    qm->clear();
    auto rec = Rec(menu);
    if (!rec)
        return;
    for (UINT i = 0; i < rec->items.size(); ++i) {
        // A copy, not a reference: building an owner-drawn item sends WM_MEASUREITEM, and a
        // handler that edits this menu could move the vector's elements.
        const MenuItemRec item = rec->items[i];
        QAction* action = nullptr;
        if (item.type & MFT_OWNERDRAW) {
            auto* wa = new QWidgetAction(qm);
            wa->setDefaultWidget(new OwnerDrawnItem(menu, i, track->owner, qm, wa));
            // Its owner draws it, yet it stays a separator: the arrows pass it.
            wa->setSeparator((item.type & MFT_SEPARATOR) != 0);
            action = wa;
            qm->addAction(action);
        } else if (item.type & MFT_SEPARATOR) {
            qm->addSeparator();
            continue;
        } else {
            action = qm->addAction(QString::fromUtf8(item.text.c_str()));
        }
        // Enabled only when neither MF_GRAYED nor MF_DISABLED is set.
        action->setEnabled(Enabled(item));
        // Only checked items become checkable, so unchecked ones draw no check box.
        if (item.state & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
            // The style draws a radio item's mark as a bullet.
            if (item.type & MFT_RADIOCHECK)
                (new QActionGroup(action))->addAction(action);
        }
        // A pop-up item opens its sub-menu and sends no command; i becomes the position that
        // sub-menu reports in WM_INITMENUPOPUP.
        if (item.sub) {
            action->setMenu(MakeQMenu(item.sub, i, track, qm));
            continue;
        }
        // An owner-drawn separator gets no command.
        if (item.type & MFT_SEPARATOR)
            continue;
        const UINT id = item.id;
        // The lambda holds the track, keeping it alive as long as the action.
        QObject::connect(action, &QAction::triggered, qm, [track, id] { Choose(track, id); });
    }
}

// The enabled command id anywhere in the tree.
bool HasEnabledCommand(HMENU menu, UINT id, int depth = 0)
{
    // A disabled pop-up hides every command inside it and separators never count; depth is capped
    // as in FindByCommand.
    auto rec = Rec(menu);
    if (!rec || depth > 32)
        return false;
    for (const MenuItemRec& item : rec->items) {
        if (!Enabled(item) || (item.type & MFT_SEPARATOR))
            continue;
        if (item.sub ? HasEnabledCommand(item.sub, id, depth + 1) : item.id == id)
            return true;
    }
    return false;
}

// Empty until SetPopupMenuHook is called; while empty, TrackPopupMenu shows menus itself.
PopupMenuHook& Hook()
{
    static PopupMenuHook hook;
    return hook;
}

// ---- menu bars ----

class MenuBarFollower : public QObject {
public:
    // Parented to the bar so it is deleted with it; it watches the window's events without
    // consuming any.
    MenuBarFollower(QMenuBar* bar, QWidget* window) : QObject(bar), m_bar(bar) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        // Keeps the bar across the top of the window at its preferred height after every resize.
        if (e->type() == QEvent::Resize)
            if (auto* w = qobject_cast<QWidget*>(obj))
                m_bar->setGeometry(0, 0, w->width(), m_bar->sizeHint().height());
        return false;
    }

private:
    QMenuBar* m_bar;
};

// Found by object name among the window's direct children; BuildBar reuses that one bar instead of
// making another.
QMenuBar* FindBar(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    return w ? w->findChild<QMenuBar*>("qlafx_menubar", Qt::FindDirectChildrenOnly) : nullptr;
}

// Rebuilds a window's Qt bar from its record; SetMenu, DrawMenuBar and DestroyMenu call it, so
// item changes reach the bar only through one of them.
void BuildBar(HWND hwnd, HMENU menu)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return;
    QMenuBar* bar = FindBar(hwnd);
    // A null menu removes the bar entirely.
    if (!menu) {
        delete bar;
        return;
    }
    if (!bar) {
        bar = new QMenuBar(w);
        bar->setObjectName("qlafx_menubar");
        // Drawn inside the window as a widget rather than handed to a native menu bar.
        bar->setNativeMenuBar(false);
        new MenuBarFollower(bar, w);
    }
    for (QMenu* old : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    bar->clear();
    // A fresh Track per build, with notify and post on and no top menu, kept alive by the bar's
    // lambdas and drop-downs.
    auto track = std::make_shared<Track>();
    track->owner = hwnd;
    auto rec = Rec(menu);
    for (UINT i = 0; rec && i < rec->items.size(); ++i) {
        const MenuItemRec& item = rec->items[i];
        // Separators are skipped on the bar, so bar actions need not line up with item positions,
        // while each drop-down still gets its record position i.
        if (item.type & MFT_SEPARATOR)
            continue;
        QAction* action = nullptr;
        if (item.sub) {
            QMenu* qm = MakeQMenu(item.sub, i, track, bar, menu);
            qm->setTitle(QString::fromUtf8(item.text.c_str()));
            action = bar->addMenu(qm);
        } else {
            action = bar->addAction(QString::fromUtf8(item.text.c_str()));
            const UINT id = item.id;
            QObject::connect(action, &QAction::triggered, bar, [track, id] { Choose(track, id); });
        }
        action->setEnabled(Enabled(item));
    }
    // Positioned now, since the follower reacts only to later resizes.
    bar->setGeometry(0, 0, w->width(), bar->sizeHint().height());
    // Raised above the window's other children so they do not cover it.
    bar->raise();
    bar->show();
}

}  // namespace

// Encodes a compiled MenuTable as a menu template with version 0 and no extra header bytes, the
// form MenuFromTemplate reads.
std::vector<BYTE> MenuTemplateBytes(const MenuTable& table)
{
    std::vector<BYTE> out;
    PutWord(out, 0);  // version
    PutWord(out, 0);  // extra header bytes
    PutLevel(out, table.items);
    return out;
}

HMENU MenuFromTemplate(const BYTE* data, size_t size)
{
    TemplateReader r{data, size};
    WORD version = 0, headerSize = 0;
    // Only version 0 is accepted, and the extra header bytes must fit in what is left.
    if (!data || !r.Word(version) || !r.Word(headerSize) || version != 0 || headerSize > size - r.pos)
        return nullptr;
    r.pos += headerSize;
    HMENU menu = ::CreateMenu();
    // A template with nothing after its header gives an empty menu; on a parse failure DestroyMenu
    // also destroys the sub-menus already attached.
    if (r.pos < size && !ReadLevel(r, menu, 0)) {
        ::DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}

// Replaces any earlier hook; an empty function brings back normal display.
void SetPopupMenuHook(PopupMenuHook hook) { Hook() = std::move(hook); }

QMenuBar* MenuBarOf(HWND hwnd) { return FindBar(hwnd); }

bool OpenMenuBarByMnemonic(HWND hwnd, UINT c)
{
    QMenuBar* bar = FindBar(hwnd);
    // c must be a nonzero UTF-16 code unit to fit a QChar.
    if (!bar || c == 0 || c > 0xFFFF)
        return false;
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->isEnabled() && HasMnemonic(a->text(), QChar(static_cast<char16_t>(c)))) {
            bar->setActiveAction(a);
            return true;
        }
    return false;
}

// 0 when the window has no bar.
int MenuBarHeight(HWND hwnd)
{
    QMenuBar* bar = FindBar(hwnd);
    return bar ? bar->height() : 0;
}

// Lets an owner's WM_DRAWITEM handler pass a menu item to the menu's permanent CMenu; with no
// permanent CMenu it returns FALSE and the handler must draw the item itself.
BOOL DrawMenuItemThroughMenu(LPDRAWITEMSTRUCT dis)
{
    if (!dis || dis->CtlType != ODT_MENU)
        return FALSE;
    CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(dis->hwndItem));
    if (!menu)
        return FALSE;
    menu->DrawItem(dis);
    return TRUE;
}

BOOL MeasureMenuItemThroughMenu(LPMEASUREITEMSTRUCT mis)
{
    if (!mis || mis->CtlType != ODT_MENU)
        return FALSE;
    // t_measuring names a menu only while OwnerDrawnItem sends WM_MEASUREITEM; at other times it
    // is null and this returns FALSE.
    CMenu* menu = CMenu::FromHandlePermanent(t_measuring);
    if (!menu)
        return FALSE;
    menu->MeasureItem(mis);
    return TRUE;
}

CMenu* MenuFromHandle(HMENU menu) { return CMenu::FromHandle(menu); }

}  // namespace qlafx

using namespace qlafx;

// ---- resources ----
HRSRC FindResource(HMODULE, LPCSTR name, LPCSTR type)
{
    // Only menu resources are served; LoadMenu asks for RT_MENU, whose integer id is 4.
    if (ResourceId(type) != 4)
        return nullptr;
    const UINT id = ResourceId(name);
    const MenuTable* table = id ? FindMenu(id) : nullptr;
    if (!table)
        return nullptr;
    std::lock_guard lock(g_lock);
    // The HRSRC is the block's address, which stays valid for the run since blocks are never
    // erased.
    auto& block = Blocks()[table];
    if (!block) {
        block = std::make_unique<ResourceBlock>();
        block->bytes = MenuTemplateBytes(*table);
    }
    return reinterpret_cast<HRSRC>(block.get());
}

// Copies the bytes into fixed global memory once per block; later calls return the same HGLOBAL.
HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (!resource)
        return nullptr;
    auto* block = reinterpret_cast<ResourceBlock*>(resource);
    std::lock_guard lock(g_lock);
    if (!block->global) {
        block->global = GlobalAlloc(GMEM_FIXED, block->bytes.size());
        if (block->global)
            std::memcpy(GlobalLock(block->global), block->bytes.data(), block->bytes.size());
    }
    return block->global;
}

LPVOID LockResource(HGLOBAL data) { return data ? GlobalLock(data) : nullptr; }

// The template's byte count, which MenuFromTemplate uses as its read limit.
DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource ? static_cast<DWORD>(reinterpret_cast<ResourceBlock*>(resource)->bytes.size()) : 0;
}

// Resource memory stays for the run, so nothing is freed here.
BOOL FreeResource(HGLOBAL) { return FALSE; }

// ---- menus ----
HMENU CreateMenu() { return NewMenu(false); }
// The two kinds differ only in the popup flag, which MakeItem also sets when a menu becomes a
// sub-menu.
HMENU CreatePopupMenu() { return NewMenu(true); }

// True for any handle still in the map, attached to anything or not.
BOOL IsMenu(HMENU menu) { return Rec(menu) != nullptr; }

// Erases under the lock, then works on its copy of the record with the lock released, since
// destroying sub-menus calls DestroyMenu again and the mutex is not recursive.
BOOL DestroyMenu(HMENU menu)
{
    std::shared_ptr<MenuRec> rec;
    {
        std::lock_guard lock(g_lock);
        auto it = Menus().find(menu);
        if (it == Menus().end())
            return FALSE;
        rec = it->second;
        Menus().erase(it);
    }
    // Sub-menus are destroyed recursively; one already gone just returns FALSE, which is ignored.
    for (const MenuItemRec& item : rec->items)
        if (item.sub)
            DestroyMenu(item.sub);
    // Clearing the CMenu handles keeps their destructors from destroying a handle that no longer
    // exists.
    if (rec->permanent)
        rec->permanent->m_hMenu = nullptr;
    if (auto it = TempMenus().find(menu); it != TempMenus().end()) {
        it->second->m_hMenu = nullptr;
        TempMenus().erase(it);
    }
    // Windows are collected first, since erasing from WindowMenus while walking it would break the
    // loop; each affected window loses its Qt bar.
    std::vector<HWND> bars;
    for (auto& [hwnd, m] : WindowMenus())
        if (m == menu)
            bars.push_back(hwnd);
    for (HWND hwnd : bars) {
        WindowMenus().erase(hwnd);
        BuildBar(hwnd, nullptr);
    }
    return TRUE;
}

// Template bytes that fail to parse give null, as MenuFromTemplate decides.
HMENU LoadMenu(HINSTANCE instance, LPCSTR name)
{
    HRSRC res = FindResource(instance, name, RT_MENU);
    if (!res)
        return nullptr;
    const void* data = LockResource(LoadResource(instance, res));
    return MenuFromTemplate(static_cast<const BYTE*>(data), SizeofResource(instance, res));
}

HMENU LoadMenuIndirect(const void* menuTemplate)
{
    // Windows takes the caller's word for the template's extent.
    return MenuFromTemplate(static_cast<const BYTE*>(menuTemplate), SIZE_MAX / 2);
}

// The item is fully built before the menu changes, so a failed MakeItem leaves the menu as it was.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    auto rec = Rec(menu);
    MenuItemRec item;
    if (!rec || !MakeItem(flags, idNewItem, newItem, item))
        return FALSE;
    rec->items.push_back(std::move(item));
    return TRUE;
}

// Before the item at a position (past the end appends) or before a command's
// item in whichever pop-up holds it.
static BOOL InsertItem(HMENU menu, UINT position, bool byPosition, MenuItemRec item)
{
    if (byPosition) {
        auto rec = Rec(menu);
        if (!rec)
            return FALSE;
        // With 3 items, position 1 inserts before the second and position 10 appends as the
        // fourth.
        const size_t at = std::min<size_t>(position, rec->items.size());
        rec->items.insert(rec->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        return TRUE;
    }
    // By command the item goes before that command in whichever menu holds it; a missing command
    // fails.
    Found f;
    if (!FindByCommand(menu, position, f))
        return FALSE;
    f.menu->items.insert(f.menu->items.begin() + static_cast<std::ptrdiff_t>(f.index), std::move(item));
    return TRUE;
}

// The flags serve twice: MakeItem reads the content bits, InsertItem the MF_BYPOSITION bit.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    MenuItemRec item;
    if (!MakeItem(flags, idNewItem, newItem, item))
        return FALSE;
    return InsertItem(menu, position, (flags & MF_BYPOSITION) != 0, std::move(item));
}

// Replaces the item wholesale but keeps its check-mark bitmaps, and keeps its data unless the new
// item is owner-drawn and brings its own.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    Found f;
    MenuItemRec item;
    if (!FindItem(menu, position, flags, f) || !MakeItem(flags, idNewItem, newItem, item))
        return FALSE;
    MenuItemRec& old = f.menu->items[f.index];
    const HMENU oldSub = old.sub;
    item.checked = old.checked;
    item.unchecked = old.unchecked;
    if (!(flags & MF_OWNERDRAW))
        item.data = old.data;
    old = std::move(item);
    // The pop-up an item no longer opens goes, as on Windows.
    if (oldSub && oldSub != old.sub)
        DestroyMenu(oldSub);
    return TRUE;
}

// Shared by DeleteMenu and RemoveMenu; only DeleteMenu destroys the item's sub-menu, RemoveMenu
// leaves it to the caller.
static BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroy)
{
    Found f;
    if (!FindItem(menu, position, flags, f))
        return FALSE;
    // Read before erasing, as the item is gone afterwards.
    const HMENU sub = f.menu->items[f.index].sub;
    f.menu->items.erase(f.menu->items.begin() + static_cast<std::ptrdiff_t>(f.index));
    if (destroy && sub)
        DestroyMenu(sub);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }

int GetMenuItemCount(HMENU menu)
{
    auto rec = Rec(menu);
    // -1 for an unknown handle.
    return rec ? static_cast<int>(rec->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos)
{
    auto rec = Rec(menu);
    // Pop-up items give -1, as do unknown handles and positions out of range.
    if (!rec || pos < 0 || static_cast<size_t>(pos) >= rec->items.size() || rec->items[pos].sub)
        return static_cast<UINT>(-1);
    const MenuItemRec& item = rec->items[pos];
    // Separators report 0 whatever id they were given.
    return (item.type & MFT_SEPARATOR) ? 0 : item.id;
}

HMENU GetSubMenu(HMENU menu, int pos)
{
    auto rec = Rec(menu);
    if (!rec || pos < 0 || static_cast<size_t>(pos) >= rec->items.size())
        return nullptr;
    return rec->items[pos].sub;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags)
{
    Found f;
    if (!FindItem(menu, item, flags, f))
        return 0;
    const std::string& text = f.menu->items[f.index].text;
    // With no buffer or a non-positive count it returns the text's length in UTF-8 bytes;
    // otherwise it returns what CopyWindowText returns.
    if (!buffer || maxCount <= 0)
        return static_cast<int>(text.size());
    return static_cast<int>(CopyWindowText(text, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    Found f;
    // -1 when the item is not found.
    if (!FindItem(menu, item, flags, f))
        return static_cast<UINT>(-1);
    return ItemFlags(f.menu->items[f.index]);
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    Found f;
    if (!FindItem(menu, item, enable, f))
        return -1;
    UINT& state = f.menu->items[f.index].state;
    // Returns the previous MF_GRAYED and MF_DISABLED bits: a grayed item being enabled returns
    // MF_GRAYED. The enable flags also pick the lookup mode through MF_BYPOSITION.
    const UINT old = state & (MF_GRAYED | MF_DISABLED);
    state = (state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    Found f;
    if (!FindItem(menu, item, check, f))
        return static_cast<DWORD>(-1);
    UINT& state = f.menu->items[f.index].state;
    // Returns MF_CHECKED or 0 for the previous check mark, and -1 as a DWORD when the item is not
    // found.
    const DWORD old = state & MF_CHECKED;
    state = (state & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    if (flags & MF_BYPOSITION) {
        auto rec = Rec(menu);
        // With first 2, last 4 and check 3, item 3 gets a checked radio mark and items 2 and 4
        // lose their check; the range and check must lie inside the menu.
        if (!rec || first > last || last >= rec->items.size() || check < first || check > last)
            return FALSE;
        for (UINT i = first; i <= last; ++i) {
            MenuItemRec& item = rec->items[i];
            if (i == check) {
                item.state |= MF_CHECKED;
                item.type |= MFT_RADIOCHECK;
            } else {
                item.state &= ~MF_CHECKED;
            }
        }
        return TRUE;
    }
    // By command, the menu holding check is found anywhere in the tree, and then only that menu's
    // command items with ids from first to last change.
    Found f;
    if (!FindByCommand(menu, check, f))
        return FALSE;
    for (MenuItemRec& item : f.menu->items) {
        if (item.sub || item.id < first || item.id > last)
            continue;
        if (item.id == check) {
            item.state |= MF_CHECKED;
            item.type |= MFT_RADIOCHECK;
        } else {
            item.state &= ~MF_CHECKED;
        }
    }
    return TRUE;
}

BOOL SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked)
{
    Found f;
    if (!FindItem(menu, position, flags, f))
        return FALSE;
    f.menu->items[f.index].unchecked = unchecked;
    f.menu->items[f.index].checked = checked;
    return TRUE;
}

BOOL GetMenuItemInfo(HMENU menu, UINT itemId, BOOL byPosition, LPMENUITEMINFO info)
{
    Found f;
    if (!info || !FindItem(menu, itemId, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, f))
        return FALSE;
    const MenuItemRec& item = f.menu->items[f.index];
    // Only the fields fMask asks for are filled.
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
        info->fType = item.type;
    if (info->fMask & MIIM_STATE)
        info->fState = item.state;
    if (info->fMask & MIIM_ID)
        info->wID = item.id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = item.sub;
    if (info->fMask & MIIM_CHECKMARKS) {
        info->hbmpChecked = item.checked;
        info->hbmpUnchecked = item.unchecked;
    }
    if (info->fMask & MIIM_DATA)
        info->dwItemData = item.data;
    if (info->fMask & MIIM_BITMAP)
        info->hbmpItem = item.bitmap;
    // Text is copied only for text items; with no buffer or a cch of 0, cch receives the text's
    // length instead.
    if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && !(item.type & (MFT_OWNERDRAW | MFT_SEPARATOR | MFT_BITMAP))) {
        if (info->dwTypeData && info->cch > 0)
            info->cch = static_cast<UINT>(
                CopyWindowText(item.text, info->cch, reinterpret_cast<LPARAM>(info->dwTypeData)));
        else
            info->cch = static_cast<UINT>(item.text.size());
    }
    return TRUE;
}

// Applies only the fields named in fMask and leaves the others as they are.
static void ApplyItemInfo(MenuItemRec& item, LPCMENUITEMINFO info)
{
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) {
        // MF_POPUP is dropped, since the sub-menu comes only from MIIM_SUBMENU.
        item.type = info->fType & ~MF_POPUP;
        // With MIIM_TYPE, dwTypeData holds a bitmap handle for bitmap items and the text for plain
        // ones.
        if ((info->fMask & MIIM_TYPE) && (item.type & MFT_BITMAP))
            item.bitmap = reinterpret_cast<HBITMAP>(info->dwTypeData);
        else if ((info->fMask & MIIM_TYPE) && !(item.type & (MFT_OWNERDRAW | MFT_SEPARATOR)))
            item.text = info->dwTypeData ? info->dwTypeData : "";
    }
    if (info->fMask & MIIM_STRING)
        item.text = info->dwTypeData ? info->dwTypeData : "";
    // Only the grayed, checked, highlighted and default bits are kept.
    if (info->fMask & MIIM_STATE)
        item.state = info->fState & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
    if (info->fMask & MIIM_ID)
        item.id = info->wID;
    if (info->fMask & MIIM_SUBMENU) {
        // An unknown handle clears the sub-menu, so the item becomes a command item.
        item.sub = Rec(info->hSubMenu) ? info->hSubMenu : nullptr;
        if (auto sub = Rec(item.sub))
            sub->popup = true;
    }
    if (info->fMask & MIIM_CHECKMARKS) {
        item.checked = info->hbmpChecked;
        item.unchecked = info->hbmpUnchecked;
    }
    if (info->fMask & MIIM_DATA)
        item.data = info->dwItemData;
    if (info->fMask & MIIM_BITMAP)
        item.bitmap = info->hbmpItem;
}

BOOL SetMenuItemInfo(HMENU menu, UINT itemId, BOOL byPosition, LPCMENUITEMINFO info)
{
    Found f;
    if (!info || !FindItem(menu, itemId, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, f))
        return FALSE;
    ApplyItemInfo(f.menu->items[f.index], info);
    return TRUE;
}

BOOL InsertMenuItem(HMENU menu, UINT itemId, BOOL byPosition, LPCMENUITEMINFO info)
{
    if (!info)
        return FALSE;
    MenuItemRec item;
    // Starts from an empty item; unlike InsertMenu, an unknown MIIM_SUBMENU handle still inserts
    // the item, as a command item.
    ApplyItemInfo(item, info);
    return InsertItem(menu, itemId, byPosition != FALSE, std::move(item));
}

BOOL HiliteMenuItem(HWND, HMENU menu, UINT item, UINT hilite)
{
    Found f;
    if (!FindItem(menu, item, hilite, f))
        return FALSE;
    UINT& state = f.menu->items[f.index].state;
    // Only the MF_HILITE bit changes; the window argument is not read.
    state = (state & ~MF_HILITE) | (hilite & MF_HILITE);
    return TRUE;
}

// Shows menu modally at (x, y) for owner and returns after it closes. Unless TPM_NONOTIFY is
// given, the owner gets WM_ENTERMENULOOP, WM_INITMENU and WM_INITMENUPOPUP before the menu shows
// and WM_EXITMENULOOP after.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, LPCRECT)
{
    if (!Rec(menu) || !IsWindow(owner))
        return FALSE;
    auto track = std::make_shared<Track>();
    track->owner = owner;
    track->notify = !(flags & TPM_NONOTIFY);
    // With TPM_RETURNCMD nothing is posted; the chosen id is returned instead.
    track->post = !(flags & TPM_RETURNCMD);
    // No parent: the unique_ptr deletes the menu, and its sub-menus with it, on return.
    std::unique_ptr<QMenu> qm(MakeQMenu(menu, 0, track, nullptr));
    track->top = qm.get();
    if (track->notify) {
        SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    }
    // Built before showing, so sizeHint below measures the final items.
    Prepare(qm.get(), menu, 0, track);
    // Prepared already: showing it now must not tell the owner again.
    track->prepared = qm.get();
    // A set hook replaces display: it gets the prepared QMenu and returns a command id, which
    // counts only if an enabled item in the tree has it.
    if (Hook()) {
        const UINT id = Hook()(menu, qm.get());
        if (id != 0 && HasEnabledCommand(menu, id))
            Choose(track, id);
    } else {
        // The anchor moves by the menu's size: TPM_RIGHTALIGN with a 150-wide menu at x 400 puts
        // its left edge at 250.
        const QSize size = qm->sizeHint();
        if (flags & TPM_RIGHTALIGN)
            x -= size.width();
        else if (flags & TPM_CENTERALIGN)
            x -= size.width() / 2;
        if (flags & TPM_BOTTOMALIGN)
            y -= size.height();
        else if (flags & TPM_VCENTERALIGN)
            y -= size.height() / 2;
        // exec runs a nested event loop until the menu closes by a choice, Escape or a click
        // outside.
        qm->exec(QPoint(x, y));
    }
    // Checked again, since handlers run during the loop may have destroyed the owner.
    if (track->notify && IsWindow(owner))
        SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    // 0 when nothing was chosen.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(track->chosen);
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return nullptr;
    // The handle SetMenu stored; DestroyMenu removes the entry when that menu is destroyed.
    auto it = WindowMenus().find(hwnd);
    return it == WindowMenus().end() ? nullptr : it->second;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    // Child windows cannot have a menu bar; a null menu removes the current one.
    if (!IsWindow(hwnd) || (menu && !Rec(menu)) || (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD))
        return FALSE;
    if (menu)
        WindowMenus()[hwnd] = menu;
    else
        WindowMenus().erase(hwnd);
    // The previous menu stays alive; only the bar is replaced.
    BuildBar(hwnd, menu);
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // Needed after editing a window's menu, since the bar is built from the record and does not
    // follow later changes.
    BuildBar(hwnd, GetMenu(hwnd));
    return TRUE;
}

// One system menu per window, made on first request with restore, minimize, maximize and close
// items.
HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    if (!IsWindow(hwnd))
        return nullptr;
    auto it = SystemMenus().find(hwnd);
    // Reverting destroys the window's copy and returns null, so the next request builds a fresh
    // default.
    if (revert) {
        if (it != SystemMenus().end()) {
            DestroyMenu(it->second);
            SystemMenus().erase(it);
        }
        return nullptr;
    }
    // A copy destroyed elsewhere is replaced, not returned.
    if (it != SystemMenus().end() && IsMenu(it->second))
        return it->second;
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    SystemMenus()[hwnd] = menu;
    return menu;
}

// Shows the system menu GetSystemMenu made and sends the chosen SC_ command as WM_SYSCOMMAND with
// the point in lParam; false when the window has none yet.
bool qlafx::TrackSystemMenu(HWND hwnd, int x, int y)
{
    auto it = SystemMenus().find(hwnd);
    if (!IsWindow(hwnd) || it == SystemMenus().end() || !IsMenu(it->second))
        return false;
    // No WM_INITMENUPOPUP: command updating would gray the SC_ items.
    const UINT id = static_cast<UINT>(TrackPopupMenu(it->second, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, hwnd, nullptr));
    if (id && IsWindow(hwnd))
        SendMessage(hwnd, WM_SYSCOMMAND, id, MAKELPARAM(x, y));
    return true;
}

// ---- accelerators ----
HACCEL LoadAccelerators(HINSTANCE, LPCSTR name)
{
    // Only tables named by number or "#number" are found.
    const UINT id = ResourceId(name);
    const AcceleratorTable* table = id ? FindAccelerators(id) : nullptr;
    if (!table)
        return nullptr;
    {
        // Lookup and creation take the lock separately, since NewAccel takes it itself.
        std::lock_guard lock(g_lock);
        auto it = LoadedAccels().find(table);
        if (it != LoadedAccels().end())
            return it->second;
    }
    HACCEL h = NewAccel(table->entries);
    std::lock_guard lock(g_lock);
    LoadedAccels()[table] = h;
    return h;
}

HACCEL CreateAcceleratorTable(LPACCEL entries, int count)
{
    if (!entries || count <= 0)
        return nullptr;
    // The entries are copied, so the caller's array can be freed afterwards.
    return NewAccel(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL accel)
{
    std::lock_guard lock(g_lock);
    for (const auto& [table, h] : LoadedAccels())
        if (h == accel)
            return TRUE;  // loaded tables live for the run
    return AccelTables().erase(accel) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL accel, LPACCEL out, int count)
{
    std::lock_guard lock(g_lock);
    auto it = AccelTables().find(accel);
    if (it == AccelTables().end())
        return 0;
    const int n = static_cast<int>(it->second.size());
    // Without a buffer it returns the entry count; otherwise 5 entries with count 3 copy 3, and a
    // negative count copies none.
    if (!out)
        return n;
    const int copied = std::min(n, std::max(count, 0));
    std::copy_n(it->second.begin(), copied, out);
    return copied;
}

namespace {

// The keys a text field edits with: copy, cut, paste, undo and select all,
// by letter or by Insert and Delete, and their characters.
bool IsEditingKey(const MSG& msg, bool shift, bool ctrl, bool alt)
{
    // Alt combinations are never editing keys, so Alt accelerators always apply.
    if (alt)
        return false;
    if (msg.message == WM_CHAR)
        return msg.wParam == 1 || msg.wParam == 3 || msg.wParam == 8 || msg.wParam == 22 || msg.wParam == 24 ||
               msg.wParam == 26;
    const WPARAM key = msg.wParam;
    // Ctrl with A, C, V, X or Z; Insert with exactly one of Ctrl and Shift; Delete and Backspace
    // with any modifier but Alt.
    if (ctrl && !shift && (key == 'A' || key == 'C' || key == 'V' || key == 'X' || key == 'Z'))
        return true;
    if (key == VK_INSERT)
        return ctrl != shift;
    return key == VK_DELETE || key == VK_BACK;
}

// A text field with the focus gets its own editing keys before the
// window's accelerators, as in a dialog, where the dialog takes them.
bool KeptByTextField(const MSG& msg, bool shift, bool ctrl, bool alt)
{
    // A focused window answering WM_GETDLGCODE with DLGC_HASSETSEL counts as a text field and
    // keeps the key.
    return msg.hwnd && IsEditingKey(msg, shift, ctrl, alt) &&
           (SendMessage(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) & DLGC_HASSETSEL);
}

}  // namespace

// Returns 1 when an entry matched, whether or not the command was sent.
int TranslateAccelerator(HWND hwnd, HACCEL accel, LPMSG msg)
{
    if (!msg || !IsWindow(hwnd))
        return 0;
    // Only key-down and character messages can match; key-up messages never do.
    const bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    const bool charMsg = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyDown && !charMsg)
        return 0;
    // Entries are copied and the lock released before sending, so a command handler can create or
    // destroy tables.
    std::vector<ACCEL> entries;
    {
        std::lock_guard lock(g_lock);
        auto it = AccelTables().find(accel);
        if (it == AccelTables().end())
            return 0;
        entries = it->second;
    }
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // The SYS messages count as Alt even when the key state does not show it.
    const bool alt = GetKeyState(VK_MENU) < 0 || msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR;
    if (KeptByTextField(*msg, shift, ctrl, alt))
        return 0;
    for (const ACCEL& a : entries) {
        bool match;
        // Virtual-key entries match key-downs only and need Shift, Ctrl and Alt exactly as
        // pressed, so Ctrl+S does not fire on Ctrl+Shift+S; character entries check only Alt. The
        // first matching entry wins.
        if (a.fVirt & FVIRTKEY)
            match = keyDown && a.key == msg->wParam && ((a.fVirt & FSHIFT) != 0) == shift &&
                    ((a.fVirt & FCONTROL) != 0) == ctrl && ((a.fVirt & FALT) != 0) == alt;
        else
            match = charMsg && a.key == msg->wParam && ((a.fVirt & FALT) != 0) == alt;
        if (!match)
            continue;
        // A disabled window gets no command, yet the key is still taken; a high word of 1 marks
        // the command as coming from an accelerator.
        if (IsWindowEnabled(hwnd))
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

// ---- CWnd's menu functions ----
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
// A null pMenu removes the window's bar.
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

// ---- CMenu ----
IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu()
{
    // Only the CMenu attached as permanent destroys its menu; temporary or detached objects leave
    // it.
    if (m_hMenu && FromHandlePermanent(m_hMenu) == this)
        ::DestroyMenu(m_hMenu);
}

CMenu* CMenu::FromHandlePermanent(HMENU hMenu)
{
    auto rec = Rec(hMenu);
    return rec ? rec->permanent : nullptr;
}

// The permanent object when one is attached, otherwise a temporary one kept per thread until
// DeleteTempMap or DestroyMenu; null for unknown handles.
CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu || !IsMenu(hMenu))
        return nullptr;
    if (CMenu* permanent = FromHandlePermanent(hMenu))
        return permanent;
    auto& temp = TempMenus()[hMenu];
    if (!temp) {
        temp = std::make_unique<CMenu>();
        temp->m_hMenu = hMenu;
    }
    return temp.get();
}

void CMenu::DeleteTempMap()
{
    // Handles are cleared before the objects are freed, so their destructors destroy no menu.
    for (auto& [h, menu] : TempMenus())
        menu->m_hMenu = nullptr;
    TempMenus().clear();
}

BOOL CMenu::Attach(HMENU hMenu)
{
    auto rec = Rec(hMenu);
    // Fails when this object already holds a handle or the handle is unknown; attaching another
    // object to the same handle moves the permanent link to it.
    if (!rec || m_hMenu)
        return FALSE;
    m_hMenu = hMenu;
    rec->permanent = this;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    // The link is cleared only if it still points here; the menu itself survives.
    if (auto rec = Rec(h); rec && rec->permanent == this)
        rec->permanent = nullptr;
    m_hMenu = nullptr;
    return h;
}

// These return FALSE when the Win32 call gives null, since Attach rejects unknown handles.
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) { return Attach(::LoadMenu(AfxGetResourceHandle(), lpszResourceName)); }
BOOL CMenu::LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }
BOOL CMenu::LoadMenuIndirect(const void* lpMenuTemplate) { return Attach(::LoadMenuIndirect(lpMenuTemplate)); }

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Detaching first clears the permanent link, so DestroyMenu finds no CMenu handle left to
    // clear.
    return ::DestroyMenu(Detach());
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem)
{
    return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem)
{
    return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem)
{
    return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}
BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags)
{
    return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}
BOOL CMenu::SetMenuItemBitmaps(UINT nPosition, UINT nFlags, const CBitmap* pBmpUnchecked, const CBitmap* pBmpChecked)
{
    return ::SetMenuItemBitmaps(m_hMenu, nPosition, nFlags, pBmpUnchecked ? HBITMAP(*pBmpUnchecked) : nullptr,
                                pBmpChecked ? HBITMAP(*pBmpChecked) : nullptr);
}
// An unknown handle's -1 becomes the largest UINT.
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
int CMenu::GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const
{
    return ::GetMenuString(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    // Measures with a null buffer, fetches into a buffer one byte longer for the terminator, then
    // trims to the measured length.
    const int n = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    ::GetMenuString(m_hMenu, nIDItem, s.data(), n + 1, nFlags);
    s.resize(static_cast<size_t>(n));
    rString = CString(s.c_str());
    return n;
}
BOOL CMenu::GetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos)
{
    return ::GetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
BOOL CMenu::SetMenuItemInfo(UINT uItem, LPCMENUITEMINFO lpMenuItemInfo, BOOL fByPos)
{
    return ::SetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
// The sub-menu as a permanent or temporary CMenu, null for command items.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    // pWnd becomes the owner through HwndOf.
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, HwndOf(pWnd), lpRect);
}

// Do nothing here; DrawMenuItemThroughMenu and MeasureMenuItemThroughMenu call them on the menu's
// permanent CMenu.
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
