/*
 * Builds a dialog with a plain text editor on the left and a list of insertable names on the
 * right, grouped under headings. A double click on a name goes through InsertName, which writes it
 * in brackets into the editor. The dialog changes nothing outside itself: the caller reads Text().
 */
#include "designer/expressioneditor.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace report::designer {

namespace {

// The name an entry of the list inserts; headers carry none.
constexpr int kNameRole = Qt::UserRole + 1;

}  // namespace

ExpressionEditor::ExpressionEditor(const QString& text, const NameLists& names, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("expressionEditor"));
    setWindowTitle(QStringLiteral("Выражение"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Текст объекта; [имя] подставляет поле, переменную или системное значение при печати.\n"
                       "Двойной щелчок по имени справа вставляет его в текст."),
        this));
    auto* row = new QHBoxLayout;
    edit_ = new QPlainTextEdit(text, this);
    edit_->setObjectName(QStringLiteral("expression"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("names"));
    auto header = [this](const QString& title) {
        auto* item = new QListWidgetItem(title, list_);
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        // Enabled but not selectable, so a heading looks normal and cannot be picked like a name.
        item->setFlags(Qt::ItemIsEnabled);
    };
    auto name = [this](const QString& n) {
        auto* item = new QListWidgetItem(n, list_);
        item->setData(kNameRole, n);
    };
    // Each link gets its own group, so a field name found in two links is listed twice. A link
    // without a name gets the plain heading.
    for (const NameLists::Link& link : names.links) {
        header(link.name.isEmpty() ? QStringLiteral("Поля") : QStringLiteral("Поля: %1").arg(link.name));
        for (const QString& f : link.fields) name(f);
    }
    if (!names.variables.isEmpty()) {
        header(QStringLiteral("Переменные"));
        for (const QString& v : names.variables) name(v);
    }
    if (!names.builtins.isEmpty()) {
        header(QStringLiteral("Системные"));
        for (const QString& v : names.builtins) name(v);
    }
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // A heading has no data under kNameRole, so its string is empty and a double click on it
        // inserts nothing.
        const QString n = item->data(kNameRole).toString();
        if (!n.isEmpty()) InsertName(n);
    });
    row->addWidget(edit_, 3);
    row->addWidget(list_, 2);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 320);
}

QString ExpressionEditor::Text() const { return edit_->toPlainText(); }

void ExpressionEditor::InsertName(const QString& name)
{
    // Inserting replaces any text selected in the editor. With the cursor after "Page ", the name
    // PAGE gives "Page [PAGE]".
    edit_->insertPlainText(QStringLiteral("[%1]").arg(name));
    // The double click left the focus in the list; returning it lets the user go on typing after
    // the inserted name.
    edit_->setFocus();
}

}  // namespace report::designer
