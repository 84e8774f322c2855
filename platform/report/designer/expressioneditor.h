// The designer's editor of an object's text, with the names it may hold.
#pragma once

#include "designer/namelists.h"

#include <QDialog>

class QListWidget;
class QPlainTextEdit;

namespace report::designer {

// The text of an object; a double click on a name puts [name] at the cursor.
class ExpressionEditor : public QDialog {
    Q_OBJECT
public:
    ExpressionEditor(const QString& text, const NameLists& names, QWidget* parent = nullptr);
    QString Text() const;
    // Puts [name] at the cursor.
    void InsertName(const QString& name);

private:
    QPlainTextEdit* edit_;
    QListWidget* list_;
};

}  // namespace report::designer
