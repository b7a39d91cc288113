/*
 * Turns the frame's editing commands into algorithm-thread jobs. FromCommand looks the command up
 * in a fixed table. Apply checks the source, and Run picks the algorithm that writes m_result.
 * Apply then puts the photo's own alpha back after colour changes and encodes the undo snapshot.
 * Every algorithm writes only into m_result; the sharpening kinds copy the source first and change
 * the copy in place.
 */
#include "editor/shell/PhotoEditJob.h"

#include "algorithms/AutoLevelsAlgorithm.h"
#include "algorithms/EdgeShrinkAlgorithm.h"
#include "algorithms/RotateFlipAlgorithm.h"
#include "algorithms/SharpenLuma.h"
#include "algorithms/SharpenTextureAlgorithm.h"
#include "algorithms/SmoothAlgorithm.h"
#include "algorithms/WhiteBalanceAlgorithm.h"
#include "editor/shell/SnapshotCodec.h"

namespace {

// One row per command: the job kind it starts and the text id of its undo step.
struct CommandJob {
    UINT command;
    CPhotoEditJob::Kind kind;
    int textId;
};

// Searched in order by FromCommand; auto level and auto contrast share one text id.
const CommandJob kCommandJobs[] = {
    {32785, CPhotoEditJob::kRotateRight, 44},      {32786, CPhotoEditJob::kRotateLeft, 43},
    {32787, CPhotoEditJob::kFlipHorizontally, 45}, {32775, CPhotoEditJob::kFlipVertically, 46},
    {32788, CPhotoEditJob::kAutoLevel, 23},        {32831, CPhotoEditJob::kAutoContrast, 23},
    {32846, CPhotoEditJob::kBlur, 89},             {32843, CPhotoEditJob::kSimpleSharpen, 91},
    {32844, CPhotoEditJob::kEdgeShrink, 92},       {32870, CPhotoEditJob::kSharpenTexture, 122},
    {32879, CPhotoEditJob::kAutoWhiteBalance, 144},
};

// Fixed strengths used on every run of the simple sharpen and edge shrink commands.
constexpr int kSharpenStrength = 150;
constexpr int kEdgeShrinkStrength = 200;

// Each wrapper binds source and target to an algorithm on the stack and reads its 0 return as
// success; the mode is passed by address as the parameter block.
BOOL RotateFlip(CQLImage* source, CQLImage* target, DWORD mode)
{
    RotateFlipAlgorithm algorithm;
    algorithm.SetImages(source, target);
    return algorithm.Apply(&mode) == 0;
}

// Auto level passes 0 and auto contrast passes 1 as the single parameter of the same algorithm.
BOOL AutoLevels(CQLImage* source, CQLImage* target, INT linked)
{
    AutoLevelsAlgorithm algorithm;
    algorithm.SetImages(source, target);
    return algorithm.Apply(&linked) == 0;
}

BOOL AutoWhiteBalance(CQLImage* source, CQLImage* target)
{
    AutoWhiteBalanceAlgorithm algorithm;
    algorithm.SetImages(source, target);
    return algorithm.Apply(nullptr) == 0;
}

}  // namespace

// Linear search; when no row matches, kind and textId are left untouched.
BOOL CPhotoEditJob::FromCommand(UINT command, Kind* kind, int* textId)
{
    for (const CommandJob& job : kCommandJobs)
        if (job.command == command) {
            *kind = job.kind;
            *textId = job.textId;
            return TRUE;
        }
    return FALSE;
}

BOOL CPhotoEditJob::Run()
{
    switch (m_kind) {
    case kRotateRight:
        return RotateFlip(source, &m_result, RotateFlipAlgorithm::RotateRight);
    case kRotateLeft:
        return RotateFlip(source, &m_result, RotateFlipAlgorithm::RotateLeft);
    case kFlipHorizontally:
        return RotateFlip(source, &m_result, RotateFlipAlgorithm::MirrorLeftRight);
    case kFlipVertically:
        return RotateFlip(source, &m_result, RotateFlipAlgorithm::FlipTopBottom);
    case kAutoLevel:
        return AutoLevels(source, &m_result, 0);
    case kAutoContrast:
        return AutoLevels(source, &m_result, 1);
    case kBlur:
        return BlurImage(source, &m_result) != 0;
    // The in-place algorithms get a copy of the source; && skips the algorithm when the copy
    // fails.
    case kSimpleSharpen:
        return m_result.DuplicateFrom(source) && SharpenLuma(&m_result, kSharpenStrength);
    case kEdgeShrink:
        return m_result.DuplicateFrom(source) && EdgeShrinkImage(m_result, kEdgeShrinkStrength);
    case kSharpenTexture:
        return m_result.DuplicateFrom(source) && SharpenTextureImage(m_result);
    case kAutoWhiteBalance:
        return AutoWhiteBalance(source, &m_result);
    }
    // Reached only for a value outside the enum.
    return FALSE;
}

HRESULT CPhotoEditJob::Apply(const void*)
{
    // An empty or missing source never reaches Run; a failed step or an empty result gives E_FAIL.
    if (!source || source->GetAreaByteSize() == 0 || !Run() || m_result.GetAreaByteSize() == 0)
        return E_FAIL;
    // Turns and flips move alpha with their pixels; the rest only recolour.
    const bool geometric = m_kind == kRotateRight || m_kind == kRotateLeft || m_kind == kFlipHorizontally ||
                           m_kind == kFlipVertically;
    // For colour commands, the source's alpha replaces what the result holds. Turns and flips
    // already carry it.
    if (m_keepAlpha && !geometric)
        m_result.CopyAlphaFrom(*source);
    BYTE* block = nullptr;
    // A failed encode leaves m_snapshot empty, yet the job still returns 0: the changed photo
    // exists, only without an undo snapshot.
    if (SnapshotCodec::Encode(&m_result, &block, &m_snapshotLength, m_keepAlpha))
        m_snapshot.reset(block);
    return 0;
}
