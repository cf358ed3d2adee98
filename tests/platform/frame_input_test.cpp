// The frame's input around dialogs: a key whose press the view never saw (the
// Enter that closed a message box) is not the view's to post, and while a dialog
// is up the frame is not blocked the way a modal window blocks it, so its close
// box still reaches the program's queue, to be acted on once the dialog is gone.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>

#include <vector>

#include "platform/messages.h"
#include "platform/qt_frame.h"
#include "platform/view_host.h"
#include "support/headless.h"

namespace {

using platform::MsgType;

class FrameInput : public testing::Test {
 protected:
  void SetUp() override {
    qortest::ensure_application(true);
    platform::clear_messages();
  }
  void TearDown() override { platform::clear_messages(); }

  static void send_key(QEvent::Type type, int key) {
    QKeyEvent e(type, key, Qt::NoModifier, type == QEvent::KeyPress ? QString("\r") : QString());
    QCoreApplication::sendEvent(main_frame()->view(), &e);
  }

  static std::vector<platform::Message> taken() {
    std::vector<platform::Message> out;
    platform::Message m;
    while (platform::pending_messages() > 0 && platform::peek_message(m)) out.push_back(m);
    return out;
  }
};

TEST_F(FrameInput, AKeyReleasedWithoutItsPressIsNotPosted) {
  // The box took the press and closed on it; the release lands on the view.
  send_key(QEvent::KeyRelease, Qt::Key_Return);
  EXPECT_TRUE(taken().empty());

  send_key(QEvent::KeyPress, Qt::Key_Return);
  send_key(QEvent::KeyRelease, Qt::Key_Return);
  const std::vector<platform::Message> keys = taken();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].type, MsgType::kKeyDown);
  EXPECT_EQ(keys[1].type, MsgType::kKeyUp);
  EXPECT_EQ(keys[1].key, platform::kVkReturn);

  // A second release of the same key has no press left to pair with.
  send_key(QEvent::KeyRelease, Qt::Key_Return);
  EXPECT_TRUE(taken().empty());
}

TEST_F(FrameInput, ACloseRequestMadeDuringADialogWaitsForTheProgram) {
  QDialog dialog(main_frame());
  bool modal_window = true, view_enabled = true, menus_enabled = true;
  QTimer::singleShot(0, &dialog, [&] {
    modal_window = QGuiApplication::modalWindow() != nullptr;
    view_enabled = main_frame()->view()->isEnabled();
    menus_enabled = main_frame()->menuBar()->isEnabled();
    // The user clicks into the view (ignored) and then the frame's close box.
    const QPointF at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, main_frame()->view()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(main_frame()->view(), &press);
    QCloseEvent close;
    QCoreApplication::sendEvent(main_frame(), &close);
    dialog.accept();
  });
  EXPECT_EQ(platform::run_frame_dialog(dialog), QDialog::Accepted);
  EXPECT_FALSE(modal_window) << "a modal window would make Qt drop the frame's close request";
  EXPECT_FALSE(view_enabled);
  EXPECT_FALSE(menus_enabled);
  EXPECT_TRUE(main_frame()->view()->isEnabled());
  EXPECT_TRUE(main_frame()->menuBar()->isEnabled());
  const std::vector<platform::Message> after = taken();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].type, MsgType::kClose);
}

}  // namespace
