/*
 * Hands out work items in index order to several threads while keeping the summed cost of the
 * items in hand within a byte budget. Workers call Start to claim an index, which blocks until the
 * budget allows; Finish releases that cost and reports the finished items to inOrder in index
 * order; Pass keeps its own prefix of passed indices. All counters are shared under m_lock, and
 * m_changed wakes the threads blocked in Start.
 */
#include "imagecore/BatchSchedule.h"

#include "imagecore/ParallelFor.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>

namespace imagecore {

std::size_t BatchSchedule::DefaultBudget()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    // At most 2 GiB, otherwise a quarter of physical memory; the cap also serves when sysconf
    // gives no answer.
    const std::size_t cap = std::size_t{2} << 30;
    if (pages <= 0 || page <= 0)
        return cap;
    return std::min(cap, static_cast<std::size_t>(pages) * static_cast<std::size_t>(page) / 4);
}

BatchSchedule::BatchSchedule(std::vector<std::size_t> costs, std::size_t budget)
    : m_costs(std::move(costs)), m_passed(m_costs.size()), m_finished(m_costs.size()), m_budget(budget)
{
    // Clamped so that an item costing more than the budget can still run on its own.
    for (std::size_t& cost : m_costs)
        cost = std::min(cost, m_budget);
}

std::size_t BatchSchedule::Threads() const
{
    // Items clamped to the budget are skipped here, so one huge item does not force a single
    // thread onto the rest.
    std::size_t largest = 1;
    for (std::size_t cost : m_costs)
        if (cost < m_budget)
            largest = std::max(largest, cost);
    const std::size_t most = std::min(ThreadCount(), m_costs.size());
    // With a budget of 1000 and costs 300 and 200: 1000 / 300 gives 3, clamped to the 2 items.
    return std::clamp<std::size_t>(m_budget / largest, 1, std::max<std::size_t>(most, 1));
}

void BatchSchedule::RunThreads(std::size_t threads, const std::function<void(std::size_t)>& work)
{
    std::vector<std::thread> started;
    // Worker 0 runs on the calling thread, so extra threads are started only for k from 1.
    for (std::size_t k = 1; k < threads; ++k) {
        try {
            started.emplace_back([&work, k] {
                ScopedSingleThread single;
                work(k);
            });
        } catch (const std::system_error&) {
            break; // fewer threads: the others take the photos
        }
    }
    {
        std::optional<ScopedSingleThread> single;
        // The caller's own work is scoped the same way only when other threads may be running.
        if (threads > 1)
            single.emplace();
        work(0);
    }
    for (std::thread& t : started)
        t.join();
}

int BatchSchedule::Start(const std::function<bool()>& cancelled)
{
    const int n = static_cast<int>(m_costs.size());
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [&] {
        // The m_next >= n test comes before m_costs[m_next], so the index is never read past the
        // end.
        return m_stopped || m_next >= n || cancelled() || m_inHand == 0 || m_inHandBytes + m_costs[m_next] <= m_budget;
    });
    // -1 tells the worker to stop taking items.
    if (m_stopped || m_next >= n || cancelled())
        return -1;
    const int index = m_next++;
    ++m_inHand;
    m_inHandBytes += m_costs[index];
    m_peak = std::max(m_peak, m_inHand);
    return index;
}

void BatchSchedule::Stop()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopped = true;
    }
    m_changed.notify_all();
}

std::pair<int, int> BatchSchedule::Pass(int index)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_passed[index] = 1;
    const int from = m_passedUpTo;
    // Returns the half-open range of indices that have just joined the passed prefix; it is empty
    // when the index passed out of order.
    while (m_passedUpTo < static_cast<int>(m_passed.size()) && m_passed[m_passedUpTo])
        ++m_passedUpTo;
    return {from, m_passedUpTo};
}

void BatchSchedule::Finish(int index, const std::function<void(int)>& inOrder)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_finished[index] = 1;
        --m_inHand;
        m_inHandBytes -= m_costs[index];
        while (m_doneUpTo < static_cast<int>(m_finished.size()) && m_finished[m_doneUpTo])
            inOrder(m_doneUpTo++);
    }
    // Notified after the lock is released, since a freed budget may let waiting Start calls go on.
    m_changed.notify_all();
}

int BatchSchedule::PeakInHand() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_peak;
}

int BatchSchedule::Started() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_next;
}

} // namespace imagecore
