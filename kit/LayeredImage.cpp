/*
 * Loads a layered kit document, flattens every layer between the background and the active layer
 * into the background, and composes the whole document into m_merged for display. The caller edits
 * the active layer's pixels through GetImageForEdit and then passes the edited image to
 * MaybeChanged. MaybeChanged copies the changes back into the layer, weighted by the document mask
 * when one exists, and composes the document again. m_hasMerged records whether m_merged holds a
 * valid composite, and m_ownAlpha decides whether edits carry alpha.
 */
#include "kit/LayeredImage.h"

#include "imagecore/ParallelFor.h"
#include "kit/Blend.h"
#include "kit/KitFile.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace kit {

namespace {

// Masks for a pixel read as one native word; on a little-endian machine kColour keeps the three
// colour bytes and drops the alpha byte at offset 3.
constexpr std::uint32_t kColour = 0x00FFFFFFu;
constexpr std::uint32_t kColourAndAlpha = 0xFFFFFFFFu;

// memcpy reads a four-byte pixel at any alignment without breaking aliasing rules.
std::uint32_t Word(const BYTE* p)
{
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

// Returns true at the first pixel whose alpha byte is below 255; an empty image gives false.
bool AnyAlphaBelow255(const CQLImage& image)
{
    UINT w = 0, h = 0;
    image.GetSize(&w, &h);
    for (UINT y = 0; y < h; ++y) {
        const BYTE* row = image.GetBuffer(0, static_cast<int>(y));
        for (UINT x = 0; x < w; ++x)
            if (row[4 * x + 3] != 255)
                return true;
    }
    return false;
}

}  // namespace

int CComplexImageUtils::FromFile(const char* path)
{
    DiskFile file;
    if (!file.OpenRead(path))
        return 0;
    return FromKitFile(file);
}

int CComplexImageUtils::FromKitFile(KitFile& file)
{
    if (!m_document) {
        m_document.reset(new (std::nothrow) LayeredDocument);
        if (!m_document)
            return 0;
    }
    // The old composite is dropped before reading, so a failed read leaves Merged() returning an
    // empty image.
    m_merged.Free();
    m_hasMerged = false;
    m_ownAlpha = false;
    if (!m_document->Read(file, LayeredDocument::LayerKinds::AllAsImage))
        return 0;
    if (Merge()) {
        // A layer with its own transparency also takes edited alpha; an opaque layer takes only
        // colour.
        m_ownAlpha = AnyAlphaBelow255(ActiveLayer()->image);
        return 1;
    }
    // Nothing half-flattened is handed out.
    m_document->Empty();
    return 0;
}

int CComplexImageUtils::Merge()
{
    LayeredDocument& doc = *m_document;
    auto& layers = doc.layers;
    const int active = doc.activeLayer;
    // An empty document, or an active index out of range, merges nothing.
    if (layers.empty() || active < 0 || static_cast<std::size_t>(active) >= layers.size())
        return 0;

    // Everything between the background and the active layer goes into the background.
    if (active > 1) {
        CQLImage& background = layers[0]->image;
        // Index 1 is blended and removed each time because every removal shifts the next layer
        // down; with active 3, the original layers 1 and 2 go into the background and the old
        // layer 3 becomes index 1.
        for (int i = 1; i < active; ++i) {
            BlendIntoBackground(background, *layers[1], doc.canvasWidth, doc.canvasHeight);
            doc.RemoveLayer(1);
        }
        doc.activeLayer = 1;
    }
    // The layers above the active one stay as they are: each is laid over
    // what lies below it by its own blend mode whenever the picture is
    // composed, so an edit of the active layer shows through them as it
    // will be. Hidden ones among them are shown, as they always were here.
    for (std::size_t i = static_cast<std::size_t>(doc.activeLayer) + 1; i < layers.size(); ++i)
        layers[i]->visible = 1;

    // On failure m_merged is freed, so Merged() cannot hand out a partial composite.
    if (!ComposeDocument(doc, m_merged, false)) {
        m_merged.Free();
        return 0;
    }
    m_hasMerged = true;
    return 1;
}

INTERNAL_IMAGE CComplexImageUtils::Merged()
{
    if (!m_hasMerged)
        return {0, 0, nullptr};
    UINT w = 0, h = 0;
    m_merged.GetSize(&w, &h);
    return {static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), m_merged.GetBuffer(0, 0)};
}

ImageLayer* CComplexImageUtils::ActiveLayer()
{
    if (!m_document)
        return nullptr;
    const auto& layers = m_document->layers;
    const int active = m_document->activeLayer;
    if (active < 0 || static_cast<std::size_t>(active) >= layers.size())
        return nullptr;
    return layers[static_cast<std::size_t>(active)].get();
}

INTERNAL_IMAGE CComplexImageUtils::GetImageForEdit()
{
    ImageLayer* layer = ActiveLayer();
    if (!layer)
        return {0, 0, nullptr};
    UINT w = 0, h = 0;
    layer->image.GetSize(&w, &h);
    return {static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), layer->image.GetBuffer(0, 0)};
}

bool CComplexImageUtils::TakeEdit(const INTERNAL_IMAGE& image, ImageLayer& layer)
{
    const int w = image.width, h = image.height;
    const std::size_t rowBytes = std::size_t(w) * 4;
    const MaskPlane& mask = m_document->documentMask;
    // With own alpha all four bytes are compared and copied; otherwise only the three colour bytes
    // are.
    const std::uint32_t taken = m_ownAlpha ? kColourAndAlpha : kColour;
    const int channels = m_ownAlpha ? 4 : 3;
    std::atomic<bool> changed{false};
    imagecore::ParallelFor(0, h, std::size_t(w), [&](int from, int to) {
        bool any = false;
        for (int row = from; row < to; ++row) {
            const BYTE* edited = image.bits + rowBytes * row;
            BYTE* old = layer.image.GetBuffer(0, row);
            // Identical rows are skipped cheaply; otherwise the scan finds the first pixel that
            // differs in the compared bytes, and from there every pixel of the row is taken.
            if (std::memcmp(edited, old, rowBytes) == 0)
                continue;
            int x = 0;
            while (x < w && ((Word(edited + 4 * x) ^ Word(old + 4 * x)) & taken) == 0)
                ++x;
            if (x == w)
                continue;
            any = true;
            if (!mask.HasData()) {
                for (; x < w; ++x)
                    std::memcpy(&old[4 * x], &edited[4 * x], channels);
                continue;
            }
            // Only inside the mask, weighed by its bytes.
            const std::int64_t maskRow = std::int64_t{layer.y} + row;
            // Layer rows outside the mask's height take nothing.
            if (maskRow < 0 || maskRow >= mask.height)
                continue;
            const unsigned char* m = &mask.data[std::size_t(maskRow) * mask.width];
            // Clamps the columns so that layer.x + col stays within [0, mask.width).
            const std::int64_t from = std::max<std::int64_t>(x, -std::int64_t{layer.x});
            const std::int64_t to = std::min<std::int64_t>(w, std::int64_t{mask.width} - layer.x);
            for (std::int64_t col = from; col < to; ++col) {
                const int weight = m[layer.x + col];
                BYTE* o = old + 4 * col;
                const BYTE* n = edited + 4 * col;
                for (int c = 0; c < channels; ++c)
                    o[c] = static_cast<BYTE>((n[c] * weight + o[c] * (255 - weight)) / 255);
            }
        }
        if (any)
            changed.store(true, std::memory_order_relaxed);
    });
    return changed.load();
}

INTERNAL_IMAGE CComplexImageUtils::MaybeChanged(INTERNAL_IMAGE image)
{
    ImageLayer* layer = ActiveLayer();
    // A missing layer, null bits or a size that differs from the active layer's passes the image
    // back untouched.
    if (!layer || !image.bits)
        return image;
    UINT w = 0, h = 0;
    layer->image.GetSize(&w, &h);
    if (image.width != static_cast<std::int32_t>(w) || image.height != static_cast<std::int32_t>(h))
        return image;
    // When nothing changed, the existing composite is returned if there is one.
    if (!TakeEdit(image, *layer))
        return m_hasMerged ? Merged() : image;
    if (!m_hasMerged)
        return image;
    // Composing again lets the layers above the active one show over the edit; on failure the
    // composite is marked invalid and the caller gets its own image back.
    if (!ComposeDocument(*m_document, m_merged, false)) {
        m_hasMerged = false;
        return image;
    }
    return Merged();
}

}  // namespace kit
