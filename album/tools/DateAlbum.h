// Virtual albums by month of shooting: a link to every photo whose EXIF was
// read goes into "FolderSet/Virtual/Time/Y<year>-M<month>/" of the program
// folder; one without a readable date into "Y0-M00", shown as Undated.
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

// Files the photo as above (empty programFolder: the running program's)
// and drops every other link to it, and a month that it leaves empty: for a
// photo whose file changed since it was filed, its date perhaps too.
void RefileInDateAlbums(const std::string& programFolder, const char* photoPath, const ExifFields* fields);

// Follows a photo the album renamed from one path to another: each of its
// links names it by its new path, in the month it is in, and a link left
// to the new path (a photo gone from there unseen) goes. A photo no link
// knows is left to its filing. Every failure ends it quietly.
void RenameInDateAlbums(const std::string& programFolder, const std::string& from, const std::string& to);

// Makes the date albums below programFolder follow what is on disk after
// changes made elsewhere (while the album was closed, or before F5): links
// to photos that are gone go, months left without a link go, the photos
// that no link knows are filed by their EXIF date, and those written, or
// renamed onto their name, since they were filed are filed again by it
// (RefileInDateAlbums). It looks in
// the folders followed: those given, those the links name, those the album
// has shown, and their subfolders made or moved in since the last follow
// (with all below them, on the same file system). The followed folders are
// recorded on disk before a link goes, so that a follow cut short by a kill
// is finished by the next one. Only names are listed and the EXIF of those
// photos read; no picture is decoded. Any thread may run it; it ends early
// when stop is asked. A link whose whole folder is gone (a card taken out)
// stays.
void FollowDiskInDateAlbums(const std::string& programFolder, const std::vector<std::string>& folders,
                            std::stop_token stop = {});

// Records folder as shown by the album, to be followed from then on; below
// programFolder, or the running program's folder when it is empty. Quick
// enough for the window's thread; every failure ends it quietly.
void NoteShownFolder(const std::string& programFolder, const std::string& folder);

// What the follower is about to change on disk: its record of the folders
// it follows, a link to a photo that is gone, a photo to file.
enum class FollowStep { Record, Unlink, File };
// Called on the follower's thread before each of those changes; the
// journeys end the program there as a crash would. Null unless set.
extern void (*g_followStep)(FollowStep step);

} // namespace shelf
