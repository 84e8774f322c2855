// The designer's side panels and dialogs: the palette with fields and variables, the property
// panel, the expression editor and the page setup.
#pragma once

#include "designer/document.h"

#include <QDialog>
#include <QTreeWidget>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace report::designer {

// Names the designer offers for [name] expressions.
struct NameLists {
    struct Link {
        QString name;
        QStringList fields;
    };
    std::vector<Link> links;  // fields of each data link the report knows
    QStringList variables;    // the program's variables
    QStringList builtins;     // PAGE, PAGES, ...
    QStringList AllFields() const;
};

// Objects, fields and variables, each dragged onto a band (or picked, then clicked on a band).
class Palette : public QTreeWidget {
    Q_OBJECT
public:
    explicit Palette(QWidget* parent = nullptr);
    void SetNames(const NameLists& names, const QString& pictureField);
    // The payload of an entry (see kItemMime); empty for group headers.
    static QString PayloadOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* FindEntry(const QString& payload) const;
    QMimeData* MimeFor(const QString& payload) const;

signals:
    void toolPicked(const QString& payload);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};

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
    QDoubleSpinBox* lineWidth_;

    QDoubleSpinBox* bandHeight_;
    QComboBox* dataLink_;
};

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

class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    PageSetupDialog(const PageSetup& page, const QString& title, QWidget* parent = nullptr);
    PageSetup Page() const;
    QString Title() const;

    void accept() override;

private:
    void OnPaper();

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
