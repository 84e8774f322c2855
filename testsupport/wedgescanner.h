#pragma once
// A keyboard-wedge scanner for the tests on a real X server (a private Xvfb): it knows the US
// layout only and presses its keys through XTest for every character, Control+key for a control
// character (GS as Control+]), Enter after each field. It types on a thread of its own, as a
// device does, while the program's event loop runs. Xlib stays inside the source: its macros
// (None, Bool, ...) clash with names in other headers.

#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace testx {

class WedgeScanner {
public:
    // display: the X server's name (":5"); perKey: the pause after each key.
    WedgeScanner(const std::string& display, std::chrono::microseconds perKey);
    ~WedgeScanner();
    WedgeScanner(const WedgeScanner&) = delete;
    WedgeScanner& operator=(const WedgeScanner&) = delete;

    // Starts typing the fields, each followed by Enter; Done() says when the last key went out.
    void Scan(const QStringList& fields);
    bool Done() const { return done_; }
    void Wait();

private:
    struct Keyboard;
    void Press(char16_t c);

    std::chrono::microseconds perKey_;
    std::unique_ptr<Keyboard> keyboard_;
    std::thread thread_;
    std::atomic<bool> done_{true};
};

// Locks keyboard group `group` (0: the first layout) as an operator's switch would.
void LockGroup(const std::string& display, unsigned int group);

}  // namespace testx
