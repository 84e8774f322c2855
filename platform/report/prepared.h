// A prepared report: pages of positioned primitives, ready to be drawn on any device.
//
// Everything is in millimetres from the page's top-left corner. Text is already broken into
// lines and its line height fixed, so every device draws the same layout.
#pragma once

#include <QByteArray>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace report {

struct PreparedItem {
    enum class Kind { Text, Picture, Line };
    Kind kind = Kind::Text;
    QRectF rect;  // mm; a line runs from rect.topLeft() to rect.bottomRight()

    // Text: lines separated by '\n', drawn at rect.top() + i * lineHeightMm.
    QString text;
    QString fontName;
    double fontSize = 10;  // points
    bool bold = false;
    int alignment = 0;  // report::Alignment as int
    bool frame = false;
    double lineHeightMm = 0;
    double ascentMm = 0;

    QByteArray picture;  // Picture: the image file's bytes

    double lineWidthMm = 0.2;  // Line and frame

    bool operator==(const PreparedItem&) const = default;
};

struct PreparedPage {
    QSizeF sizeMm;
    std::vector<PreparedItem> items;
    bool operator==(const PreparedPage&) const = default;
};

struct PreparedReport {
    QString title;
    std::vector<PreparedPage> pages;

    bool IsEmpty() const { return pages.empty(); }
    // The prepared report file (".lrp"): saving keeps every page as it was prepared.
    QByteArray Serialize() const;
    static PreparedReport Deserialize(const QByteArray& bytes);  // throws std::runtime_error
    void SaveToFile(const QString& path) const;                  // throws std::runtime_error
    static PreparedReport LoadFromFile(const QString& path);     // throws std::runtime_error
    bool operator==(const PreparedReport&) const = default;
};

}  // namespace report
