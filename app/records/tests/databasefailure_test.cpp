// What the operator reads for a database's refusal: the kind of failure from the server's own
// wording (both back ends, as their client libraries word it), the sentence for it, and the
// server's text kept whole for the details.

#include "databasefailure.h"

#include <QSqlError>
#include <QtTest>

// Lets QVariant carry the enum, which the test table's "problem" column and its QFETCH need.
Q_DECLARE_METATYPE(DatabaseProblem)

class TstDatabaseFailure : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this first, then runs classify() once for each row: a server text and the kind
    // it must give.
    void classify_data()
    {
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<DatabaseProblem>("problem");
        QTest::newRow("firebird: server down")
            << "Unable to complete network request to host \"127.0.0.1\". Failed to establish a connection. "
               "Error opening database"
            << DatabaseProblem::Unreachable;
        // Shares no "network request" wording with the row above, so a link lost midway has to be
        // recognised by a phrase of its own.
        QTest::newRow("firebird: link cut under a connected client")
            << "Error writing data to the connection. send error Unable to execute query"
            << DatabaseProblem::Unreachable;
        // "Error opening database" also closes the server-down and missing-file texts, so that
        // ending can't decide the kind.
        QTest::newRow("firebird: wrong password")
            << "Your user name and password are not defined. Ask your database administrator to set up a Firebird "
               "login. Error opening database"
            << DatabaseProblem::Login;
        QTest::newRow("firebird: no database at the path")
            << "I/O error during \"open\" operation for file \"/srv/barlog.fdb\" Error while trying to open file "
               "No such file or directory Error opening database"
            << DatabaseProblem::NoDatabase;
        // The disk-full text is an I/O error too, and must not read as a missing file.
        QTest::newRow("firebird: disk full")
            << "I/O error during \"write\" operation for file \"/srv/barlog.fdb\" Error while trying to write to file "
               "No space left on device Unable to execute query"
            << DatabaseProblem::DiskFull;
        // The text names a table and speaks of a metadata update, yet it must not be taken for a
        // missing table.
        QTest::newRow("firebird: lock conflict")
            << "lock conflict on no wait transaction unsuccessful metadata update object TABLE \"TMARKA_A\" is in use"
            << DatabaseProblem::Locked;
        // A second Firebird wording for Locked: this one says "deadlock" and "update conflicts"
        // where the row above says "lock conflict".
        QTest::newRow("firebird: update conflict") << "deadlock update conflicts with concurrent update concurrent "
                                                      "transaction number is 42"
                                                   << DatabaseProblem::Locked;
        // Firebird says "Table unknown" where SQLite says "no such table"; both must give
        // MissingTable.
        QTest::newRow("firebird: table missing") << "Dynamic SQL Error SQL error code = -204 Table unknown TMARKA_A At "
                                                    "line 1, column 13 Unable to create query"
                                                 << DatabaseProblem::MissingTable;
        QTest::newRow("firebird: read-only database")
            << "attempted update on read-only database Unable to execute query" << DatabaseProblem::ReadOnly;
        QTest::newRow("sqlite: locked") << "database is locked Unable to fetch row" << DatabaseProblem::Locked;
        // Contains the word "database" and no "No space left on device", so the Firebird phrase
        // for a full disk doesn't cover it.
        QTest::newRow("sqlite: disk full")
            << "database or disk is full Unable to fetch row" << DatabaseProblem::DiskFull;
        // SQLite writes "readonly" as one word, Firebird "read-only" with a hyphen; a match on one
        // spelling would miss the other.
        QTest::newRow("sqlite: read-only")
            << "attempt to write a readonly database Unable to fetch row" << DatabaseProblem::ReadOnly;
        // Here the file was opened but its content is no database, which is Damaged, whereas a
        // file that can't be opened is NoDatabase.
        QTest::newRow("sqlite: not a database")
            << "file is not a database Unable to execute statement" << DatabaseProblem::Damaged;
        QTest::newRow("sqlite: table missing")
            << "no such table: tmarka_a Unable to execute statement" << DatabaseProblem::MissingTable;
        QTest::newRow("sqlite: file cannot be opened")
            << "unable to open database file Error opening database" << DatabaseProblem::NoDatabase;
        // A rule of the database rejecting a row: nothing the operator can mend alone.
        QTest::newRow("a check constraint")
            << "Operation violates CHECK constraint NO_REJECT on view or table TMARKA_A Unable to execute query"
            << DatabaseProblem::Other;
        // An empty text must fall through to Other. With the suffix that classify() adds, the
        // second check sees only the Russian words and must still give Other.
        QTest::newRow("nothing said") << "" << DatabaseProblem::Other;
    }
    void classify()
    {
        QFETCH(QString, serverText);
        QFETCH(DatabaseProblem, problem);
        // The bare text is checked first, so a failure here points at the server's wording and not
        // at the added translation.
        QCOMPARE(ClassifyDatabaseText(serverText), problem);
        // The Russian translation Qt appends to a driver's text changes nothing.
        QCOMPARE(ClassifyDatabaseText(serverText + QStringLiteral(" Невозможно выполнить запрос")), problem);
    }

    void failureCarriesSentenceAndServerText()
    {
        // The error has both a driver text and a database text, and text() joins them, so the
        // Details check below proves that neither part is lost.
        const QSqlError error(QStringLiteral("database is locked"), QStringLiteral("Unable to fetch row"),
                              QSqlError::StatementError, QStringLiteral("5"));
        const BarlogError e = DatabaseFailure(error);
        // Compared with the function's result instead of a literal, so rewording the sentence
        // doesn't break this test, while a wrong classification does.
        QCOMPARE(e.Text(), DatabaseProblemSentence(DatabaseProblem::Locked));
        QCOMPARE(e.Details(), error.text());
    }

    // The kinds are listed by hand, so a new DatabaseProblem value is checked only once it is
    // added to the loop. Sentences are counted by full stops followed by white space or the end:
    // "A. B." counts two, while the dot in "barlog.db" counts none.
    void everySentenceIsShortRussianAndDistinct()
    {
        QSet<QString> seen;
        for (DatabaseProblem p : {DatabaseProblem::Unreachable, DatabaseProblem::Login, DatabaseProblem::NoDatabase,
                                  DatabaseProblem::Locked, DatabaseProblem::DiskFull, DatabaseProblem::ReadOnly,
                                  DatabaseProblem::Damaged, DatabaseProblem::MissingTable, DatabaseProblem::Other}) {
            const QString s = DatabaseProblemSentence(p);
            // Four Cyrillic letters in a row are enough to tell Russian from an untranslated or
            // empty text. The range leaves out "ё", which therefore breaks a run.
            QVERIFY2(s.contains(QRegularExpression(QStringLiteral("[А-Яа-я]{4}"))), qPrintable(s));
            // Two sentences at most: what happened, what to do.
            QVERIFY2(s.count(QRegularExpression(QStringLiteral("\\.(\\s|$)"))) <= 2 && s.size() < 160, qPrintable(s));
            // Two kinds with the same sentence would look alike to the operator; the second one
            // met fails here and its text is printed.
            QVERIFY2(!seen.contains(s), qPrintable(s));
            seen.insert(s);
        }
    }
};

// Runs on QCoreApplication, so the test needs no display; nothing in it opens a database.
QTEST_GUILESS_MAIN(TstDatabaseFailure)
#include "databasefailure_test.moc"
