// A SANE library with one flatbed that jams after the first line of every
// page. SANE's own test device reports jams from a reader thread it cancels
// asynchronously, which can leave the allocator locked; this one reads inline.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cstring>
#include <unistd.h>

namespace {

// A 4-pixel, 3-line RGB page; each line is 4 * 3 = 12 bytes, and reads stop after the first line.
constexpr SANE_Int kWidth = 4, kLines = 3, kLineBytes = kWidth * 3;

// The only device; the manager copies its name, vendor, model and type into the TWAIN identity.
SANE_Device theDevice{"test:0", "Quillo", "jamming flatbed", "flatbed scanner"};
const SANE_Device* theList[] = {&theDevice, nullptr};
// Option 0, the option count; sane_control_option reports 1, so no other option exists.
SANE_Option_Descriptor theCount{SANE_NAME_NUM_OPTIONS, SANE_TITLE_NUM_OPTIONS, SANE_DESC_NUM_OPTIONS,
                                SANE_TYPE_INT, SANE_UNIT_NONE, sizeof(SANE_Word), SANE_CAP_SOFT_DETECT,
                                SANE_CONSTRAINT_NONE, {nullptr}};
// Only its address is used, as the handle of the single device.
int theHandle = 0;
int theListedOn = 0;
// Bytes of the current page sent since sane_start.
SANE_Int theSent = 0;

} // namespace

extern "C" {

__attribute__((visibility("default"))) SANE_Status sane_init(SANE_Int* version, SANE_Auth_Callback)
{
    if (version)
        *version = SANE_VERSION_CODE(1, 0, 0);
    return SANE_STATUS_GOOD;
}

__attribute__((visibility("default"))) void sane_exit() {}

__attribute__((visibility("default"))) SANE_Status sane_get_devices(const SANE_Device*** list, SANE_Bool)
{
    // gettid equals getpid only on the process's main thread, so 1 means the listing ran there and
    // 2 means it ran on any other thread.
    theListedOn = static_cast<long>(::gettid()) == static_cast<long>(::getpid()) ? 1 : 2;
    *list = theList;
    return SANE_STATUS_GOOD;
}

// For the tests: 0 before any listing, 1 when the last ran on the process's
// main thread, 2 when on another.
__attribute__((visibility("default"))) int quillo_fake_sane_listed_on() { return theListedOn; }

__attribute__((visibility("default"))) SANE_Status sane_open(SANE_String_Const name, SANE_Handle* handle)
{
    // An empty name opens the single device; any other name must equal "test:0".
    if (!name || (*name && std::strcmp(name, theDevice.name) != 0))
        return SANE_STATUS_INVAL;
    *handle = &theHandle;
    return SANE_STATUS_GOOD;
}

__attribute__((visibility("default"))) void sane_close(SANE_Handle) {}

__attribute__((visibility("default"))) const SANE_Option_Descriptor* sane_get_option_descriptor(SANE_Handle,
                                                                                                SANE_Int option)
{
    return option == 0 ? &theCount : nullptr;
}

__attribute__((visibility("default"))) SANE_Status sane_control_option(SANE_Handle, SANE_Int option,
                                                                       SANE_Action action, void* value, SANE_Int*)
{
    // Only reading option 0 is supported; any other option or action gives SANE_STATUS_INVAL.
    if (option != 0 || action != SANE_ACTION_GET_VALUE)
        return SANE_STATUS_INVAL;
    *static_cast<SANE_Word*>(value) = 1;
    return SANE_STATUS_GOOD;
}

__attribute__((visibility("default"))) SANE_Status sane_get_parameters(SANE_Handle, SANE_Parameters* p)
{
    *p = SANE_Parameters{SANE_FRAME_RGB, SANE_TRUE, kLineBytes, kWidth, kLines, 8};
    return SANE_STATUS_GOOD;
}

__attribute__((visibility("default"))) SANE_Status sane_start(SANE_Handle)
{
    // Each page starts from zero, so every page jams at the same point.
    theSent = 0;
    return SANE_STATUS_GOOD;
}

__attribute__((visibility("default"))) SANE_Status sane_read(SANE_Handle, SANE_Byte* data, SANE_Int max,
                                                             SANE_Int* length)
{
    *length = 0;
    // Once 12 bytes, one line, have gone out, every read returns a jam with no data, although the
    // page promised 3 lines.
    if (theSent >= kLineBytes)
        return SANE_STATUS_JAMMED;
    // Capped by max: with max 8, one read gives 8 bytes and the next gives 4.
    const SANE_Int n = max < kLineBytes - theSent ? max : kLineBytes - theSent;
    std::memset(data, 0x80, static_cast<std::size_t>(n));
    theSent += n;
    *length = n;
    return SANE_STATUS_GOOD;
}

__attribute__((visibility("default"))) void sane_cancel(SANE_Handle) {}

__attribute__((visibility("default"))) SANE_String_Const sane_strstatus(SANE_Status status)
{
    return status == SANE_STATUS_JAMMED ? "Document feeder jammed" : "Error";
}

} // extern "C"
