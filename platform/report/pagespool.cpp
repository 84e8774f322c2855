#include "pagespool.h"

#include "writeerror.h"

#include <QDataStream>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace report {

namespace {
constexpr size_t kRecentPages = 4;
// Fast compression: a page is mostly code strings and repeated labels, which shrink several times.
constexpr int kCompression = 1;
}  // namespace

PageSpool::PageSpool() : folder_(QDir::toNativeSeparators(QDir::tempPath()))
{
    QByteArray name = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("barlog-pages-XXXXXX")));
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw files::WriteError(QStringLiteral("не удалось создать файл для страниц отчёта"), errno, folder_);
    ::unlink(name.constData());
}

PageSpool::~PageSpool()
{
    ::close(fd_);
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
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd_, bytes.constData() + done, size_t(bytes.size() - done), off_t(end_ + done));
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing is a full disk by another name.
        if (n <= 0)
            throw files::WriteError(QStringLiteral("не удалось записать страницы отчёта"), n < 0 ? errno : ENOSPC,
                                    folder_);
        done += n;
    }
    entries_.push_back({end_, std::int32_t(bytes.size()), page.sizeMm});
    end_ += bytes.size();
}

PreparedPage PageSpool::Read(int index) const
{
    for (const auto& [i, page] : recent_)
        if (i == index) return page;
    const Entry& e = entries_.at(size_t(index));
    QByteArray stored(e.length, Qt::Uninitialized);
    for (qsizetype done = 0; done < stored.size();) {
        const ssize_t n = ::pread(fd_, stored.data() + done, size_t(stored.size() - done), off_t(e.offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw std::runtime_error(QStringLiteral("не удалось прочитать страницы отчёта: %1: %2")
                                         .arg(n < 0 ? files::CauseText(errno) : QStringLiteral("файл короче, чем записан"),
                                              folder_)
                                         .toStdString());
        done += n;
    }
    const QByteArray bytes = qUncompress(stored);
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    PreparedPage page;
    if (bytes.isEmpty() || !ReadPage(s, page)) throw std::runtime_error("the report's pages are damaged");
    if (recent_.size() == kRecentPages) recent_.erase(recent_.begin());
    recent_.emplace_back(index, page);
    return page;
}

}  // namespace report
