/*
 * Expands a plan into the list of samples to print, checking values and dropping repeats on the
 * way. The base goes in first, then copies of it with one parameter replaced, all through the same
 * add step. That step checks, snaps, compares with the samples already taken and only then assigns
 * a number, so the numbers run without gaps. A value that is refused ends the whole plan with an
 * exception, and no partial list is returned.
 */
#include "cardsamples.h"

#include <stdexcept>

namespace testcard {
namespace {

[[noreturn]] void Refuse(const QString& text) { throw std::invalid_argument(text.toStdString()); }

void Check(const SampleParameters& p)
{
    if (p.moduleMm < kMinModuleMm || p.moduleMm > kMaxModuleMm)
        Refuse(QStringLiteral("Ширина модуля должна быть от 0,1 до 1 мм."));
    if (p.level < 0 || p.level > 8) Refuse(QStringLiteral("Уровень коррекции должен быть от 0 до 8."));
    if (p.damagePercent < 0 || p.damagePercent > kMaxDamagePercent)
        Refuse(QStringLiteral("Повреждение должно быть от 0 до %1 %.").arg(kMaxDamagePercent));
    // Level 0 corrects nothing: a share of nothing would print an undamaged sample named damaged.
    if (p.damagePercent > 0 && p.level == 0)
        Refuse(QStringLiteral("Повреждение имеет смысл только при уровне коррекции от 1."));
    if (p.rowHeight < 1 || p.rowHeight > kMaxRowHeight)
        Refuse(QStringLiteral("Высота строки должна быть от 1 до %1 модулей.").arg(kMaxRowHeight));
    if (p.quietZone < 0 || p.quietZone > kMaxQuietZone)
        Refuse(QStringLiteral("Свободное поле должно быть от 0 до %1 модулей.").arg(kMaxQuietZone));
}

}  // namespace

QString CardName(const QDateTime& created)
{
    return QStringLiteral("ТК-") + created.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// The number is padded to two digits, so 3 becomes "03" and codes keep one length up to
// kMaxSamples. The letters must be Latin, because LinearPicture converts the text to Latin-1.
QString SampleCode(const QDateTime& created, int number)
{
    return QStringLiteral("TK") + created.toString(QStringLiteral("yyMMddHHmmss")) +
           QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

std::vector<compare::CardSample> PlanSamples(const CardPlan& plan, const QDateTime& created)
{
    if (plan.dpi < kMinDpi || plan.dpi > kMaxDpi)
        Refuse(QStringLiteral("Разрешение принтера должно быть от %1 до %2 dpi.").arg(kMinDpi).arg(kMaxDpi));
    const QString card = CardName(created);
    std::vector<compare::CardSample> out;
    auto add = [&](compare::CardParameter varied, SampleParameters p) {
        // Checked before the search for repeats, on the width as typed rather than as snapped.
        Check(p);
        compare::CardSample s;
        s.card = card;
        s.varied = varied;
        // Snapping before the comparison is what makes repeats show: at 300 dpi, 0.17 and 0.20 mm
        // both become 2 dots and so exactly the same double.
        s.moduleMm = SnappedModuleMm(p.moduleMm, plan.dpi);
        s.level = p.level;
        s.reference = ContentText(p.content);
        s.content = ContentName(p.content);
        s.damagePercent = p.damagePercent;
        s.rowHeight = p.rowHeight;
        s.quietZone = p.quietZone;
        // Equal prints are one sample: compare everything but the name and what it varies.
        for (const compare::CardSample& earlier : out) {
            // The copy borrows the earlier sample's name and varied parameter, so that == decides
            // on all the remaining fields.
            compare::CardSample same = s;
            same.sample = earlier.sample;
            same.varied = earlier.varied;
            if (same == earlier) return;
        }
        // Tested after the search for repeats, so values that print nothing new do not count
        // towards the limit.
        if (int(out.size()) == kMaxSamples)
            Refuse(QStringLiteral("На карте не больше %1 образцов: уберите часть значений.").arg(kMaxSamples));
        s.sample = SampleCode(created, int(out.size()) + 1);
        out.push_back(std::move(s));
    };
    using compare::CardParameter;
    // The base must go in first: later values equal to it are dropped by comparison with it. With
    // a base level of 4, the levels 2, 4, 6 add two samples.
    add(CardParameter::None, plan.base);
    // Each parameter's values, every other parameter at the base's.
    auto vary = [&](CardParameter varied, const auto& values, auto member) {
        // Starting from a fresh copy of the base keeps one value from carrying over into the next
        // sample.
        for (const auto& v : values) {
            SampleParameters p = plan.base;
            p.*member = v;
            add(varied, p);
        }
    };
    vary(CardParameter::ModuleWidth, plan.moduleWidthsMm, &SampleParameters::moduleMm);
    vary(CardParameter::Level, plan.levels, &SampleParameters::level);
    vary(CardParameter::Content, plan.contents, &SampleParameters::content);
    vary(CardParameter::Damage, plan.damagePercents, &SampleParameters::damagePercent);
    vary(CardParameter::RowHeight, plan.rowHeights, &SampleParameters::rowHeight);
    vary(CardParameter::QuietZone, plan.quietZones, &SampleParameters::quietZone);
    return out;
}

}  // namespace testcard
