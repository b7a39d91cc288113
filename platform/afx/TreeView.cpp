// "SysTreeView32": a QTreeWidget whose items carry handles, data, images
// and states. The selection and the user's expanding go through the
// parent as on Windows: TVN_SELCHANGING (refusable) and TVN_SELCHANGED,
// TVN_ITEMEXPANDING (refusable) and TVN_ITEMEXPANDED; label editing ends
// with TVN_ENDLABELEDIT, whose answer decides whether the new text stays.
#include "platform/afx/CommCtrlSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <map>

namespace qlafx {
namespace {

// Every item the control creates is a TreeNode, which is why the static_cast in AsNode is valid.
// It holds the Windows-side fields next to Qt's own text, icon and expansion.
class TreeNode : public QTreeWidgetItem {
public:
    // Key into TreeControl::nodes. Insert takes it from nextHandle, so handles run 1, 2, 3… and
    // are not reused within one control.
    HTREEITEM handle = nullptr;
    LPARAM param = 0;
    // Index into the normal image list. RefreshIcon shows selectedImage instead while the item is
    // current.
    int image = 0;
    int selectedImage = 0;
    // StateOf masks out the selected, expanded and drop-highlighted bits stored here and derives
    // them live, so only the other bits read back as stored.
    UINT state = 0;  // TVIS_* kept here (bold, cut, drop highlight, user bits)
};

class TreeControl;

// Catches the selection requests Qt's own view makes (clicks, keys) and turns them into
// TreeControl::Select, so the parent hears TVN_SELCHANGING first. Only while applying is set does
// a request reach the base model.
class TreeSelection : public QItemSelectionModel {
public:
    TreeSelection(TreeControl& tree, QAbstractItemModel* model) : QItemSelectionModel(model), m_tree(tree) {}
    void select(const QModelIndex& index, SelectionFlags command) override;
    void select(const QItemSelection& selection, SelectionFlags command) override;
    void setCurrentIndex(const QModelIndex& index, SelectionFlags command) override;
    // Set by TreeControl around its own changes so they reach QItemSelectionModel instead of
    // looping back into Select.
    bool applying = false;

private:
    TreeControl& m_tree;
};

// Reports an edited label to the parent through TVN_ENDLABELEDIT instead of writing it straight
// into the model.
class LabelDelegate : public QStyledItemDelegate {
public:
    LabelDelegate(TreeControl& tree, QObject* parent);
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TreeControl& m_tree;
};

class TreeControl : public QTreeWidget {
public:
    // Swaps in TreeSelection as the selection model. The previous model is deleted only after
    // setSelectionModel, once the view no longer refers to it.
    TreeControl(HWND hwnd, DWORD style, QWidget* parent) : QTreeWidget(parent), hwnd(hwnd)
    {
        setHeaderHidden(true);
        setColumnCount(1);
        setItemsExpandable(false);  // expanding goes through TVN_ITEMEXPANDING
        setExpandsOnDoubleClick(false);
        setSelectionMode(SingleSelection);
        // No Qt trigger starts editing; it begins only through TVM_EDITLABEL calling editItem.
        setEditTriggers(NoEditTriggers);
        setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        setFrameShape((style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
        setRootIsDecorated((style & TVS_LINESATROOT) != 0);
        selection = new TreeSelection(*this, model());
        QItemSelectionModel* old = selectionModel();
        setSelectionModel(selection);
        delete old;
        setItemDelegate(new LabelDelegate(*this, this));
        // A closed editor, whether committed or cancelled, reaches EditorClosed through this
        // connection.
        connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { EditorClosed(); });
    }

    HWND hwnd;
    TreeSelection* selection = nullptr;
    // Every live item by handle. Forget erases entries before items are deleted, so a lookup after
    // any notification returns null for items the parent removed meanwhile.
    std::map<HTREEITEM, TreeNode*> nodes;
    // Starts at 1 so no issued handle is null.
    std::uintptr_t nextHandle = 1;
    // Indexed by the TVSIL_* list type; the messages refuse index 3 and above. RefreshIcon draws
    // only from TVSIL_NORMAL.
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    HTREEITEM dropHighlight = nullptr;
    COLORREF bk = CLR_NONE;    // -1: the system colour
    COLORREF text = CLR_NONE;
    UINT cause = TVC_UNKNOWN;  // what the next selection change comes from
    // Handle of the item under edit. It is null when no edit is open, and both setModelData and
    // EditorClosed clear it.
    HTREEITEM editing = nullptr;
    // Set once setModelData has reported the text, so EditorClosed does not send a second,
    // cancelling TVN_ENDLABELEDIT.
    bool editCommitted = false;
    // Makes ForwardDrop ignore the copies of a drop it sends to this widget itself.
    bool m_forwarding = false;

    // Null for unknown or already deleted handles, and for the TVI_* markers, since none of them
    // is ever a key.
    TreeNode* Node(HTREEITEM h) const
    {
        const auto it = nodes.find(h);
        return it == nodes.end() ? nullptr : it->second;
    }
    static TreeNode* AsNode(QTreeWidgetItem* item) { return static_cast<TreeNode*>(item); }
    // Uses the current index rather than the selection set. Clearing the selection alone therefore
    // does not change what counts as selected here.
    TreeNode* Selected() const
    {
        const QModelIndex cur = selection->currentIndex();
        return cur.isValid() ? AsNode(itemFromIndex(cur)) : nullptr;
    }
    QModelIndex IndexOf(TreeNode* node) const { return node ? indexFromItem(node) : QModelIndex(); }

    // A missing list or an image lookup that yields a null image removes the icon. The icon size
    // follows the last non-null image drawn, so lists of different sizes leave the size of
    // whichever was refreshed last.
    void RefreshIcon(TreeNode* node)
    {
        HIMAGELIST list = images[TVSIL_NORMAL];
        const bool sel = node == Selected();
        const QImage img = list ? ImageListPicture(list, sel ? node->selectedImage : node->image) : QImage();
        node->setIcon(0, img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
        if (!img.isNull())
            setIconSize(img.size());
    }
    void RefreshAll()
    {
        for (auto& [h, node] : nodes)
            RefreshIcon(node);
    }

    // Builds the item part of a notification. A null node gives an all-zero TVITEM, so itemOld is
    // empty when nothing was selected. Text is not included.
    TVITEM Describe(TreeNode* node) const
    {
        TVITEM it{};
        if (!node)
            return it;
        it.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        it.hItem = node->handle;
        it.lParam = node->param;
        it.state = StateOf(node);
        // Reports all sixteen low state bits as valid.
        it.stateMask = 0xFFFF;
        it.iImage = node->image;
        it.iSelectedImage = node->selectedImage;
        return it;
    }
    UINT StateOf(TreeNode* node) const
    {
        UINT s = node->state & ~(TVIS_SELECTED | TVIS_EXPANDED | TVIS_DROPHILITED);
        if (node == Selected())
            s |= TVIS_SELECTED;
        if (node->isExpanded())
            s |= TVIS_EXPANDED;
        if (node->handle == dropHighlight)
            s |= TVIS_DROPHILITED;
        return s;
    }

    // The selection moves to node (NULL: none) when the parent lets it.
    bool Select(TreeNode* node, UINT action)
    {
        TreeNode* old = Selected();
        if (node == old)
            return true;
        // TVN_SELCHANGING carries the selection as it stands before any change, with the requested
        // item as itemNew.
        NMTREEVIEW nm{};
        nm.action = action;
        nm.itemOld = Describe(old);
        nm.itemNew = Describe(node);
        const HTREEITEM target = node ? node->handle : nullptr;
        // A nonzero answer refuses the change. A handler that destroys the window also abandons
        // it.
        if (SendNotify(hwnd, TVN_SELCHANGING, &nm.hdr) != 0 || !IsWindow(hwnd))
            return false;
        // The handler may have deleted items, including the old selection, so both are looked up
        // again. A deleted target cancels the move.
        node = Node(target);
        old = Selected();
        if (target && !node)
            return false;
        if (node)
            EnsureVisible(node);
        // Expanding an ancestor lets the parent list its branch again, which
        // may have deleted the item.
        if (!IsWindow(hwnd) || (target && !(node = Node(target))))
            return false;
        // applying lets the base model take the change without calling back into Select.
        selection->applying = true;
        selection->setCurrentIndex(IndexOf(node), QItemSelectionModel::ClearAndSelect);
        // An invalid current index does not by itself empty the selection set, so a move to no
        // item clears it explicitly.
        if (!node)
            selection->clearSelection();
        selection->applying = false;
        // Both icons are redrawn so the old item shows its image and the new one its
        // selectedImage.
        if (old)
            RefreshIcon(old);
        if (node)
            RefreshIcon(node);
        // TVN_SELCHANGED reports the old item as re-read after the first notification, so a
        // deleted old selection appears as empty.
        NMTREEVIEW done{};
        done.action = action;
        done.itemOld = Describe(old);
        done.itemNew = Describe(node);
        SendNotify(hwnd, TVN_SELCHANGED, &done.hdr);
        return true;
    }

    // Expanding or collapsing with TVN_ITEMEXPANDING first (notify), or
    // silently as TVM_EXPAND does.
    bool Expand(TreeNode* node, UINT code, bool notify)
    {
        // Works out the wanted state. For example, TVE_TOGGLE on a collapsed node gives expand =
        // true. TVE_COLLAPSE|TVE_COLLAPSERESET on an already collapsed node goes on anyway, so its
        // children are still discarded.
        const bool expand = (code & TVE_TOGGLE) == TVE_TOGGLE ? !node->isExpanded() : (code & TVE_EXPAND) != 0;
        if (expand == node->isExpanded() && !(code & TVE_COLLAPSERESET))
            return !notify;  // Windows answers FALSE when nothing changed
        const HTREEITEM h = node->handle;
        if (notify) {
            NMTREEVIEW nm{};
            nm.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
            nm.itemNew = Describe(node);
            if (SendNotify(hwnd, TVN_ITEMEXPANDING, &nm.hdr) != 0 || !IsWindow(hwnd))
                return false;
            node = Node(h);  // the parent may have deleted it
            if (!node)
                return false;
        }
        node->setExpanded(expand);
        // EXPANDEDONCE is set on every expansion, silent ones included.
        if (expand)
            node->state |= TVIS_EXPANDEDONCE;
        // Collapse-reset drops the children and clears EXPANDEDONCE, so the parent can fill the
        // branch again on its next TVN_ITEMEXPANDING.
        if (!expand && (code & TVE_COLLAPSERESET)) {
            DeleteChildren(node);
            node->state &= ~TVIS_EXPANDEDONCE;
        }
        if (notify) {
            NMTREEVIEW nm{};
            nm.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
            nm.itemNew = Describe(node);
            SendNotify(hwnd, TVN_ITEMEXPANDED, &nm.hdr);
        }
        return true;
    }

    // Expands collapsed ancestors from the nearest parent outward, each through TVN_ITEMEXPANDING.
    // A refused expansion does not stop the loop, but a deleted item or destroyed window ends it
    // before scrolling.
    void EnsureVisible(TreeNode* node)
    {
        const HTREEITEM h = node->handle;
        for (auto* p = AsNode(node->parent()); p; p = AsNode(p->parent())) {
            if (!p->isExpanded())
                Expand(p, TVE_EXPAND, true);
            if (!Node(h) || !IsWindow(hwnd))
                return;
        }
        scrollToItem(node);
    }

    // Depth first: descendants are forgotten before the node itself. Each TVN_DELETEITEM is sent
    // after the handle leaves nodes, so lookups of it inside the handler already fail, while the
    // Qt item still exists until Delete frees it.
    void Forget(TreeNode* node)
    {
        for (int i = 0; i < node->childCount(); ++i)
            Forget(AsNode(node->child(i)));
        NMTREEVIEW nm{};
        nm.itemOld = Describe(node);
        nodes.erase(node->handle);
        if (dropHighlight == node->handle)
            dropHighlight = nullptr;
        SendNotify(hwnd, TVN_DELETEITEM, &nm.hdr);
    }
    // Always removes child 0 until none remain, since each Delete shifts the rest down.
    void DeleteChildren(TreeNode* node)
    {
        while (node->childCount() > 0)
            Delete(AsNode(node->child(0)));
    }
    // Removes the node and its subtree. When the selection lies in that subtree, it first works
    // out which neighbour should take the selection afterwards.
    void Delete(TreeNode* node)
    {
        // A deleted selection moves on to a neighbour, as on Windows.
        if (Selected() && (Selected() == node || IsAncestor(node, Selected()))) {
            // The neighbour is the first visible item below the subtree, and failing that the item
            // above the node.
            QTreeWidgetItem* next = itemBelow(node);
            while (next && IsAncestor(node, AsNode(next)))
                next = itemBelow(next);
            if (!next)
                next = itemAbove(node);
            // The selection is dropped silently, so Selected is null during the TVN_DELETEITEM
            // handlers. The later Select then reports an empty itemOld.
            selection->applying = true;
            selection->clear();
            selection->applying = false;
            Forget(node);
            delete node;
            // Selecting the neighbour sends the usual notifications; if the parent refuses, the
            // tree is left with no selection.
            if (next && IsWindow(hwnd))
                Select(AsNode(next), TVC_UNKNOWN);
            return;
        }
        Forget(node);
        delete node;
    }
    // Strict ancestry: a node is not its own ancestor, and a null b gives false.
    static bool IsAncestor(QTreeWidgetItem* a, QTreeWidgetItem* b)
    {
        for (QTreeWidgetItem* p = b ? b->parent() : nullptr; p; p = p->parent())
            if (p == a)
                return true;
        return false;
    }

    // Runs from the delegate's closeEditor signal and from EndEdit. editing is cleared first, so
    // the second of these calls returns at once.
    void EditorClosed()
    {
        if (!editing)
            return;
        const HTREEITEM h = editing;
        editing = nullptr;
        if (editCommitted)
            return;
        // Cancelled: the parent hears of it with no text.
        NMTVDISPINFO nm{};
        nm.item.mask = TVIF_HANDLE | TVIF_PARAM;
        nm.item.hItem = h;
        if (TreeNode* node = Node(h))
            nm.item.lParam = node->param;
        nm.item.pszText = nullptr;
        SendNotify(hwnd, TVN_ENDLABELEDIT, &nm.hdr);
    }

    // Takes file drags only when the window has WS_EX_ACCEPTFILES and the data holds URLs. Enter
    // and move events are just accepted; a drop is sent again to the outer widget as a fresh enter
    // plus drop.
    void ForwardDrop(QDropEvent* e)
    {
        if (m_forwarding || !(GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) || !e->mimeData()->hasUrls()) {
            e->ignore();
            return;
        }
        e->acceptProposedAction();
        if (e->type() != QEvent::Drop)
            return;
        // Qt hands a drop to the widget that took the drag's entry: this
        // widget takes it first, then gets the drop.
        const QPoint at = viewport()->mapTo(this, e->position().toPoint());
        // While set, the copies sent below pass through ForwardDrop ignored instead of being
        // forwarded again.
        m_forwarding = true;
        QDragEnterEvent enter(at, e->possibleActions(), e->mimeData(), e->buttons(), e->modifiers());
        QApplication::sendEvent(this, &enter);
        QDropEvent drop(QPointF(at), e->possibleActions(), e->mimeData(), e->buttons(), e->modifiers());
        QApplication::sendEvent(this, &drop);
        m_forwarding = false;
    }

    // Ends label editing: keeping the text (the parent decides) or not.
    bool EndEdit(bool cancel)
    {
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        if (!editing || !editor)
            return false;
        // commitData runs LabelDelegate::setModelData, which asks the parent about the new text. A
        // cancel skips it, so EditorClosed reports a cancel with no text.
        if (!cancel)
            commitData(editor);
        closeEditor(editor, cancel ? QAbstractItemDelegate::RevertModelCache : QAbstractItemDelegate::NoHint);
        EditorClosed();  // the view's slot does not pass through the delegate's signal
        return true;
    }

protected:
    // The selected item's label, else the first item's, framed while the
    // tree has the focus; an empty tree frames its area.
    void paintEvent(QPaintEvent* e) override
    {
        QTreeWidget::paintEvent(e);
        if (!hasFocus())
            return;
        QModelIndex at = selection->currentIndex();
        if (!at.isValid())
            at = model()->index(0, 0);
        // Shrunk by one pixel so the frame's right and bottom edges fall inside the viewport.
        const QRect area = viewport()->rect().adjusted(0, 0, -1, -1);
        QPainter p(viewport());
        PaintFocusFrame(p, at.isValid() ? visualRect(at).adjusted(0, 0, -1, -1) : area);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QTreeWidget::focusInEvent(e);
        // Repaints so the focus frame appears or disappears with the focus.
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QTreeWidget::focusOutEvent(e);
        viewport()->update();
    }
    // Files dropped on the items (the viewport) reach the window as on its
    // own widget, where the window layer makes WM_DROPFILES of them, with
    // the point in client coordinates.
    void dragEnterEvent(QDragEnterEvent* e) override { ForwardDrop(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { ForwardDrop(e); }
    void dropEvent(QDropEvent* e) override { ForwardDrop(e); }

    // A left press in the button zone toggles the item through TVN_ITEMEXPANDING and bypasses Qt,
    // so it neither selects nor changes the current item. With the item's rect starting at x = 40
    // and indentation 20, presses at x 20 to 39 hit the button, if the item shows an indicator.
    void mousePressEvent(QMouseEvent* e) override
    {
        const QModelIndex at = indexAt(e->position().toPoint());
        if (at.isValid() && e->button() == Qt::LeftButton) {
            TreeNode* node = AsNode(itemFromIndex(at));
            const QRect r = visualRect(at);
            // The expand button sits in the indentation left of the item.
            if (e->position().x() < r.left() && e->position().x() >= r.left() - indentation() &&
                node->childIndicatorPolicy() != QTreeWidgetItem::DontShowIndicator &&
                (node->childCount() > 0 || node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)) {
                Expand(node, TVE_TOGGLE, true);
                return;
            }
        }
        // Qt's handler selects through TreeSelection, which reads cause for the action code of
        // TVN_SELCHANGING.
        cause = TVC_BYMOUSE;
        QTreeWidget::mousePressEvent(e);
        cause = TVC_UNKNOWN;
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QTreeWidget::mouseReleaseEvent(e);
        // NM_CLICK and NM_RCLICK follow Qt's release handling, after any selection notifications
        // from the press.
        if (IsWindow(hwnd) && (e->button() == Qt::LeftButton || e->button() == Qt::RightButton))
            SendNotify(hwnd, e->button() == Qt::LeftButton ? NM_CLICK : NM_RCLICK);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        QTreeWidget::mouseDoubleClickEvent(e);
        if (!IsWindow(hwnd) || e->button() != Qt::LeftButton)
            return;
        // A nonzero answer to NM_DBLCLK stops the double click from toggling the item.
        if (SendNotify(hwnd, NM_DBLCLK) != 0 || !IsWindow(hwnd))
            return;
        const QModelIndex at = indexAt(e->position().toPoint());
        if (at.isValid())
            Expand(AsNode(itemFromIndex(at)), TVE_TOGGLE, true);
    }
    // TVN_KEYDOWN goes out for every key and its answer is not used. Plus, minus, Right and Left
    // are then handled here against the selected item, and every other key goes to Qt marked as a
    // keyboard cause.
    void keyPressEvent(QKeyEvent* e) override
    {
        NMTVKEYDOWN nm{};
        nm.wVKey = static_cast<WORD>(VirtualKeyFromQt(e->key(), e->modifiers()));
        SendNotify(hwnd, TVN_KEYDOWN, &nm.hdr);
        if (!IsWindow(hwnd))
            return;
        TreeNode* cur = Selected();
        if (cur) {
            // An item counts as expandable when it has children or TVIF_CHILDREN forced its
            // indicator on.
            const bool has = cur->childCount() > 0 || cur->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
            switch (e->key()) {
            case Qt::Key_Plus:
                Expand(cur, TVE_EXPAND, true);
                return;
            case Qt::Key_Minus:
                Expand(cur, TVE_COLLAPSE, true);
                return;
            // Right expands a collapsed expandable item, otherwise moves to its first child; on a
            // leaf it does nothing.
            case Qt::Key_Right:
                if (has && !cur->isExpanded()) {
                    Expand(cur, TVE_EXPAND, true);
                    return;
                }
                if (cur->childCount() > 0)
                    Select(AsNode(cur->child(0)), TVC_BYKEYBOARD);
                return;
            // Left collapses an expanded item, otherwise moves to its parent; on a collapsed
            // top-level item it does nothing.
            case Qt::Key_Left:
                if (cur->isExpanded()) {
                    Expand(cur, TVE_COLLAPSE, true);
                    return;
                }
                if (cur->parent())
                    Select(AsNode(cur->parent()), TVC_BYKEYBOARD);
                return;
            default:
                break;
            }
        }
        cause = TVC_BYKEYBOARD;
        QTreeWidget::keyPressEvent(e);
        cause = TVC_UNKNOWN;
    }
};

// Outside applying, any Select or Toggle of a valid index becomes a TreeControl::Select of that
// item. Commands that only clear or deselect are dropped, so Qt cannot empty the selection by
// itself.
void TreeSelection::select(const QModelIndex& index, SelectionFlags command)
{
    if (applying) {
        QItemSelectionModel::select(index, command);
        return;
    }
    if ((command & (Select | Toggle)) && index.isValid())
        m_tree.Select(TreeControl::AsNode(m_tree.itemFromIndex(index)), m_tree.cause);
}

// A range request is reduced to the top-left cell of its last range.
void TreeSelection::select(const QItemSelection& selection, SelectionFlags command)
{
    if (applying) {
        QItemSelectionModel::select(selection, command);
        return;
    }
    if ((command & (Select | Toggle)) && !selection.isEmpty())
        select(selection.last().topLeft(), command);
}

// An invalid index is ignored, so Qt cannot make the current item null without going through
// TreeControl.
void TreeSelection::setCurrentIndex(const QModelIndex& index, SelectionFlags command)
{
    if (applying) {
        QItemSelectionModel::setCurrentIndex(index, command);
        return;
    }
    if (index.isValid())
        m_tree.Select(TreeControl::AsNode(m_tree.itemFromIndex(index)), m_tree.cause);
}

LabelDelegate::LabelDelegate(TreeControl& tree, QObject* parent) : QStyledItemDelegate(parent), m_tree(tree) {}

// The new label is the parent's to accept (TVN_ENDLABELEDIT answering TRUE).
void LabelDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    TreeNode* node = TreeControl::AsNode(m_tree.itemFromIndex(index));
    if (!line || !node)
        return;
    m_tree.editCommitted = true;
    const HTREEITEM h = node->handle;
    m_tree.editing = nullptr;
    // The parent receives a pointer into this local buffer. cchTextMax counts the terminator, so
    // "abc" gives 4, and the buffer as the parent left it is what gets applied.
    std::string text = ToUtf8(line->text());
    NMTVDISPINFO nm{};
    nm.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT;
    nm.item.hItem = h;
    nm.item.lParam = node->param;
    nm.item.pszText = text.data();
    nm.item.cchTextMax = static_cast<int>(text.size()) + 1;
    const LRESULT keep = SendNotify(m_tree.hwnd, TVN_ENDLABELEDIT, &nm.hdr);
    // A nonzero answer keeps the text, but only if the window survived and the item still exists.
    if (keep && IsWindow(m_tree.hwnd))
        if (TreeNode* still = m_tree.Node(h))
            still->setText(0, FromUtf8(text.c_str()));
}

// Null when the widget behind hwnd is not a TreeControl.
TreeControl* ControlOf(HWND hwnd) { return dynamic_cast<TreeControl*>(WidgetOf(hwnd)); }

// Applies only the fields flagged in mask. LPSTR_TEXTCALLBACK becomes an empty label, since no
// text callbacks are sent here.
void ApplyItem(TreeControl& t, TreeNode* node, const TVITEM& it)
{
    if (it.mask & TVIF_TEXT)
        node->setText(0, it.pszText == LPSTR_TEXTCALLBACK ? QString() : FromUtf8(it.pszText));
    if (it.mask & TVIF_IMAGE)
        node->image = it.iImage;
    if (it.mask & TVIF_SELECTEDIMAGE)
        node->selectedImage = it.iSelectedImage;
    if (it.mask & TVIF_PARAM)
        node->param = it.lParam;
    if (it.mask & TVIF_CHILDREN)
        node->setChildIndicatorPolicy(it.cChildren != 0 ? QTreeWidgetItem::ShowIndicator
                                                        : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    if (it.mask & TVIF_STATE) {
        // The selected and expanded bits never enter the stored state. For example, state
        // TVIS_BOLD with stateMask TVIS_BOLD|TVIS_SELECTED stores only the bold bit, and
        // TVIS_EXPANDED is applied to the Qt item directly, without notifications.
        const UINT mask = it.stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
        node->state = (node->state & ~mask) | (it.state & mask);
        QFont f = node->font(0);
        f.setBold((node->state & TVIS_BOLD) != 0);
        node->setFont(0, f);
        if (it.stateMask & TVIS_EXPANDED)
            node->setExpanded((it.state & TVIS_EXPANDED) != 0);
    }
    t.RefreshIcon(node);
}

// An unknown parent handle returns null and creates nothing. A null parent or TVI_ROOT inserts at
// top level.
HTREEITEM Insert(TreeControl& t, const TVINSERTSTRUCT& ins)
{
    TreeNode* parent = nullptr;
    if (ins.hParent && ins.hParent != TVI_ROOT) {
        parent = t.Node(ins.hParent);
        if (!parent)
            return nullptr;
    }
    auto* node = new TreeNode;
    // The handle is assigned before ApplyItem, so the item is already identifiable when its fields
    // are applied.
    node->handle = reinterpret_cast<HTREEITEM>(t.nextHandle++);
    // The editable flag is what lets editItem open an editor on the item.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    TVITEM it = ins.item;
    ApplyItem(t, node, it);
    const int count = parent ? parent->childCount() : t.topLevelItemCount();
    auto childAt = [&](int i) { return parent ? parent->child(i) : t.topLevelItem(i); };
    // The default position is the end; null, TVI_LAST and an after-item from another parent or
    // unknown all land there.
    int at = count;
    if (ins.hInsertAfter == TVI_FIRST) {
        at = 0;
    } else if (ins.hInsertAfter == TVI_SORT) {
        // TVI_SORT goes before the first sibling whose text compares greater, ignoring case, so
        // equal texts go after. Siblings "a","C" with new "b" give at = 1.
        at = 0;
        while (at < count && childAt(at)->text(0).compare(node->text(0), Qt::CaseInsensitive) <= 0)
            ++at;
    } else if (ins.hInsertAfter && ins.hInsertAfter != TVI_LAST) {
        TreeNode* after = t.Node(ins.hInsertAfter);
        if (after && after->parent() == parent)
            at = (parent ? parent->indexOfChild(after) : t.indexOfTopLevelItem(after)) + 1;
    }
    if (parent)
        parent->insertChild(at, node);
    else
        t.insertTopLevelItem(at, node);
    // The handle is registered only after the item is placed in the tree.
    t.nodes[node->handle] = node;
    t.RefreshIcon(node);
    return node->handle;
}

// ROOT, CARET, DROPHILITE, FIRSTVISIBLE and LASTVISIBLE ignore h. The other codes return null for
// an unknown handle.
HTREEITEM NextItem(TreeControl& t, HTREEITEM h, UINT code)
{
    TreeNode* node = t.Node(h);
    QTreeWidgetItem* found = nullptr;
    switch (code) {
    case TVGN_ROOT:
        found = t.topLevelItem(0);
        break;
    case TVGN_CARET:
        found = t.Selected();
        break;
    case TVGN_DROPHILITE:
        return t.dropHighlight;
    case TVGN_FIRSTVISIBLE:
        // Probes viewport point (2,2), near the top-left corner, for the first visible item.
        found = t.itemAt(QPoint(2, 2));
        break;
    case TVGN_LASTVISIBLE: {
        // Descends from the last top-level item through expanded last children, giving the last
        // item in display order regardless of scrolling.
        QTreeWidgetItem* last = t.topLevelItem(t.topLevelItemCount() - 1);
        while (last && last->isExpanded() && last->childCount() > 0)
            last = last->child(last->childCount() - 1);
        found = last;
        break;
    }
    case TVGN_CHILD:
        if (!h || h == TVI_ROOT)
            found = t.topLevelItem(0);
        else if (node)
            found = node->child(0);
        break;
    case TVGN_NEXT:
    case TVGN_PREVIOUS:
        if (node) {
            QTreeWidgetItem* parent = node->parent();
            const int i = parent ? parent->indexOfChild(node) : t.indexOfTopLevelItem(node);
            const int j = code == TVGN_NEXT ? i + 1 : i - 1;
            // At top level, topLevelItem returns null past the end, so only the lower bound needs
            // checking.
            found = parent ? (j >= 0 && j < parent->childCount() ? parent->child(j) : nullptr)
                           : (j >= 0 ? t.topLevelItem(j) : nullptr);
        }
        break;
    case TVGN_PARENT:
        found = node ? node->parent() : nullptr;
        break;
    case TVGN_NEXTVISIBLE:
        found = node ? t.itemBelow(node) : nullptr;
        break;
    case TVGN_PREVIOUSVISIBLE:
        found = node ? t.itemAbove(node) : nullptr;
        break;
    default:
        break;
    }
    // A miss gives a null handle.
    return found ? TreeControl::AsNode(found)->handle : nullptr;
}

LRESULT TreeMessage(HWND hwnd, TreeControl& t, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SETFONT:
        // A null handle restores the default font. The raw handle is kept in a property so
        // WM_GETFONT can return it unchanged.
        t.setFont(wParam ? FontOf(reinterpret_cast<HFONT>(wParam)) : QFont());
        t.setProperty("qlafx_font", QVariant::fromValue(static_cast<qulonglong>(wParam)));
        return 0;
    case WM_GETFONT:
        return static_cast<LRESULT>(t.property("qlafx_font").toULongLong());
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    // Re-reads lines-at-root, tab stop and accept-files from the current styles before default
    // processing.
    case WM_STYLECHANGED:
        t.setRootIsDecorated((StyleOfWindow(hwnd) & TVS_LINESATROOT) != 0);
        t.setFocusPolicy((StyleOfWindow(hwnd) & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        t.viewport()->setAcceptDrops((GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case TVM_INSERTITEM: {
        auto* ins = reinterpret_cast<const TVINSERTSTRUCT*>(lParam);
        return ins ? reinterpret_cast<LRESULT>(Insert(t, *ins)) : 0;
    }
    case TVM_DELETEITEM: {
        const auto h = reinterpret_cast<HTREEITEM>(lParam);
        // A null handle or TVI_ROOT deletes everything, last top-level item first, and stops if a
        // TVN_DELETEITEM handler destroys the window.
        if (!h || h == TVI_ROOT) {
            while (t.topLevelItemCount() > 0 && IsWindow(hwnd))
                t.Delete(TreeControl::AsNode(t.topLevelItem(t.topLevelItemCount() - 1)));
            return TRUE;
        }
        TreeNode* node = t.Node(h);
        if (!node)
            return FALSE;
        t.Delete(node);
        return TRUE;
    }
    case TVM_EXPAND: {
        TreeNode* node = t.Node(reinterpret_cast<HTREEITEM>(lParam));
        // A silent expand. An unknown handle gives FALSE; a node already in the wanted state gives
        // TRUE.
        return node && t.Expand(node, static_cast<UINT>(wParam), false) ? TRUE : FALSE;
    }
    // lParam carries the item handle in the RECT's first bytes on input and the rectangle on
    // output. Items outside the viewport give FALSE.
    case TVM_GETITEMRECT: {
        auto* rc = reinterpret_cast<RECT*>(lParam);
        TreeNode* node = rc ? t.Node(*reinterpret_cast<HTREEITEM*>(lParam)) : nullptr;
        if (!node)
            return FALSE;
        QRect r = t.visualItemRect(node);
        if (r.isEmpty() || !t.viewport()->rect().intersects(r))
            return FALSE;
        // A zero wParam widens the rectangle to the full row.
        if (!wParam)
            r.setLeft(0), r.setRight(t.viewport()->width() - 1);
        // The rectangle is shifted into the tree widget's client coordinates, with exclusive right
        // and bottom edges. A 100×18 item at viewport (0,18) becomes {0,18,100,36} plus the
        // viewport's offset.
        r.translate(t.viewport()->geometry().topLeft());
        *rc = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        return TRUE;
    }
    case TVM_GETCOUNT:
        // Counts every item, collapsed branches included.
        return static_cast<LRESULT>(t.nodes.size());
    case TVM_GETINDENT:
        return t.indentation();
    case TVM_SETINDENT:
        t.setIndentation(static_cast<int>(wParam));
        return 0;
    case TVM_GETIMAGELIST:
        return wParam < 3 ? reinterpret_cast<LRESULT>(t.images[wParam]) : 0;
    // Returns the previous list and redraws every icon from the new lists.
    case TVM_SETIMAGELIST: {
        if (wParam >= 3)
            return 0;
        const HIMAGELIST old = t.images[wParam];
        t.images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
        t.RefreshAll();
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(NextItem(t, reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam)));
    case TVM_SELECTITEM: {
        const auto h = reinterpret_cast<HTREEITEM>(lParam);
        TreeNode* node = t.Node(h);
        // A null handle is accepted: it clears the caret (with notifications) or the drop
        // highlight.
        if (h && !node)
            return FALSE;
        switch (wParam) {
        case TVGN_CARET:
            return t.Select(node, TVC_UNKNOWN) ? TRUE : FALSE;
        case TVGN_DROPHILITE: {
            // The drop highlight is drawn as a system-highlight background, and the previous
            // item's background is reset.
            TreeNode* old = t.Node(t.dropHighlight);
            t.dropHighlight = h;
            for (TreeNode* n : {old, node})
                if (n)
                    n->setBackground(0, n == node ? QBrush(ToQColor(GetSysColor(COLOR_HIGHLIGHT))) : QBrush());
            return TRUE;
        }
        case TVGN_FIRSTVISIBLE:
            // A null handle returns TRUE without scrolling.
            if (node)
                t.scrollToItem(node, QAbstractItemView::PositionAtTop);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case TVM_GETITEM: {
        auto* it = reinterpret_cast<TVITEM*>(lParam);
        TreeNode* node = it ? t.Node(it->hItem) : nullptr;
        if (!node)
            return FALSE;
        if (it->mask & TVIF_TEXT)
            CopyText(node->text(0), it->pszText, it->cchTextMax);
        if (it->mask & TVIF_IMAGE)
            it->iImage = node->image;
        if (it->mask & TVIF_SELECTEDIMAGE)
            it->iSelectedImage = node->selectedImage;
        if (it->mask & TVIF_PARAM)
            it->lParam = node->param;
        if (it->mask & TVIF_STATE)
            it->state = t.StateOf(node) & it->stateMask;
        if (it->mask & TVIF_CHILDREN)
            it->cChildren = node->childCount() > 0 || node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
        return TRUE;
    }
    case TVM_SETITEM: {
        auto* it = reinterpret_cast<const TVITEM*>(lParam);
        TreeNode* node = it ? t.Node(it->hItem) : nullptr;
        if (!node)
            return FALSE;
        ApplyItem(t, node, *it);
        return TRUE;
    }
    case TVM_EDITLABEL: {
        TreeNode* node = t.Node(reinterpret_cast<HTREEITEM>(lParam));
        // Editing requires TVS_EDITLABELS. A nonzero answer to TVN_BEGINLABELEDIT, or the item
        // vanishing during it, cancels.
        if (!node || !(StyleOfWindow(hwnd) & TVS_EDITLABELS))
            return 0;
        NMTVDISPINFO nm{};
        nm.item = t.Describe(node);
        std::string text = ToUtf8(node->text(0));
        nm.item.mask |= TVIF_TEXT;
        nm.item.pszText = text.data();
        if (SendNotify(hwnd, TVN_BEGINLABELEDIT, &nm.hdr) != 0 || !IsWindow(hwnd) || !t.Node(nm.item.hItem))
            return 0;
        t.editing = node->handle;
        t.editCommitted = false;
        t.editItem(node, 0);
        // Always 0, which is why CTreeCtrl::EditLabel has no edit window to return.
        return 0;  // the editor is a Qt line edit, not a window of its own
    }
    case TVM_ENDEDITLABELNOW:
        return t.EndEdit(wParam != 0) ? TRUE : FALSE;
    case TVM_GETVISIBLECOUNT: {
        // Visible count is the viewport height over the first row's height, truncated: 200 / 18
        // gives 11. A row height of zero or less, as with no rows, gives 0.
        const int h = t.sizeHintForRow(0);
        return h > 0 ? t.viewport()->height() / h : 0;
    }
    // The point is in the tree widget's client coordinates and is moved into the viewport. Outside
    // it, above and below are tested before left and right, so y = -3 gives TVHT_ABOVE whatever x
    // is.
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!info)
            return 0;
        const QPoint vp = QPoint(info->pt.x, info->pt.y) - t.viewport()->geometry().topLeft();
        info->hItem = nullptr;
        if (!t.viewport()->rect().contains(vp)) {
            info->flags = vp.y() < 0 ? TVHT_ABOVE : vp.y() >= t.viewport()->height() ? TVHT_BELOW
                          : vp.x() < 0 ? TVHT_TOLEFT : TVHT_TORIGHT;
            return 0;
        }
        QTreeWidgetItem* item = t.itemAt(vp);
        if (!item) {
            info->flags = TVHT_NOWHERE;
            return 0;
        }
        auto* node = TreeControl::AsNode(item);
        info->hItem = node->handle;
        const QRect r = t.visualItemRect(item);
        // Inside the row, the zones run left to right: one indentation for the button, the icon
        // plus 4 pixels (20 for a 16-pixel icon), then the text width plus 6 for the label, and
        // the rest counts as right of the item.
        const int icon = node->icon(0).isNull() ? 0 : t.iconSize().width() + 4;
        if (vp.x() < r.left())
            info->flags = vp.x() >= r.left() - t.indentation() ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
        else if (vp.x() < r.left() + icon)
            info->flags = TVHT_ONITEMICON;
        else if (vp.x() < r.left() + icon + t.fontMetrics().horizontalAdvance(item->text(0)) + 6)
            info->flags = TVHT_ONITEMLABEL;
        else
            info->flags = TVHT_ONITEMRIGHT;
        return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_SORTCHILDREN: {
        const auto h = reinterpret_cast<HTREEITEM>(lParam);
        // A null handle or TVI_ROOT sorts through the widget; otherwise only the given item's
        // children are sorted, ascending by text.
        if (!h || h == TVI_ROOT) {
            t.sortItems(0, Qt::AscendingOrder);
            return TRUE;
        }
        TreeNode* node = t.Node(h);
        if (!node)
            return FALSE;
        node->sortChildren(0, Qt::AscendingOrder);
        return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
        TreeNode* node = t.Node(reinterpret_cast<HTREEITEM>(lParam));
        if (!node)
            return FALSE;
        // Expands ancestors through TVN_ITEMEXPANDING, so the parent can refuse or rebuild
        // branches on the way.
        t.EnsureVisible(node);
        return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
        const int old = t.sizeHintForRow(0);
        // Only the low 16 bits count, taken as signed. 0xFFFF gives -1, and a height of zero or
        // less removes the style sheet to restore the default height. The old row height is
        // returned.
        const int h = static_cast<SHORT>(wParam);
        t.setUniformRowHeights(true);
        t.setStyleSheet(h > 0 ? QStringLiteral("QTreeView::item { height: %1px; }").arg(h) : QString());
        return old;
    }
    case TVM_GETITEMHEIGHT:
        // With no rows, the font height plus 2 stands in.
        return t.sizeHintForRow(0) > 0 ? t.sizeHintForRow(0) : t.fontMetrics().height() + 2;
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
        // The raw value is stored for TVM_GET*COLOR. CLR_NONE paints with the system colour for
        // that role, and the colour is set in every palette group so it holds with or without
        // focus.
        COLORREF& slot = msg == TVM_SETBKCOLOR ? t.bk : t.text;
        const COLORREF old = slot;
        slot = static_cast<COLORREF>(lParam);
        QPalette pal = t.palette();
        const int sys = msg == TVM_SETBKCOLOR ? COLOR_WINDOW : COLOR_WINDOWTEXT;
        const QColor color = ToQColor(slot == CLR_NONE ? GetSysColor(sys) : slot);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            pal.setColor(group, msg == TVM_SETBKCOLOR ? QPalette::Base : QPalette::Text, color);
        t.setPalette(pal);
        return static_cast<LRESULT>(old);
    }
    case TVM_GETBKCOLOR:
        return static_cast<LRESULT>(t.bk);
    case TVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(t.text);
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Messages for a window whose widget is not a TreeControl get default processing.
LRESULT TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TreeControl* t = ControlOf(hwnd);
    if (!t)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    return TreeMessage(hwnd, *t, msg, wParam, lParam);
}

}  // namespace

// Registers the tree class: double clicks are delivered, and each window gets a TreeControl whose
// viewport takes drops when created with WS_EX_ACCEPTFILES.
void RegisterTreeViewClass()
{
    BuiltinClass cls;
    cls.layerDrawn = false;
    cls.classStyle = CS_DBLCLKS;
    cls.defProc = &TreeProc;
    cls.createWidget = [](HWND hwnd, const CREATESTRUCT& cs, QWidget* parent) -> QWidget* {
        auto* tree = new TreeControl(hwnd, static_cast<DWORD>(cs.style), parent);
        tree->viewport()->setAcceptDrops((cs.dwExStyle & WS_EX_ACCEPTFILES) != 0);
        BridgeWidgetEvents(hwnd, tree->viewport());
        return tree;
    };
    RegisterBuiltinClass(WC_TREEVIEW, std::move(cls));
}

}  // namespace qlafx

// ---- CTreeCtrl ----

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The common-control classes are registered before the window is created by class name.
    qlafx::RegisterCommonControlClasses();
    return CWnd::Create(WC_TREEVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

// The other InsertItem overloads funnel into this one, which packs the fields into a
// TVINSERTSTRUCT.
HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCT ins{};
    ins.hParent = hParent;
    ins.hInsertAfter = hInsertAfter;
    ins.item.mask = nMask;
    ins.item.pszText = const_cast<LPSTR>(lpszItem);
    ins.item.iImage = nImage;
    ins.item.iSelectedImage = nSelectedImage;
    ins.item.state = nState;
    ins.item.stateMask = nStateMask;
    ins.item.lParam = lParam;
    return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0,
                      hParent, hInsertAfter);
}

CImageList* CTreeCtrl::GetImageList(int nImageList) const
{
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(nImageList))));
}

// A null pImageList passes a null handle, which detaches the list. The previous list comes back
// wrapped.
CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(
        TVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
        reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr))));
}

BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                        UINT nStateMask, LPARAM lParam)
{
    TVITEM it{};
    it.hItem = hItem;
    it.mask = nMask;
    it.pszText = const_cast<LPSTR>(lpszItem);
    it.iImage = nImage;
    it.iSelectedImage = nSelectedImage;
    it.state = nState;
    it.stateMask = nStateMask;
    it.lParam = lParam;
    return SetItem(&it);
}

// The buffer grows 256, 1024, 4096…, and the text is re-read while it comes within 4 characters of
// the end. A 300-character label first gives n ≥ 252 with 256, then 300 + 4 < 1024 returns it.
// Past 1<<24 the last read is returned as is, and an unknown item gives an empty string.
CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    for (int size = 256;; size *= 4) {
        std::string buf(static_cast<std::size_t>(size), '\0');
        TVITEM it{};
        it.hItem = hItem;
        it.mask = TVIF_TEXT;
        it.pszText = buf.data();
        it.cchTextMax = size;
        if (!GetItem(&it))
            return CString();
        const std::size_t n = std::strlen(buf.c_str());
        if (n + 4 < static_cast<std::size_t>(size) || size > (1 << 24))
            return CString(buf.c_str());
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCSTR lpszItem)
{
    return SetItem(hItem, TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const
{
    TVITEM it{};
    it.hItem = hItem;
    it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    if (!GetItem(&it))
        return FALSE;
    nImage = it.iImage;
    nSelectedImage = it.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    return SetItem(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, nImage, nSelectedImage, 0, 0, 0);
}

// A failed GetItem leaves the zero-initialised state, so an unknown item reads as 0.
UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const
{
    TVITEM it{};
    it.hItem = hItem;
    it.mask = TVIF_STATE;
    it.stateMask = nStateMask;
    GetItem(&it);
    return it.state & nStateMask;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask)
{
    return SetItem(hItem, TVIF_STATE, nullptr, 0, 0, nState, nStateMask, 0);
}

// An unknown item reads as 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEM it{};
    it.hItem = hItem;
    it.mask = TVIF_PARAM;
    GetItem(&it);
    return static_cast<DWORD_PTR>(it.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    return SetItem(hItem, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(dwData));
}

// The handle is written into the RECT's first bytes, where TVM_GETITEMRECT reads it. A zero
// bTextOnly widens the result to the full row.
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const
{
    if (!lpRect)
        return FALSE;
    *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
    return static_cast<BOOL>(
        SendMessage(TVM_GETITEMRECT, static_cast<WPARAM>(bTextOnly), reinterpret_cast<LPARAM>(lpRect)));
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem)
{
    // Always returns null, because the label editor is not a window.
    SendMessage(TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(hItem));
    return nullptr;
}

// The flags are passed back even when no item is hit.
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    TVHITTESTINFO info{};
    info.pt = pt;
    const HTREEITEM h = HitTest(&info);
    if (pFlags)
        *pFlags = info.flags;
    return h;
}
