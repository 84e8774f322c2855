// The designer's document: the template being edited, the selection and the undo history, plus
// the editing operations as plain functions over a template (so they can be checked without a
// window).
//
// Every change is a snapshot pair: the template before and after, with the selection of each.
// Templates are small values, so whole copies are simpler and safer than per-field commands.
#pragma once

#include "template.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QUndoStack;

namespace report::designer {

// An object by its band and its place in the band's list (the place is also its stacking order:
// later objects are drawn over earlier ones).
struct ObjectRef {
    BandKind band = BandKind::MasterData;
    int index = 0;
    auto operator<=>(const ObjectRef&) const = default;
};

struct Selection {
    // In the order the user picked them; the first one is the anchor of align and same-size.
    std::vector<ObjectRef> objects;
    // A band picked by its caption (then no objects are selected).
    std::optional<BandKind> band;
    bool IsEmpty() const { return objects.empty() && !band; }
    bool operator==(const Selection&) const = default;
};

const ReportObject* FindObject(const ReportTemplate& tpl, ObjectRef ref);
ReportObject* FindObject(ReportTemplate& tpl, ObjectRef ref);

// Where the designer draws the page and its bands, in millimetres from the sheet's corner. Bands
// are stacked in their fixed order under the top margin, each under a caption strip.
inline constexpr double kCaptionMm = 5.0;
struct BandGeometry {
    BandKind kind;
    QRectF caption;
    QRectF area;  // the band itself: objects are positioned from its top-left corner
};
struct PageGeometry {
    QRectF sheet;
    QRectF body;
    std::vector<BandGeometry> bands;
    const BandGeometry* Find(BandKind kind) const;
    // The band whose caption or area holds y; nullptr between or outside them.
    const BandGeometry* BandAt(double y) const;
    // The band at y, else the nearest one; nullptr only without bands.
    const BandGeometry* NearestBand(double y) const;
};
PageGeometry LayOut(const ReportTemplate& tpl);

// Lengths are kept to a hundredth of a millimetre, which the file stores exactly, so a template
// in the designer equals the one read back from its saved file.
double RoundMm(double v);
QRectF RoundRect(const QRectF& r);
// The object's rectangle with positive width and height (lines may run backwards).
QRectF BoundsOf(const ReportObject& obj);

// Band names as the designer shows them.
QString BandTitle(BandKind kind);

// --- editing operations; each returns the selection that follows it ---

// Moves the objects by delta. With changeBand, an object whose top lands on another band moves
// into that band (keeping its place on the page) and goes on top there.
Selection MoveObjects(ReportTemplate& tpl, const Selection& sel, QPointF deltaMm, bool changeBand);
Selection ResizeObject(ReportTemplate& tpl, const Selection& sel, ObjectRef ref, const QRectF& rect);
Selection RemoveObjects(ReportTemplate& tpl, const Selection& sel);
// Appends objects to a band (created if missing); new names where theirs are taken.
Selection InsertObjects(ReportTemplate& tpl, BandKind band, std::vector<ReportObject> objects);

enum class AlignMode { Left, HCenter, Right, Top, VCenter, Bottom };
// Aligns every selected object with the first one, in page terms (objects may sit in different bands).
void AlignObjects(ReportTemplate& tpl, const Selection& sel, AlignMode mode);
// Gives every selected object the width and/or height of the first one.
void SameSize(ReportTemplate& tpl, const Selection& sel, bool width, bool height);
// Moves the objects to the top (toFront) or bottom of their bands' stacking order.
Selection Restack(ReportTemplate& tpl, const Selection& sel, bool toFront);

// A name not yet used by any object: prefix followed by the smallest free number.
QString FreeName(const ReportTemplate& tpl, const QString& prefix);
QString DefaultNamePrefix(ObjectKind kind);

// Objects on the clipboard: a template fragment in the file's own format.
QByteArray ObjectsToXml(const std::vector<ReportObject>& objects);
std::vector<ReportObject> ObjectsFromXml(const QByteArray& xml);  // empty when it is not ours
std::vector<ReportObject> SelectedObjects(const ReportTemplate& tpl, const Selection& sel);

// Problems that would make a saved file unreadable; empty when the template can be saved.
QString CheckSavable(const ReportTemplate& tpl, ObjectRef* where = nullptr);

class DesignDocument : public QObject {
    Q_OBJECT
public:
    explicit DesignDocument(QObject* parent = nullptr);
    ~DesignDocument() override;

    const ReportTemplate& Template() const { return tpl_; }
    const Selection& CurrentSelection() const { return sel_; }
    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& path);

    // Starts over with tpl: no history, nothing to save.
    void Reset(ReportTemplate tpl, const QString& fileName);

    // One undoable change. A change with a non-empty mergeKey that follows one with the same key
    // and selection joins it, so a run of nudges or spin-box steps is undone at once.
    void Change(const QString& text, ReportTemplate after, Selection selection, const QString& mergeKey = {});
    // Changes what is selected; not undoable.
    void Select(Selection selection);

    bool IsModified() const;
    void MarkSaved();
    QUndoStack* UndoStack() const { return undo_; }

    // Used by the undo commands.
    void Apply(const ReportTemplate& tpl, const Selection& sel);

signals:
    void templateChanged();
    void selectionChanged();
    void modifiedChanged(bool modified);
    void fileNameChanged(const QString& path);

private:
    ReportTemplate tpl_;
    Selection sel_;
    QString fileName_;
    QUndoStack* undo_;
};

}  // namespace report::designer
