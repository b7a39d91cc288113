/*
 * Implements a TWAIN source manager that serves SANE scanners as TWAIN sources. DsmEntry forwards
 * every triplet to one process-wide SourceManager, which checks the triplet against its state and
 * then dispatches it to a handler. Opening the manager loads and initialises the SANE library.
 * Identity requests list devices on a worker thread and open one of them as a SaneDevice. Enabling
 * the source runs a modal scan dialog, queues the pages it collected and posts a registered window
 * message to the parent, so the application's MSG_PROCESSEVENT picks up XFERREADY or CLOSEDSREQ.
 * Image info and native transfers read the front page, and MSG_ENDXFER pops it until none are
 * left.
 */
#include "platform/twain/SourceManager.h"

#include "platform/afx/Afx.h"
#include "platform/twain/SaneDevice.h"
#include "platform/twain/SourceDialogs.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>

namespace qltwain {

namespace {

// Condition reported for any capability other than CAP_XFERCOUNT.
inline constexpr TW_UINT16 TWCC_CAPUNSUPPORTED = 13;

void CopyName(TW_STR32& to, const std::string& from)
{
    // The whole field is zeroed first because strncpy leaves no terminator when it fills the
    // buffer; copying at most sizeof to - 1 bytes keeps the last byte zero, so an overlong name is
    // cut rather than left unterminated.
    std::memset(to, 0, sizeof to);
    std::strncpy(to, from.c_str(), sizeof to - 1);
}

// The one source manager of the process, on the thread of its window.
class SourceManager {
public:
    // The origin identity is ignored, so every caller is treated alike.
    TW_UINT16 Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data);

    // Shared object name that Parent passes to SaneApi::Load at the next MSG_OPENDSM.
    std::string m_library = "libsane.so.1";
    // Handed to each scan dialog at MSG_ENABLEDS; an empty function is passed on as it is.
    std::function<bool(int)> m_pageHook;
    // Found again at the next MSG_OPENDSM.
    void SetLibrary(const std::string& name)
    {
        // Ignored while open, so the library can't change under a running session; the caller gets
        // no signal that the change was dropped.
        if (m_open)
            return;
        m_library = name;
        // Resetting to a default SaneApi leaves init empty, which is what makes Parent load the
        // named library again instead of reusing the old functions.
        m_api = SaneApi{};
    }

private:
    // Records the condition for the next DAT_STATUS; a later failure overwrites one that was not
    // yet read.
    TW_UINT16 Fail(TW_UINT16 condition)
    {
        m_condition = condition;
        return TWRC_FAILURE;
    }
    TW_UINT16 Parent(TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Identity(TW_UINT16 msg, TW_IDENTITY* id);
    TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY* cap);
    TW_UINT16 UserInterface(TW_UINT16 msg, TW_USERINTERFACE* ui);
    TW_UINT16 Event(TW_EVENT* event);
    TW_UINT16 Pending(TW_UINT16 msg, TW_PENDINGXFERS* pending);
    TW_UINT16 ImageInfo(TW_IMAGEINFO* info);
    TW_UINT16 NativeTransfer(TW_MEMREF data);
    void ListDevices();
    void FillIdentity(TW_IDENTITY* id, int index) const;
    void Raise(TW_UINT16 message);
    void DropPages();

    // Loaded SANE functions; ListDevices copies them for its worker, and they are handed to each
    // device and dialog.
    SaneApi m_api;
    // True between a successful MSG_OPENDSM and MSG_CLOSEDSM; while false, everything except
    // DAT_STATUS and DAT_PARENT fails with TWCC_SEQERROR.
    bool m_open = false;
    // Window given at MSG_OPENDSM; it receives the posted source events and owns the selection
    // dialog.
    HWND m_parent = nullptr;
    UINT m_eventMessage = 0;
    // Device list of this session, cleared at MSG_CLOSEDSM; a device's TWAIN Id is its index + 1.
    std::vector<SaneDeviceInfo> m_devices;
    // Index picked in the selection dialog, or -1 until one is picked after MSG_OPENDSM.
    int m_chosen = -1;
    // The one open source; it is set from MSG_OPENDS to MSG_CLOSEDS and blocks MSG_CLOSEDSM
    // meanwhile.
    std::unique_ptr<SaneDevice> m_device;
    // Identity handed out at MSG_OPENDS; its Id is matched against dest on every source-bound
    // triplet.
    TW_IDENTITY m_source{};
    // CAP_XFERCOUNT value: -1, or 1 to 32767 once set; it is reset to -1 at each MSG_OPENDS and
    // passed to the dialog at enable.
    TW_INT16 m_count = -1;
    // Stays true after the dialog returns, until MSG_DISABLEDS; while true, capability changes and
    // MSG_CLOSEDS fail.
    bool m_enabled = false;
    // Queued pages, front first; each dib is held here until NativeTransfer hands it out or
    // DropPages or MSG_ENDXFER frees it.
    std::deque<ScannedPage> m_pages;
    // The single message waiting for MSG_PROCESSEVENT, or 0; a second Raise before delivery
    // replaces the first.
    TW_UINT16 m_pendingEvent = 0;
    TW_UINT16 m_condition = TWCC_SUCCESS;
};

SourceManager& Manager()
{
    // A function-local static, built on first use, so DsmEntry, SetSaneLibrary and SetPageHook all
    // reach the same instance.
    static SourceManager manager;
    return manager;
}

TW_UINT16 SourceManager::Entry(TW_IDENTITY*, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                               TW_MEMREF data)
{
    // DAT_STATUS is answered in any state, even before MSG_OPENDSM, so a failed open can still be
    // explained; reading it resets the condition, so each condition is reported once.
    if (dg == DG_CONTROL && dat == DAT_STATUS) {
        if (msg != MSG_GET || !data)
            return Fail(TWCC_BADPROTOCOL);
        auto* status = static_cast<TW_STATUS*>(data);
        status->ConditionCode = m_condition;
        status->Reserved = 0;
        m_condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    // DAT_PARENT does its own state checks, since MSG_OPENDSM must get through while the manager
    // is closed.
    if (dg == DG_CONTROL && dat == DAT_PARENT)
        return Parent(msg, data);
    if (!m_open)
        return Fail(TWCC_SEQERROR);
    // Identity triplets are addressed to the manager, so they need no dest; every later triplet
    // must name the open source, otherwise it fails with TWCC_SEQERROR when no source is open and
    // TWCC_BADDEST when the Id differs.
    if (dg == DG_CONTROL && dat == DAT_IDENTITY)
        return Identity(msg, static_cast<TW_IDENTITY*>(data));
    // The rest is addressed to the open source.
    if (!m_device || !dest || dest->Id != m_source.Id)
        return Fail(m_device ? TWCC_BADDEST : TWCC_SEQERROR);
    // Only capability, user interface, process-event and pending-transfer control triplets and
    // DG_IMAGE MSG_GET image info and native transfers are served; any other combination falls
    // through to TWCC_BADPROTOCOL.
    if (dg == DG_CONTROL) {
        switch (dat) {
        case DAT_CAPABILITY: return Capability(msg, static_cast<TW_CAPABILITY*>(data));
        case DAT_USERINTERFACE: return UserInterface(msg, static_cast<TW_USERINTERFACE*>(data));
        case DAT_EVENT:
            return msg == MSG_PROCESSEVENT ? Event(static_cast<TW_EVENT*>(data)) : Fail(TWCC_BADPROTOCOL);
        case DAT_PENDINGXFERS: return Pending(msg, static_cast<TW_PENDINGXFERS*>(data));
        default: break;
        }
    } else if (dg == DG_IMAGE && msg == MSG_GET) {
        if (dat == DAT_IMAGEINFO)
            return ImageInfo(static_cast<TW_IMAGEINFO*>(data));
        if (dat == DAT_IMAGENATIVEXFER)
            return NativeTransfer(data);
    }
    return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 SourceManager::Parent(TW_UINT16 msg, TW_MEMREF data)
{
    if (msg == MSG_OPENDSM) {
        if (m_open)
            return Fail(TWCC_SEQERROR);
        // data points at an HWND rather than being the handle itself; a null pointer, a null
        // handle or a handle that is not a live window gives TWCC_BADVALUE.
        HWND parent = data ? *static_cast<HWND*>(data) : nullptr;
        if (!parent || !::IsWindow(parent))
            return Fail(TWCC_BADVALUE);
        // The library is loaded once and kept across close and reopen until SetLibrary clears it;
        // a load or init failure gives TWCC_BUMMER and leaves the manager closed.
        if (!m_api.init && !m_api.Load(m_library.c_str()))
            return Fail(TWCC_BUMMER);
        SANE_Int version = 0;
        if (m_api.init(&version, nullptr) != SANE_STATUS_GOOD)
            return Fail(TWCC_BUMMER);
        m_open = true;
        m_parent = parent;
        // The same string yields the same registered id on every call, which lets the
        // application's loop and the tests build a matching MSG.
        m_eventMessage = ::RegisterWindowMessage("QuilloSourceEvent");
        m_chosen = -1;
        return TWRC_SUCCESS;
    }
    if (msg == MSG_CLOSEDSM) {
        // A source still open must get MSG_CLOSEDS first.
        if (!m_open || m_device)
            return Fail(TWCC_SEQERROR);
        m_api.exit();
        m_open = false;
        m_parent = nullptr;
        // Dropping the list makes the next session look for devices again.
        m_devices.clear();
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADPROTOCOL);
}

// Looking for devices can take seconds (network scanners are asked too): it
// runs on a worker while the window thread keeps painting. Input waits, so
// no second request can start meanwhile.
void SourceManager::ListDevices()
{
    // Cleared first, so the list stays empty when listing fails or finds nothing, and callers then
    // report TWCC_NODS.
    m_devices.clear();
    std::vector<SaneDeviceInfo> found;
    const SaneApi api = m_api;
    std::atomic<bool> done{false};
    // The worker writes found and done by reference; both outlive it because join runs before the
    // function returns.
    std::thread worker([&] {
        const SANE_Device** list = nullptr;
        // A failed call or a null list leaves found empty; null strings in a SANE_Device become
        // empty strings.
        if (api.get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list)
            for (; *list; ++list) {
                const SANE_Device* d = *list;
                found.push_back({d->name ? d->name : "", d->vendor ? d->vendor : "", d->model ? d->model : "",
                                 d->type ? d->type : ""});
            }
        done = true;
    });
    // Polls every 10 ms and runs queued non-input Qt events between polls when an application
    // object exists; without one it only sleeps.
    while (!done) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    m_devices = std::move(found);
}

void SourceManager::FillIdentity(TW_IDENTITY* id, int index) const
{
    // index must already lie within m_devices. Ids are index + 1, so 0 is never a device: the
    // third device gets Id 3, and MSG_OPENDS maps Id 3 back to index 2.
    const SaneDeviceInfo& d = m_devices[static_cast<std::size_t>(index)];
    std::memset(id, 0, sizeof *id);
    id->Id = static_cast<TW_UINT32>(index + 1);
    id->Version.MajorNum = 1;
    id->Version.Language = TWLG_ENGLISH_USA;
    id->Version.Country = TWCY_USA;
    // The SANE device name is carried in Version.Info, where the tests read it back, e.g.
    // "test:0".
    CopyName(id->Version.Info, d.name);
    id->ProtocolMajor = 1;
    id->ProtocolMinor = 8;
    id->SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyName(id->Manufacturer, d.vendor);
    CopyName(id->ProductFamily, d.type);
    CopyName(id->ProductName, d.model);
}

TW_UINT16 SourceManager::Identity(TW_UINT16 msg, TW_IDENTITY* id)
{
    if (!id)
        return Fail(TWCC_BADVALUE);
    switch (msg) {
    case MSG_GETDEFAULT:
        // Looking for devices can take a while: the list of this session
        // serves until the user asks to choose again.
        if (m_devices.empty())
            ListDevices();
        if (m_devices.empty())
            return Fail(TWCC_NODS);
        // Falls back to the first device when nothing was chosen or when the choice lies beyond
        // the end of a freshly listed, shorter list.
        FillIdentity(id, m_chosen >= 0 && m_chosen < static_cast<int>(m_devices.size()) ? m_chosen : 0);
        return TWRC_SUCCESS;
    case MSG_USERSELECT: {
        // Always lists again, replacing the cached list, so the dialog shows the devices present
        // now.
        ListDevices();
        CSourceSelectDlg dlg(m_devices, m_chosen, CWnd::FromHandle(m_parent));
        // Cancel or no selection returns TWRC_CANCEL with no condition set and keeps the earlier
        // choice.
        if (dlg.DoModal() != IDOK || dlg.m_selected < 0)
            return TWRC_CANCEL;
        m_chosen = dlg.m_selected;
        FillIdentity(id, m_chosen);
        return TWRC_SUCCESS;
    }
    case MSG_OPENDS: {
        // Only one source can be open at a time.
        if (m_device)
            return Fail(TWCC_SEQERROR);
        if (m_devices.empty())
            ListDevices();
        // Id 0 asks for no particular source, so the chosen device is opened, or the first one;
        // otherwise Id 2 opens m_devices[1].
        int index = static_cast<int>(id->Id) - 1;
        if (id->Id == 0)
            index = m_chosen >= 0 ? m_chosen : 0;
        if (index < 0 || index >= static_cast<int>(m_devices.size()))
            return Fail(TWCC_NODS);
        // The device stays local until Open succeeds, so a failed open leaves no source open.
        auto device = std::make_unique<SaneDevice>(m_api);
        const SANE_Status status = device->Open(m_devices[static_cast<std::size_t>(index)].name);
        if (status != SANE_STATUS_GOOD)
            return Fail(status == SANE_STATUS_DEVICE_BUSY || status == SANE_STATUS_ACCESS_DENIED
                            ? TWCC_DENIED
                            : TWCC_CHECKDEVICEONLINE);
        m_device = std::move(device);
        FillIdentity(id, index);
        // The caller's identity is overwritten with the full one, and that copy is kept for dest
        // checks.
        m_source = *id;
        m_count = -1;
        return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
        // MSG_CLOSEDS compares the id argument, not dest, with the open source.
        if (!m_device || id->Id != m_source.Id)
            return Fail(m_device ? TWCC_BADDEST : TWCC_SEQERROR);
        if (m_enabled)
            return Fail(TWCC_SEQERROR);
        // Pages not yet transferred are freed before the device goes.
        DropPages();
        m_device.reset();
        m_source = TW_IDENTITY{};
        return TWRC_SUCCESS;
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 SourceManager::Capability(TW_UINT16 msg, TW_CAPABILITY* cap)
{
    if (!cap)
        return Fail(TWCC_BADVALUE);
    if (cap->Cap != CAP_XFERCOUNT)
        return Fail(TWCC_CAPUNSUPPORTED);
    // The count can only be read or set while disabled; the dialog receives it once, at
    // MSG_ENABLEDS.
    if (m_enabled)
        return Fail(TWCC_SEQERROR);
    switch (msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT: {
        // The container is a new GHND block handed to the caller through hContainer.
        HGLOBAL block = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
        auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(block));
        if (!one)
            return Fail(TWCC_LOWMEMORY);
        one->ItemType = TWTY_INT16;
        // GETDEFAULT always reports -1, while GET and GETCURRENT report the current count; going
        // through TW_INT32 sign-extends it, so -1 is stored as 0xFFFFFFFF.
        one->Item = static_cast<TW_UINT32>(static_cast<TW_INT32>(msg == MSG_GETDEFAULT ? -1 : m_count));
        GlobalUnlock(block);
        cap->ConType = TWON_ONEVALUE;
        cap->hContainer = block;
        return TWRC_SUCCESS;
    }
    case MSG_SET: {
        auto block = static_cast<HGLOBAL>(cap->hContainer);
        // The caller's container must be a ONEVALUE block of at least sizeof(TW_ONEVALUE) bytes.
        if (cap->ConType != TWON_ONEVALUE || GlobalSize(block) < sizeof(TW_ONEVALUE))
            return Fail(TWCC_BADVALUE);
        const auto* one = static_cast<const TW_ONEVALUE*>(GlobalLock(block));
        int value = 0;
        // Only the low 16 bits count: as INT16, 0xFFFF reads as -1; as UINT16 it reads as 65535,
        // which is then refused.
        if (one->ItemType == TWTY_INT16)
            value = static_cast<TW_INT16>(one->Item & 0xFFFF);
        else if (one->ItemType == TWTY_UINT16)
            value = static_cast<int>(one->Item & 0xFFFF);
        GlobalUnlock(block);
        // Accepted values are -1 and 1 to 32767; 0, other negatives, larger values and other item
        // types give TWCC_BADVALUE. For example, an INT16 3 sets the count to 3.
        if ((one->ItemType != TWTY_INT16 && one->ItemType != TWTY_UINT16) || value == 0 || value < -1 ||
            value > 32767)
            return Fail(TWCC_BADVALUE);
        m_count = static_cast<TW_INT16>(value);
        return TWRC_SUCCESS;
    }
    case MSG_RESET:
        m_count = -1;
        return TWRC_SUCCESS;
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

void SourceManager::Raise(TW_UINT16 message)
{
    // The application's loop passes the posted MSG to DAT_EVENT, where Event hands this message
    // over.
    m_pendingEvent = message;
    ::PostMessage(m_parent, m_eventMessage, 0, 0);
}

void SourceManager::DropPages()
{
    // Transferred pages already have a null dib, so only pages still held here are freed.
    for (ScannedPage& page : m_pages)
        if (page.dib)
            GlobalFree(page.dib);
    m_pages.clear();
}

TW_UINT16 SourceManager::UserInterface(TW_UINT16 msg, TW_USERINTERFACE* ui)
{
    if (msg == MSG_ENABLEDS) {
        if (m_enabled)
            return Fail(TWCC_SEQERROR);
        // Set before the dialog runs and left set after it returns, until MSG_DISABLEDS.
        m_enabled = true;
        HWND owner = ui && ui->hParent ? static_cast<HWND>(ui->hParent) : m_parent;
        // The caption is the product name alone when the list is empty, and otherwise manufacturer
        // plus product name.
        const std::string caption = m_devices.empty() ? std::string(m_source.ProductName)
                                                      : std::string(m_source.Manufacturer) + " " +
                                                            m_source.ProductName;
        // The modal dialog blocks this call until it closes. Its result is ignored, so pages
        // scanned before a cancel are kept, as the feeder test expects.
        CSaneSourceDlg dlg(*m_device, m_api, caption.c_str(), m_count, CWnd::FromHandle(owner));
        dlg.m_pageHook = m_pageHook;
        dlg.DoModal();
        dlg.Stop();
        // Pages left over from an earlier enable are freed before the new ones are taken.
        DropPages();
        // Page structs are copied across and the dialog's list is cleared, leaving the handles in
        // m_pages only.
        for (ScannedPage& page : dlg.m_pages)
            m_pages.push_back(page);
        dlg.m_pages.clear();
        // The pages go over when the application's loop gets the event.
        Raise(m_pages.empty() ? MSG_CLOSEDSREQ : MSG_XFERREADY);
        return TWRC_SUCCESS;
    }
    if (msg == MSG_DISABLEDS) {
        if (!m_enabled)
            return Fail(TWCC_SEQERROR);
        m_enabled = false;
        // Disabling forgets any undelivered event and frees the pages not yet transferred.
        m_pendingEvent = 0;
        DropPages();
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 SourceManager::Event(TW_EVENT* event)
{
    if (!event)
        return Fail(TWCC_BADVALUE);
    // Cleared first so that a message which is not a source event leaves 0 for the caller.
    event->TWMessage = 0;
    const auto* msg = static_cast<const MSG*>(event->pEvent);
    // Only the registered message for m_parent counts, and only while enabled with an event
    // waiting; anything else, including a repeat of one already delivered, gives TWRC_NOTDSEVENT.
    if (!m_enabled || !msg || msg->message != m_eventMessage || msg->hwnd != m_parent || !m_pendingEvent)
        return TWRC_NOTDSEVENT;
    event->TWMessage = m_pendingEvent;
    m_pendingEvent = 0;
    return TWRC_DSEVENT;
}

TW_UINT16 SourceManager::Pending(TW_UINT16 msg, TW_PENDINGXFERS* pending)
{
    if (!pending)
        return Fail(TWCC_BADVALUE);
    switch (msg) {
    case MSG_GET: break;
    // ENDXFER drops the front page whether or not its transfer succeeded; after the last page the
    // source asks to be closed.
    case MSG_ENDXFER:
        if (m_pages.empty())
            return Fail(TWCC_SEQERROR);
        // A dib still present was never handed out, so it is freed here.
        if (m_pages.front().dib)
            GlobalFree(m_pages.front().dib);
        m_pages.pop_front();
        if (m_pages.empty())
            Raise(MSG_CLOSEDSREQ);
        break;
    case MSG_RESET:
        // RESET frees every remaining page and requests a close.
        DropPages();
        Raise(MSG_CLOSEDSREQ);
        break;
    default: return Fail(TWCC_BADPROTOCOL);
    }
    // Count is the number of pages still queued: three pages and one ENDXFER give 2. MSG_GET only
    // reports it.
    pending->Count = static_cast<TW_UINT16>(m_pages.size());
    pending->EOJ = 0;
    return TWRC_SUCCESS;
}

TW_UINT16 SourceManager::ImageInfo(TW_IMAGEINFO* info)
{
    if (!info)
        return Fail(TWCC_BADVALUE);
    if (m_pages.empty())
        return Fail(TWCC_SEQERROR);
    // Describes the front page, the one the next native transfer hands out.
    const ScannedPage& page = m_pages.front();
    std::memset(info, 0, sizeof *info);
    // dpi is narrowed to the whole part of a TW_FIX32; the fraction stays 0 from the memset.
    info->XResolution.Whole = info->YResolution.Whole = static_cast<TW_INT16>(page.dpi);
    info->ImageWidth = page.width;
    info->ImageLength = page.height;
    // Every page is described as 8-bit uncompressed RGB whatever the scan mode; DibAssembler
    // expands grey and one-bit frames into RGB triples.
    info->SamplesPerPixel = 3;
    info->BitsPerSample[0] = info->BitsPerSample[1] = info->BitsPerSample[2] = 8;
    info->BitsPerPixel = 24;
    info->PixelType = TWPT_RGB;
    info->Compression = TWCP_NONE;
    return TWRC_SUCCESS;
}

TW_UINT16 SourceManager::NativeTransfer(TW_MEMREF data)
{
    if (!data)
        return Fail(TWCC_BADVALUE);
    if (m_pages.empty())
        return Fail(TWCC_SEQERROR);
    ScannedPage& page = m_pages.front();
    // A page without a dib failed to scan: its own condition is reported, e.g. TWCC_PAPERJAM after
    // a jam, or else TWCC_OPERATIONERROR. A page already handed out fails the same way, and it
    // stays queued until MSG_ENDXFER.
    if (!page.dib)
        return Fail(page.failure ? page.failure : TWCC_OPERATIONERROR);
    *static_cast<HGLOBAL*>(data) = page.dib;
    page.dib = nullptr; // the application frees it
    // The page stays at the front until the application sends MSG_ENDXFER.
    return TWRC_XFERDONE;
}

} // namespace

TW_UINT16 DsmEntry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                   TW_MEMREF data)
{
    // Every triplet in the process goes to the one SourceManager.
    return Manager().Entry(origin, dest, dg, dat, msg, data);
}

// A null name becomes an empty string; the call is ignored while the manager is open.
void SetSaneLibrary(const char* name) { Manager().SetLibrary(name ? name : ""); }

void SetPageHook(std::function<bool(int)> hook) { Manager().m_pageHook = std::move(hook); }

} // namespace qltwain
