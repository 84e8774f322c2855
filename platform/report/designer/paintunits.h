// Drawing on the designer's page, which is laid out in millimetres.
#pragma once

#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace report::designer {

// Text is drawn in hundredths of a millimetre so fonts get a whole pixel size close to their
// real one at any zoom, as the printed page gets it.
inline constexpr double kTextUnits = 100.0;

// Device pixels to the millimetre the painter draws at.
inline double Scale(const QPainter* painter)
{
    return QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
}

}  // namespace report::designer
