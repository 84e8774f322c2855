#include "prepared.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace report {

namespace {

constexpr quint32 kMagic = 0x4C525031;  // "LRP1"
constexpr quint16 kFormat = 1;

QDataStream& operator<<(QDataStream& s, const PreparedItem& it)
{
    s << qint8(it.kind) << it.rect;
    switch (it.kind) {
    case PreparedItem::Kind::Text:
        s << it.text << it.fontName << it.fontSize << it.bold << qint8(it.alignment) << it.frame
          << it.lineHeightMm << it.ascentMm << it.lineWidthMm;
        break;
    case PreparedItem::Kind::Picture: s << it.picture; break;
    case PreparedItem::Kind::Line: s << it.lineWidthMm; break;
    }
    return s;
}

QDataStream& operator>>(QDataStream& s, PreparedItem& it)
{
    qint8 kind = 0;
    s >> kind >> it.rect;
    if (kind < 0 || kind > 2) {
        s.setStatus(QDataStream::ReadCorruptData);
        return s;
    }
    it.kind = PreparedItem::Kind(kind);
    switch (it.kind) {
    case PreparedItem::Kind::Text: {
        qint8 align = 0;
        s >> it.text >> it.fontName >> it.fontSize >> it.bold >> align >> it.frame >> it.lineHeightMm >>
            it.ascentMm >> it.lineWidthMm;
        it.alignment = align;
        break;
    }
    case PreparedItem::Kind::Picture: s >> it.picture; break;
    case PreparedItem::Kind::Line: s >> it.lineWidthMm; break;
    }
    return s;
}

}  // namespace

QByteArray PreparedReport::Serialize() const
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << kMagic << kFormat << title << quint32(pages.size());
    for (const auto& page : pages) {
        s << page.sizeMm << quint32(page.items.size());
        for (const auto& item : page.items) s << item;
    }
    return out;
}

PreparedReport PreparedReport::Deserialize(const QByteArray& bytes)
{
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 format = 0;
    s >> magic >> format;
    if (s.status() != QDataStream::Ok || magic != kMagic)
        throw std::runtime_error("not a prepared report");
    if (format != kFormat) throw std::runtime_error("unsupported prepared report format");
    PreparedReport r;
    quint32 pageCount = 0;
    s >> r.title >> pageCount;
    // Counts come from the file; grow as items actually arrive instead of trusting them.
    for (quint32 p = 0; p < pageCount && s.status() == QDataStream::Ok; ++p) {
        PreparedPage page;
        quint32 itemCount = 0;
        s >> page.sizeMm >> itemCount;
        for (quint32 i = 0; i < itemCount && s.status() == QDataStream::Ok; ++i) {
            PreparedItem item;
            s >> item;
            page.items.push_back(std::move(item));
        }
        r.pages.push_back(std::move(page));
    }
    if (s.status() != QDataStream::Ok) throw std::runtime_error("prepared report is damaged");
    return r;
}

void PreparedReport::SaveToFile(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Serialize()) < 0 || !file.commit())
        throw std::runtime_error(QStringLiteral("%1: cannot write: %2").arg(path, file.errorString()).toStdString());
}

PreparedReport PreparedReport::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1: cannot open: %2").arg(path, file.errorString()).toStdString());
    try {
        return Deserialize(file.readAll());
    } catch (const std::exception& e) {
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what())).toStdString());
    }
}

}  // namespace report
