// The designer's property panel: edits the selected objects or the picked band.
#pragma once

#include "designer/document.h"
#include "designer/namelists.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace report::designer {

// Edits what the document has selected: the objects (several at once), or a picked band.
class PropertyPanel : public QWidget {
    Q_OBJECT
public:
    PropertyPanel(DesignDocument* doc, QWidget* parent = nullptr);
    void SetNames(const NameLists& names) { names_ = names; }

public slots:
    void Refresh();
    // Opens the expression editor on the first selected text.
    void EditExpression();

private:
    // Applies change to every selected object that fn accepts, as one undoable step.
    void ForEachSelected(const QString& what, const std::function<void(ReportObject&)>& fn,
                         const QString& mergeKey = {});
    QDoubleSpinBox* MmBox(const QString& name);
    // The panel's pages and their parts, made in the order of the focus chain.
    QWidget* BuildObjectPage();
    QWidget* BuildTextGroup();
    QWidget* BuildBandPage();
    void ConnectObjectEdits();
    void ConnectBandEdits();

    DesignDocument* doc_;
    NameLists names_;
    bool updating_ = false;

    QLabel* caption_;
    QStackedWidget* pages_;
    QWidget* objectPage_;
    QWidget* bandPage_;
    QWidget* nonePage_;

    QLineEdit* name_;
    QDoubleSpinBox* x_;
    QDoubleSpinBox* y_;
    QDoubleSpinBox* width_;
    QDoubleSpinBox* height_;
    QWidget* textGroup_;
    QFontComboBox* font_;
    QDoubleSpinBox* fontSize_;
    QCheckBox* bold_;
    QComboBox* alignment_;
    QCheckBox* frame_;
    QCheckBox* wordWrap_;
    QCheckBox* stretch_;
    QLineEdit* text_;
    QPushButton* editText_;
    QWidget* pictureGroup_;
    QComboBox* field_;
    QCheckBox* actualSize_;
    QCheckBox* pictureStretch_;
    QDoubleSpinBox* lineWidth_;

    QDoubleSpinBox* bandHeight_;
    QComboBox* dataLink_;
};

}  // namespace report::designer
