#include "workbench/windows/splash_window.h"

#include "workbench/windows/design_pictures.h"
#include "workbench/windows/guarded.h"
#include "workbench/windows/picture_box.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>

namespace tl {

fSplash::fSplash(std::function<void()> startUp, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), startUp_(std::move(startUp)) {
    setFixedSize(480, 240);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base); // the system window colour

    picSplash = new PictureBoxControl(this);
    picSplash->setBackColor(0x80000005u);
    picSplash->setGeometry(rect());
    picSplash->setPicture(makeBitmapPicture(bitmapFromQImage(splashPicture())));
    picSplash->setFocusPolicy(Qt::StrongFocus);

    tSplash.setInterval(kDelayMs);
    tSplash.setSingleShot(true); // the window goes with the routine, so it runs once
    connect(&tSplash, &QTimer::timeout, this, [this] { tSplash_Timer(); });
    connect(picSplash, &PictureBoxControl::DblClick, this,
            guardedSlot([this] { picSplash_DblClick(); }));
    // Lost focus is the focus moving to another window of the program; the user switching to
    // another application is not.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old == picSplash && now != nullptr) guardedSlot([this] { picSplash_LostFocus(); })();
    });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

fSplash::~fSplash() = default;

void fSplash::Form_Load() {
    tSplash.start();
    show();
    picSplash->setFocus();
}

void fSplash::tSplash_Timer() {
    if (unloaded_ || routineRunning_) return;
    routineRunning_ = true;
    // The routine ends at a failing step. Rather than leave the start-up window waiting for
    // ever, it closes then; with no main window shown, the program ends.
    guardedSlot(startUp_, [this] { Unload(); })();
    routineRunning_ = false;
}

void fSplash::Form_Click() {
    closeByUser();
}

void fSplash::picSplash_DblClick() {
    closeByUser();
}

void fSplash::picSplash_LostFocus() {
    closeByUser();
}

void fSplash::closeByUser() {
    if (!routineRunning_) Unload();
}

void fSplash::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    tSplash.stop();
    close();
    emit Unloaded();
}

void fSplash::mouseReleaseEvent(QMouseEvent* e) {
    // Where the picture does not cover the window.
    if (rect().contains(e->position().toPoint())) guardedSlot([this] { Form_Click(); })();
}

} // namespace tl
