// The loading thread's work without the thread: the folder's photo list, the
// current index and three decoded slots (previous, current, next). The photo
// opened is always the first shown, whatever its extension, and listed even
// when it is not there, so the window can say why it cannot be. Stepping
// swaps the slots; rotating, filling a slot and handing the current one out
// happen under one lock, so a step never tears the shown photo. The window
// shares the shown photo rather than copying it, and the two neighbours are
// both kept only while they fit in kNeighbourBytes together: else only the
// one ahead (the way of the last step) is read, so a folder of huge photos
// holds one beside the shown one. A step first looks at the disk: a folder
// changed since it was listed, or a neighbour no longer there, is listed
// again and the step taken in the new list, so a photo removed is passed
// over and one added is reached. A photo read ahead is shown only while its
// file is still the one read; one rewritten or replaced since is read again,
// and so is the shown one when the window asks (Recheck).
#pragma once

#include "imagecore/QLImage.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <ctime>

#include <sys/types.h>

namespace glance {

struct PhotoRecord {
    std::string name;       // long name
    std::string shortName;  // 8.3 name; always empty here
};

class PhotoFolder {
public:
    // Decodes path into image; false on failure.
    using Decoder = std::function<bool(const std::string& path, CQLImage* image)>;
    // The current slot holds the photo to show.
    using Notify = std::function<void()>;
    // A decoded photo, shared with the window while it shows it.
    using Photo = std::shared_ptr<const CQLImage>;
    // Both neighbours are kept while their pixels take no more than this.
    static constexpr std::size_t kNeighbourBytes = std::size_t{256} << 20;

    explicit PhotoFolder(Decoder decoder = {}, std::size_t neighbourBytes = kNeighbourBytes);
    // Before the first Open only: the program's one folder is made before
    // anyone can hand it a decoder.
    void SetDecoder(Decoder decoder) { m_decoder = std::move(decoder); }

    // Lists the folder of path, decodes the photo and its neighbours.
    void Open(const std::string& path, const Notify& notify);
    void Next(const Notify& notify);
    void Previous(const Notify& notify);

    // The shown photo's file is no longer the one read (rewritten, replaced
    // or gone): read it again and notify. False when it still holds.
    bool Recheck(const Notify& notify);

    // From now on nothing more is decoded; a decode under way runs out.
    void Stop() { m_stopped = true; }
    bool Decoding() const { return m_decoding; }

    // Window side: the current photo (an empty image when there is none).
    Photo Current() const;
    // The bytes of pixels the three slots hold.
    std::size_t HeldBytes() const;
    std::string CurrentName() const;
    // The shown photo's file changed since it was read (a look at the disk).
    bool CurrentChanged() const;
    std::string Folder() const;
    bool CanStep() const;
    int Index() const;
    std::vector<PhotoRecord> Records() const;

    // Lists the folder of path into records sorted by name without regard
    // to case: its photos by their extensions, and the file named keep
    // whatever its extension. Returns the index of the record named like
    // path's file name, -1 when none is.
    static int ListFolder(const std::string& path, const std::string& keep, std::string* folder,
                          std::vector<PhotoRecord>* records);

private:
    // The file a photo was read from, as it stood when the read began.
    struct FileStamp {
        bool there = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::timespec modified{}, changed{};
        bool operator==(const FileStamp&) const;
    };
    struct Slot {
        Photo photo; // null: not read (or given up for memory); empty image: failed
        FileStamp read;
    };
    static FileStamp StampOf(const std::string& path);

    // Decodes the photo of index and notifies, then its neighbours.
    void LoadAround(int index, int n, const Notify& notify);
    // True when the folder was listed again and the step (+1 next, -1
    // previous) taken in it; false when the list still holds.
    bool Relisted(int step, const Notify& notify);
    void LoadInto(int index, Slot* slot);
    void ReadAhead(int index, Slot* ahead, Slot* behind, int behindIndex);
    // The current slot after a step: read again unless it holds the file as it is now.
    void Refresh(int index);
    bool Fit(const Photo& held, int index) const;
    std::string PathOf(int index) const;

    Decoder m_decoder;
    std::size_t m_neighbourBytes;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_decoding{false};
    mutable std::mutex m_lock;
    std::vector<PhotoRecord> m_records;
    std::string m_folder;
    std::string m_asked;       // the name of the photo opened, listed while it is there
    int m_index = 0;
    std::timespec m_listed{};  // the folder's time of change when it was listed
    bool m_racy = true;        // that change may be as new as the listing
    Slot m_prev, m_cur, m_next;
};

} // namespace glance
