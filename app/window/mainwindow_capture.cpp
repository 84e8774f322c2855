// The input page: the Enter chain through the three fields, the keyboard-layout switching around
// the 2D field, the capture on Enter in the 2D field, and the encoder bridge.

#include "mainwindow.h"

#include "controlpictures.h"
#include "encodercall.h"
#include "keyboardlayout.h"
#include "picture.h"
#include "symbolrender.h"
#include "selfcheck.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScopeGuard>

namespace {

// The font size the symbol is drawn with, in points.
constexpr int kSymbolFontSize = 18;

// Sets RussianLayoutSeen when the standard Russian layout is active; another layout leaves the
// flag as it was.
void LayoutTest(TForm1& form)
{
    if (form.Keyboard().ActiveLayout() == keyboard::kRussianLayout) form.RussianLayoutSeen = true;
}

}  // namespace

keyboard::KeyboardLayout& TForm1::Keyboard()
{
    if (keyboard_ != nullptr) return *keyboard_;
    if (!systemKeyboard_) {
        // Only a window on an X server has an X keyboard to switch; under offscreen or Wayland the
        // service stays inactive even when $DISPLAY happens to be set.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            systemKeyboard_ = keyboard::CreateSystemKeyboardLayout();
        else
            systemKeyboard_ = keyboard::CreateInactiveKeyboardLayout();
    }
    return *systemKeyboard_;
}

QString TForm1::codestr(const QString& text)
{
    // The component's own failures arrive as outcomes; anything else the call throws (it may
    // not leave the bridge) counts as a failed call.
    bridge::EncoderCallResult result{bridge::EncoderCallOutcome::CallFailed, 0, {}};
    try {
        result = bridge::CallEncoderComponent(text.toStdU16String());
    } catch (...) {
        result = {bridge::EncoderCallOutcome::CallFailed, 0, {}};
    }
    switch (result.outcome) {
    case bridge::EncoderCallOutcome::Ok:
        // An encoder error (empty text, too much data) is an empty code string without a message.
        return QString::fromStdU16String(result.codeString);
    case bridge::EncoderCallOutcome::NotCreated:
        Messages().ShowMessage(QStringLiteral("Ole not loaded! Alert!"));
        return QString();
    case bridge::EncoderCallOutcome::CallFailed: break;
    }
    Messages().ShowMessage(QStringLiteral("Error converting data to PDF417!"));
    return QString();
}

void TForm1::Edit8KeyDown(int key)
{
    if (key == VK_RETURN) {
        Edit1->setFocus();
        Edit1->selectAll();
    }
}

void TForm1::Edit1KeyDown(int key)
{
    if (key == VK_RETURN) {
        Edit2->setFocus();
        Edit2->selectAll();
    }
}

void TForm1::Edit2Enter()
{
    EnglishLayoutLoaded = false;
    scanClock_.Reset();
    LayoutTest(*this);
}

void TForm1::Edit2Click() { LayoutTest(*this); }

void TForm1::Edit2MouseUp()
{
    LayoutTest(*this);
    if (RussianLayoutSeen) Keyboard().LoadLayout(keyboard::kUsEnglishLayoutName);
}

void TForm1::Edit2KeyPress(QChar key)
{
    // The Enter that ends a scan is not a typed character: its key-down has just switched back
    // to Russian for the operator, and its character must not switch to English again at once.
    if (key == QChar(u'\r')) return;
    scanClock_.Character();
    if (!EnglishLayoutLoaded && RussianLayoutSeen) {
        Keyboard().LoadLayout(keyboard::kUsEnglishLayoutName);
        EnglishLayoutLoaded = true;
    }
}

void TForm1::Edit2KeyDown(int key)
{
    if (key != VK_RETURN) return;
    // The scan ends at this Enter, before any work of the capture.
    const std::optional<compare::ScanTiming> timing = scanClock_.Finish();

    if (RussianLayoutSeen) Keyboard().LoadLayout(keyboard::kRussianLayoutName);

    // The scanned text as it is, blanks included: the component trims it, the store trims it.
    const QString scanned = capture::RealText(Edit2->text());
    // Two calls, kept on purpose: the program this one replaces encoded twice, so the component
    // sees the same two objects per scan (README.md).
    Memo1->setPlainText(codestr(scanned));
    const QString code = codestr(scanned);

    capture::SelfCheck check = capture::SelfCheck::Unreadable;
    QString read;
    {
        // The bitmap lives only until Image1 has its own copy.
        // The memo's height, grown in whole rows when the symbol has more rows than it holds.
        const int height = capture::PictureHeight(code, Memo1->height(), kSymbolFontSize);
        const QImage bitmap = capture::RenderCodeImage(code, height, Memo1->width(), kSymbolFontSize);
        Image1->setPixmap(QPixmap::fromImage(bitmap));
        read = capture::ReadPicture(bitmap);
        check = capture::CheckReading(read, scanned);
    }
    CheckLabel->setText(capture::SelfCheckText(check, capture::MissingCharacters(scanned, read)));
    CheckLabel->setStyleSheet(check == capture::SelfCheck::Reads ? QStringLiteral("color: #17692b")
                                                                 : QStringLiteral("color: #b3161b; font-weight: bold"));

    // The next scan must replace this one, not be appended to it, whatever becomes of the store.
    auto selectForNextScan = qScopeGuard([this] { Edit2->selectAll(); });

    // From here on the stream exists; it is released whether or not the store succeeds.
    auto release = qScopeGuard([this] {
        PictureStream.reset();
        PendingScan.reset();
    });
    PendingScan = ScanDetails{timing, capture::SelfCheckCode(check)};
    PictureStream = std::make_unique<QBuffer>();
    PictureStream->open(QIODevice::ReadWrite);
    PictureStream->write(capture::SaveMonoBmp(Image1->pixmap().toImage()));

    EnglishLayoutLoaded = false;
    add_to_db();

    Messages().ShowConfirmation(QStringLiteral("Записали"));
}
