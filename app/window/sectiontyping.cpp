/*
 * Selects the section under the cursor through an event filter that only watches: events still
 * reach the field.
 */
#include "sectiontyping.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

SectionTyping::SectionTyping(QDateTimeEdit* edit) : QObject(edit), edit_(edit) {}

void SectionTyping::Install(QDateTimeEdit* edit)
{
    auto* typing = new SectionTyping(edit);
    edit->installEventFilter(typing);
    // Clicks land on the inner line edit rather than on the picker, so the filter must watch both.
    if (auto* text = edit->findChild<QLineEdit*>()) text->installEventFilter(typing);
}

bool SectionTyping::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::FocusIn) {
        // After the field has moved its cursor for the click.
        QTimer::singleShot(0, edit_, [edit = edit_] {
            // The focus may have moved on before the timer fires.
            if (edit->hasFocus() && edit->currentSection() != QDateTimeEdit::NoSection)
                edit->setSelectedSection(edit->currentSection());
        });
    }
    return QObject::eventFilter(watched, event);
}
