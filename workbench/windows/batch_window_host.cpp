/*
 * Connects a batch run to the fBatch window. BatchSettingsOf copies the step 1 basket's paths, the
 * step 3 destination, format, name and overwrite controls, the function basket's steps and the
 * step 4 worker count into one BatchSettings. BatchWindowHost answers each BatchHost call by
 * acting on that window: the report goes to the step 4 text box, progress to the pb bar, and
 * messages and pending events to the window's services. The stop flag is read from the window.
 * Every call goes through the fBatch reference taken at construction, so the window must outlive
 * the host.
 */
#include "workbench/windows/batch_window_host.h"

#include "platform/qt/pending_events.h"
#include "platform/qt/shell.h"
#include "workbench/state/startup_config.h"
#include "workbench/state/workbench_state.h"
#include "workbench/windows/batch_window.h"
#include "workbench/windows/check_box.h"
#include "workbench/windows/function_basket_controller.h"
#include "workbench/windows/step1_controller.h"
#include "workbench/windows/step2_controller.h"
#include "workbench/windows/step2_page.h"
#include "workbench/windows/step3_page.h"
#include "workbench/windows/step4_page.h"
#include "workbench/windows/working_picture_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTextCursor>

namespace tl {

namespace {

// The report's lines end in CR LF; the text box breaks its lines itself.
QString shown(const std::string& text) {
    // A report holding "a\r\nb" shows as the two lines "a" and "b"; a lone CR or LF is left as it
    // is.
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

BatchSettings BatchSettingsOf(fBatch& window) {
    const Step3Page& p3 = *window.Frame_step3;
    BatchSettings s;
    s.paths = window.step1().basket().Paths();
    s.destinationText = p3.txtDestination->text().toStdString();
    s.formatText = p3.cboFormat->currentText().toStdString();
    // Both the format's text and its position in the list are kept, so the run gets both.
    s.formatPosition = p3.cboFormat->currentIndex();
    s.genericName = p3.txtName->text().toStdString();
    // Any non-zero check value counts here, so a grey box (2) asks for overwriting just as a
    // ticked one (1) does.
    s.overwrite = p3.chkOverwrite->Value() != 0;
    s.steps = window.functionBasketController().basket().Steps();
    s.workers = window.Frame_step4->sbWorkers->value();
    return s;
}

void BatchWindowHost::ShowMessage(const UserMessage& message) {
    ShowUserMessage(window_.services().messages, message);
}

void BatchWindowHost::StoreDestination(const std::string& destination) {
    window_.config().DestFolder.assign(destination);
}

void BatchWindowHost::ReplaceReport(const std::string& text) {
    QPlainTextEdit& report = *window_.Frame_step4->RTF;
    report.setPlainText(shown(text));
    report.moveCursor(QTextCursor::End);
}

void BatchWindowHost::AppendReport(const std::string& text) {
    // At the end whatever the user has clicked or selected, with the caret after it, so the
    // newest line is the one in view.
    QPlainTextEdit& report = *window_.Frame_step4->RTF;
    report.moveCursor(QTextCursor::End);
    report.insertPlainText(shown(text));
    report.ensureCursorVisible();
}

void BatchWindowHost::ShowProgress(int32_t maximum) {
    // The range runs from 0 to maximum; a maximum of 0 makes both ends 0, which Qt shows as a busy
    // bar rather than a filling one.
    window_.pb->setRange(0, maximum);
    window_.pb->show();
    // Raised so the bar is drawn above the sibling widgets that share its place.
    window_.pb->raise();
}

void BatchWindowHost::SetProgress(int32_t value) {
    window_.pb->setValue(value);
}

void BatchWindowHost::HideProgress() {
    window_.pb->hide();
}

void BatchWindowHost::PendingEvents() {
    window_.services().pendingEvents.DoEvents();
}

bool BatchWindowHost::StopRequested() {
    // Any non-zero flag means stop.
    return window_.StopRequested != 0;
}

void BatchWindowHost::PutBackSample() {
    window_.step2().TakeSamplePicture();
    FunctionBasketController& basket = window_.functionBasketController();
    // The chain is replayed on the sample only while the basket holds steps; an empty basket
    // leaves the sample as it was taken, and the next line paints whichever result is in
    // PreviewBits.
    if (!basket.basket().Empty()) basket.PreviewChain();
    PaintPixelArray(*window_.Frame_step2->iDst, window_.workbench().picture.PreviewBits);
}

bool BatchWindowHost::ShowDestinationAsked() {
    // Only the value 1 asks for the folder, so a grey box (2) does not, unlike the overwrite box
    // read above.
    return window_.Frame_step4->chkShowDestination->Value() == 1;
}

bool BatchWindowHost::OpenFolder(const std::string& destination) {
    return window_.services().shell.OpenPath(destination);
}

} // namespace tl
