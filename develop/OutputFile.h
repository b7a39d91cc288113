// The developed photo as a file: JPEG or TIFF with the loaded RAW file's
// shooting data, encoded in memory and written once, and the reasons a
// file cannot be read or written in words a person understands.
#pragma once

#include <string>

class CQLImage;
struct RawShootingData;

namespace develop {

// image as a JPEG (quality as the codec takes it, 72 dpi) or an LZW TIFF,
// carrying the shooting data of the last loaded RAW file when there are
// any. False leaves bytes empty.
bool EncodeDeveloped(const CQLImage& image, bool jpeg, int quality, std::string& bytes);
// The same with the shooting data given, for files developed side by side.
bool EncodeDeveloped(const CQLImage& image, bool jpeg, int quality, const RawShootingData& shot, std::string& bytes);

// Encodes image and replaces path with it in one write. On failure path is
// as it was and *reason says why.
bool WriteDeveloped(const std::string& path, const CQLImage& image, bool jpeg, int quality, std::string* reason);

inline constexpr const char kNotRegularFile[] = "Not a regular file";

// Why path cannot be read ("" when it can); a missing one "The file does
// not exist". Never waits: a FIFO, a device or a socket is refused unopened.
std::string ReadProblem(const std::string& path);
// Why a readable file the RAW library did not load is no photo, in the
// editor's and the viewer's words: empty, or damaged or incomplete (a copy
// cut short) when the library knows its kind or it is a TIFF inside under a
// RAW's name. "" when it is simply no RAW format the library knows.
std::string RawLoadProblem(const std::string& path);
// The system's words for an error number.
std::string SystemReason(int error);

} // namespace develop
