#include "pagespool.h"

#include <QDataStream>
#include <QDir>

#include <stdexcept>

namespace report {

namespace {
constexpr size_t kRecentPages = 4;
// Fast compression: a page is mostly code strings and repeated labels, which shrink several times.
constexpr int kCompression = 1;
}  // namespace

PageSpool::PageSpool() : file_(QDir(QDir::tempPath()).filePath(QStringLiteral("barlog-pages-XXXXXX")))
{
    if (!file_.open()) throw std::runtime_error("cannot make a temporary file for the report's pages");
}

void PageSpool::Append(const PreparedPage& page)
{
    QByteArray bytes;
    {
        QDataStream s(&bytes, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        WritePage(s, page);
    }
    bytes = qCompress(bytes, kCompression);
    if (!file_.seek(end_) || file_.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the report's pages: " + file_.errorString().toStdString());
    entries_.push_back({end_, std::int32_t(bytes.size()), page.sizeMm});
    end_ += bytes.size();
}

PreparedPage PageSpool::Read(int index) const
{
    for (const auto& [i, page] : recent_)
        if (i == index) return page;
    const Entry& e = entries_.at(size_t(index));
    if (!file_.flush() || !file_.seek(e.offset))
        throw std::runtime_error("cannot read the report's pages: " + file_.errorString().toStdString());
    const QByteArray bytes = qUncompress(file_.read(e.length));
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    PreparedPage page;
    if (bytes.isEmpty() || !ReadPage(s, page)) throw std::runtime_error("the report's pages are damaged");
    if (recent_.size() == kRecentPages) recent_.erase(recent_.begin());
    recent_.emplace_back(index, page);
    return page;
}

}  // namespace report
