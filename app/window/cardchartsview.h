#pragma once
// The charts of a test card's scans on the comparison page: a grid of chart views, or a note when
// the range holds no scan of a card's sample; every chart, or one (its context menu), saved as a
// PNG or SVG picture.

#include "cardfigures.h"

#include <QWidget>

#include <functional>
#include <vector>

class QChartView;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;

class CardChartsView : public QWidget {
    Q_OBJECT
public:
    explicit CardChartsView(QWidget* parent = nullptr);

    // Where a picture goes: asks the operator for a file name (empty: cancelled); a name ending
    // in ".svg" is saved as SVG, any other as PNG. Tests set it.
    std::function<QString(const QString& suggested)> AskPath;
    // Runs a handler the way the window runs its own (errors to the error display).
    std::function<void(const std::function<void()>&)> Run;
    // The suggested file name without its extension, e.g. "графики 2026-12-14".
    QString BaseName = QStringLiteral("графики");

    QLabel* Note = nullptr;             // what the charts are of, or why there are none
    QPushButton* SaveButton = nullptr;  // "Сохранить графики"

    void Show(const compare::CardFigures& figures);
    const compare::CardFigures& Figures() const { return figures_; }
    const std::vector<QChartView*>& Views() const { return views_; }

    // --- handlers ---
    void SaveClick();                // every chart in one picture
    void SaveChartClick(int index);  // the index-th chart alone

    // Every chart in one picture as the printed report shows it (PNG); empty without charts.
    static QByteArray ReportPicture(const compare::CardFigures& figures);

private:
    void Save(const QString& name, const std::vector<int>& charts);

    compare::CardFigures figures_;
    QScrollArea* scroll_ = nullptr;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    std::vector<QChartView*> views_;
};
