#pragma once
// How a scanned text differs from the reference, character by character, and what kind of fault
// that difference shows.

#include <QString>
#include <QStringList>

#include <vector>

namespace compare {

enum class DiffOp {
    Same,   // in both texts
    Lost,   // in the reference only: the scanner did not send it
    Extra,  // in the scanned text only
};

struct DiffPiece {
    DiffOp op = DiffOp::Same;
    QString text;
    bool operator==(const DiffPiece&) const = default;
};

// A shortest edit from reference to scanned as pieces in text order; neighbouring pieces of the
// same op are merged, and within a changed stretch the lost piece comes before the extra one.
std::vector<DiffPiece> DiffTexts(const QString& reference, const QString& scanned);

// The faults a scan can show. One scan may show several (a lost GS and a cut-off end).
enum class Kind : unsigned {
    LostControl = 1u << 0,   // a control character of the reference (such as GS) is missing
    ExtraControl = 1u << 1,  // a control character the reference does not have
    WrongLayout = 1u << 2,   // letters of the same keys in the other keyboard layout
    CutOff = 1u << 3,        // the text ends early
    Other = 1u << 4,         // any other changed, lost or added character
};
inline constexpr Kind kAllKinds[] = {Kind::LostControl, Kind::ExtraControl, Kind::WrongLayout, Kind::CutOff,
                                     Kind::Other};

// A set of kinds.
class Kinds {
public:
    Kinds() = default;
    Kinds(Kind k) : bits_(static_cast<unsigned>(k)) {}
    bool Has(Kind k) const { return (bits_ & static_cast<unsigned>(k)) != 0; }
    bool Empty() const { return bits_ == 0; }
    Kinds& operator|=(Kinds other)
    {
        bits_ |= other.bits_;
        return *this;
    }
    bool operator==(const Kinds&) const = default;

private:
    unsigned bits_ = 0;
};

// What the pieces of DiffTexts show. Within each changed stretch the lost and the extra
// characters are paired in order: a pair of the same key in the two layouts is a wrong layout;
// an unpaired control character is lost or extra; a lost stretch at the very end with a
// printable character in it is a cut-off text; anything else is Other. No kinds for equal texts.
Kinds Classify(const std::vector<DiffPiece>& pieces);
inline Kinds Classify(const QString& reference, const QString& scanned)
{
    return Classify(DiffTexts(reference, scanned));
}

// The operator's words for a kind: "потерян управляющий символ", ...
QString KindName(Kind kind);
// The names of the kinds in the set, in the order of kAllKinds.
QStringList KindNames(Kinds kinds);

}  // namespace compare
