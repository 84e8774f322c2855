#pragma once
// The one exception type of the program. Handlers never catch it: it travels up to the window's
// guard, which shows its text in the error box, the way the desktop toolkit's default error
// display does, and its details under it.

#include <QString>
#include <stdexcept>
#include <utility>

class BarlogError : public std::runtime_error {
public:
    explicit BarlogError(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit BarlogError(const char* message) : std::runtime_error(message) {}
    // A message for the operator with what only an administrator reads (a server's own text).
    BarlogError(const QString& message, QString details)
        : std::runtime_error(message.toStdString()), details_(std::move(details))
    {}
    QString Text() const { return QString::fromUtf8(what()); }
    QString Details() const { return details_; }

private:
    QString details_;
};
