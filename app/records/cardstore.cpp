#include "cardstore.h"

#include "comparison.h"
#include "databasefailure.h"
#include "recordtext.h"
#include "scantable.h"
#include "sqltransaction.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <iterator>

namespace {

[[noreturn]] void Fail(const QSqlError& error) { throw DatabaseFailure(error); }

void Exec(QSqlQuery& q)
{
    if (!q.exec()) Fail(q.lastError());
}

constexpr int kNameLimit = 112;  // fcard, fcontent
// Codes bound into one IN list: well under the servers' limits on a statement's parameters.
constexpr qsizetype kCodesPerRead = 400;

struct VariedName {
    compare::CardParameter parameter;
    const char* key;
};

constexpr VariedName kVariedNames[] = {
    {compare::CardParameter::None, "base"},
    {compare::CardParameter::ModuleWidth, "module"},
    {compare::CardParameter::Level, "level"},
    {compare::CardParameter::Content, "content"},
    {compare::CardParameter::Damage, "damage"},
    {compare::CardParameter::RowHeight, "row_height"},
    {compare::CardParameter::QuietZone, "quiet_zone"},
};

QString Quoted(const QString& text) { return u'«' + text + u'»'; }

}  // namespace

QString CardStore::VariedKey(compare::CardParameter parameter)
{
    for (const VariedName& v : kVariedNames)
        if (v.parameter == parameter) return QString::fromLatin1(v.key);
    return {};
}

std::optional<compare::CardParameter> CardStore::VariedFromKey(const QString& key)
{
    for (const VariedName& v : kVariedNames)
        if (key == QLatin1String(v.key)) return v.parameter;
    return std::nullopt;
}

void CardStore::Check(const std::vector<compare::CardSample>& samples)
{
    QSet<QString> codes;
    for (const compare::CardSample& s : samples) {
        // The comparison trims a scan's code of blanks and control characters, the store cuts it to
        // its column: a code that loses anything there would name no scan.
        if (s.sample.isEmpty() || RecordText(s.sample, kShkodLimit) != s.sample)
            throw BarlogError(QStringLiteral("Код образца %1 пуст, длиннее %2 байт или начинается либо кончается "
                                             "пробелом: сканы с ним не найти")
                                  .arg(Quoted(s.sample))
                                  .arg(kShkodLimit));
        if (codes.contains(s.sample))
            throw BarlogError(QStringLiteral("Код образца %1 на карте дважды").arg(Quoted(s.sample)));
        codes.insert(s.sample);
        // A scan keeps the control characters at its ends (the GS of GS1 data) and loses blanks.
        if (CodeText(s.reference, kMarkaLimit) != s.reference)
            throw BarlogError(QStringLiteral("Эталон образца %1 длиннее %2 байт или начинается либо кончается "
                                             "пробелом: ни один скан не совпадёт с ним")
                                  .arg(Quoted(s.sample))
                                  .arg(kMarkaLimit));
        if (CutUtf8(s.card, kNameLimit) != s.card || CutUtf8(s.content, kNameLimit) != s.content)
            throw BarlogError(QStringLiteral("Имя карты или содержимого образца %1 длиннее %2 байт")
                                  .arg(Quoted(s.sample))
                                  .arg(kNameLimit));
    }
}

bool CardStore::SaveCard(QSqlDatabase& db, const std::vector<compare::CardSample>& samples)
{
    Check(samples);
    ScanTable::EnsureSideTable(db, QStringLiteral("TMARKA_CARD"));
    QStringList codes;
    for (const compare::CardSample& s : samples) codes << s.sample;
    if (AnyStored(db, codes)) return false;
    try {
        InTransaction(db, [&] {
            QSqlQuery insert(db);
            if (!insert.prepare(QStringLiteral(
                    "INSERT INTO tmarka_card (fshkod, fcard, fmarka, fvaried, fmodule_mm, flevel, fcontent, fdamage, "
                    "frow_height, fquiet_zone) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
                Fail(insert.lastError());
            for (const compare::CardSample& s : samples) {
                // Never a null string: an empty text stays empty rather than becoming NULL.
                const auto text = [](const QString& t) { return t.isNull() ? QStringLiteral("") : t; };
                insert.addBindValue(s.sample);
                insert.addBindValue(text(s.card));
                insert.addBindValue(text(s.reference));
                insert.addBindValue(VariedKey(s.varied));
                insert.addBindValue(s.moduleMm);
                insert.addBindValue(s.level);
                insert.addBindValue(text(s.content));
                insert.addBindValue(s.damagePercent);
                insert.addBindValue(s.rowHeight);
                insert.addBindValue(s.quietZone);
                Exec(insert);
            }
            insert.finish();
        });
    } catch (const BarlogError&) {
        // Another workstation stored a card under one of these codes between the look and the
        // writing: the key refused the row, and the caller names its card anew.
        if (AnyStored(db, codes)) return false;
        throw;
    }
    return true;
}

bool CardStore::AnyStored(QSqlDatabase& db, const QStringList& codes)
{
    for (qsizetype i = 0; i < codes.size(); i += kCodesPerRead) {
        const QStringList part = codes.mid(i, kCodesPerRead);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT count(*) FROM tmarka_card WHERE fshkod IN (%1)")
                           .arg(QStringList(part.size(), QStringLiteral("?")).join(u','))))
            Fail(q.lastError());
        for (const QString& code : part) q.addBindValue(code);
        Exec(q);
        if (q.next() && q.value(0).toInt() > 0) return true;
    }
    return false;
}

std::vector<compare::CardSample> CardStore::ReadSamples(QSqlDatabase& db) { return Read(db, {}, {}); }

std::vector<compare::CardSample> CardStore::ReadSamples(QSqlDatabase& db, const QStringList& codes)
{
    std::vector<compare::CardSample> samples;
    QStringList distinct = codes;
    distinct.removeDuplicates();
    for (qsizetype i = 0; i < distinct.size(); i += kCodesPerRead) {
        const QStringList part = distinct.mid(i, kCodesPerRead);
        QStringList marks(part.size(), QStringLiteral("?"));
        std::vector<compare::CardSample> read =
            Read(db, QStringLiteral("WHERE fshkod IN (%1)").arg(marks.join(u',')), part);
        std::move(read.begin(), read.end(), std::back_inserter(samples));
    }
    std::sort(samples.begin(), samples.end(),
              [](const compare::CardSample& a, const compare::CardSample& b) { return a.sample < b.sample; });
    return samples;
}

std::vector<compare::CardSample> CardStore::ReadSamplesOf(QSqlDatabase& db, const std::vector<compare::Scan>& scans)
{
    QSet<QString> codes;
    for (const compare::Scan& s : scans) codes.insert(compare::TrimmedName(s.sample));
    // The cards are a few samples each, the scans of a range many: one read of every card sample,
    // kept where a scan names it, costs less than asking for every code scanned.
    std::vector<compare::CardSample> samples = ReadSamples(db);
    std::erase_if(samples, [&](const compare::CardSample& s) { return !codes.contains(s.sample); });
    return samples;
}

std::vector<compare::CardSample> CardStore::Read(QSqlDatabase& db, const QString& where, const QStringList& codes)
{
    ScanTable::EnsureSideTable(db, QStringLiteral("TMARKA_CARD"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT fshkod, fcard, fmarka, fvaried, fmodule_mm, flevel, fcontent, fdamage, "
                                  "frow_height, fquiet_zone FROM tmarka_card %1")
                       .arg(where)))
        Fail(q.lastError());
    for (const QString& code : codes) q.addBindValue(code);
    Exec(q);
    std::vector<compare::CardSample> samples;
    while (q.next()) {
        // A parameter a newer Barlog knows and this one does not: its sample would blur every
        // chart, so it is left out and its scans are judged as any other sample's.
        const std::optional<compare::CardParameter> varied = VariedFromKey(q.value(3).toString());
        if (!varied) continue;
        compare::CardSample s;
        s.sample = q.value(0).toString();
        s.card = q.value(1).toString();
        s.reference = q.value(2).toString();
        s.varied = *varied;
        s.moduleMm = q.value(4).toDouble();
        s.level = q.value(5).toInt();
        s.content = q.value(6).toString();
        s.damagePercent = q.value(7).toInt();
        s.rowHeight = q.value(8).toInt();
        s.quietZone = q.value(9).toInt();
        samples.push_back(std::move(s));
    }
    std::sort(samples.begin(), samples.end(),
              [](const compare::CardSample& a, const compare::CardSample& b) { return a.sample < b.sample; });
    return samples;
}
