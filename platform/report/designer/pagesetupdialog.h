// The designer's page setup: paper, orientation, margins and the report's title.
#pragma once

#include "template.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace report::designer {

// Works on widget state only; the caller reads Page() and Title() and applies them itself.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    PageSetupDialog(const PageSetup& page, const QString& title, QWidget* parent = nullptr);
    PageSetup Page() const;
    QString Title() const;

    void accept() override;

private:
    // Runs once from the constructor, then on each change of paper_.
    void OnPaper();

    // The widgets have the dialog as their Qt ancestor, which deletes them.
    QLineEdit* title_;
    QComboBox* paper_;
    QDoubleSpinBox* width_;
    QDoubleSpinBox* height_;
    QRadioButton* portrait_;
    QRadioButton* landscape_;
    QDoubleSpinBox* left_;
    QDoubleSpinBox* top_;
    QDoubleSpinBox* right_;
    QDoubleSpinBox* bottom_;
    QLabel* error_;
};

}  // namespace report::designer
