#include "develop/BatchConverter.h"

#include "develop/DevelopState.h"
#include "develop/DevelopTexts.h"
#include "develop/OutputFile.h"
#include "platform/raw/RawParser.h"
#include "platform/win/FileOps.h"
#include "platform/win/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <unistd.h>

namespace develop {

namespace {

std::string Stem(const std::string& name)
{
    const std::string::size_type dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

} // namespace

BatchConverter::BatchConverter(BatchSettings settings, BatchReport& report, const std::atomic<int>& cancel)
    : m_settings(std::move(settings)), m_report(report), m_cancel(cancel)
{
}

int BatchConverter::BatchPercent(int step, int row, int count)
{
    if (count <= 0)
        return 0;
    return static_cast<int>((static_cast<long long>(row) * 100 + step) * 100 / (100LL * count));
}

std::string BatchConverter::FreeOutputPath(const std::string& folder, const std::string& stem, const std::string& ext)
{
    std::string path = folder + stem + ext;
    for (int n = 2; Exists(path); ++n)
        path = folder + stem + "_" + std::to_string(n) + ext;
    return path;
}

void BatchConverter::Stage(int row, const BatchEntry& entry, int batchStep, const char* key, int percent)
{
    m_report.BatchPercent(BatchPercent(batchStep, row, static_cast<int>(m_settings.order.size())));
    if (key)
        m_report.FileStage(entry.name + ":" + Texts().GetText(key), percent);
    else
        m_report.FileStage(std::string(), percent);
}

BatchConverter::RowResult BatchConverter::Result(bool ok, const char* key, const std::string& detail)
{
    RowResult result;
    result.ok = ok;
    result.text = key ? Texts().GetText(key) : "";
    if (!detail.empty())
        result.text += result.text.empty() ? detail : ": " + detail;
    return result;
}

void BatchConverter::Run()
{
    m_failures.clear();
    const int rows = static_cast<int>(m_settings.order.size());
    for (int row = 0; row < rows && !Cancelled(); ++row) {
        const int index = m_settings.order[row];
        if (index < 0 || index >= static_cast<int>(m_settings.entries.size()))
            continue;
        const BatchEntry& entry = m_settings.entries[index];
        m_report.SelectRow(row);
        const RowResult result = ConvertRow(row, entry);
        if (!result.text.empty())
            m_report.Status(index, entry.name + " - " + result.text);
        if (!result.ok && !result.text.empty())
            m_failures.push_back({entry.path, result.text});
        // What this file's development freed goes back to the system, so
        // that photos of many sizes do not leave the heap ever larger.
        ::malloc_trim(0);
    }
    // Nothing of the last file stays in the library or here.
    CRawParser parser;
    parser.Close();
    m_image.Free();
    m_image8.Free();
    std::string().swap(m_stream);
}

BatchConverter::RowResult BatchConverter::ConvertRow(int row, const BatchEntry& entry)
{
    CRawParser parser;
    Stage(row, entry, 1, "loadccd", 1);
    // A file that is not there is no unsupported format.
    if (const std::string problem = ReadProblem(entry.path); !problem.empty())
        return Result(false, nullptr, problem);
    parser.SetAutoBalance(m_settings.autoBalance);
    const int loaded = parser.LoadCCDDataOnly(entry.path.c_str(), nullptr);
    if (Cancelled()) {
        parser.Close();
        return {};
    }
    Stage(row, entry, 30, "interpolate", 30);
    if (loaded == 0)
        return Result(false, "notsupport");
    bool developed;
    if (loaded == 2) {
        parser.FinalConvert();
        Stage(row, entry, 55, "convertrgb", 65);
        developed = parser.ImageToBitmap(&m_image) != 0;
    } else {
        parser.Interpolate(3);
        Stage(row, entry, 65, "convertrgb", 65);
        parser.FinalConvert();
        m_report.BatchPercent(BatchPercent(75, row, static_cast<int>(m_settings.order.size())));
        m_report.FileStage(entry.name + ":" + Texts().GetText("convertrgb"), 75);
        developed = parser.ImageToBitmap(&m_image) != 0;
        if (developed)
            parser.UniformImage(&m_image);
    }
    parser.Close();
    Stage(row, entry, 80, "saving", 80);
    if (Cancelled())
        return {};
    // A failed development must not save the previous file's pixels.
    if (!developed || !ConvertTo8Bit(m_image, &m_image8, m_settings.sharpen))
        return Result(false, "exception", "the photo could not be developed");
    return Save(entry, row);
}

namespace {

// The whole stream into a new file, synced so that its later name never
// stands for a part of it. false leaves no file, with errno saying why.
bool WriteNewFile(const std::string& path, const std::string& bytes)
{
    ::unlink(path.c_str()); // a leftover of a process that had our id
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = qlwin::WriteAllTo(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const int error = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        errno = error ? error : EIO;
    }
    return ok;
}

} // namespace

BatchConverter::RowResult BatchConverter::Save(const BatchEntry& entry, int row)
{
    // Encoded with its shooting data in memory and written once under a
    // temporary name, so that an output appears only whole.
    const std::string ext = m_settings.jpeg ? ".jpg" : ".tif";
    const std::string temp =
        m_settings.folder + ".ql-batch" + std::to_string(::getpid()) + "-" + std::to_string(row) + ext;
    if (!EncodeDeveloped(m_image8, m_settings.jpeg, 199, m_stream))
        return Result(false, "errsave", "the photo could not be encoded");
    Stage(row, entry, 95, "saving", 95);
    errno = 0;
    const bool written = WriteNewFile(temp, m_stream);
    const int error = errno;
    m_stream.clear();
    if (!written)
        return Result(false, "errsave", m_settings.folder + ": " + SystemReason(error ? error : EIO));
    // Never over an existing file: a name taken meanwhile gets the next number.
    const std::string stem = Stem(entry.name);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string out = FreeOutputPath(m_settings.folder, stem, ext);
        if (::MoveFile(temp.c_str(), out.c_str()))
            return Result(true, "ok");
        if (!Exists(out))
            break;
    }
    ::DeleteFile(temp.c_str());
    return Result(false, "errsave", m_settings.folder);
}

} // namespace develop
