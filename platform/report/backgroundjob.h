// A piece of work on a worker thread, watched from the GUI thread: its progress as a count, a
// cancel the work heeds at its next step, and the end (or the error it threw) told on the GUI
// thread. The window stays responsive meanwhile because nothing of the work runs on its thread.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace report {

class BackgroundJob : public QObject {
    Q_OBJECT
public:
    // Runs on the worker thread; reports through Step(). Whatever it throws becomes Error().
    using Work = std::function<void(BackgroundJob& job)>;

    explicit BackgroundJob(Work work, QObject* parent = nullptr);
    // Cancels and waits for the worker: the work's data may go right after.
    ~BackgroundJob() override;

    void Start();
    // Worker side: done of total; false once cancelled, and the work then stops.
    bool Step(int done, int total);

    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }
    bool Running() const { return running_; }
    int Done() const { return done_; }
    int Total() const { return total_; }
    // After Finished(): what the work threw, empty when it ended normally or was cancelled.
    QString Error() const;
    // Blocks until the worker has ended (Finished() still comes through the event loop).
    void Wait();

    // How often Advanced() is told while the count moves.
    static constexpr int kAdvanceEveryMs = 50;

signals:
    void Advanced(int done, int total);
    void Finished();

private:
    void Report();

    Work work_;
    std::thread thread_;
    QTimer timer_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> running_{false};
    std::atomic<int> done_{0};
    std::atomic<int> total_{0};
    int told_ = -1;
    mutable std::mutex errorMutex_;
    QString error_;
};

// Call once at start, before any thread is made. With glibc every thread gets its own heap, which
// hands the memory of a freed page buffer back to the system and faults it in again for the next
// page: a PDF export on a worker thread then took twice the time it takes on the main thread. One
// heap for all threads keeps that memory, as the main thread's heap does.
void ShareHeapWithWorkers();

}  // namespace report
