// The settings file: one value read or written per call, every other byte of the file kept.

#include "barlogerror.h"
#include "inifile.h"
#include "settings.h"
#include "testsupport.h"

#include <sys/stat.h>

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name without that ending. Files are laid down through ScopedCurrentDir and then
// opened by bare name, so IniFile and Settings must resolve names against the current folder.
class TstSettings : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void write_data();
    void write();
    void missingFileIsCreatedByFirstWrite();
    void unreadableOrUnwritableFileRaises();
    void legacyCodePageFileRoundTrips();
    void legacyFileStaysReadableWhenItsLastNonUtf8ValueGoes();
    void onlyRegularFilesOfSaneSizeAreRead();
    void programSettings_data();
    void programSettings();
    void programSettingsWrite();
};

void TstSettings::read_data()
{
    // Column names and types must match the QFETCH lines in read(), which look them up by name at
    // run time.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // One file full of decoys: NetWork also appears in another section and in a comment, and a
    // second section matches "DB" except for case. A lookup that ignored sections or comments
    // would return "other" or "commented".
    const QByteArray file = "; Barlog settings\r\n"
                            "[Other]\r\nNetWork=other\r\n"
                            "[DB]\r\n"
                            ";NetWork=commented\r\n"
                            "NetWork= 1\r\n"
                            "  hostname = 10.0.0.5/3050\r\n"
                            "DataBaseName=D:\\база\\barlog.fdb\r\n"
                            "Password=a=b;c\r\n"
                            "[db]\r\nUserName=second section\r\n";
    // The value starts right after '=', so "NetWork= 1" reads as " 1"; the blank is not trimmed.
    QTest::newRow("value kept as written after '='") << file << "NetWork"
                                                     << " 1";
    QTest::newRow("key and blanks around it ignore case") << file << "HostName"
                                                          << " 10.0.0.5/3050";
    QTest::newRow("UTF-8 value") << file << "databasename"
                                 << "D:\\база\\barlog.fdb";
    // Only the first '=' splits the line, and ';' starts a comment only at the start of a line, so
    // "Password=a=b;c" gives "a=b;c".
    QTest::newRow("'=' and ';' inside a value") << file << "Password"
                                                << "a=b;c";
    // UserName stands only under the later "[db]". That header would match "DB" too, but sections
    // of the same name are not merged, so the default comes back.
    QTest::newRow("only the first section of that name") << file << "UserName"
                                                         << "<default>";
    QTest::newRow("missing key") << file << "Missing"
                                 << "<default>";
    QTest::newRow("no newline at the end") << QByteArray("[DB]\nNetWork=1") << "NetWork"
                                           << "1";
    // If the three mark bytes were left on the first line, "[DB]" would not be seen as a header
    // and the default would be returned.
    QTest::newRow("byte order mark before the header") << QByteArray("\xEF\xBB\xBF[DB]\nHostName=h\n") << "HostName"
                                                       << "h";
    // A key that is present but empty gives an empty string, not the default; only an absent key
    // gives the default.
    QTest::newRow("empty value") << QByteArray("[DB]\nPassword=\n") << "Password"
                                 << "";
}

void TstSettings::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    ScopedCurrentDir cwd;
    cwd.Write("barlog.ini", content);
    IniFile ini("barlog.ini");
    // No row's file contains "<default>", so getting it back can only mean that the key was not
    // found.
    QCOMPARE(ini.ReadString("DB", key, "<default>"), expected);
}

void TstSettings::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // The HostName under [Print] must survive each write, and the blank line before [DB] shows
    // that spacing is kept.
    const QByteArray head = "; written by hand\r\n[Print]\r\nHostName=printer\r\n\r\n[DB]\r\n";
    const QByteArray tail = "UserName=SYSDBA\r\nPassword=masterkey\r\n\r\n[Later]\r\nx=1\r\n";
    QTest::newRow("replace keeps key spelling, line ends and other sections")
        << head + "hostname = old\r\n" + tail << "HostName"
        << "192.168.0.7" << head + "hostname =192.168.0.7\r\n" + tail;
    QTest::newRow("value kept unchanged, blanks included")
        << QByteArray("[DB]\nDataBaseName=x\n") << "DataBaseName"
        << " c:\\path with blanks\\b.fdb " << QByteArray("[DB]\nDataBaseName= c:\\path with blanks\\b.fdb \n");
    // The new line goes directly below Password, above the blank line that separates [Later], and
    // takes the file's CRLF ending.
    QTest::newRow("new key goes after the section's last entry")
        << head + tail << "NetWork"
        << "1" << head + "UserName=SYSDBA\r\nPassword=masterkey\r\nNetWork=1\r\n\r\n[Later]\r\nx=1\r\n";
    QTest::newRow("new key in an empty section") << QByteArray("[db]\n[Other]\n") << "NetWork"
                                                 << "0" << QByteArray("[db]\nNetWork=0\n[Other]\n");
    // The line break goes before the new key, not after it: a file that had no final newline still
    // has none.
    QTest::newRow("section header is the last line, no newline") << QByteArray("[DB]") << "NetWork"
                                                                 << "1" << QByteArray("[DB]\nNetWork=1");
    // A file cut after a CR: the CR alone ends no line, so the new key must not join it.
    QTest::newRow("last line ends in a lone CR") << QByteArray("[DB]\r\nUserName=x\r") << "NetWork"
                                                 << "1" << QByteArray("[DB]\r\nUserName=x\r\nNetWork=1");
    // "k=v" first gets the missing CRLF, since otherwise the header would run into it. Unlike a
    // key added to a last section without a final newline, an appended section ends with a line
    // break.
    QTest::newRow("missing section is appended") << QByteArray("[Other]\r\nk=v") << "HostName"
                                                 << "h" << QByteArray("[Other]\r\nk=v\r\n[DB]\r\nHostName=h\r\n");
    QTest::newRow("same key in another section untouched")
        << QByteArray("[A]\nNetWork=5\n[DB]\nNetWork=0\n") << "NetWork"
        << "1" << QByteArray("[A]\nNetWork=5\n[DB]\nNetWork=1\n");
    // A comment does not count as an entry, so the section is treated as empty and the key goes
    // right below the header, above the comment.
    QTest::newRow("commented key is not the key") << QByteArray("[DB]\n;NetWork=0\n") << "NetWork"
                                                  << "1" << QByteArray("[DB]\nNetWork=1\n;NetWork=0\n");
    // The break is written as a blank. Kept as it is, "h\nNetWork=1" would put a second line into
    // the file, and the next read would find a NetWork key nobody set.
    QTest::newRow("line break in a value cannot make a new key")
        << QByteArray("[DB]\nHostName=a\n") << "HostName"
        << "h\nNetWork=1" << QByteArray("[DB]\nHostName=h NetWork=1\n");
    QTest::newRow("Cyrillic value") << QByteArray("[DB]\n") << "DataBaseName"
                                    << "/srv/база.fdb" << QByteArray("[DB]\nDataBaseName=/srv/база.fdb\n");
}

void TstSettings::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    ScopedCurrentDir cwd;
    cwd.Write("barlog.ini", before);
    IniFile ini("barlog.ini");
    ini.WriteString("DB", key, value);
    QCOMPARE(cwd.Read("barlog.ini"), after);
    // A value with a line break comes back changed, with a blank in its place, so the round trip
    // is checked for the other rows only.
    if (!value.contains(u'\n')) QCOMPARE(ini.ReadString("DB", key, "<default>"), value);
}

void TstSettings::missingFileIsCreatedByFirstWrite()
{
    ScopedCurrentDir cwd;
    IniFile ini("barlog.ini");
    // Reading a missing file is not an error: it gives the default and, as the next check shows,
    // leaves no file behind.
    QCOMPARE(ini.ReadString("DB", "NetWork", "0"), QString("0"));
    QVERIFY(!QFile::exists(cwd.File("barlog.ini")));
    ini.WriteString("DB", "NetWork", "1");
    ini.WriteString("DB", "DataBaseName", "c:\\barlog\\barlog.db");
    // A new file uses plain LF, and the second write adds its key below the first instead of
    // starting another section.
    QCOMPARE(cwd.Read("barlog.ini"), QByteArray("[DB]\nNetWork=1\nDataBaseName=c:\\barlog\\barlog.db\n"));
}

void TstSettings::unreadableOrUnwritableFileRaises()
{
    ScopedCurrentDir cwd;
    // A folder in the file's place cannot be read or written, even by root.
    QVERIFY(QDir(cwd.Path()).mkdir("barlog.ini"));
    IniFile ini("barlog.ini");
    QVERIFY_THROWS_EXCEPTION(BarlogError, ini.ReadString("DB", "NetWork", "0"));
    QVERIFY_THROWS_EXCEPTION(BarlogError, ini.WriteString("DB", "NetWork", "1"));
    // The macro above swallows the exception, so the message needs a call of its own. Were nothing
    // thrown here this block would pass silently, but the macro has already shown that the read
    // throws.
    try {
        ini.ReadString("DB", "NetWork", "0");
    } catch (const BarlogError& e) {
        QVERIFY2(e.Text().contains("barlog.ini") && e.Text().contains("это папка"), qPrintable(e.Text()));
    }
}

// A file saved on the other platform in its legacy code page (1251) is not valid UTF-8: its
// values read as what was written, and a save writes back in 1251 without touching other bytes.
void TstSettings::legacyCodePageFileRoundTrips()
{
    ScopedCurrentDir cwd;
    // "c:\база\barlog.db" and the comment "; Настройки" in Windows-1251.
    const QByteArray comment = "; \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\r\n";
    // E1 E0 E7 E0 is "база", one byte per letter. The escaped backslash after it also ends the
    // last hex escape, which would otherwise take in the "ba" of "barlog" as hex digits.
    const QByteArray path = "DataBaseName=c:\\\xE1\xE0\xE7\xE0\\barlog.db\r\n";
    cwd.Write("barlog.ini", comment + "[DB]\r\n" + path + "HostName=old\r\n");
    IniFile ini("barlog.ini");
    QCOMPARE(ini.ReadString("DB", "DataBaseName", "<default>"), QStringLiteral("c:\\база\\barlog.db"));

    // One write replaces a value and the next adds a key; both must use the file's code page, so
    // "сервер" becomes the six bytes F1 E5 F0 E2 E5 F0.
    ini.WriteString("DB", "HostName", QStringLiteral("сервер"));
    ini.WriteString("DB", "NetWork", QStringLiteral("1"));
    QCOMPARE(cwd.Read("barlog.ini"),
             comment + "[DB]\r\n" + path + "HostName=\xF1\xE5\xF0\xE2\xE5\xF0\r\nNetWork=1\r\n");
    QCOMPARE(ini.ReadString("DB", "HostName", "<default>"), QStringLiteral("сервер"));
    // Writing a value back as read changes no byte.
    const QByteArray before = cwd.Read("barlog.ini");
    ini.WriteString("DB", "DataBaseName", ini.ReadString("DB", "DataBaseName", {}));
    QCOMPARE(cwd.Read("barlog.ini"), before);
}

// "ЛЁ" in 1251 (CB A8) happens to be valid UTF-8 too. Once the Cyrillic host name, the only text
// UTF-8 refuses, is replaced by an ASCII one, the file would read as UTF-8 and the user name as
// something else; the file goes over to UTF-8 as a whole instead, its byte order mark kept.
void TstSettings::legacyFileStaysReadableWhenItsLastNonUtf8ValueGoes()
{
    ScopedCurrentDir cwd;
    // The byte order mark does not settle the encoding: F1 must be followed by a continuation byte
    // in UTF-8 and E5 is not one, so the whole file is read as 1251.
    cwd.Write("barlog.ini", "\xEF\xBB\xBF[DB]\r\nHostName=\xF1\xE5\xF0\xE2\xE5\xF0\r\nUserName=\xCB\xA8\r\n");
    IniFile ini("barlog.ini");
    QCOMPARE(ini.ReadString("DB", "UserName", {}), QStringLiteral("ЛЁ"));
    ini.WriteString("DB", "HostName", QStringLiteral("server"));
    // Had only the HostName bytes been replaced, CB A8 would now decode as the single character
    // U+02E8.
    QCOMPARE(ini.ReadString("DB", "UserName", {}), QStringLiteral("ЛЁ"));
    QCOMPARE(ini.ReadString("DB", "HostName", {}), QStringLiteral("server"));
    // "ЛЁ" is expected as the four UTF-8 bytes D0 9B D0 81 in place of the two old ones, though
    // this write was for another key.
    QCOMPARE(cwd.Read("barlog.ini"), QByteArray("\xEF\xBB\xBF[DB]\r\nHostName=server\r\nUserName=ЛЁ\r\n"));
}

// A FIFO would block the start for good, a device or a huge file would fill memory: each is
// refused at once, naming the file and the reason.
void TstSettings::onlyRegularFilesOfSaneSizeAreRead()
{
    ScopedCurrentDir cwd;
    QVERIFY(::mkfifo(QFile::encodeName(cwd.File("fifo.ini")).constData(), 0600) == 0);
    // The link leads to a device that never reaches an end, so the check has to look at the link's
    // target, not at the link.
    QVERIFY(QFile::link("/dev/zero", cwd.File("zero.ini")));
    {
        QFile huge(cwd.File("huge.ini"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // 64 << 20 is 67108864 bytes, 64 times the limit named in the message; being sparse, the
        // file takes almost no disk space.
        QVERIFY(huge.resize(64 << 20));  // sparse
    }
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {{"fifo.ini", "не обычный файл"}, {"zero.ini", "не обычный файл"}, {"huge.ini", "больше 1048576 байт"}};
    for (const auto& c : cases) {
        IniFile ini(c.file);
        try {
            ini.ReadString("DB", "NetWork", "0");
            // Reached only when the read did not throw; the file name tells which case failed.
            QFAIL(c.file);
        } catch (const BarlogError& e) {
            QVERIFY2(e.Text().contains(c.file) && e.Text().contains(c.reason), qPrintable(e.Text()));
        }
        // A write has to keep the file's other bytes, so it must refuse the same files.
        QVERIFY_THROWS_EXCEPTION(BarlogError, ini.WriteString("DB", "NetWork", "1"));
    }
}

void TstSettings::programSettings_data()
{
    using Key = Settings::Key;
    QTest::addColumn<QByteArray>("content");
    // The key travels as an int, and programSettings() casts it back to Settings::Key.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("network");

    // A null array, unlike an empty one, tells programSettings() to write no file, so these rows
    // pin the built-in defaults.
    const QByteArray none;  // no file at all
    QTest::newRow("no file: NetWork") << none << int(Key::NetWork) << "0" << false;
    QTest::newRow("no file: DataBaseName") << none << int(Key::DataBaseName) << "c:\\barlog\\barlog.db" << false;
    QTest::newRow("no file: HostName") << none << int(Key::HostName) << "localhost" << false;
    QTest::newRow("no file: UserName") << none << int(Key::UserName) << "SYSDBA" << false;
    QTest::newRow("no file: Password") << none << int(Key::Password) << "" << false;
    QTest::newRow("other section only") << QByteArray("[Other]\nUserName=x\n") << int(Key::UserName) << "SYSDBA"
                                        << false;
    QTest::newRow("value as written") << QByteArray("[db]\nusername=tester\n") << int(Key::UserName) << "tester"
                                      << false;
    // Network mode only for exactly "1".
    QTest::newRow("NetWork=1") << QByteArray("[DB]\nNetWork=1\n") << int(Key::NetWork) << "1" << true;
    // The blank survives the read, so the value is " 1", which is not "1", and network mode stays
    // off.
    QTest::newRow("NetWork with a blank") << QByteArray("[DB]\nNetWork= 1\n") << int(Key::NetWork) << " 1" << false;
    QTest::newRow("NetWork=true") << QByteArray("[DB]\nNetWork=true\n") << int(Key::NetWork) << "true" << false;
}

void TstSettings::programSettings()
{
    QFETCH(QByteArray, content);
    QFETCH(int, key);
    ScopedCurrentDir cwd;
    if (!content.isNull()) cwd.Write("barlog.ini", content);
    const Settings settings;
    QTEST(settings.Read(static_cast<Settings::Key>(key)), "expected");
    QTEST(settings.NetWork(), "network");
    QVERIFY(!content.isNull() || !QFile::exists(cwd.File("barlog.ini")));  // reading creates nothing
}

void TstSettings::programSettingsWrite()
{
    ScopedCurrentDir cwd;
    cwd.Write("barlog.ini", "; kept\n[DB]\nUserName=tester\nNetWork=0\n");
    const Settings settings;
    settings.WriteNetWork(true);
    // HostName is absent, so it is added after NetWork, with both outer blanks kept as part of the
    // value.
    settings.Write(Settings::Key::HostName, " 10.0.0.5/3050 ");
    QCOMPARE(cwd.Read("barlog.ini"),
             QByteArray("; kept\n[DB]\nUserName=tester\nNetWork=1\nHostName= 10.0.0.5/3050 \n"));
    // The same object sees the new value, so an answer remembered from before the write would fail
    // here.
    QVERIFY(settings.NetWork());
    settings.WriteNetWork(false);
    QCOMPARE(settings.Read(Settings::Key::NetWork), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TstSettings)
#include "settings_test.moc"
