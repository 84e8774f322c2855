#pragma once
// Every message box of the program goes through Dialogs, so that tests can record what the
// operator would have seen instead of blocking on a modal window.

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // An information box: "Записали", "Записано", the start-up connection messages.
    virtual void ShowMessage(const QString& text) = 0;
    // The default error display: the text of an error that no handler caught; details (a
    // server's own text) wait under it, shown on request.
    virtual void ShowError(const QString& text, const QString& details) = 0;
    void ShowError(const QString& text) { ShowError(text, QString()); }
};

// Modal QMessageBox windows, parented to the given window (may be null).
class MessageBoxDialogs : public Dialogs {
public:
    explicit MessageBoxDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text, const QString& details) override;
    using Dialogs::ShowError;

private:
    QWidget* parent_;
};

// Keeps every box in order and never blocks; for tests.
class RecordingDialogs : public Dialogs {
public:
    enum class Kind { Message, Error };
    struct Entry {
        Kind kind;
        QString text;
        QString details;
    };

    void ShowMessage(const QString& text) override { entries.push_back({Kind::Message, text, {}}); }
    void ShowError(const QString& text, const QString& details) override
    {
        entries.push_back({Kind::Error, text, details});
    }
    using Dialogs::ShowError;

    QStringList Messages() const { return Texts(Kind::Message); }
    QStringList Errors() const { return Texts(Kind::Error); }
    // Each error's details, in the order of Errors().
    QStringList ErrorDetails() const
    {
        QStringList out;
        for (const Entry& e : entries)
            if (e.kind == Kind::Error)
                out << e.details;
        return out;
    }
    void Clear() { entries.clear(); }

    std::vector<Entry> entries;

private:
    QStringList Texts(Kind kind) const
    {
        QStringList out;
        for (const Entry& e : entries)
            if (e.kind == kind)
                out << e.text;
        return out;
    }
};
