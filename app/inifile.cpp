#include "inifile.h"

#include "barlogerror.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <vector>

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
    if (content.startsWith("\xEF\xBB\xBF"))
        pos = 3;
    while (pos < content.size()) {
        qsizetype nl = content.indexOf('\n', pos);
        qsizetype next = nl < 0 ? content.size() : nl + 1;
        qsizetype end = nl < 0 ? content.size() : nl;
        if (end > pos && content[end - 1] == '\r')
            --end;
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
    while (b < e && IsBlank(content[b]))
        ++b;
    while (e > b && IsBlank(content[e - 1]))
        --e;
    return {b, e};
}

QString Text(const QByteArray& content, qsizetype b, qsizetype e)
{
    return QString::fromUtf8(content.constData() + b, e - b);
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
    if (b == e || content[b] == ';' || content[b] == '#')
        return p;
    if (content[b] == '[') {
        qsizetype close = content.indexOf(']', b);
        if (close < 0 || close >= e)
            return p;
        p.kind = Kind::Section;
        p.name = Text(content, b + 1, close).trimmed();
        return p;
    }
    qsizetype eq = content.indexOf('=', b);
    if (eq < 0 || eq >= e)
        return p;
    p.kind = Kind::Entry;
    p.name = Text(content, b, eq).trimmed();
    p.valueBegin = eq + 1;
    return p;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct Location {
    std::optional<size_t> section;  // index of the section's header line
    std::optional<size_t> entry;    // index of the key's line inside that section
    std::optional<size_t> lastEntry;  // last entry line of the section, where a new key goes
};

Location Locate(const QByteArray& content, const std::vector<Line>& lines, const QString& section,
                const QString& key)
{
    Location loc;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        Parsed p = Parse(content, lines[i]);
        if (p.kind == Kind::Section) {
            if (inside)
                break;  // the first section of that name is the one in use
            inside = SameName(p.name, section);
            if (inside)
                loc.section = i;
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
QByteArray ValueBytes(const QString& value)
{
    QByteArray v = value.toUtf8();
    v.replace('\r', ' ');
    v.replace('\n', ' ');
    return v;
}

QString FailureText(const QString& what, const QString& fileName, const QString& reason)
{
    return QStringLiteral("%1 \"%2\": %3").arg(what, fileName, reason);
}

// Reads the whole file; a missing file is empty, an unreadable one raises.
std::optional<QByteArray> Load(const QString& fileName)
{
    QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    QFile f(fileName);
    if (info.isDir() || !f.open(QIODevice::ReadOnly))
        throw BarlogError(FailureText(QStringLiteral("Cannot read settings file"), fileName,
                                      info.isDir() ? QStringLiteral("it is a folder") : f.errorString()));
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw BarlogError(FailureText(QStringLiteral("Cannot read settings file"), fileName, f.errorString()));
    return data;
}

}  // namespace

bool IniFile::Find(const QByteArray& content, const QString& section, const QString& key, QString* value)
{
    std::vector<Line> lines = SplitLines(content);
    Location loc = Locate(content, lines, section, key);
    if (!loc.entry)
        return false;
    const Line& line = lines[*loc.entry];
    if (value)
        *value = Text(content, Parse(content, line).valueBegin, line.end);
    return true;
}

QByteArray IniFile::Replace(const QByteArray& content, const QString& section, const QString& key,
                            const QString& value)
{
    std::vector<Line> lines = SplitLines(content);
    Location loc = Locate(content, lines, section, key);
    const QByteArray eol = LineEnd(content);
    QByteArray out = content;
    if (loc.entry) {
        const Line& line = lines[*loc.entry];
        qsizetype from = Parse(content, line).valueBegin;
        out.replace(from, line.end - from, ValueBytes(value));
        return out;
    }
    QByteArray entry = key.toUtf8() + '=' + ValueBytes(value);
    if (loc.section) {
        const Line& after = lines[loc.lastEntry ? *loc.lastEntry : *loc.section];
        QByteArray insert;
        if (after.next == after.end)  // the last line of the file has no line end yet
            insert = eol + entry;
        else
            insert = entry + eol;
        out.insert(after.next, insert);
        return out;
    }
    if (!out.isEmpty() && !out.endsWith('\n'))
        out += eol;
    out += '[' + section.toUtf8() + ']' + eol + entry + eol;
    return out;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    std::optional<QByteArray> content = Load(fileName_);
    QString value;
    if (content && Find(*content, section, key, &value))
        return value;
    return defaultValue;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) const
{
    std::optional<QByteArray> content = Load(fileName_);
    QByteArray updated = Replace(content.value_or(QByteArray()), section, key, value);
    QSaveFile f(fileName_);
    // A folder the program may not create files in still allows rewriting a writable file.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly) || f.write(updated) != updated.size() || !f.commit())
        throw BarlogError(FailureText(QStringLiteral("Cannot write settings file"), fileName_, f.errorString()));
}
