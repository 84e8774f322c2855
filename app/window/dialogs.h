#pragma once
// Every message box and modal dialog of the program goes through Dialogs, so that tests can record
// what the operator would have seen instead of blocking on a modal window.

#include "testcardrequest.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QMessageBox;
class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // An information box: "Записали", "Записано", the start-up connection messages.
    virtual void ShowMessage(const QString& text) = 0;
    // The default error display: the text of an error that no handler caught; details (a
    // server's own text) wait under it, shown on request.
    virtual void ShowError(const QString& text, const QString& details) = 0;
    // A confirmation that does not take the keyboard ("Записали"): the focus stays where it was,
    // so a scan typed while it shows goes on into its field whole instead of answering the box
    // with its first blank or Enter. A newer confirmation replaces the one still shown.
    virtual void ShowConfirmation(const QString& text) = 0;
    // The dialog "Тестовая карта", opened on the plan the operator chose last; nullopt when the
    // operator cancelled.
    virtual std::optional<TestCardRequest> AskTestCard(const testcard::CardPlan& plan) = 0;
};

// Modal QMessageBox windows, parented to the given window (may be null).
class MessageBoxDialogs : public Dialogs {
public:
    explicit MessageBoxDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text, const QString& details) override;
    void ShowConfirmation(const QString& text) override;
    std::optional<TestCardRequest> AskTestCard(const testcard::CardPlan& plan) override;
    // The confirmation box while it exists (shown or closed by its button); null before the first.
    QMessageBox* Confirmation() const;

private:
    QWidget* parent_;
    QPointer<QMessageBox> confirmation_;
};

// Keeps every box in order and never blocks; for tests.
class RecordingDialogs : public Dialogs {
public:
    enum class Kind { Message, Error, Confirmation, TestCard };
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
    void ShowConfirmation(const QString& text) override { entries.push_back({Kind::Confirmation, text, {}}); }
    // Records the dialog with the plan it was opened on and answers testCardAnswer.
    std::optional<TestCardRequest> AskTestCard(const testcard::CardPlan& plan) override
    {
        entries.push_back({Kind::TestCard, QStringLiteral("Тестовая карта"), {}});
        testCardPlans.push_back(plan);
        return testCardAnswer;
    }

    // What the operator was told, in boxes and confirmations alike.
    QStringList Messages() const { return Texts(Kind::Message, Kind::Confirmation); }
    QStringList Confirmations() const { return Texts(Kind::Confirmation); }
    QStringList Errors() const { return Texts(Kind::Error); }
    // Each error's details, in the order of Errors().
    QStringList ErrorDetails() const
    {
        QStringList out;
        for (const Entry& e : entries)
            if (e.kind == Kind::Error) out << e.details;
        return out;
    }
    void Clear() { entries.clear(); }

    std::vector<Entry> entries;
    std::vector<testcard::CardPlan> testCardPlans;  // the plans the test card dialog opened on
    std::optional<TestCardRequest> testCardAnswer;  // what the operator "chose"; nullopt: cancelled

private:
    QStringList Texts(Kind kind, std::optional<Kind> also = std::nullopt) const
    {
        QStringList out;
        for (const Entry& e : entries)
            if (e.kind == kind || e.kind == also) out << e.text;
        return out;
    }
};
