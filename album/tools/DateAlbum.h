// Virtual albums by month of shooting: a link to every photo with an EXIF
// date goes into "FolderSet/Virtual/Time/Y<year>-M<month>/" of the program
// folder.
#pragma once

#include "editor/shell/ExifInfo.h"

#include <stop_token>
#include <string>
#include <vector>

namespace shelf {

// Every failure ends it quietly.
void AddToVirtualDateAlbum(const char* photoPath, const ExifFields* fields);
// The same below another program folder (with its trailing '/').
void AddToVirtualDateAlbum(const std::string& programFolder, const char* photoPath, const ExifFields* fields);

// Makes the date albums below programFolder follow what is on disk after
// changes made while the album was closed: links to photos that are gone
// go, months left without a link go, and the photos of folders (those
// given and those the links name) that no link or property record knows
// yet are filed by their EXIF date. Only names are listed and the new
// photos' EXIF read; no picture is decoded. Any thread may run it; it ends
// early when stop is asked. A link whose whole folder is gone (a card taken
// out) stays.
void FollowDiskInDateAlbums(const std::string& programFolder, const std::vector<std::string>& folders,
                            std::stop_token stop = {});

} // namespace shelf
