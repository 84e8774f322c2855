#include "inifile.h"

#include "atomicfile.h"
#include "barlogerror.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line of the file as byte offsets: [begin, end) is the text without its line end,
// next is where the following line starts.
struct Line {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

std::vector<Line> SplitLines(const QByteArray& content)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    // A UTF-8 byte order mark belongs to no line's text.
    if (content.startsWith("\xEF\xBB\xBF")) pos = 3;
    while (pos < content.size()) {
        qsizetype nl = content.indexOf('\n', pos);
        qsizetype next = nl < 0 ? content.size() : nl + 1;
        qsizetype end = nl < 0 ? content.size() : nl;
        if (end > pos && content[end - 1] == '\r') --end;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Offsets of the line's text without surrounding blanks.
std::pair<qsizetype, qsizetype> Stripped(const QByteArray& content, const Line& line)
{
    qsizetype b = line.begin, e = line.end;
    while (b < e && IsBlank(content[b])) ++b;
    while (e > b && IsBlank(content[e - 1])) --e;
    return {b, e};
}

// A file that is not valid UTF-8 was written in the legacy code page of the other platform,
// where the settings files come from; its values are read and written back in it.
constexpr const char* kLegacyEncoding = "windows-1251";

bool IsUtf8(const QByteArray& content)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(content);  // converts only when assigned
    return !decoder.hasError();
}

QString Text(const QByteArray& content, qsizetype b, qsizetype e)
{
    const QByteArrayView bytes(content.constData() + b, e - b);
    if (IsUtf8(content)) return QString::fromUtf8(bytes);
    QStringDecoder legacy(kLegacyEncoding);
    // Without the code page every byte keeps its own character, so a value still goes back
    // unchanged.
    return legacy.isValid() ? legacy.decode(bytes) : QString::fromLatin1(bytes);
}

// Text in the file's own encoding.
QByteArray Bytes(const QByteArray& content, const QString& text)
{
    if (IsUtf8(content)) return text.toUtf8();
    QStringEncoder legacy(kLegacyEncoding);
    return legacy.isValid() ? QByteArray(legacy.encode(text)) : text.toLatin1();
}

enum class Kind { Other, Section, Entry };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;          // section name or key, without blanks
    qsizetype valueBegin;  // for an entry: the first byte after "="
};

Parsed Parse(const QByteArray& content, const Line& line)
{
    auto [b, e] = Stripped(content, line);
    Parsed p;
    if (b == e || content[b] == ';' || content[b] == '#') return p;
    if (content[b] == '[') {
        qsizetype close = content.indexOf(']', b);
        if (close < 0 || close >= e) return p;
        p.kind = Kind::Section;
        p.name = Text(content, b + 1, close).trimmed();
        return p;
    }
    qsizetype eq = content.indexOf('=', b);
    if (eq < 0 || eq >= e) return p;
    p.kind = Kind::Entry;
    p.name = Text(content, b, eq).trimmed();
    p.valueBegin = eq + 1;
    return p;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct Location {
    std::optional<size_t> section;    // index of the section's header line
    std::optional<size_t> entry;      // index of the key's line inside that section
    std::optional<size_t> lastEntry;  // last entry line of the section, where a new key goes
};

Location Locate(const QByteArray& content, const std::vector<Line>& lines, const QString& section, const QString& key)
{
    Location loc;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        Parsed p = Parse(content, lines[i]);
        if (p.kind == Kind::Section) {
            if (inside) break;  // the first section of that name is the one in use
            inside = SameName(p.name, section);
            if (inside) loc.section = i;
        } else if (inside && p.kind == Kind::Entry) {
            loc.lastEntry = i;
            if (SameName(p.name, key)) {
                loc.entry = i;
                break;
            }
        }
    }
    return loc;
}

QByteArray LineEnd(const QByteArray& content)
{
    return content.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// A value is one line of the file; a line break inside it would make a key of its own.
QByteArray ValueBytes(const QByteArray& content, const QString& value)
{
    QByteArray v = Bytes(content, value);
    v.replace('\r', ' ');
    v.replace('\n', ' ');
    return v;
}

// The full path: the settings file is looked for in the current folder, which the operator may
// not know.
QString FailureText(const QString& what, const QString& fileName, const QString& reason)
{
    return QStringLiteral("%1 \"%2\": %3").arg(what, QFileInfo(fileName).absoluteFilePath(), reason);
}

// Settings are a few short lines; a larger file is not a settings file.
constexpr qint64 kMaxSettingsSize = 1 << 20;

// Reads the whole file; a missing file is empty, an unreadable one raises. Only a regular file
// of sane size is read: a FIFO would block the start, a device would fill memory.
// Why a file may not be trusted as the user's own: another owner, or group or others may write
// it (or the link in its place is another user's). "" when it is the user's alone.
QString Foreign(const QByteArray& native, const struct stat& st)
{
    struct stat link {};
    if (::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode) && link.st_uid != ::geteuid())
        return QStringLiteral("на его месте ссылка другого пользователя");
    if (st.st_uid != ::geteuid()) return QStringLiteral("его владелец — другой пользователь");
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return QStringLiteral("его могут изменить другие пользователи");
    return {};
}

std::optional<QByteArray> Load(const QString& fileName, bool ownFileOnly = false, QString* ignored = nullptr)
{
    if (ignored) ignored->clear();
    const QString what = QStringLiteral("Cannot read settings file");
    const QByteArray native = QFile::encodeName(fileName);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int openErrno = errno;
        struct stat link {};
        // A link to nowhere is no missing file: writing would replace the operator's link.
        if (openErrno == ENOENT && ::lstat(native.constData(), &link) != 0) return std::nullopt;
        if (openErrno == ENOENT && ownFileOnly && link.st_uid != ::geteuid()) {
            if (ignored) *ignored = QStringLiteral("на его месте ссылка другого пользователя");
            return std::nullopt;
        }
        throw BarlogError(FailureText(what, fileName, QString::fromLocal8Bit(std::strerror(openErrno))));
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw BarlogError(FailureText(what, fileName, f.errorString()));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw BarlogError(FailureText(what, fileName,
                                      S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder")
                                                          : QStringLiteral("it is not a regular file")));
    const auto tooLarge = [&] {
        return BarlogError(
            FailureText(what, fileName, QStringLiteral("it is larger than %1 bytes").arg(kMaxSettingsSize)));
    };
    if (ownFileOnly) {
        if (QString why = Foreign(native, st); !why.isEmpty()) {
            if (ignored) *ignored = why;
            return std::nullopt;
        }
    }
    if (st.st_size > kMaxSettingsSize) throw tooLarge();
    // The file may grow while it is read.
    QByteArray data = f.read(kMaxSettingsSize + 1);
    if (f.error() != QFileDevice::NoError) throw BarlogError(FailureText(what, fileName, f.errorString()));
    if (data.size() > kMaxSettingsSize) throw tooLarge();
    return data;
}

}  // namespace

bool IniFile::Find(const QByteArray& content, const QString& section, const QString& key, QString* value)
{
    std::vector<Line> lines = SplitLines(content);
    Location loc = Locate(content, lines, section, key);
    if (!loc.entry) return false;
    const Line& line = lines[*loc.entry];
    if (value) *value = Text(content, Parse(content, line).valueBegin, line.end);
    return true;
}

namespace {

QByteArray ReplaceLine(const QByteArray& content, const QString& section, const QString& key, const QString& value)
{
    std::vector<Line> lines = SplitLines(content);
    Location loc = Locate(content, lines, section, key);
    const QByteArray eol = LineEnd(content);
    QByteArray out = content;
    if (loc.entry) {
        const Line& line = lines[*loc.entry];
        qsizetype from = Parse(content, line).valueBegin;
        out.replace(from, line.end - from, ValueBytes(content, value));
        return out;
    }
    QByteArray entry = Bytes(content, key) + '=' + ValueBytes(content, value);
    if (loc.section) {
        const Line& after = lines[loc.lastEntry ? *loc.lastEntry : *loc.section];
        QByteArray insert;
        // The last line of the file may have no line end yet, or only a CR that no reader
        // takes for one: the LF makes that CR a line end.
        const char last = after.next > 0 ? content[after.next - 1] : '\0';
        if (last == '\n')
            insert = entry + eol;
        else if (last == '\r')
            insert = '\n' + entry;
        else
            insert = eol + entry;
        out.insert(after.next, insert);
        return out;
    }
    if (!out.isEmpty() && !out.endsWith('\n')) out += eol;
    out += '[' + Bytes(content, section) + ']' + eol + entry + eol;
    return out;
}

bool IsAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The whole file in UTF-8. A leading byte order mark is no text of the file and stays as it is.
QByteArray LegacyToUtf8(const QByteArray& content)
{
    const qsizetype bom = content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return content.left(bom) + Text(content, bom, content.size()).toUtf8();
}

}  // namespace

QByteArray IniFile::Replace(const QByteArray& content, const QString& section, const QString& key, const QString& value)
{
    QByteArray out = ReplaceLine(content, section, key, value);
    // When the replaced value held the only bytes of a legacy file that UTF-8 refuses, the file
    // would read as UTF-8 afterwards, and its other non-ASCII values would change with it. Such
    // a file goes over to UTF-8 as a whole instead, so that every other value reads as before.
    if (!IsUtf8(content) && IsUtf8(out) && !IsAscii(out)) out = ReplaceLine(LegacyToUtf8(content), section, key, value);
    return out;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    std::optional<QByteArray> content = Load(fileName_, ownFileOnly_, &ignored_);
    QString value;
    if (content && Find(*content, section, key, &value)) return value;
    return defaultValue;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) const
{
    std::optional<QByteArray> content = Load(fileName_, ownFileOnly_, &ignored_);
    if (!ignored_.isEmpty())
        throw BarlogError(QStringLiteral("не удалось записать файл настроек \"%1\": он не используется, %2")
                              .arg(QFileInfo(fileName_).absoluteFilePath(), ignored_));
    QByteArray updated = Replace(content.value_or(QByteArray()), section, key, value);
    // A folder the program may not create files in still allows rewriting a writable file.
    try {
        files::WriteFileAtomically(
            fileName_, updated,
            QStringLiteral("не удалось записать файл настроек %1").arg(QFileInfo(fileName_).fileName()), true);
    } catch (const files::WriteError& e) {
        throw BarlogError(e.what());
    }
    // A new file made under a umask that lets the group write would not be used next time.
    struct stat st {};
    const QByteArray native = QFile::encodeName(fileName_);
    if (ownFileOnly_ && !content && ::stat(native.constData(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)))
        ::chmod(native.constData(), st.st_mode & 0755);
}
