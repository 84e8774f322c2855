#pragma once
// One capture as the store receives it: what the operator typed and scanned, the picture drawn
// from it and the moment of the store. A plain value; the store trims and cuts the texts.

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct CapturedRecord {
    QString text;        // the scanned 2D text, as typed
    QString linearCode;  // the linear barcode
    QString comment;     // the operator's comment, e.g. the scanner's name
    QByteArray picture;  // the rendered symbol, a BMP file image
    QDateTime time;      // local date and time of the store
};
