#include "reportdataset.h"

#include "barlogerror.h"
#include "databasefailure.h"
#include "pagedsql.h"
#include "recordfield.h"
#include "valueformat.h"

#include <QSqlError>
#include <QTableView>

TfrDBDataSet::TfrDBDataSet(const QString& name) : Link(name) { Link.SetDataSet(this); }

TfrDBDataSet::~TfrDBDataSet() = default;

bool TfrDBDataSet::IsOpen() const { return DataSet != nullptr && DataSet->Active(); }

void TfrDBDataSet::Open()
{
    if (DataSet == nullptr) throw BarlogError(QStringLiteral("%1: no data set").arg(Link.Name()));
    DataSet->Open();
}

int TfrDBDataSet::RowCount()
{
    EndReading();
    record_ = QSqlRecord();
    row_ = -1;
    total_ = 0;
    follow_ = false;
    if (!IsOpen()) return 0;
    inReport_ = true;
    QSqlQuery count(DataSet->Database());
    count.setForwardOnly(true);
    ExecBound(count, pagedsql::Count(DataSet->SQL), DataSet->Params);
    if (!count.next()) throw DatabaseFailure(count.lastError());
    total_ = count.value(0).toInt();
    count.finish();
    StartReader();
    QTableView* view = ViewOf ? ViewOf(DataSet) : nullptr;
    follow_ = view != nullptr && DataSet->HoldsAllRows() && DataSet->rowCount() == total_;
    return total_;
}

void TfrDBDataSet::StartReader()
{
    reader_ = std::make_unique<QSqlQuery>(DataSet->Database());
    // Forward-only: a row is dropped once the next is read.
    reader_->setForwardOnly(true);
    ExecBound(*reader_, pagedsql::Inner(DataSet->SQL), DataSet->Params);
    row_ = -1;
    record_ = reader_->record();
    columns_.clear();
}

void TfrDBDataSet::SetCurrentRow(int row)
{
    if (row < 0 || DataSet == nullptr) return;
    if (row != row_) {
        if (!reader_ || row < row_) StartReader();
        bool found = true;
        while (row_ < row && found) {
            found = reader_->next();
            ++row_;
        }
        row_ = row;
        record_ = reader_->record();
        if (!found) record_.clearValues();
        // The last row is held in record_: the statement and its locks can go now.
        if (!found || row + 1 >= total_) reader_.reset();
    }
    if (follow_ && row < DataSet->rowCount()) {
        if (QTableView* view = ViewOf ? ViewOf(DataSet) : nullptr) {
            // The grid's current row is the report's: it follows, and so does its bold label.
            const QModelIndex current = view->currentIndex();
            view->setCurrentIndex(DataSet->index(row, current.isValid() ? current.column() : 0));
        }
    }
}

int TfrDBDataSet::CurrentRow() const
{
    if (inReport_) return row_;
    if (!IsOpen()) return -1;
    const QTableView* view = ViewOf ? ViewOf(DataSet) : nullptr;
    if (view != nullptr && view->currentIndex().isValid()) return view->currentIndex().row();
    return DataSet->rowCount() > 0 ? 0 : -1;
}

void TfrDBDataSet::EndReading()
{
    reader_.reset();
    inReport_ = false;
}

QVariant TfrDBDataSet::Value(const QString& field) const
{
    if (inReport_) {
        auto column = columns_.constFind(field);
        if (column == columns_.cend()) column = columns_.insert(field, FieldIndex(record_, field));
        return *column < 0 ? QVariant() : ReadFieldValue(field, record_.value(*column));
    }
    const int row = CurrentRow();
    return row >= 0 ? RecordFieldValue(DataSet->Record(row), field) : QVariant();
}

QStringList TfrDBDataSet::FieldNames() const
{
    const QSqlRecord record = record_.isEmpty() && DataSet != nullptr ? DataSet->Record() : record_;
    QStringList names;
    for (int i = 0; i < record.count(); ++i) names << record.fieldName(i);
    return names;
}
