#pragma once
// A comparison of a time range worked out off the window's thread: the scans are read over a
// connection of its own to the same database and compared there, while the window keeps
// answering. The callbacks run on the window's thread: progress with the number of scans read so
// far, then exactly one of done, failed (with the error raised by the work) or cancelled.

#include "cardfigures.h"
#include "comparison.h"
#include "scan.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QSqlDatabase;
class QThread;

class ComparisonJob : public QObject {
    Q_OBJECT
public:
    struct Result {
        std::vector<compare::Scan> scans;
        QHash<QString, QString> marks;
        std::vector<compare::CardSample> card;  // the test-card samples the scans name
        compare::Comparison comparison;
        compare::CardFigures figures;
    };

    explicit ComparisonJob(QObject* parent = nullptr);
    // Cancels the work and waits for its thread.
    ~ComparisonJob() override;

    std::function<void(int read)> OnProgress;
    std::function<void(std::shared_ptr<Result>)> OnDone;
    std::function<void(std::exception_ptr)> OnFailed;
    std::function<void()> OnCancelled;

    // Starts the work over a copy of db's connection settings; a running work is cancelled first.
    void Start(const QSqlDatabase& db, const QDateTime& from, const QDateTime& until);
    // Compares scans already read again (the operator changed a reference); no progress.
    void StartCompare(std::vector<compare::Scan> scans, QHash<QString, QString> marks,
                      std::vector<compare::CardSample> card = {});
    // The work stops at its next check; OnCancelled follows.
    void Cancel();
    bool Running() const { return thread_ != nullptr; }

private:
    struct Shared;
    // Runs work on a thread of its own; what it leaves in Shared, or the error it raises, goes to
    // the callbacks when it ends.
    void Run(std::function<void(Shared&)> work);
    // Hands the count read so far to OnProgress on the window's thread (called from the work).
    void Report(Shared& shared, int read);
    void Finish();
    // The comparison and the card's figures of what was read.
    static void Work(Result& result);

    QThread* thread_ = nullptr;
    std::shared_ptr<Shared> shared_;
};
