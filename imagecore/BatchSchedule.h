// The photos of a batch run side by side: started in list order, one thread
// a core, while the memory of the photos in hand fits a budget, with turns
// where results must come out in list order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace imagecore {

class BatchSchedule {
public:
    // The budget a batch keeps its photos in hand within: the smaller of
    // 2 GiB and a quarter of the physical memory.
    static std::size_t DefaultBudget();
    // A cost for a photo whose size cannot be told before it is read: it runs
    // alone.
    static constexpr std::size_t kUnknownCost = static_cast<std::size_t>(-1);

    // costs: the memory each photo takes while in hand.
    BatchSchedule(std::vector<std::size_t> costs, std::size_t budget);

    // The threads worth running: one a core, no more than the photos, nor
    // than the budget holds of the largest photo of known size; at least 1.
    std::size_t Threads() const;

    // Runs work(k) on that many threads, k = 0 on the calling one, and
    // returns when all have returned (fewer when the system gives no more).
    // With more than one, each thread's parallel loops run on it alone: the
    // cores are taken by the photos.
    static void RunThreads(std::size_t threads, const std::function<void(std::size_t)>& work);

    // The next photo for the calling thread, waiting while the budget is
    // full; -1 when every photo has started, the run stopped, or cancelled()
    // said so (it is asked again whenever something changes).
    int Start(const std::function<bool()>& cancelled);
    // Starts no more photos.
    void Stop();
    // index has passed its turn. Returns [from, to): the photos that are now
    // past it together with every photo before them, each handed out to one
    // caller only, in list order (none while one before index is still out).
    std::pair<int, int> Pass(int index);
    // index is done and its memory free again; inOrder(k) is then called,
    // one call at a time and under the schedule's lock (it must not call the
    // schedule), for every photo k done with all photos before it.
    void Finish(int index, const std::function<void(int)>& inOrder);

    // The most photos in hand at once so far.
    int PeakInHand() const;
    // How many photos have started: always the first ones of the list.
    int Started() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::size_t> m_costs;
    std::vector<char> m_passed, m_finished;
    std::size_t m_budget;
    int m_next = 0;     // the next photo to start
    int m_passedUpTo = 0; // photos before it have all passed
    int m_doneUpTo = 0;   // photos before it are all done and reported
    bool m_stopped = false;
    std::size_t m_inHandBytes = 0;
    int m_inHand = 0;
    int m_peak = 0;
};

} // namespace imagecore
