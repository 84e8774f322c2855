/*
 * Works out a comparison on a worker thread and hands the outcome to callbacks on the thread of
 * this object. Start reads the data first, StartCompare takes data already read, and both go
 * through Run, which gives each work a new Shared. The worker writes the result or the error
 * before its thread ends and Finish reads them after waiting for it, so only the stop flag has to
 * be atomic.
 */
#include "comparisonjob.h"

#include "cardstore.h"
#include "comparisonstore.h"
#include "databasefailure.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QThread>

// What the work and the window share: the stop flag, and the outcome handed over at the end.
struct ComparisonJob::Shared {
    std::atomic<bool> stop{false};
    std::shared_ptr<Result> result;
    std::exception_ptr error;
};

ComparisonJob::ComparisonJob(QObject* parent) : QObject(parent) {}

ComparisonJob::~ComparisonJob()
{
    if (thread_ == nullptr) return;
    // The work may still call Report on this object, so the thread has to end before the members
    // go.
    shared_->stop = true;
    thread_->wait();
    delete thread_;
}

void ComparisonJob::Cancel()
{
    if (shared_) shared_->stop = true;
}

void ComparisonJob::Start(const QSqlDatabase& db, const QDateTime& from, const QDateTime& until)
{
    const QString source = db.connectionName();
    Run([this, source, from, until](Shared& shared) {
        // The address of the live Shared makes the connection name unique among running works.
        const QString name = QStringLiteral("comparison-%1").arg(reinterpret_cast<quintptr>(&shared));
        try {
            {
                // Qt ties a connection to the thread that created it, so only the name crosses
                // over and the clone is made here. The inner block destroys own before
                // removeDatabase, which requires that no copy is still in use.
                QSqlDatabase own = QSqlDatabase::cloneDatabase(source, name);
                if (!own.open()) throw DatabaseFailure(own.lastError());
                auto result = std::make_shared<Result>();
                result->scans = ComparisonStore::ReadScans(own, from, until, [&](int read) {
                    Report(shared, read);
                    return !shared.stop.load();
                });
                if (!shared.stop) {
                    result->marks = ComparisonStore::ReadMarks(own);
                    result->card = CardStore::ReadSamplesOf(own, result->scans);
                }
                own.close();
                // Work has no check of the flag inside, so this is the last point where a cancel
                // saves the comparison. The result then stays null, and Finish looks at stop
                // before it would pass the result on.
                if (!shared.stop) {
                    Work(*result);
                    shared.result = std::move(result);
                }
            }
            QSqlDatabase::removeDatabase(name);
        } catch (...) {
            if (QSqlDatabase::contains(name)) QSqlDatabase::removeDatabase(name);
            throw;
        }
    });
}

void ComparisonJob::StartCompare(std::vector<compare::Scan> scans, QHash<QString, QString> marks,
                                 std::vector<compare::CardSample> card)
{
    auto result = std::make_shared<Result>();
    result->scans = std::move(scans);
    result->marks = std::move(marks);
    result->card = std::move(card);
    Run([result](Shared& shared) {
        Work(*result);
        shared.result = result;
    });
}

void ComparisonJob::Work(Result& result)
{
    result.comparison = compare::Compare(result.scans, result.marks, result.card);
    result.figures = compare::ComputeCardFigures(result.scans, result.card);
}

void ComparisonJob::Report(Shared& shared, int read)
{
    QPointer<ComparisonJob> self(this);
    Shared* which = &shared;
    QMetaObject::invokeMethod(
        this,
        [self, which, read] {
            // A queued count can arrive after its work was replaced. The pointer is compared with
            // the current state before it is dereferenced, so a Shared already freed is not read.
            if (self && self->shared_.get() == which && !which->stop && self->OnProgress) self->OnProgress(read);
        },
        Qt::QueuedConnection);
}

void ComparisonJob::Run(std::function<void(Shared&)> work)
{
    if (thread_ != nullptr) {
        // The cancelled work's outcome is dropped with its state.
        shared_->stop = true;
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    auto shared = std::make_shared<Shared>();
    shared_ = shared;
    thread_ = QThread::create([shared, work = std::move(work)] {
        try {
            work(*shared);
        } catch (...) {
            shared->error = std::current_exception();
        }
    });
    connect(thread_, &QThread::finished, this, [this, shared] {
        // Only the outcome of the work that is still the current one counts.
        if (shared_ == shared) Finish();
    });
    thread_->start();
}

void ComparisonJob::Finish()
{
    // finished is emitted shortly before the thread has really ended, and a QThread must not be
    // deleted while it runs.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    // thread_ is already null and the state is held locally, so a callback may start the next
    // work, which replaces shared_, without losing this outcome.
    const std::shared_ptr<Shared> shared = shared_;
    // A cancel outranks the rest: work that failed or completed after the flag was set still ends
    // in OnCancelled.
    if (shared->stop) {
        if (OnCancelled) OnCancelled();
    } else if (shared->error) {
        if (OnFailed) OnFailed(shared->error);
    } else if (OnDone) {
        OnDone(shared->result);
    }
}
