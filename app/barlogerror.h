#pragma once
// The one exception type of the program. Handlers never catch it: it travels up to the window's
// guard, which shows its text in the error box, the way the desktop toolkit's default error
// display does.

#include <QString>
#include <stdexcept>

class BarlogError : public std::runtime_error {
public:
    explicit BarlogError(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit BarlogError(const char* message) : std::runtime_error(message) {}
    QString Text() const { return QString::fromUtf8(what()); }
};
