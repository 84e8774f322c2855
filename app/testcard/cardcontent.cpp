/*
 * Supplies the fixed sample texts for test cards and a display name for each. AllContents() sets
 * the order and is also the list ContentFromName() searches, so a new kind needs an entry there
 * and a case in both switches, under a name no other kind has. A value outside the enumeration
 * gives an empty string.
 */
#include "cardcontent.h"

namespace testcard {

std::vector<ContentKind> AllContents()
{
    return {ContentKind::Ascii20, ContentKind::Excise68, ContentKind::Gs1, ContentKind::Cyrillic, ContentKind::Text300};
}

QString ContentText(ContentKind kind)
{
    switch (kind) {
    case ContentKind::Ascii20: return QStringLiteral("Test-card ABC/xyz 42");
    case ContentKind::Excise68:
        // The number in a display name is the text's length, here 68 characters, so an edit must
        // keep it.
        return QStringLiteral("22N00001EWTK5F2X0N31A7Q8011202015300UJZDE8GXD6NCF10EPF91DHODZDOC9IS0");
    case ContentKind::Gs1: {
        // GTIN with its check digit, serial, then the verification key and code, each variable-length
        // element ended by GS as a marking code is.
        const QChar gs(0x1D);
        // 01 always takes 14 digits, so 21 follows without a separator. The check digit of
        // 04650118041233 is 3: the weighted sum of the others is 57, and 60 - 57 = 3.
        return QStringLiteral("010465011804123321Kp3Ag5f8L&qm1") + gs + QStringLiteral("91EE07") + gs +
               QStringLiteral("92spNxnyVmihA/2O76UMFxFkM/R5Kjp1vRt+1fjORS/6il");
    }
    case ContentKind::Cyrillic:
        // "№" and the angle quotes exist in Windows-1251 too, so the whole text fits that code
        // page.
        return QStringLiteral("Накладная № 13272 от 14.12.2026; ООО «Север», ИНН 7701234567; получатель: Щукин Э. Ю.");
    case ContentKind::Text300:
        return QStringLiteral(
            "Акт проверки сканеров № 241 от 14.12.2026. Образец длинного текста: сканер должен передать все 300 "
            "символов без потерь, включая цифры 0123456789, знаки препинания (;:!?%) и латиницу ABC xyz. "
            "Проверяются скорость чтения, первое прочтение и устойчивость к повреждениям символа PDF417 на "
            "тестовой карте.");
    }
    return {};
}

QString ContentName(ContentKind kind)
{
    switch (kind) {
    case ContentKind::Ascii20: return QStringLiteral("ASCII 20");
    case ContentKind::Excise68: return QStringLiteral("акциз 68");
    case ContentKind::Gs1: return QStringLiteral("GS1");
    case ContentKind::Cyrillic: return QStringLiteral("кириллица 1251");
    case ContentKind::Text300: return QStringLiteral("текст 300");
    }
    return {};
}

std::optional<ContentKind> ContentFromName(const QString& name)
{
    // The match is exact, including case; an unknown name gives nullopt.
    for (ContentKind kind : AllContents())
        if (ContentName(kind) == name) return kind;
    return std::nullopt;
}

}  // namespace testcard
