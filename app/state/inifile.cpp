#include "inifile.h"

#include "atomicfile.h"
#include "barlogerror.h"
#include "regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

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

// The file's bytes with their encoding, found once: telling UTF-8 from the legacy code page
// decodes the whole file, which each name and value read from it must not do again.
class Content {
public:
    explicit Content(const QByteArray& bytes)
        : bytes_(bytes), utf8_(IsUtf8(bytes)),
          legacy_(utf8_ ? QStringDecoder() : QStringDecoder(kLegacyEncoding, QStringDecoder::Flag::Stateless))
    {}

    const QByteArray& Bytes() const { return bytes_; }
    bool Utf8() const { return utf8_; }

    QString Text(qsizetype b, qsizetype e) const
    {
        const QByteArrayView bytes(bytes_.constData() + b, e - b);
        if (utf8_) return QString::fromUtf8(bytes);
        // Without the code page every byte keeps its own character, so a value still goes back
        // unchanged.
        return legacy_.isValid() ? legacy_.decode(bytes) : QString::fromLatin1(bytes);
    }

    // Text in the file's own encoding.
    QByteArray Encode(const QString& text) const
    {
        if (utf8_) return text.toUtf8();
        QStringEncoder legacy(kLegacyEncoding);
        return legacy.isValid() ? QByteArray(legacy.encode(text)) : text.toLatin1();
    }

private:
    const QByteArray& bytes_;
    bool utf8_;
    mutable QStringDecoder legacy_;
};

enum class Kind { Other, Section, Entry };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;          // section name or key, without blanks
    qsizetype valueBegin;  // for an entry: the first byte after "="
};

Parsed Parse(const Content& content, const Line& line)
{
    const QByteArray& bytes = content.Bytes();
    auto [b, e] = Stripped(bytes, line);
    Parsed p;
    if (b == e || bytes[b] == ';' || bytes[b] == '#') return p;
    if (bytes[b] == '[') {
        qsizetype close = bytes.indexOf(']', b);
        if (close < 0 || close >= e) return p;
        p.kind = Kind::Section;
        p.name = content.Text(b + 1, close).trimmed();
        return p;
    }
    qsizetype eq = bytes.indexOf('=', b);
    if (eq < 0 || eq >= e) return p;
    p.kind = Kind::Entry;
    p.name = content.Text(b, eq).trimmed();
    p.valueBegin = eq + 1;
    return p;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct Location {
    std::optional<size_t> section;    // index of the section's header line
    std::optional<size_t> entry;      // index of the key's line inside that section
    std::optional<size_t> lastEntry;  // last entry line of the section, where a new key goes
};

Location Locate(const Content& content, const std::vector<Line>& lines, const QString& section, const QString& key)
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
QByteArray ValueBytes(const Content& content, const QString& value)
{
    QByteArray v = content.Encode(value);
    v.replace('\r', ' ');
    v.replace('\n', ' ');
    return v;
}

// The full path: the settings file is looked for in the current folder, which the operator may
// not know. In Russian, as the write errors and every other message of the window are.
QString FailureText(const QString& fileName, const files::ReadResult& read)
{
    QString problem;
    switch (read.status) {
    case files::ReadStatus::NotRegular:
        problem = read.folder ? QStringLiteral("это папка, а не обычный файл") : QStringLiteral("это не обычный файл");
        break;
    case files::ReadStatus::TooLarge: problem = QStringLiteral("он больше %1 байт").arg(read.limit); break;
    default: problem = QString::fromLocal8Bit(std::strerror(read.error)); break;
    }
    return QStringLiteral("не удалось прочитать файл настроек \"%1\": %2")
        .arg(QFileInfo(fileName).absoluteFilePath(), problem);
}

// Settings are a few short lines; a larger file is not a settings file.
constexpr std::size_t kMaxSettingsSize = 1 << 20;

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

// Reads the whole file; a missing file is empty, an unreadable one raises. Only a regular file
// of sane size is read: a FIFO would block the start, a device would fill memory.
std::optional<QByteArray> Load(const QString& fileName, bool ownFileOnly = false, QString* ignored = nullptr)
{
    if (ignored) ignored->clear();
    const QByteArray native = QFile::encodeName(fileName);
    QString foreign;
    files::ReadOptions options;
    if (ownFileOnly) {
        options.accept = [&](const struct stat& st) {
            foreign = Foreign(native, st);
            return foreign.isEmpty();
        };
    }
    files::ReadResult read = files::ReadRegularFile(native.toStdString(), kMaxSettingsSize, options);
    switch (read.status) {
    case files::ReadStatus::Read: return QByteArray::fromStdString(read.bytes);
    case files::ReadStatus::Refused:
        if (ignored) *ignored = foreign;
        return std::nullopt;
    case files::ReadStatus::Missing: {
        struct stat link {};
        // A link to nowhere is no missing file: writing would replace the operator's link.
        if (::lstat(native.constData(), &link) != 0) return std::nullopt;
        if (ownFileOnly && link.st_uid != ::geteuid()) {
            if (ignored) *ignored = QStringLiteral("на его месте ссылка другого пользователя");
            return std::nullopt;
        }
        break;
    }
    default: break;
    }
    throw BarlogError(FailureText(fileName, read));
}

}  // namespace

bool IniFile::Find(const QByteArray& bytes, const QString& section, const QString& key, QString* value)
{
    const Content content(bytes);
    std::vector<Line> lines = SplitLines(bytes);
    Location loc = Locate(content, lines, section, key);
    if (!loc.entry) return false;
    const Line& line = lines[*loc.entry];
    if (value) *value = content.Text(Parse(content, line).valueBegin, line.end);
    return true;
}

namespace {

QByteArray ReplaceLine(const Content& content, const QString& section, const QString& key, const QString& value)
{
    const QByteArray& bytes = content.Bytes();
    std::vector<Line> lines = SplitLines(bytes);
    Location loc = Locate(content, lines, section, key);
    const QByteArray eol = LineEnd(bytes);
    QByteArray out = bytes;
    if (loc.entry) {
        const Line& line = lines[*loc.entry];
        qsizetype from = Parse(content, line).valueBegin;
        out.replace(from, line.end - from, ValueBytes(content, value));
        return out;
    }
    QByteArray entry = content.Encode(key) + '=' + ValueBytes(content, value);
    if (loc.section) {
        const Line& after = lines[loc.lastEntry ? *loc.lastEntry : *loc.section];
        QByteArray insert;
        // The last line of the file may have no line end yet, or only a CR that no reader
        // takes for one: the LF makes that CR a line end.
        const char last = after.next > 0 ? bytes[after.next - 1] : '\0';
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
    out += '[' + content.Encode(section) + ']' + eol + entry + eol;
    return out;
}

bool IsAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The whole file in UTF-8. A leading byte order mark is no text of the file and stays as it is.
QByteArray LegacyToUtf8(const Content& content)
{
    const QByteArray& bytes = content.Bytes();
    const qsizetype bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return bytes.left(bom) + content.Text(bom, bytes.size()).toUtf8();
}

}  // namespace

QByteArray IniFile::Replace(const QByteArray& bytes, const QString& section, const QString& key, const QString& value)
{
    const Content content(bytes);
    QByteArray out = ReplaceLine(content, section, key, value);
    // When the replaced value held the only bytes of a legacy file that UTF-8 refuses, the file
    // would read as UTF-8 afterwards, and its other non-ASCII values would change with it. Such
    // a file goes over to UTF-8 as a whole instead, so that every other value reads as before.
    if (!content.Utf8() && IsUtf8(out) && !IsAscii(out)) {
        const QByteArray utf8 = LegacyToUtf8(content);
        out = ReplaceLine(Content(utf8), section, key, value);
    }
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
