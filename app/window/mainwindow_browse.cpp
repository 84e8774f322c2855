// The output pages: selection of records by date range and the picture of the clicked row.

#include "mainwindow.h"

#include "barlogerror.h"
#include "gridcolumns.h"
#include "griddelegate.h"
#include "recordfield.h"
#include "rowcountlabel.h"
#include "valueformat.h"

#include <QDateTimeEdit>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>

namespace {

// DBGrid1's columns: title, field and starting width in pixels.
struct GridColumn {
    const char* title;
    const char* field;
    int width;
};
constexpr GridColumn kDBGrid1Columns[] = {
    {"Коммент", "FDESCR", 58},  {"Дата", "FDATE", 41},    {"Время", "FTIME", 45},
    {"Штрихкод", "FSHKOD", 68}, {"2D-код", "FMARKA", 51},
};

// The bold labels' width in the design; they grow from it to fit the current row's text.
constexpr int kDBTextWidth = 50;
// The local selection's extra column: the grid does not show it.
const QString kLocalRangeColumn = QStringLiteral("d");

}  // namespace

QVariant TForm1::FieldValue(const QueryModel* query, int row, const QString& field)
{
    if (query == nullptr || row < 0 || row >= query->rowCount()) return {};
    return RecordFieldValue(query->Record(row), field);
}

QString TForm1::GridText(const QModelIndex& index)
{
    const auto* query = qobject_cast<const QueryModel*>(index.model());
    if (query == nullptr) return index.data().toString();
    return CellText(FieldValue(query, index.row(), query->Record().fieldName(index.column())));
}

void TForm1::SetUpBrowsing()
{
    DBGrid1->setItemDelegate(new GridDelegate(&TForm1::GridText, DBGrid1));
    DBGrid2->setItemDelegate(new GridDelegate(&TForm1::GridText, DBGrid2));
    new RowCountLabel(DBGrid1, SQLQuery2);
    new RowCountLabel(DBGrid2, SQLQuery5);

    // After every run of a query (selection, refresh, a report opening it) the grid lays out its
    // columns again and, as a data set does after opening, the first row is current.
    connect(SQLQuery2, &QAbstractItemModel::modelReset, this, [this] {
        Guarded([this] {
            ApplyDBGrid1Columns();
            if (SQLQuery2->rowCount() > 0)
                DBGrid1->setCurrentIndex(SQLQuery2->index(0, DBGrid1->horizontalHeader()->logicalIndex(0)));
            else
                DBText1->clear();
        });
    });
    connect(SQLQuery5, &QAbstractItemModel::modelReset, this, [this] {
        Guarded([this] {
            const QSqlRecord record = SQLQuery5->Record();
            for (int c = 0; c < record.count(); ++c)
                DBGrid2->setColumnHidden(c, record.fieldName(c) == kLocalRangeColumn);
            if (record.count() > 0) FitGridColumns(DBGrid2);
            if (SQLQuery5->rowCount() > 0)
                DBGrid2->setCurrentIndex(SQLQuery5->index(0, 0));
            else
                DBText2->clear();
        });
    });
    // The bold labels follow the current row, whether moved by click, keyboard, navigator or a
    // report walking the rows.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                ShowRowText(DBText1, SQLQuery2, QStringLiteral("FMARKA"), current.row());
            });
    connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                ShowRowText(DBText2, SQLQuery5, QStringLiteral("fmarka"), current.row());
            });
}

void TForm1::ApplyDBGrid1Columns()
{
    const QSqlRecord record = SQLQuery2->Record();
    if (record.count() == 0) return;
    QHeaderView* header = DBGrid1->horizontalHeader();
    for (int c = 0; c < record.count(); ++c) DBGrid1->setColumnHidden(c, true);
    int visual = 0;
    for (const GridColumn& col : kDBGrid1Columns) {
        const int logical = FieldIndex(record, QLatin1String(col.field));
        if (logical < 0) continue;
        SQLQuery2->setHeaderData(logical, Qt::Horizontal, QString::fromUtf8(col.title));
        DBGrid1->setColumnHidden(logical, false);
        header->moveSection(header->visualIndex(logical), visual++);
        header->resizeSection(logical, col.width);
    }
    // The widths above are where the columns start; they then fit their contents.
    FitGridColumns(DBGrid1);
}

void TForm1::ShowRowText(QLabel* label, const QueryModel* query, const QString& field, int row)
{
    const QVariant value = FieldValue(query, row, field);
    label->setText(value.isValid() ? value.toString() : QString());
    // The label sizes itself to its text: a 2D text is far longer than the design's 50 pixels. It
    // reaches at most as far as the grid above it (CHAR padding would make it thousands wide).
    const int reach = DBGrid1->geometry().right() + 1 - label->x();
    label->resize(std::max(kDBTextWidth, std::min(label->sizeHint().width(), reach)), label->height());
}

void TForm1::BitBtn1Click()
{
    SQLQuery2->Close();
    const RecordSelection selection = NetworkStore().Between(DateTimePicker1->dateTime(), DateTimePicker2->dateTime());
    SQLQuery2->SQL = selection.sql;
    SQLQuery2->Params = selection.params;
    SQLQuery2->Open();
}

void TForm1::BitBtn5Click()
{
    LocalStore().Connect();
    SQLQuery5->Close();
    const RecordSelection selection = LocalStore().Between(DateTimePicker3->dateTime(), DateTimePicker4->dateTime());
    SQLQuery5->SQL = selection.sql;
    SQLQuery5->Params = selection.params;
    SQLQuery5->Open();
}

void TForm1::LoadRowPicture(const QueryModel* query, const QTableView* grid, QLabel* picture)
{
    // Read now, not with the rows: the grid keeps no pictures.
    const QByteArray bytes = query->Picture(grid->currentIndex().row());
    QImage image;
    // The format comes from the bytes; the page keeps its picture when they are not an image.
    if (bytes.isEmpty() || !image.loadFromData(bytes)) throw BarlogError(QStringLiteral("Unrecognised picture format"));
    picture->setPixmap(QPixmap::fromImage(image));
}

void TForm1::DBGrid1CellClick() { LoadRowPicture(SQLQuery2, DBGrid1, Image2); }

void TForm1::DBGrid2CellClick() { LoadRowPicture(SQLQuery5, DBGrid2, Image3); }
