// Prints the main window as a tree of widgets (class, name, geometry, font, text, state) once for
// every page shown, then its focus chain; not a test. A change that should only move code keeps
// this output the same, so two runs compare with diff:
//   QT_QPA_PLATFORM=offscreen widget_tree > before.txt
// The window's own widgets carry their member names. The temporary folders, today's date and the
// clock's fields are written as placeholders.

#include "comparisonpage.h"
#include "dbnavigator.h"
#include "mainwindow.h"
#include "testwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>

namespace {

// Walks live widgets through Qt's own parent-child and focus links and writes one text line for
// each, so two dumps can be compared line by line. Construction fills the address-to-name table
// that Name looks up; Tree then recurses from a root and has Describe build each line, while
// FocusChain follows the tab ring and prints names alone. Text that differs between runs is masked
// before it is written. main shows the window, lets pending events run before each dump, and goes
// back to the first page before printing the focus chain.
class TreeWriter {
public:
    // Keeps references to the stream and the window and plain pointers to the widgets, so both
    // must outlive the writer. A widget absent from the table is still printed, under its object
    // name.
    TreeWriter(QTextStream& out, TestWindow& window) : out_(out), window_(window)
    {
        TForm1& f = window.Form();
        // The window's members by the names it gives them; Qt's own parts keep their object names.
        const std::pair<const QWidget*, const char*> members[] = {
            {&f, "TForm1"},
            {f.PageControl1, "PageControl1"},
            {f.TabSheet1, "TabSheet1"},
            {f.TabSheet5, "TabSheet5"},
            {f.TabSheet2, "TabSheet2"},
            {f.TabSheet3, "TabSheet3"},
            {f.Label12, "Label12"},
            {f.Edit8, "Edit8"},
            {f.Label1, "Label1"},
            {f.Edit1, "Edit1"},
            {f.Label3, "Label3"},
            {f.Edit3, "Edit3"},
            {f.Label4, "Label4"},
            {f.Edit4, "Edit4"},
            {f.Label2, "Label2"},
            {f.Edit2, "Edit2"},
            {f.Label13, "Label13"},
            {f.Memo1, "Memo1"},
            {f.Image1, "Image1"},
            {f.CheckLabel, "CheckLabel"},
            {f.Memo4, "Memo4"},
            {f.Label15, "Label15"},
            {f.Label9, "Label9"},
            {f.DateTimePicker3, "DateTimePicker3"},
            {f.DateTimePicker1, "DateTimePicker1"},
            {f.Label16, "Label16"},
            {f.Label10, "Label10"},
            {f.DateTimePicker4, "DateTimePicker4"},
            {f.DateTimePicker2, "DateTimePicker2"},
            {f.BitBtn5, "BitBtn5"},
            {f.BitBtn1, "BitBtn1"},
            {f.DBGrid2, "DBGrid2"},
            {f.DBGrid1, "DBGrid1"},
            {f.Image3, "Image3"},
            {f.Image2, "Image2"},
            {f.DBText2, "DBText2"},
            {f.DBText1, "DBText1"},
            {f.BitBtn6, "BitBtn6"},
            {f.BitBtn3, "BitBtn3"},
            {f.BitBtn7, "BitBtn7"},
            {f.BitBtn2, "BitBtn2"},
            {f.DBNavigator1, "DBNavigator1"},
            {f.ComparisonTab, "ComparisonTab"},
            {f.Label5, "Label5"},
            {f.Edit5, "Edit5"},
            {f.CheckBox1, "CheckBox1"},
            {f.Label14, "Label14"},
            {f.Edit9, "Edit9"},
            {f.BitBtn4, "BitBtn4"},
            {f.Memo2, "Memo2"},
            {f.StatusLine, "StatusLine"},
        };
        for (const auto& [widget, name] : members) names_.insert(widget, QString::fromLatin1(name));
        // These two are matched by address in Describe, which replaces their whole text and not
        // just a date inside it.
        clock_ = {f.Edit3, f.Edit4};
    }

    // Parent first, then its children in the order Qt holds them, so creating or restacking
    // siblings in another order changes the dump even when every geometry stays the same. Depth 2
    // gives four spaces of indent.
    void Tree(const QWidget* widget, int depth)
    {
        out_ << QString(depth * 2, u' ') << Describe(widget) << '\n';
        // children() also holds layouts, models and other plain objects; the isWidgetType test
        // drops them and is what makes the static_cast valid.
        for (const QObject* child : widget->children())
            if (child->isWidgetType()) Tree(static_cast<const QWidget*>(child), depth + 1);
    }

    // The focus links form a ring, so the walk ends on coming back to start. Testing at the bottom
    // of the loop lets start itself be printed first.
    void FocusChain(const QWidget* start)
    {
        const QWidget* w = start;
        do {
            // Tests a single bit: StrongFocus contains TabFocus and passes, ClickFocus alone does
            // not. Hidden and disabled widgets are listed too, since only the policy is looked at.
            if (w->focusPolicy() & Qt::TabFocus) out_ << "  " << Name(w) << '\n';
            w = w->nextInFocusChain();
        } while (w && w != start);
    }

    QString Name(const QWidget* w) const
    {
        // Both values go into one arg() call, which substitutes them in a single pass, so a
        // percent sign in a name is not taken for a marker.
        return QStringLiteral("%1 \"%2\"")
            .arg(QString::fromLatin1(w->metaObject()->className()), names_.value(w, w->objectName()));
    }

private:
    // Works on its own copy. The replacements run in turn, each on the result of the one before.
    QString Masked(QString text) const
    {
        text.replace(window_.Folder(), QStringLiteral("<program>/"));
        text.replace(window_.cwd.Path(), QStringLiteral("<current>"));
        text.replace(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")), QStringLiteral("<today>"));
        return text;
    }

    QString Describe(const QWidget* w) const
    {
        // Relative to the parent widget, so moving a container changes its own line and not those
        // of its children.
        const QRect g = w->geometry();
        QString line = QStringLiteral("%1 [%2,%3 %4x%5] font=%6 %7%8%9 focus=%10")
                           .arg(Name(w))
                           .arg(g.x())
                           .arg(g.y())
                           .arg(g.width())
                           .arg(g.height())
                           .arg(w->font().toString())
                           .arg(w->isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden"))
                           .arg(w->isHidden() ? QStringLiteral(" explicitly-hidden") : QString())
                           .arg(w->isEnabled() ? QString() : QStringLiteral(" disabled"))
                           .arg(int(w->focusPolicy()));
        if (!w->toolTip().isEmpty()) line += QStringLiteral(" tip=\"%1\"").arg(Masked(w->toolTip()));
        // The first matching cast decides which details are added; a widget of no listed kind
        // keeps just the common part.
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            line += QStringLiteral(" text=\"%1\" align=%2 picture=%3")
                        .arg(Masked(label->text()))
                        .arg(int(label->alignment()))
                        .arg(label->pixmap().isNull() ? 0 : 1);
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            const bool clock = clock_.contains(w);
            line += QStringLiteral(" text=\"%1\" max=%2 readonly=%3")
                        .arg(clock ? QStringLiteral("<clock>") : Masked(edit->text()))
                        .arg(edit->maxLength())
                        .arg(edit->isReadOnly());
        } else if (const auto* memo = qobject_cast<const QPlainTextEdit*>(w)) {
            // Line breaks become a literal \n, keeping each widget on one line of the dump.
            line += QStringLiteral(" text=\"%1\" readonly=%2")
                        .arg(Masked(memo->toPlainText()).replace(u'\n', QStringLiteral("\\n")))
                        .arg(memo->isReadOnly());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            line += QStringLiteral(" text=\"%1\" checkable=%2 checked=%3")
                        .arg(button->text())
                        .arg(button->isCheckable())
                        .arg(button->isChecked());
        } else if (const auto* picker = qobject_cast<const QDateTimeEdit*>(w)) {
            QString value = picker->dateTime().toString(Qt::ISODate);
            // Masked looks for dd.MM.yyyy and would miss this ISO form. Only the date is replaced:
            // today at eight becomes <today>T08:00:00, so the time still shows up in a comparison.
            value.replace(QDate::currentDate().toString(Qt::ISODate), QStringLiteral("<today>"));
            line += QStringLiteral(" format=\"%1\" value=%2").arg(picker->displayFormat(), value);
        } else if (const auto* tabs = qobject_cast<const QTabWidget*>(w)) {
            QStringList pages;
            // Hidden pages are listed as well, so a position in this list matches the index
            // printed as current.
            for (int i = 0; i < tabs->count(); ++i)
                pages << QStringLiteral("%1%2").arg(tabs->tabText(i), tabs->isTabVisible(i) ? "" : "(hidden)");
            line += QStringLiteral(" current=%1 pages=\"%2\"").arg(tabs->currentIndex()).arg(pages.join(u'|'));
        } else if (const auto* grid = qobject_cast<const QTableView*>(w)) {
            QStringList columns;
            // A grid with no model yet prints an empty column list.
            if (grid->model())
                for (int c = 0; c < grid->model()->columnCount(); ++c)
                    columns << QStringLiteral("%1:%2")
                                   .arg(grid->model()->headerData(c, Qt::Horizontal).toString())
                                   .arg(grid->columnWidth(c));
            line += QStringLiteral(" columns=\"%1\"").arg(columns.join(u'|'));
        }
        return line;
    }

    QTextStream& out_;
    TestWindow& window_;
    QHash<const QWidget*, QString> names_;
    QList<const QWidget*> clock_;
};

// Handling one event can post others, such as layout requests and repaints, hence several passes.
// It does not wait for timers that are not yet due.
void Settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    TestWindow window;
    TForm1& form = window.Form();
    // Before show() every widget would be reported as hidden, and layouts might not have run.
    form.show();
    Settle();
    for (int page = 0; page < form.PageControl1->count(); ++page) {
        form.PageControl1->setCurrentIndex(page);
        Settle();
        out << "== page " << page << '\n';
        TreeWriter(out, window).Tree(&form, 0);
    }
    // Changing pages can move the keyboard focus, so the focus lines are taken with the first page
    // current and not with whichever page came last.
    form.PageControl1->setCurrentIndex(0);
    Settle();
    out << "== focus chain\n";
    TreeWriter(out, window).FocusChain(&form);
    const QWidget* focus = QApplication::focusWidget();
    // focusWidget() is null when nothing in the application has the focus; the line then ends
    // after the heading.
    out << "== focus " << (focus ? TreeWriter(out, window).Name(focus) : QString()) << '\n';
    return 0;
}
