#pragma once

// The About box, frmAbout: the picture of four credit cards and two credit
// lines. It plays two parts.
//
// At start-up it is the first window: shown without a button, it fires
// timeUp() once after half a second (Timer2), and the start goes on from
// there (forms/startup.h), which calls endStartUp(): the OK button becomes
// visible and the box hides itself.
//
// From the Help menu it is shown modally with its OK button and stays until
// OK (or Enter, or Escape) closes it; the caller then destroys it, and the
// next Help menu command creates a new one.

#include "platform/form.h"

#include <functional>

class QPushButton;
class QTimer;

namespace varnet::platform {
class Image;
class Label;
} // namespace varnet::platform

namespace varnet::forms {

class AboutForm : public platform::Form {
    Q_OBJECT

public:
    // The half second the About box stays at start-up.
    static constexpr int StartUpMilliseconds = 500;

    // Starts Timer2 at start-up, which the start then waits for. The
    // program's own (the empty one) starts it for its half second; a test
    // that must not wait gives one that has it fire at once, or holds it to
    // fire it when the test is ready.
    using StartUpClock = std::function<void(QTimer& timer2)>;

    explicit AboutForm(QWidget* parent = nullptr);

    // Shows the box without its button and starts Timer2 through `clock`.
    void showAtStartUp(const StartUpClock& clock = {});
    // Timer2's end of the start: the OK button visible, Timer2 stopped, the
    // box hidden.
    void endStartUp();

    // Shows the box modally with its OK button until the user closes it.
    void showWithOkButton();

Q_SIGNALS:
    // Timer2 fired: half a second after showAtStartUp().
    void timeUp();

protected:
    void onLoad() override;

private:
    platform::Image* m_cardsPicture;
    platform::Label* m_versionLabel;
    platform::Label* m_descriptionLabel;
    QPushButton* m_btnOK;
    QTimer* m_startUpTimer;
};

} // namespace varnet::forms
