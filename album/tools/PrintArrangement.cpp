/*
 * Arranges photo print jobs onto pages and sends them to the printer, to one JPEG per page, or to
 * one JPEG per copy size. Each job's copySizes list doubles as the work queue: a size whose width
 * is 0 is a copy already placed, dropped or never asked for, so arranging, dropping and reporting
 * all work by zeroing sizes. Run picks the path. In separate-files mode it saves each copy
 * directly. Otherwise Arrange fills m_pages with placements (one copy per page, or recursive
 * halving of the page), and RenderPages draws each page, beginning and ending the printer page
 * only when some cell was printed. Messages, status and progress go out through the optional
 * callbacks.
 */
#include "album/tools/PrintArrangement.h"

#include "album/tools/FailureText.h"
#include "algorithms/ResampleAlgorithm.h"
#include "editor/shell/ExifInfo.h"
#include "platform/codec/QLImageCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace shelf {

namespace {

constexpr int kJpegQuality = 98;
constexpr int kFileDpi = 300;

bool FileExists(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0;
}

// A job still has work while any of its copy sizes has a nonzero width; zeroed sizes are skipped
// everywhere below.
bool HasCopies(const PrintJob& job)
{
    for (const PrintJob::Size& size : job.copySizes)
        if (size.width != 0)
            return true;
    return false;
}

bool CopiesLeft(const std::vector<PrintJob>& jobs)
{
    return std::any_of(jobs.begin(), jobs.end(), HasCopies);
}

// Text longer than the 1200-byte buffer is truncated by snprintf rather than overflowing.
std::string Format(const char* format, const char* text)
{
    char buffer[1200];
    std::snprintf(buffer, sizeof buffer, format, text);
    return buffer;
}

} // namespace

std::string PrintArrangement::MakeStamp(const SYSTEMTIME& time)
{
    char buffer[64];
    // Fields are not zero-padded, so hour 9 and minute 5 end the stamp in "-9-5-". The trailing
    // dash separates the stamp from the suffixes added in SavePrintFile.
    std::snprintf(buffer, sizeof buffer, "%d-%d-%d-%d-%d-", time.wYear, time.wMonth, time.wDay, time.wHour,
                  time.wMinute);
    return buffer;
}

bool PrintArrangement::AnyCopyLeft() const { return CopiesLeft(m_printer->m_jobs); }

std::string PrintArrangement::DropUnreadablePhotos()
{
    std::string text;
    for (PrintJob& job : m_printer->m_jobs) {
        if (!HasCopies(job))
            continue;
        // An empty reason means the photo can be read. Otherwise every copy of the job is zeroed,
        // so later steps never arrange it, and one "path: reason" line is added.
        const std::string reason = PhotoProbeFailure(job.path);
        if (reason.empty())
            continue;
        for (PrintJob::Size& size : job.copySizes)
            size = {0, 0};
        text += (text.empty() ? "" : "\n") + std::string(job.path) + ": " + reason;
    }
    return text;
}

void PrintArrangement::BeginPage(int i)
{
    // Guards against a second page start when a page holds several cells. When printing to file it
    // only records that something was drawn, which RenderPage and RenderPages use to decide
    // whether to save or end the page.
    if (m_pageBegun)
        return;
    m_pageBegun = true;
    if (m_printToFile)
        return;
    if (onPageStart)
        onPageStart(i);
    else
        m_printer->StartPage();
}

void PrintArrangement::ReportOutOfPaper(const PrintJob& job)
{
    if (onOutOfPaper)
        onOutOfPaper(Format("Print file %s out of paper size", job.path));
}

void PrintArrangement::Arrange()
{
    m_pages.clear();
    const int pageWidth = m_printer->GetPageWidth(), pageHeight = m_printer->GetPageHeight();
    for (PrintJob& job : m_printer->m_jobs)
        for (PrintJob::Size& size : job.copySizes) {
            if (size.width == 0)
                continue;
            int halvable = 0;
            // A result of -1 means the copy cannot fit even a whole blank page. It is reported and
            // zeroed before arranging, so the page loop never waits on it.
            if (m_printer->FitCell(size.width, size.height, 0, 0, pageWidth, pageHeight, nullptr, &halvable) == -1) {
                ReportOutOfPaper(job);
                size = {0, 0};
            }
        }
    // Each pass must add a page. If MakeNextPage adds none, all copies still left are reported and
    // zeroed, which ends the loop instead of spinning forever.
    while (CopiesLeft(m_printer->m_jobs)) {
        const std::size_t before = m_pages.size();
        MakeNextPage();
        if (m_pages.size() > before)
            continue;
        // A page that takes nothing would be followed by more of the same:
        // what is left cannot be printed.
        for (PrintJob& job : m_printer->m_jobs)
            for (PrintJob::Size& size : job.copySizes)
                if (size.width != 0) {
                    ReportOutOfPaper(job);
                    size = {0, 0};
                }
    }
}

void PrintArrangement::MakeNextPage()
{
    const RECT page{0, 0, m_printer->GetPageWidth(), m_printer->GetPageHeight()};
    // Modes other than OnePerPage start a fresh page with no job restriction, so FillRegion's
    // first search covers every job.
    if (m_mode != OnePerPage) {
        m_lastPlaced = nullptr;
        std::vector<PagePlacement> list;
        FillRegion(page, &list, nullptr);
        if (!list.empty())
            m_pages.push_back(std::move(list));
        return;
    }
    std::vector<PrintJob>& jobs = m_printer->m_jobs;
    for (std::size_t j = 0; j < jobs.size(); ++j)
        for (std::size_t c = 0; c < jobs[j].copySizes.size(); ++c) {
            PrintJob::Size& size = jobs[j].copySizes[c];
            if (size.width == 0)
                continue;
            // The copy is zeroed before the fit test. If the fit fails, no page is added, and
            // Arrange then treats every remaining copy as out of paper.
            const PrintJob::Size taken = size;
            size = {0, 0};
            RECT cell{};
            int halvable = 0;
            if (m_printer->FitCell(taken.width, taken.height, page.left, page.top, page.right, page.bottom, &cell,
                                   &halvable) <= 0) {
                ReportOutOfPaper(jobs[j]);
                return;
            }
            m_pages.push_back({PagePlacement{static_cast<int>(j), static_cast<int>(c), taken.width, taken.height, cell}});
            return;
        }
}

BOOL PrintArrangement::FillRegion(RECT region, std::vector<PagePlacement>* list, const PrintJob* restriction)
{
    const int width = region.right - region.left, height = region.bottom - region.top;
    // Regions under half an inch on either side are abandoned, which bounds the recursion depth.
    if (m_printer->LengthToInches(width) < 0.5 || m_printer->LengthToInches(height) < 0.5)
        return FALSE;
    const bool wholePage = region.left == 0 && region.top == 0 && region.right == m_printer->GetPageWidth() &&
                           region.bottom == m_printer->GetPageHeight();
    std::vector<PrintJob>& jobs = m_printer->m_jobs;

    int bestJob = -1, bestCopy = -1;
    RECT bestCell{};
    double best = -1;
    // Keeps the copy with the highest positive fit value. When restricted, it looks only at jobs
    // with the same path as the last placed one, so neighbouring halves tend to take more copies
    // of one photo. On the whole page, a copy that fits nowhere is reported, zeroed and aborts the
    // search.
    auto search = [&](const PrintJob* only, bool report) -> bool {
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            if (only && std::strcmp(jobs[j].path, only->path) != 0)
                continue;
            for (std::size_t c = 0; c < jobs[j].copySizes.size(); ++c) {
                PrintJob::Size& size = jobs[j].copySizes[c];
                if (size.width == 0)
                    continue;
                RECT cell{};
                int halvable = 0;
                const double r = m_printer->FitCell(size.width, size.height, region.left, region.top, region.right,
                                                    region.bottom, &cell, &halvable);
                if (r > 0 && r > best) {
                    best = r;
                    bestJob = static_cast<int>(j);
                    bestCopy = static_cast<int>(c);
                    bestCell = cell;
                } else if (r <= 0 && wholePage && report) {
                    ReportOutOfPaper(jobs[j]);
                    size = {0, 0};
                    return false;
                }
            }
        }
        return true;
    };
    if (!search(restriction, true))
        return FALSE;
    // A fit value above 0.5 is good enough. Economical mode, when the restricted search failed,
    // retries over all jobs without reporting and accepts a looser 0.45.
    bool place = best > 0.5;
    if (!place && m_mode == Economical && restriction) {
        best = -1;
        search(nullptr, false);
        place = best > 0.45;
    }
    if (place) {
        PrintJob::Size& size = jobs[static_cast<std::size_t>(bestJob)].copySizes[static_cast<std::size_t>(bestCopy)];
        list->push_back(PagePlacement{bestJob, bestCopy, size.width, size.height, bestCell});
        size = {0, 0};
        m_lastPlaced = &jobs[static_cast<std::size_t>(bestJob)];
        return TRUE;
    }

    // With no acceptable fit, the region is halved across its longer side. For example, 1000 by
    // 600 splits into x 0–500 and x 500–1000.
    RECT first = region, second = region;
    if (width > height) {
        first.right -= width / 2;
        second.left += width / 2;
    } else {
        first.bottom -= height / 2;
        second.top += height / 2;
    }
    const BOOL a = FillRegion(first, list, m_lastPlaced);
    // The second half's restriction is read after the first half is filled, so it follows whatever
    // the first half placed last.
    const BOOL b = FillRegion(second, list, m_lastPlaced);
    return a || b;
}

std::string PrintArrangement::FolderPrefix() const
{
    std::string prefix = m_folder;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    return prefix;
}

BOOL PrintArrangement::SavePrintFile(const CQLImage& image, const char* suffix)
{
    const std::string path = FolderPrefix() + m_stamp + suffix;
    // Existing files are never overwritten; the save just fails.
    if (FileExists(path))
        return FALSE;
    CQLImageCodec codec;
    if (!codec.SaveJpegFile(path.c_str(), &image, kJpegQuality, kFileDpi))
        return FALSE;
    ExifInfo exif;
    // The JPEG is saved at 300 dpi and then its EXIF resolution is rewritten to 300. The result
    // reports the EXIF write.
    exif.ReadFromFile(path.c_str());
    exif.GetFields().xResolution = kFileDpi;
    exif.GetFields().yResolution = kFileDpi;
    return exif.WriteToFile(FALSE, path.c_str(), TRUE) != 0;
}

void PrintArrangement::RenderPage(int i)
{
    const std::vector<PagePlacement>& page = m_pages[static_cast<std::size_t>(i)];
    if (m_printToFile) {
        UINT w = 0, h = 0;
        m_pageImage.GetSize(&w, &h);
        // The page image is filled with 0xFF across four bytes per pixel, so a file page starts
        // white.
        if (w && h)
            std::memset(m_pageImage.GetBuffer(0, 0), 0xFF, static_cast<std::size_t>(w) * h * 4);
    }
    const int pages = static_cast<int>(m_pages.size());
    const int placements = static_cast<int>(page.size());
    for (int k = 0; k < placements; ++k) {
        const PagePlacement& p = page[static_cast<std::size_t>(k)];
        const PrintJob& job = m_printer->m_jobs[static_cast<std::size_t>(p.job)];
        char status[1200];
        std::snprintf(status, sizeof status, "Page %d : %s - Copy %d", i + 1, job.path, p.copy + 1);
        if (onStatus)
            onStatus(status);
        const RECT& crop = job.copyCrops[static_cast<std::size_t>(p.copy)];
        auto cell = std::make_unique<CQLImage>();
        BOOL printed = m_printer->MakeCell(job.path, p.cell.left, p.cell.top, p.cell.right, p.cell.bottom, crop.left,
                                           crop.top, crop.right, crop.bottom, cell.get());
        if (printed) {
            BeginPage(i);
            if (onCell && !m_printToFile)
                onCell(p.cell, std::move(cell));
            else
                printed = m_printer->PutCell(cell.get(), p.cell.left, p.cell.top, p.cell.right, p.cell.bottom,
                                             m_printToFile ? &m_pageImage : nullptr);
        }
        if (!printed && onError)
            onError(Format("Error occurs when print file %s.", job.path));
        if (onProgress)
            onProgress(k * (100 / pages) / placements + i * 100 / pages);
    }
    if (m_printToFile && m_pageBegun) {
        char suffix[32];
        // Files are numbered by pages actually saved, so a page where nothing printed leaves no
        // gap in the numbering.
        std::snprintf(suffix, sizeof suffix, "Page%02d.jpg", ++m_pagesSaved);
        if (!SavePrintFile(m_pageImage, suffix) && onError)
            onError(Format("Error occurs when print file %s.", (FolderPrefix() + m_stamp + suffix).c_str()));
    }
}

void PrintArrangement::SaveSeparateFiles()
{
    std::vector<PrintJob>& jobs = m_printer->m_jobs;
    const int count = static_cast<int>(jobs.size());
    for (int j = 0; j < count; ++j) {
        PrintJob& job = jobs[static_cast<std::size_t>(j)];
        CQLImageCodec codec;
        if (!m_printer->LoadPhoto(job.path))
            continue;
        std::snprintf(m_printer->m_lastPath, sizeof m_printer->m_lastPath, "%s", job.path);
        for (std::size_t c = 0; c < job.copySizes.size(); ++c) {
            if (onStatus) {
                char status[1200];
                std::snprintf(status, sizeof status, "%s, Size %d", job.path, static_cast<int>(c));
                onStatus(status);
            }
            const PrintJob::Size size = job.copySizes[c];
            // A copy the same size as the copy just before it is not saved again; only adjacent
            // duplicates are skipped.
            if (c > 0 && size.width == job.copySizes[c - 1].width && size.height == job.copySizes[c - 1].height)
                continue;
            const RECT& crop = job.copyCrops[c];
            CQLImage cell, resized;
            if (!m_printer->CropToCell(&cell, 0, 0, size.width, size.height, crop.left, crop.top, crop.right,
                                       crop.bottom))
                break;
            BOOL resampled = FALSE;
            if (m_printer->m_highQuality) {
                ResampleAlgorithm resample;
                resample.SetOptions(1, 90, 50);
                resample.SetImages(&cell, &resized);
                ResizeParams target{size.width, size.height};
                // ResampleAlgorithm reports success as 0, while the codec's Resample reports
                // success as nonzero.
                resampled = resample.Apply(&target) == 0;
            } else {
                resampled = codec.Resample(&cell, &resized, size.width, size.height, 1) != 0;
            }
            if (!resampled)
                continue;
            char suffix[40];
            std::snprintf(suffix, sizeof suffix, "_Img%03d_Size%02d.jpg", j, static_cast<int>(c));
            if (!SavePrintFile(resized, suffix) && onError)
                onError(Format("Error occurs when print file %s.", job.path));
        }
        if (onProgress)
            onProgress(100 * (j + 1) / count);
    }
}

BOOL PrintArrangement::PreparePageImage()
{
    const int width = m_printer->GetPageWidth(), height = m_printer->GetPageHeight();
    // Create returns 0 on success, so a zero-sized or failed page image yields FALSE.
    return width > 0 && height > 0 && m_pageImage.Create(static_cast<UINT>(width), static_cast<UINT>(height)) == 0;
}

void PrintArrangement::ChooseFreeStamp()
{
    // Files of an earlier run in the same minute stay: this run's stamp
    // gains a counter instead.
    const std::string base = m_stamp;
    auto taken = [&] {
        std::error_code error;
        // With error_code, an unreadable folder produces an empty listing, so the stamp counts as
        // free.
        for (const auto& entry : std::filesystem::directory_iterator(FolderPrefix(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.compare(0, m_stamp.size(), m_stamp) == 0 &&
                (name.compare(m_stamp.size(), 4, "Page") == 0 || name.compare(m_stamp.size(), 4, "_Img") == 0))
                return true;
        }
        return false;
    };
    // A taken stamp becomes base + "2-", then "3-", and so on, until no file starts with it
    // followed by "Page" or "_Img".
    for (int counter = 2; taken(); ++counter)
        m_stamp = base + std::to_string(counter) + "-";
}

void PrintArrangement::Run()
{
    // A stamp is only needed when files are written. Separate files skip arranging and the printer
    // document entirely.
    if (m_printToFile || m_mode == SeparateFiles)
        ChooseFreeStamp();
    if (m_mode == SeparateFiles) {
        SaveSeparateFiles();
        return;
    }
    Arrange();
    if (m_printer->StartDoc())
        RenderPages();
    else
        ReportNothingPrinted();
    // EndDoc is called even when StartDoc failed.
    m_printer->EndDoc();
}

void PrintArrangement::ReportNothingPrinted() const
{
    // Each job is named once, in order of its first placement, even if it holds many cells.
    std::vector<int> named;
    std::string text;
    for (const auto& page : m_pages)
        for (const PagePlacement& p : page) {
            if (std::find(named.begin(), named.end(), p.job) != named.end())
                continue;
            named.push_back(p.job);
            text += (text.empty() ? "" : "\n") +
                    Format("Error occurs when print file %s.", m_printer->m_jobs[static_cast<std::size_t>(p.job)].path);
        }
    if (!text.empty() && onError)
        onError(text);
}

void PrintArrangement::RenderPages()
{
    for (int i = 0; i < static_cast<int>(m_pages.size()); ++i) {
        m_pageBegun = false;
        RenderPage(i);
        // Pages where no cell was printed, and every page in file mode, get no printer page end.
        // onPageEnd replaces EndPage when set.
        if (!m_pageBegun || m_printToFile)
            continue;
        if (onPageEnd)
            onPageEnd(i);
        else
            m_printer->EndPage();
    }
}

} // namespace shelf
