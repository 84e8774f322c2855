// The known truth of the test cards on real databases of both back ends: a card goes in whole or
// not at all, every text comes back exactly as it went in (control characters, Cyrillic, 300
// characters), and a database older than the table gets it.

#include "barlogerror.h"
#include "cardstore.h"
#include "testsupport.h"

#include <QSqlQuery>

#include <memory>

using compare::CardParameter;
using compare::CardSample;

namespace {

const QChar kGs(0x1D);

// A database without tmarka_card, as one made before the test cards: the program must add it.
struct OlderDatabase {
    QTemporaryDir dir;
    std::unique_ptr<SecondConnection> connection;
    QSqlDatabase Db() const { return connection->Database(); }
};

std::unique_ptr<OlderDatabase> Local()
{
    auto d = std::make_unique<OlderDatabase>();
    const QString file = CreateLocalDatabase(d->dir.path()) + QStringLiteral("barlog.db");
    ExecSqlite(file, {QStringLiteral("DROP TABLE tmarka_card")});
    d->connection = std::make_unique<SecondConnection>(QStringLiteral("QSQLITE"), QString(), file);
    return d;
}

std::unique_ptr<OlderDatabase> Network(const FirebirdServer& server, const QString& name)
{
    auto d = std::make_unique<OlderDatabase>();
    const QString path = CreateFirebirdDatabase(server, name);
    SecondConnection(QStringLiteral("QIBASE"), server.host, path, server.user, server.password)
        .Exec(QStringLiteral("DROP TABLE tmarka_card"));
    d->connection =
        std::make_unique<SecondConnection>(QStringLiteral("QIBASE"), server.host, path, server.user, server.password);
    return d;
}

CardSample Sample(const QString& code, CardParameter varied, const QString& reference)
{
    CardSample s;
    s.sample = code;
    s.card = QStringLiteral("ТК-20261214-1530");
    s.reference = reference;
    s.varied = varied;
    s.moduleMm = 0.254;
    s.level = 4;
    s.content = QStringLiteral("ASCII 20");
    return s;
}

// One sample of every kind of parameter and of every hard text.
std::vector<CardSample> Card()
{
    QString cyrillic300;
    while (cyrillic300.size() < 300) cyrillic300 += QStringLiteral("Съешь же ещё этих мягких французских булок. ");
    cyrillic300.truncate(299);
    cyrillic300 += u'!';  // not a blank: a scan would lose a blank at the end
    std::vector<CardSample> card{
        Sample(QStringLiteral("TK0001"), CardParameter::None, QStringLiteral("ABCDEFGHIJ0123456789")),
        Sample(QStringLiteral("TK0002"), CardParameter::ModuleWidth, QStringLiteral("module 0.17")),
        Sample(QStringLiteral("TK0003"), CardParameter::Level, QStringLiteral("level 6")),
        // GS1 data opens with a GS and separates fields with it: both are the truth.
        Sample(QStringLiteral("TK0004"), CardParameter::Content,
               kGs + QStringLiteral("0104607001234567215abc") + kGs + QStringLiteral("93Ab1")),
        Sample(QStringLiteral("TK0005"), CardParameter::Content, cyrillic300),
        Sample(QStringLiteral("TK0006"), CardParameter::Damage, QStringLiteral("damaged")),
        Sample(QStringLiteral("TK0007"), CardParameter::RowHeight, QStringLiteral("rows")),
        // A control character closing the text is the scanner's to send, so it stays.
        Sample(QStringLiteral("TK0008"), CardParameter::QuietZone, QStringLiteral("quiet") + QChar(0x04)),
    };
    card[1].moduleMm = 0.1693;
    card[2].level = 6;
    card[3].content = QStringLiteral("GS1");
    card[4].content = QStringLiteral("кириллица 300");
    card[5].damagePercent = 90;
    card[6].rowHeight = 2;
    card[7].quietZone = 1;
    return card;
}

int Rows(const OlderDatabase& d)
{
    QSqlQuery q(d.Db());
    return q.exec(QStringLiteral("SELECT count(*) FROM tmarka_card")) && q.next() ? q.value(0).toInt() : -1;
}

}  // namespace

Q_DECLARE_METATYPE(CardSample)

// Skips the network row when no server is configured (fails it under CI, as REQUIRE_FIREBIRD does).
#define SKIP_NETWORK_WITHOUT_SERVER()                                                                                  \
    do {                                                                                                               \
        QFETCH(bool, network);                                                                                         \
        if (network && !TestFirebirdServer()) {                                                                        \
            if (FirebirdRequired()) QFAIL("BARLOG_TEST_FB_* are not set, and CI=true requires the network tests");     \
            QSKIP("no Firebird test server (set BARLOG_TEST_FB_HOST/_DIR/_USER/_PASSWORD)");                           \
        }                                                                                                              \
    } while (false)

class TstCardStore : public QObject {
    Q_OBJECT

    std::unique_ptr<OlderDatabase> Open()
    {
        QFETCH(bool, network);
        return network ? Network(*TestFirebirdServer(), QStringLiteral("cards")) : Local();
    }

    static void BackEnds()
    {
        QTest::addColumn<bool>("network");
        QTest::newRow("local") << false;
        QTest::newRow("network") << true;
    }

private slots:
    void everyTextAndParameterComesBack_data() { BackEnds(); }
    void everyTextAndParameterComesBack()
    {
        SKIP_NETWORK_WITHOUT_SERVER();
        const auto d = Open();
        QSqlDatabase db = d->Db();
        const std::vector<CardSample> card = Card();
        // Given out of order: the reads come back by code.
        QVERIFY(CardStore::SaveCard(db, {card.rbegin(), card.rend()}));
        QCOMPARE(CardStore::ReadSamples(db), card);

        // Only the named samples, each once, codes of no card left out.
        const std::vector<CardSample> some = CardStore::ReadSamples(
            db, {QStringLiteral("TK0005"), QStringLiteral("nope"), QStringLiteral("TK0004"), QStringLiteral("TK0005")});
        QCOMPARE(some, (std::vector<CardSample>{card[3], card[4]}));
        QVERIFY(CardStore::ReadSamples(db, QStringList{}).empty());
    }

    // A card under a code already stored (another workstation's card of the same second) stores
    // nothing and says so: the first card's truth stays, its printed copies are still scanned.
    void takenCodeStoresNothing_data() { BackEnds(); }
    void takenCodeStoresNothing()
    {
        SKIP_NETWORK_WITHOUT_SERVER();
        const auto d = Open();
        QSqlDatabase db = d->Db();
        const std::vector<CardSample> card = Card();
        QVERIFY(CardStore::SaveCard(db, card));
        CardSample again = Sample(QStringLiteral("TK0002"), CardParameter::ModuleWidth, QStringLiteral("new truth"));
        again.card = QStringLiteral("ТК-20261215-0900");
        CardSample fresh = Sample(QStringLiteral("TK0100"), CardParameter::Level, QStringLiteral("fresh"));
        QVERIFY(!CardStore::SaveCard(db, {fresh, again}));
        QCOMPARE(CardStore::ReadSamples(db), card);
        // Under codes of its own the card is stored.
        again.sample = QStringLiteral("TK0101");
        QVERIFY(CardStore::SaveCard(db, {fresh, again}));
        QCOMPARE(CardStore::ReadSamples(db).size(), card.size() + 2);
    }

    // A sample no scan could ever match refuses the card before anything is written.
    void unmatchableSampleRefusesTheWholeCard_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<int>("index");
        QTest::addColumn<CardSample>("bad");
        for (const bool network : {false, true}) {
            const char* backEnd = network ? "network" : "local";
            const auto bad = [&](const char* row, int index, auto change) {
                CardSample s = Card()[static_cast<size_t>(index)];
                change(s);
                QTest::addRow("%s: %s", backEnd, row) << network << index << s;
            };
            bad("empty code", 0, [](CardSample& s) { s.sample.clear(); });
            // Capture trims the blank and the comparison the control character: no scan has this code.
            bad("blank after the code", 1, [](CardSample& s) { s.sample += u' '; });
            bad("GS before the code", 1, [](CardSample& s) { s.sample.prepend(kGs); });
            // 112 bytes are 56 Cyrillic letters: the 57th is cut from every stored scan.
            bad("code longer than its column", 2, [](CardSample& s) { s.sample = QString(57, QChar(u'Ж')); });
            bad("blank closing the reference", 3, [](CardSample& s) { s.reference += u' '; });
            bad("reference of 1201 bytes", 4, [](CardSample& s) { s.reference = QString(600, QChar(u'Ж')) + u'x'; });
            bad("two samples of one code", 5, [](CardSample& s) { s.sample = QStringLiteral("TK0001"); });
            bad("card name too long", 6, [](CardSample& s) { s.card = QString(113, QChar(u'x')); });
        }
    }
    void unmatchableSampleRefusesTheWholeCard()
    {
        SKIP_NETWORK_WITHOUT_SERVER();
        QFETCH(int, index);
        QFETCH(CardSample, bad);
        const auto d = Open();
        QSqlDatabase db = d->Db();
        std::vector<CardSample> card = Card();
        card[static_cast<size_t>(index)] = bad;
        QVERIFY_THROWS_EXCEPTION(BarlogError, CardStore::SaveCard(db, card));
        QVERIFY(CardStore::ReadSamples(db).empty());
    }

    // The largest reference a stored scan can equal: 1200 bytes, all of them Cyrillic.
    void referenceAsLongAsAStoredScan_data() { BackEnds(); }
    void referenceAsLongAsAStoredScan()
    {
        SKIP_NETWORK_WITHOUT_SERVER();
        const auto d = Open();
        QSqlDatabase db = d->Db();
        CardSample s = Sample(QStringLiteral("TK9"), CardParameter::Content, QString(600, QChar(u'Ж')));
        QVERIFY(CardStore::SaveCard(db, {s}));
        QCOMPARE(CardStore::ReadSamples(db, {s.sample}), std::vector<CardSample>{s});
    }

    // The database refuses one row in the middle of the card: the rows before it go too.
    void refusedRowRollsTheCardBack()
    {
        const auto d = Local();
        QSqlDatabase db = d->Db();
        QVERIFY(CardStore::SaveCard(db, {}));  // creates the table
        QSqlQuery trigger(db);
        QVERIFY(trigger.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tmarka_card WHEN "
                                            "NEW.fshkod = 'TK0004' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QVERIFY_THROWS_EXCEPTION(BarlogError, CardStore::SaveCard(db, Card()));
        QCOMPARE(Rows(*d), 0);
        // The connection is usable again: no transaction was left open.
        QVERIFY(trigger.exec(QStringLiteral("DROP TRIGGER refuse")));
        QVERIFY(CardStore::SaveCard(db, Card()));
        QCOMPARE(Rows(*d), 8);
    }

    // More codes than one statement binds: the read asks in parts and merges them by code.
    void readOfManyCodes_data() { BackEnds(); }
    void readOfManyCodes()
    {
        SKIP_NETWORK_WITHOUT_SERVER();
        const auto d = Open();
        QSqlDatabase db = d->Db();
        std::vector<CardSample> card;
        QStringList codes;
        for (int i = 0; i < 1000; ++i) {
            const QString code = QStringLiteral("S%1").arg(i, 4, 10, QChar(u'0'));
            if (i % 3 != 0) card.push_back(Sample(code, CardParameter::Level, QStringLiteral("r%1").arg(i)));
            codes.prepend(code);
        }
        QVERIFY(CardStore::SaveCard(db, card));
        QCOMPARE(CardStore::ReadSamples(db, codes), card);
    }

    void variedKeysRoundTrip()
    {
        for (const CardParameter p :
             {CardParameter::None, CardParameter::ModuleWidth, CardParameter::Level, CardParameter::Content,
              CardParameter::Damage, CardParameter::RowHeight, CardParameter::QuietZone}) {
            QVERIFY(!CardStore::VariedKey(p).isEmpty());
            QCOMPARE(CardStore::VariedFromKey(CardStore::VariedKey(p)), p);
        }
        QCOMPARE(CardStore::VariedFromKey(QStringLiteral("distance")), std::nullopt);
    }

    // A row of a parameter this program does not know is no card sample to it.
    void unknownParameterIsLeftOut()
    {
        const auto d = Local();
        QSqlDatabase db = d->Db();
        QVERIFY(CardStore::SaveCard(db, Card()));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("UPDATE tmarka_card SET fvaried = 'distance' WHERE fshkod = 'TK0003'")));
        std::vector<CardSample> known = Card();
        known.erase(known.begin() + 2);
        QCOMPARE(CardStore::ReadSamples(db), known);
    }
};

QTEST_GUILESS_MAIN(TstCardStore)
#include "cardstore_test.moc"
