/*
 * Paints the paper behind the report objects from a page geometry computed once in the
 * constructor, so a changed template needs a new item.
 */
#include "designer/pageitem.h"

#include "designer/paintunits.h"

#include <QPainter>

namespace report::designer {

PageItem::PageItem(const ReportTemplate& tpl) : geo_(LayOut(tpl)), empty_(tpl.IsEmpty())
{
    // Keeps the sheet behind the objects, whose z value is their index.
    setZValue(-20);
    // Without accepted buttons the sheet never takes a press.
    setAcceptedMouseButtons(Qt::NoButton);
}

// The 3 mm at the right and bottom leave room for the shadow, which is shifted by 1.5 mm.
QRectF PageItem::boundingRect() const { return geo_.sheet.adjusted(0, 0, 3, 3); }

void PageItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The shadow goes first, so the white sheet covers all but its right and bottom edges.
    p->fillRect(geo_.sheet.translated(1.5, 1.5), QColor(70, 70, 70));
    p->fillRect(geo_.sheet, Qt::white);
    QPen margin(QColor(160, 160, 160), 0, Qt::DashLine);
    p->setPen(margin);
    p->setBrush(Qt::NoBrush);
    p->drawRect(geo_.body);
    if (empty_) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(int(4 * kTextUnits));
        p->save();
        p->scale(1 / kTextUnits, 1 / kTextUnits);
        p->setFont(font);
        p->setPen(QColor(120, 120, 120));
        // The hint starts 10 mm below the top margin: with the body at 20 mm, its box begins at
        // 3000 text units.
        const QRectF r(geo_.body.left() * kTextUnits, (geo_.body.top() + 10) * kTextUnits,
                       geo_.body.width() * kTextUnits, 40 * kTextUnits);
        p->drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                    QStringLiteral("Пустой отчёт.\nДобавьте полосу (меню «Полосы») или перетащите сюда поле "
                                   "или переменную."));
        p->restore();
    }
}

}  // namespace report::designer
