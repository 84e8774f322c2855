// A fresh program folder works at the first scan: after the set-up of the program folder (what
// the run command does before starting Barlog) the component is registered and the font sits
// beside the program, and a capture stores a picture that scans.

#include "automation/registry.h"
#include "codefont.h"
#include "mainwindow.h"
#include "picture.h"
#include "refsymbol.h"
#include "testsupport.h"
#include "capture_test_support.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>

namespace {

// A copy of the built program folder, without any database or registry a run left there.
bool CopyProgramFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.endsWith(QStringLiteral(".db")) || file.endsWith(QStringLiteral(".reg"))) continue;
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(file, target)) return false;
        QFile::setPermissions(target, QFile::permissions(file));
    }
    return true;
}

}  // namespace

class TstCaptureInstall : public QObject {
    Q_OBJECT
private slots:
    void firstScanAfterSetUp()
    {
        QTemporaryDir folder;
        QTemporaryDir home;
        QVERIFY(CopyProgramFolder(QStringLiteral(BARLOG_FONT_DIR), folder.path()));
        const QString registry = home.filePath(QStringLiteral("automation.reg"));

        QProcess setup;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(automation::kRegistryEnvironmentVariable), registry);
        env.insert(QStringLiteral("HOME"), home.path());
        setup.setProcessEnvironment(env);
        setup.setProcessChannelMode(QProcess::MergedChannels);
        setup.start(QStringLiteral(BARLOG_SOURCE_DIR "/scripts/setup-appfolder.sh"), {folder.path()});
        QVERIFY(setup.waitForFinished(120000));
        QVERIFY2(setup.exitStatus() == QProcess::NormalExit && setup.exitCode() == 0, setup.readAll().constData());
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("barlog.db"))));

        // What Barlog does at start: the font from its folder, the apartment, the window.
        const QString appFolder = folder.path() + u'/';
        QVERIFY(capture::EnsureCodeFont(appFolder) != capture::CodeFontSource::Missing);
        QVERIFY(capture::HasCodeFont());
        automation::SetRegistryPath(registry.toStdString());
        Apartment apartment;
        ScopedCurrentDir cwd;
        RecordingDialogs dialogs;
        {
            TForm1 form(&dialogs, appFolder);
            QVERIFY(dialogs.entries.empty());
            form.Edit8->setText(QStringLiteral("First scan"));
            form.Edit2->setText(QStringLiteral("0104600439931256215Kj8fG"));
            form.Guarded([&] { form.Edit2KeyDown(TForm1::VK_RETURN); });
        }
        automation::SetRegistryPath({});
        QCOMPARE(dialogs.Messages(), QStringList{QStringLiteral("Записали")});

        QByteArray picture;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("install-check"));
            db.setDatabaseName(appFolder + QStringLiteral("barlog.db"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select fmarka_image from tmarka_a")) && q.next());
            picture = q.value(0).toByteArray();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("install-check"));
        bool ok = false;
        QCOMPARE(QString::fromStdString(reftest::DecodePdf417(capture::LoadBmp(picture), &ok)),
                 QStringLiteral("0104600439931256215Kj8fG"));
        QVERIFY(ok);
    }
};

QTEST_MAIN(TstCaptureInstall)
#include "capture_install_test.moc"
