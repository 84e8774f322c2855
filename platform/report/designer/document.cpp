/*
 * Holds the report being edited and the operations on it. The free functions change a template
 * passed by reference, and those that move, insert, remove or reorder objects return the selection
 * that fits the result. A caller copies Template(), runs an operation on the copy and passes both
 * to DesignDocument::Change, which pushes a command whose redo calls Apply to store the state and
 * signal it. Objects are known by band and index only, so an operation that shifts indexes must
 * renumber the selection too.
 */
#include "designer/document.h"

#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace report::designer {

namespace {

// Keeps full copies of both states, so undo and redo need no knowledge of what the edit did. The
// document is not owned and must outlive the command.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(DesignDocument* doc, const QString& text, ReportTemplate before, Selection selBefore,
                    ReportTemplate after, Selection selAfter, QString mergeKey)
        : QUndoCommand(text), doc_(doc), before_(std::move(before)), after_(std::move(after)),
          selBefore_(std::move(selBefore)), selAfter_(std::move(selAfter)), mergeKey_(std::move(mergeKey))
    {}

    void undo() override { doc_->Apply(before_, selBefore_); }
    void redo() override { doc_->Apply(after_, selAfter_); }
    // The id -1 tells QUndoStack not to try merging. The commands with a key share the id 1, and
    // mergeWith then compares the keys themselves.
    int id() const override { return mergeKey_.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const SnapshotCommand*>(other);
        // The next step must also start from the selection this one ended with, so nudging one
        // object and then another gives two undo steps.
        if (next->mergeKey_ != mergeKey_ || next->selBefore_ != selAfter_) return false;
        after_ = next->after_;
        selAfter_ = next->selAfter_;
        // A run that ends where it started leaves nothing to undo.
        if (after_ == before_) setObsolete(true);
        return true;
    }

private:
    DesignDocument* doc_;
    ReportTemplate before_;
    ReportTemplate after_;
    Selection selBefore_;
    Selection selAfter_;
    QString mergeKey_;
};

// The page position of a band's origin; bands missing from the layout count as at the body's top.
QPointF Origin(const PageGeometry& geo, BandKind kind)
{
    if (const BandGeometry* b = geo.Find(kind)) return b->area.topLeft();
    return geo.body.topLeft();
}

// Makes a selection valid for tpl: references to nothing and repeats are dropped, and the band
// gives way to objects. The first occurrence stays in place, so A, B, A becomes A, B and the
// anchor is unchanged.
Selection Normalized(const ReportTemplate& tpl, Selection sel)
{
    std::vector<ObjectRef> kept;
    for (const ObjectRef& r : sel.objects)
        if (FindObject(tpl, r) && std::find(kept.begin(), kept.end(), r) == kept.end()) kept.push_back(r);
    sel.objects = std::move(kept);
    if (sel.band && !tpl.FindBand(*sel.band)) sel.band.reset();
    if (!sel.objects.empty()) sel.band.reset();
    return sel;
}

}  // namespace

// A missing band or an index out of range gives nullptr, so references may be outdated. The result
// points into the band's vector and must not be kept across an insertion or removal there.
const ReportObject* FindObject(const ReportTemplate& tpl, ObjectRef ref)
{
    const Band* band = tpl.FindBand(ref.band);
    if (!band || ref.index < 0 || ref.index >= int(band->objects.size())) return nullptr;
    return &band->objects[size_t(ref.index)];
}

ReportObject* FindObject(ReportTemplate& tpl, ObjectRef ref)
{
    // Casting const away is valid because tpl itself is not const here; the lookup rules stay in
    // one place.
    return const_cast<ReportObject*>(FindObject(std::as_const(tpl), ref));
}

const BandGeometry* PageGeometry::Find(BandKind kind) const
{
    for (const auto& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

const BandGeometry* PageGeometry::BandAt(double y) const
{
    // The bottom edge is excluded, so where one band ends and the next caption begins, y belongs
    // to the lower band.
    for (const auto& b : bands)
        if (y >= b.caption.top() && y < b.area.bottom()) return &b;
    return nullptr;
}

const BandGeometry* PageGeometry::NearestBand(double y) const
{
    if (const BandGeometry* b = BandAt(y)) return b;
    const BandGeometry* best = nullptr;
    double bestDistance = 0;
    for (const auto& b : bands) {
        // BandAt has failed, so y lies above the caption or at or below the area, and d is not
        // negative. On a tie the earlier band wins.
        const double d = y < b.caption.top() ? b.caption.top() - y : y - b.area.bottom();
        if (!best || d < bestDistance) {
            best = &b;
            bestDistance = d;
        }
    }
    return best;
}

// A running y stacks caption and area for each band present. With the body starting at 10 and
// bands 20 and 30 high, the first has its caption at 10 to 15 and its area at 15 to 35, the second
// 35 to 40 and 40 to 70.
PageGeometry LayOut(const ReportTemplate& tpl)
{
    PageGeometry geo;
    const QRectF body = tpl.page.BodyRectMm();
    double y = body.top();
    for (BandKind kind : kBandOrder) {
        const Band* band = tpl.FindBand(kind);
        if (!band) continue;
        BandGeometry g{kind, QRectF(body.left(), y, body.width(), kCaptionMm), {}};
        y += kCaptionMm;
        g.area = QRectF(body.left(), y, body.width(), band->heightMm);
        y += band->heightMm;
        geo.bands.push_back(g);
    }
    // Captions and tall bands can need more room than the paper has, so the sheet grows: bands
    // ending at 300 with a bottom margin of 10 give 310 on a 297 mm page.
    const double height = std::max(tpl.page.PageHeightMm(), y + tpl.page.marginBottomMm);
    geo.sheet = QRectF(0, 0, tpl.page.PageWidthMm(), height);
    geo.body = QRectF(body.left(), body.top(), body.width(), height - body.top() - tpl.page.marginBottomMm);
    return geo;
}

double RoundMm(double v)
{
    // For example 1.237 becomes 1.24, while -0.004 rounds to negative zero, which the next line
    // turns into plain 0.
    const double r = std::round(v * 100.0) / 100.0;
    return r == 0 ? 0.0 : r;  // no "-0"
}

QRectF RoundRect(const QRectF& r)
{
    return QRectF(RoundMm(r.x()), RoundMm(r.y()), RoundMm(r.width()), RoundMm(r.height()));
}

QRectF BoundsOf(const ReportObject& obj) { return obj.rect.normalized(); }

QString BandTitle(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle: return QStringLiteral("Заголовок отчёта");
    case BandKind::PageHeader: return QStringLiteral("Верхний колонтитул");
    case BandKind::MasterData: return QStringLiteral("Данные");
    case BandKind::ReportSummary: return QStringLiteral("Итоги отчёта");
    case BandKind::PageFooter: return QStringLiteral("Нижний колонтитул");
    }
    return {};
}

// Works in phases: it computes every new place against the untouched template, writes back the
// objects that stay in their band, then takes out the leavers and appends them to their new bands.
// Writing or removing earlier would make the remaining references point at the wrong objects.
Selection MoveObjects(ReportTemplate& tpl, const Selection& sel, QPointF delta, bool changeBand)
{
    const PageGeometry geo = LayOut(tpl);
    struct Moved {
        ObjectRef from;
        BandKind to;
        ReportObject obj;
    };
    std::vector<Moved> moved;
    for (const ObjectRef& ref : sel.objects) {
        const ReportObject* obj = FindObject(tpl, ref);
        if (!obj) continue;
        Moved m{ref, ref.band, *obj};
        const QPointF origin = Origin(geo, ref.band);
        QRectF onPage = m.obj.rect.translated(origin + delta);
        if (changeBand) {
            // The upper edge of the normalized bounds decides, so a line drawn upwards counts by
            // its higher end. If that edge is over no band, the object stays in its own.
            if (const BandGeometry* target = geo.BandAt(BoundsOf(m.obj).translated(origin + delta).top()))
                m.to = target->kind;
        }
        // Converts back to band coordinates. With areas starting at 15 and 40, an object at y 15
        // in the first band moved down by 12 is at 42 on the page, so it gets y 2 in the second.
        onPage.translate(-Origin(geo, m.to));
        m.obj.rect = RoundRect(onPage);
        moved.push_back(std::move(m));
    }
    // Objects that stay keep their places; those that change band go on top of the new one.
    std::map<BandKind, std::vector<std::pair<int, ReportObject>>> arrivals;
    Selection out;
    for (Moved& m : moved) {
        if (m.to == m.from.band) {
            *FindObject(tpl, m.from) = m.obj;
        } else {
            // The position in moved is kept so that newRefs can follow the order in which the user
            // picked the objects, whatever band each one goes to.
            arrivals[m.to].push_back({int(&m - moved.data()), m.obj});
        }
    }
    // With no band change the indexes still hold, so the old references are returned in their
    // order.
    if (arrivals.empty()) {
        out.objects = sel.objects;
        return Normalized(tpl, out);
    }
    // Remove the leavers (highest index first), then renumber what remains.
    std::map<ObjectRef, ObjectRef> renumber;
    std::set<ObjectRef> leaving;
    for (const Moved& m : moved)
        if (m.to != m.from.band) leaving.insert(m.from);
    for (Band& band : tpl.bands) {
        std::vector<ReportObject> kept;
        for (int i = 0; i < int(band.objects.size()); ++i) {
            const ObjectRef ref{band.kind, i};
            if (leaving.count(ref)) continue;
            // Objects after a leaver slide down: if index 1 of 0, 1, 2 leaves, the old 2 becomes
            // 1.
            renumber[ref] = ObjectRef{band.kind, int(kept.size())};
            kept.push_back(std::move(band.objects[size_t(i)]));
        }
        band.objects = std::move(kept);
    }
    std::vector<ObjectRef> newRefs(moved.size());
    for (size_t i = 0; i < moved.size(); ++i)
        if (moved[i].to == moved[i].from.band) newRefs[i] = renumber[moved[i].from];
    for (auto& [kind, list] : arrivals) {
        Band& band = tpl.EnsureBand(kind);
        for (auto& [which, obj] : list) {
            // The size before push_back is the new object's index. It is final because the leavers
            // of all bands are already gone.
            newRefs[size_t(which)] = ObjectRef{kind, int(band.objects.size())};
            band.objects.push_back(std::move(obj));
        }
    }
    out.objects = newRefs;
    return Normalized(tpl, out);
}

// A box dragged past its opposite edge is turned round: x 10 with width -5 becomes x 5 with width
// 5. A line keeps the negative size, since the sign is its direction.
Selection ResizeObject(ReportTemplate& tpl, const Selection& sel, ObjectRef ref, const QRectF& rect)
{
    if (ReportObject* obj = FindObject(tpl, ref)) {
        QRectF r = RoundRect(rect);
        if (obj->kind != ObjectKind::Line) r = r.normalized();
        obj->rect = r;
    }
    return Normalized(tpl, sel);
}

Selection RemoveObjects(ReportTemplate& tpl, const Selection& sel)
{
    // The filter tests original indexes while building a new list, so removing one object does not
    // shift the references to the others. Emptied bands stay in the template.
    std::set<ObjectRef> gone(sel.objects.begin(), sel.objects.end());
    for (Band& band : tpl.bands) {
        std::vector<ReportObject> kept;
        for (int i = 0; i < int(band.objects.size()); ++i)
            if (!gone.count(ObjectRef{band.kind, i})) kept.push_back(std::move(band.objects[size_t(i)]));
        band.objects = std::move(kept);
    }
    return {};
}

QString DefaultNamePrefix(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text: return QStringLiteral("Text");
    case ObjectKind::Picture: return QStringLiteral("Picture");
    case ObjectKind::Line: return QStringLiteral("Line");
    }
    return QStringLiteral("Object");
}

// Gaps are filled first: with Text1 and Text3 in use the result is Text2. The comparison is
// case-sensitive.
QString FreeName(const ReportTemplate& tpl, const QString& prefix)
{
    QSet<QString> used;
    for (const Band& band : tpl.bands)
        for (const ReportObject& o : band.objects) used.insert(o.name);
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!used.contains(name)) return name;
    }
}

Selection InsertObjects(ReportTemplate& tpl, BandKind kind, std::vector<ReportObject> objects)
{
    Band& band = tpl.EnsureBand(kind);
    Selection sel;
    for (ReportObject& obj : objects) {
        // The check also sees objects added earlier in this loop, so of two pasted objects with
        // one new name the first keeps it and the second is renamed. The replacement is built from
        // the kind's prefix, not from the old name.
        bool taken = obj.name.isEmpty();
        for (const Band& b : tpl.bands)
            for (const ReportObject& o : b.objects) taken = taken || o.name == obj.name;
        if (taken) obj.name = FreeName(tpl, DefaultNamePrefix(obj.kind));
        obj.rect = RoundRect(obj.rect);
        sel.objects.push_back(ObjectRef{kind, int(band.objects.size())});
        band.objects.push_back(std::move(obj));
    }
    return sel;
}

// The first selected object stays put and the others move to it. Bounds are compared on the page
// because bands start at different heights, but the resulting shift is the same in band
// coordinates. An anchor ending at 60 and an object ending at 45 give a shift of 15 for Right.
void AlignObjects(ReportTemplate& tpl, const Selection& sel, AlignMode mode)
{
    if (sel.objects.size() < 2) return;
    const PageGeometry geo = LayOut(tpl);
    const ReportObject* anchorObj = FindObject(tpl, sel.objects.front());
    if (!anchorObj) return;
    const QRectF anchor = BoundsOf(*anchorObj).translated(Origin(geo, sel.objects.front().band));
    for (size_t i = 1; i < sel.objects.size(); ++i) {
        ReportObject* obj = FindObject(tpl, sel.objects[i]);
        if (!obj) continue;
        const QRectF r = BoundsOf(*obj).translated(Origin(geo, sel.objects[i].band));
        QPointF d;
        switch (mode) {
        case AlignMode::Left: d.setX(anchor.left() - r.left()); break;
        case AlignMode::HCenter: d.setX(anchor.center().x() - r.center().x()); break;
        case AlignMode::Right: d.setX(anchor.right() - r.right()); break;
        case AlignMode::Top: d.setY(anchor.top() - r.top()); break;
        case AlignMode::VCenter: d.setY(anchor.center().y() - r.center().y()); break;
        case AlignMode::Bottom: d.setY(anchor.bottom() - r.bottom()); break;
        }
        // The raw rectangle is shifted, not its normalized bounds, so a line keeps its direction.
        obj->rect = RoundRect(obj->rect.translated(d));
    }
}

void SameSize(ReportTemplate& tpl, const Selection& sel, bool width, bool height)
{
    if (sel.objects.size() < 2) return;
    const ReportObject* anchor = FindObject(tpl, sel.objects.front());
    if (!anchor) return;
    const QRectF a = anchor->rect;
    for (size_t i = 1; i < sel.objects.size(); ++i) {
        ReportObject* obj = FindObject(tpl, sel.objects[i]);
        if (!obj) continue;
        if (obj->kind == ObjectKind::Line && anchor->kind == ObjectKind::Line) {
            // A line keeps its direction: a same-size line is a parallel copy.
            if (width) obj->rect.setWidth(a.width());
            if (height) obj->rect.setHeight(a.height());
        } else {
            // Between a line and a box only the extent matters; keep the line's direction.
            const double w = std::abs(a.width());
            const double h = std::abs(a.height());
            // A line of width -30 matched to a box of width 20 gets -20.
            if (width) obj->rect.setWidth(obj->rect.width() < 0 ? -w : w);
            if (height) obj->rect.setHeight(obj->rect.height() < 0 ? -h : h);
        }
        obj->rect = RoundRect(obj->rect);
    }
}

// Splits each band's objects into picked and other, keeping the order inside both groups. Bringing
// B and D of A, B, C, D to the front gives A, C, B, D, so B's index goes from 1 to 2 and D stays
// at 3.
Selection Restack(ReportTemplate& tpl, const Selection& sel, bool toFront)
{
    std::set<ObjectRef> picked(sel.objects.begin(), sel.objects.end());
    std::map<ObjectRef, ObjectRef> renumber;
    for (Band& band : tpl.bands) {
        std::vector<int> chosen, others;
        for (int i = 0; i < int(band.objects.size()); ++i)
            (picked.count(ObjectRef{band.kind, i}) ? chosen : others).push_back(i);
        if (chosen.empty()) continue;
        std::vector<int> order = toFront ? others : chosen;
        const std::vector<int>& tail = toFront ? chosen : others;
        order.insert(order.end(), tail.begin(), tail.end());
        std::vector<ReportObject> objects;
        for (int i : order) {
            renumber[ObjectRef{band.kind, i}] = ObjectRef{band.kind, int(objects.size())};
            objects.push_back(std::move(band.objects[size_t(i)]));
        }
        band.objects = std::move(objects);
    }
    Selection out;
    // Each picked object that exists was renumbered above; a reference without an entry points at
    // nothing and is dropped by Normalized.
    for (const ObjectRef& r : sel.objects) out.objects.push_back(renumber.count(r) ? renumber[r] : r);
    return Normalized(tpl, out);
}

QByteArray ObjectsToXml(const std::vector<ReportObject>& objects)
{
    ReportTemplate fragment;
    // The source band is not recorded: objects from different bands share one list, each with its
    // position relative to the band it came from.
    fragment.EnsureBand(BandKind::MasterData).objects = objects;
    return SerializeTemplate(fragment);
}

std::vector<ReportObject> ObjectsFromXml(const QByteArray& xml)
{
    try {
        ReportTemplate fragment = ParseTemplate(xml, QStringLiteral("clipboard"));
        std::vector<ReportObject> out;
        // Objects are gathered from all bands, so the XML of a whole template is accepted too, and
        // the caller chooses the band they go into.
        for (Band& band : fragment.bands)
            for (ReportObject& o : band.objects) out.push_back(std::move(o));
        return out;
    } catch (const TemplateError&) {
        return {};
    }
}

std::vector<ReportObject> SelectedObjects(const ReportTemplate& tpl, const Selection& sel)
{
    std::vector<ReportObject> out;
    for (const ObjectRef& r : sel.objects)
        if (const ReportObject* o = FindObject(tpl, r)) out.push_back(*o);
    return out;
}

// Reports only the first picture whose field is empty or blank. The location is written only when
// there is a problem, so where keeps its old value otherwise.
QString CheckSavable(const ReportTemplate& tpl, ObjectRef* where)
{
    for (const Band& band : tpl.bands) {
        for (int i = 0; i < int(band.objects.size()); ++i) {
            const ReportObject& o = band.objects[size_t(i)];
            if (o.kind == ObjectKind::Picture && o.field.trimmed().isEmpty()) {
                if (where) *where = ObjectRef{band.kind, i};
                return QStringLiteral("У рисунка «%1» не указано поле данных.").arg(o.name);
            }
        }
    }
    return {};
}

DesignDocument::DesignDocument(QObject* parent) : QObject(parent), undo_(new QUndoStack(this))
{
    // The stack's clean state is the only record of unsaved changes; here it is inverted into the
    // modified signal.
    connect(undo_, &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
}

DesignDocument::~DesignDocument()
{
    // The commands point back here; drop them before the members they use go away.
    undo_->clear();
}

void DesignDocument::SetFileName(const QString& path)
{
    if (path == fileName_) return;
    fileName_ = path;
    emit fileNameChanged(path);
}

void DesignDocument::Reset(ReportTemplate tpl, const QString& fileName)
{
    // Must be read before clear(), after which the stack counts as clean.
    const bool wasModified = IsModified();
    undo_->clear();
    tpl_ = std::move(tpl);
    sel_ = {};
    SetFileName(fileName);
    emit templateChanged();
    emit selectionChanged();
    if (wasModified) emit modifiedChanged(false);
}

// The selection is checked against the new template, not the current one, because its indexes
// refer to the state after the edit.
void DesignDocument::Change(const QString& text, ReportTemplate after, Selection selection, const QString& mergeKey)
{
    selection = Normalized(after, std::move(selection));
    // An edit without effect leaves no undo step and does not mark the document modified, yet the
    // selection is still taken over.
    if (after == tpl_) {
        Select(std::move(selection));
        return;
    }
    // push() takes ownership of the command and runs its redo() at once, which stores the new
    // state through Apply, so tpl_ is not assigned here.
    undo_->push(new SnapshotCommand(this, text, tpl_, sel_, std::move(after), std::move(selection), mergeKey));
}

void DesignDocument::Select(Selection selection)
{
    selection = Normalized(tpl_, std::move(selection));
    // Stopping on an equal selection keeps a listener that writes the same selection back from
    // causing an endless round of signals.
    if (selection == sel_) return;
    sel_ = std::move(selection);
    emit selectionChanged();
}

bool DesignDocument::IsModified() const { return !undo_->isClean(); }

// The clean mark belongs to a place in the history: undoing past it makes the document modified,
// and redoing back to it makes it unmodified again.
void DesignDocument::MarkSaved() { undo_->setClean(); }

// Both members are set before either signal, so a listener to templateChanged already finds a
// selection that fits the new template.
void DesignDocument::Apply(const ReportTemplate& tpl, const Selection& sel)
{
    tpl_ = tpl;
    sel_ = Normalized(tpl_, sel);
    emit templateChanged();
    emit selectionChanged();
}

}  // namespace report::designer
