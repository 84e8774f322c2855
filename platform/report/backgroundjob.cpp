/*
 * Runs a piece of work on a std::thread and brings its progress and its end back to the thread
 * that owns the object. The worker stores its count in atomics through Step, and a 50 ms timer on
 * the owner's side reads them in Report. The end is posted as a queued call that joins the thread,
 * stops the timer and reports the last count before Finished goes out.
 */
#include "backgroundjob.h"

#include <exception>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace report {

BackgroundJob::BackgroundJob(Work work, QObject* parent) : QObject(parent), work_(std::move(work))
{
    timer_.setInterval(kAdvanceEveryMs);
    connect(&timer_, &QTimer::timeout, this, &BackgroundJob::Report);
}

BackgroundJob::~BackgroundJob()
{
    Cancel();
    Wait();
}

void BackgroundJob::Start()
{
    if (thread_.joinable()) return;
    running_ = true;
    timer_.start();
    thread_ = std::thread([this] {
        try {
            work_(*this);
        } catch (const std::exception& e) {
            const std::lock_guard lock(errorMutex_);
            error_ = QString::fromUtf8(e.what());
        } catch (...) {
            const std::lock_guard lock(errorMutex_);
            error_ = QStringLiteral("unknown error");
        }
        // Posted to this object: if it goes first, the call goes with it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Wait();
                timer_.stop();
                running_ = false;
                Report();
                emit Finished();
            },
            Qt::QueuedConnection);
    });
}

bool BackgroundJob::Step(int done, int total)
{
    total_ = total;
    // Stored after total_, while Report reads done_ first: a new count is thus told with a total
    // at least as recent.
    done_ = done;
    return !cancelled_;
}

QString BackgroundJob::Error() const
{
    const std::lock_guard lock(errorMutex_);
    return error_;
}

void BackgroundJob::Wait()
{
    // A thread cannot join itself, so a call from inside the work returns at once, as does a call
    // after the join.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void BackgroundJob::Report()
{
    const int done = done_;
    if (done == told_) return;
    told_ = done;
    emit Advanced(done, total_);
}

void ShareHeapWithWorkers()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace report
