#pragma once
// The windows the report engine would show, recorded instead of waiting for a user: each preview's
// report, and how many other dialogs there were. Every one is answered "Rejected".

#include "dialogrunner.h"
#include "preview.h"

#include <QDialog>
#include <QList>

// Records the windows the engine would show instead of waiting for a user.
struct Windows {
    QList<report::PreparedReport> previews;
    int others = 0;
    report::DialogRunner previous;
    Windows()
    {
        previous = report::SetDialogRunner([this](QDialog& dialog) {
            if (auto* preview = qobject_cast<report::PreviewWindow*>(&dialog))
                previews << preview->Report();
            else
                ++others;
            return int(QDialog::Rejected);
        });
    }
    ~Windows() { report::SetDialogRunner(previous); }
};
