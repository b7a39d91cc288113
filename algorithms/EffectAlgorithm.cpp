/*
 * Holds the shared behaviour of all effects: setters store pointers, the range and the callback;
 * Apply clears the cancel flag and checks the inputs; Progress maps a percent into the range and
 * skips repeats per thread. FilterHost hands its stored param to a function passed in through
 * Apply, and KeptAlpha copies each pixel's fourth byte at construction and writes it back on
 * request.
 */
#include "algorithms/EffectAlgorithm.h"

#include <cstring>

// Being thread-local, each thread compares only with its own last report; it starts at 0, so a
// first report that maps to 0 is never sent.
thread_local int EffectAlgorithm::lastReportedProgress = 0;

EffectAlgorithm::~EffectAlgorithm() = default;

ProgressCallback EffectAlgorithm::GetCallback()
{
    return callback;
}

HRESULT EffectAlgorithm::Apply(const void*)
{
    cancelRequested.store(0, std::memory_order_relaxed);
    if (!source || !target || source->GetAreaByteSize() == 0)
        return E_FAIL;
    return 0;
}

void EffectAlgorithm::SetRange(int low, int high)
{
    rangeLow = low;
    rangeHigh = high;
}

void EffectAlgorithm::AddImage(CQLImage* image)
{
    images.push_back(image);
}

void EffectAlgorithm::ClearImages()
{
    images.clear();
}

void EffectAlgorithm::SetImages(CQLImage* src, CQLImage* dst)
{
    source = src;
    target = dst;
}

void EffectAlgorithm::SetCallback(ProgressCallback cb)
{
    callback = cb;
}

void EffectAlgorithm::Progress(int percent)
{
    // 32-bit arithmetic, division truncating toward zero, as every caller expects.
    const int value = RangeAt(percent);
    // With the range 20..60, Progress(50) maps to 20 + 40 * 50 / 100 = 40; a second Progress(50)
    // on the same thread sends nothing.
    if (value == lastReportedProgress || !callback)
        return;
    callback(1, value);
    lastReportedProgress = value;
}

int EffectAlgorithm::TestCancel()
{
    // The exchange clears the flag, so a second call returns 0 unless Cancel runs again.
    return cancelRequested.exchange(0, std::memory_order_relaxed) != 0 ? 1 : 0;
}

int EffectAlgorithm::CopySourceToTarget()
{
    if (!source || !target)
        return 0;
    UINT w = 0, h = 0;
    source->GetSize(&w, &h);
    if (target->Create(w, h) != 0)
        return 0;
    // A single memcpy from the start of row 0 covers the target's whole area; when both pointers
    // are one image there is nothing to copy.
    if (target != source && target->GetAreaByteSize() != 0)
        std::memcpy(target->GetBuffer(0, 0), source->GetBuffer(0, 0), target->GetAreaByteSize());
    return 1;
}

HRESULT FilterHost::Apply(const void* params)
{
    cancelRequested.store(0, std::memory_order_relaxed);
    // The function pointer arrives through the untyped slot.
    Function fn = reinterpret_cast<Function>(const_cast<void*>(params));
    if (!fn)
        return E_FAIL;
    // The function receives the value given to SetParam, not params itself.
    return fn(param, this);
}

KeptAlpha::KeptAlpha(CQLImage* source) : m_source(source)
{
    // Without own alpha m_alpha stays empty, so Into later writes nothing and returns false.
    if (!source || !source->GetAreaByteSize() || !source->HasOwnAlpha())
        return;
    source->GetSize(&m_width, &m_height);
    m_own = true;
    const BYTE* p = source->GetBuffer(0, 0) + 3;
    m_alpha.resize(std::size_t{m_width} * m_height);
    for (BYTE& a : m_alpha) {
        a = *p;
        p += 4;
    }
}

void KeptAlpha::Restore(CQLImage* target) const
{
    Into(m_source);
    if (target != m_source) {
        Into(target);
        if (target)
            target->SetOwnAlpha(m_own);
    }
}

bool KeptAlpha::Into(CQLImage* image) const
{
    UINT w = 0, h = 0;
    if (image)
        image->GetSize(&w, &h);
    // A null image leaves w and h at 0; since a non-empty m_alpha means the source was at least 1
    // by 1, the size check fails before image is dereferenced.
    if (m_alpha.empty() || w != m_width || h != m_height)
        return false;
    BYTE* p = image->GetBuffer(0, 0) + 3;
    for (const BYTE a : m_alpha) {
        *p = a;
        p += 4;
    }
    return true;
}
