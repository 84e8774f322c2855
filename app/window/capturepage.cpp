/*
 * Places the controls of the input page on a new tab, at fixed coordinates, and joins the
 * hand-broken help lines into paragraphs for the box at the bottom. The members it fills are
 * references to pointers held elsewhere, so whoever builds the struct has its own fields set as
 * Build runs. No signals are connected here.
 */
#include "capturepage.h"

#include "pagewidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace pagewidgets;

namespace {

const char* const kMemo4Lines[] = {
    "Введите комментарий, например название сканера, в верхнее окно и нажмите Enter.",
    "Считайте сканером обычный штрихкод в среднее окно. Если сканер настроен ",
    "правильно (после считывания он выполняет нажатие клавиши Enter, посылает код ",
    "#13, то курсор перейдет на следующее окно, если нет, нажмите Enter сами.",
    "Считайте сканером 2D-штрихкод в нижнее окно. Если сканер настроен правильно ",
    "(после считывания он выполняет нажатие клавиши Enter, посылает код #13, то будет ",
    "произведена запись в базу данных, если нет, нажмите Enter сами.",
};

// The help text's lines were broken by hand for one font; a line ending in a blank goes on in the
// next one. Joined into paragraphs, the box wraps them at its own width without stray short lines.
template <size_t N> QString HelpParagraphs(const char* const (&lines)[N])
{
    QString text;
    for (const char* line : lines) {
        const QString l = QString::fromUtf8(line);
        text += l;
        // The first line ends in a full stop and closes its paragraph; the second and third end in
        // a blank, so the fourth completes theirs. The seven lines come out as three paragraphs.
        if (!l.endsWith(u' ')) text += u'\n';
    }
    // Drops the newline added after the last line, which would show as an empty paragraph.
    return text.trimmed();
}

}  // namespace

void CapturePage::Build(QTabWidget* tabs) const
{
    // The assignment goes through the reference to the caller's pointer, which is why a const
    // method can make it.
    QWidget* p = sheet = AddPage(tabs, "Ввод");

    commentLabel = MakeLabel(p, 128, 8, "Комментарий (переход на штрихкод по Enter)");
    comment = MakeEdit(p, 16, 31, 536, 21);
    comment->setText(QStringLiteral(" "));
    linearLabel = MakeLabel(p, 90, 56, "Штрих-код");
    linear = MakeEdit(p, 16, 71, 184, 21);
    dateLabel = MakeLabel(p, 272, 56, "Дата");
    date = MakeEdit(p, 232, 71, 96, 21);
    timeLabel = MakeLabel(p, 408, 56, "Время");
    time = MakeEdit(p, 384, 71, 80, 21);
    textLabel = MakeLabel(p, 208, 104, "Содержание 2D-штрихкода");
    text = MakeEdit(p, 16, 120, 536, 21);
    pictureLabel = MakeLabel(p, 216, 160, "Изображение 2D-штрихкода");

    codeString = new QPlainTextEdit(p);
    codeString->setGeometry(30, 184, 484, 112);
    QFont codeFont(QStringLiteral("Code PDF417"));
    // Pixels, not points, so the height does not change with the screen's resolution.
    codeFont.setPixelSize(24);
    codeString->setFont(codeFont);
    // The box reaches down to 296 while the picture starts at 232, so the two would overlap if it
    // were shown.
    codeString->setVisible(false);

    picture = MakePicture(p, 30, 232, 484, 136);
    check = new QLabel(p);
    check->setGeometry(30, 370, 484, 20);

    help = new QPlainTextEdit(p);
    help->setGeometry(36, 393, 478, 90);
    help->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    help->setPlainText(HelpParagraphs(kMemo4Lines));
}
