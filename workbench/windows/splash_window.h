#pragma once
// fSplash, the start-up window: the start-up picture in a borderless window centred on the
// screen. Half a second after it is loaded its timer runs the start-up routine, once. A double
// click on the picture, a click beside it, or the keyboard focus moving from the picture to
// another window of the program closes it; closed before the timer fired, the routine never
// runs and, no other window being open, the program ends. While the routine runs, the window
// stays until the routine closes it: a message the routine shows takes the focus, and the
// person answering it must not end the program under it.
#include <QTimer>
#include <QWidget>
#include <functional>

namespace tl {

class PictureBoxControl;

class fSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 500;

    explicit fSplash(std::function<void()> startUp, QWidget* parent = nullptr);
    ~fSplash() override;

    PictureBoxControl* picSplash;
    QTimer tSplash;

    // Shows the window at once, the timer already running.
    void Form_Load();
    void tSplash_Timer();
    void Form_Click();
    void picSplash_DblClick();
    void picSplash_LostFocus();
    // Closes the window and stops its timer, so the routine never runs afterwards.
    void Unload();
    bool unloaded() const { return unloaded_; }

signals:
    void Unloaded();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // The person's ways of closing the window: not while the routine runs.
    void closeByUser();

    std::function<void()> startUp_;
    bool unloaded_ = false;
    bool routineRunning_ = false;
};

} // namespace tl
