#pragma once
// Date and time fields that take typed digits at once: a click or the focus selects the section
// under the cursor (day, month, year, hour, minute), so that the digits replace it. Left to
// itself the field inserts a digit beside the section's old ones, the value turns invalid and the
// digit is dropped, so typing seemed to work only after a double click had selected a section.

#include <QObject>

class QDateTimeEdit;

class SectionTyping : public QObject {
    Q_OBJECT
public:
    // Watches edit (and its text field) for as long as edit lives.
    static void Install(QDateTimeEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SectionTyping(QDateTimeEdit* edit);
    QDateTimeEdit* edit_;
};
