// libFuzzer target over the two text formats the programs read from users' disks: report
// templates (.lrf) and the settings file (barlog.ini).
//
// Input: byte 0 picks the format (bit 0 set: settings, else template) and, for settings, which
// key a write replaces (bits 1-2); the rest is the file's bytes, for settings up to a NUL byte,
// after which come the bytes of the value written.
//
// Beside the sanitizers, a run checks what a reader promises: a template is either refused with
// TemplateError or read, and once written out reads back to the same file byte for byte; a
// settings write changes only its key's value (read back as written) and leaves the others.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "inifile.h"
#include "template.h"

namespace {

[[noreturn]] void Finding(const char* what, const QByteArray& input)
{
    std::fprintf(stderr, "FINDING: %s (%lld bytes: %s)\n", what, static_cast<long long>(input.size()),
                 input.toHex(' ').constData());
    std::abort();
}

void Template(const QByteArray& xml)
{
    report::ReportTemplate tpl;
    try {
        tpl = report::ParseTemplate(xml, QStringLiteral("fuzz.lrf"));
    } catch (const report::TemplateError&) {
        return;
    }
    const QByteArray once = report::SerializeTemplate(tpl);
    QByteArray twice;
    try {
        twice = report::SerializeTemplate(report::ParseTemplate(once, QStringLiteral("written.lrf")));
    } catch (const report::TemplateError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        Finding("a written template is refused", xml);
    }
    if (twice != once) Finding("a written template does not read back to itself", xml);
}

// A value as an operator types it: printable ASCII, on one line.
QString PlainValue(const QByteArray& bytes)
{
    QString v;
    for (char c : bytes) v += QChar(u' ' + static_cast<unsigned char>(c) % 95);
    return v;
}

void Settings(const QByteArray& bytes, int keyChoice)
{
    static const QString keys[] = {QStringLiteral("NetWork"), QStringLiteral("HostName"),
                                   QStringLiteral("DataBaseName"), QStringLiteral("UserName")};
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray content = nul < 0 ? bytes : bytes.left(nul);
    const QString value = PlainValue(nul < 0 ? QByteArray() : bytes.mid(nul + 1, 64));
    const QString section = QStringLiteral("DB");
    const QString& key = keys[keyChoice];

    QString before[4];
    bool had[4];
    for (int i = 0; i < 4; ++i) had[i] = IniFile::Find(content, section, keys[i], &before[i]);

    const QByteArray after = IniFile::Replace(content, section, key, value);
    QString read;
    if (!IniFile::Find(after, section, key, &read) || read != value)
        Finding("a written value does not read back", bytes);
    for (int i = 0; i < 4; ++i) {
        if (keys[i] == key) continue;
        QString now;
        const bool has = IniFile::Find(after, section, keys[i], &now);
        if (has != had[i] || now != before[i]) Finding("a write changed another key", bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] & 1)
        Settings(rest, (data[0] >> 1) & 3);
    else
        Template(rest);
    return 0;
}
