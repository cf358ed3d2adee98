/*
 * Sends synthetic Qt events to the main frame and its view, then reads back the records they leave
 * in the platform queue and checks type, coordinates, key code and order. The tests share that one
 * queue: the fixture empties it beforehand, and a successful peek_message takes the record out, so
 * successive peeks walk through the events in the order sent. One test waits in get_message for a
 * record posted by a timer, and the last runs the program as a separate process and checks its
 * exit code and its snapshot.
 */
#include "platform/messages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/qt_frame.h"
#include "support/headless.h"
#include "support/run_program.h"

namespace {

using platform::Message;
using platform::MsgType;

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qortest::ensure_application(true);
    // Events still waiting in Qt may post records when they run, so they are run before the queue
    // is cleared, not after.
    platform::process_events();
    platform::clear_messages();
  }
};

// `button` is the one that changed and `held` is the state after the event, so a release passes
// NoButton as `held`. sendEvent delivers before it returns, which lets the caller read the record
// at once and keeps the event on the stack.
void send_mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint p) {
  QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

TEST_F(MessagesTest, MouseEventsBecomeRecordsWithClientCoordinates) {
  QWidget* view = main_frame()->view();
  send_mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {40, 30});
  send_mouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {45, 33});
  send_mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {46, 34});
  send_mouse(view, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {7, 8});
  send_mouse(view, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, {7, 9});
  struct Want { MsgType type; int x, y; bool left_held; };
  // left_held follows the buttons still held after the event: false for kLeftUp, and false for
  // kRightDown because only the right button is down then.
  const Want want[] = {{MsgType::kLeftDown, 40, 30, true}, {MsgType::kMouseMove, 45, 33, true},
                       {MsgType::kLeftUp, 46, 34, false}, {MsgType::kRightDown, 7, 8, false},
                       {MsgType::kRightUp, 7, 9, false}};
  for (const Want& w : want) {
    Message m;
    ASSERT_TRUE(platform::peek_message(m));
    EXPECT_EQ(m.type, w.type);
    EXPECT_EQ(m.x, w.x);
    EXPECT_EQ(m.y, w.y);
    EXPECT_EQ(m.left_held, w.left_held);
    EXPECT_EQ(m.target, platform::MsgTarget::kView);
  }
  // Five events must give exactly five records, so a sixth peek finds nothing.
  Message none;
  EXPECT_FALSE(platform::peek_message(none));
}

TEST_F(MessagesTest, KeysBecomeWindowsVirtualKeyCodes) {
  QWidget* view = main_frame()->view();
  struct Case { int qt_key; Qt::KeyboardModifiers mods; const char* text; int vk; };
  // The key code ignores shift and case while the text keeps them: Key_A with text "a" gives 65,
  // the code of capital A. Return and the keypad's Enter both give 13.
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, "\r", 13}, {Qt::Key_Enter, Qt::KeypadModifier, "\r", 13},
      {Qt::Key_Backspace, Qt::NoModifier, "", 8},  {Qt::Key_Left, Qt::NoModifier, "", 37},
      {Qt::Key_Up, Qt::NoModifier, "", 38},        {Qt::Key_Right, Qt::NoModifier, "", 39},
      {Qt::Key_Down, Qt::NoModifier, "", 40},      {Qt::Key_Minus, Qt::NoModifier, "-", 189},
      {Qt::Key_Period, Qt::NoModifier, ".", 190},  {Qt::Key_A, Qt::NoModifier, "a", 65},
      {Qt::Key_Z, Qt::ShiftModifier, "Z", 90},     {Qt::Key_7, Qt::NoModifier, "7", 55},
  };
  for (const Case& c : cases) {
    QKeyEvent down(QEvent::KeyPress, c.qt_key, c.mods, QString::fromLatin1(c.text));
    QKeyEvent up(QEvent::KeyRelease, c.qt_key, c.mods, QString::fromLatin1(c.text));
    // The release has to follow its press, because the view posts no record for a release whose
    // press it never saw.
    QCoreApplication::sendEvent(view, &down);
    QCoreApplication::sendEvent(view, &up);
    Message m;
    ASSERT_TRUE(platform::peek_message(m)) << c.vk;
    EXPECT_EQ(m.type, MsgType::kKeyDown);
    EXPECT_EQ(m.key, c.vk);
    EXPECT_EQ(m.text, c.text);
    ASSERT_TRUE(platform::peek_message(m));
    EXPECT_EQ(m.type, MsgType::kKeyUp);
    EXPECT_EQ(m.key, c.vk);
  }
}

TEST_F(MessagesTest, CloseBoxBecomesACloseRecordAndKeepsTheWindow) {
  QCloseEvent e;
  QCoreApplication::sendEvent(main_frame(), &e);
  // Qt hides a window whose close event is accepted, so the event must come back ignored and the
  // kClose record carries the request instead.
  EXPECT_FALSE(e.isAccepted());
  EXPECT_TRUE(main_frame()->isVisible());
  Message m;
  ASSERT_TRUE(platform::peek_message(m));
  EXPECT_EQ(m.type, MsgType::kClose);
}

TEST_F(MessagesTest, MenuCommandsArriveAsCommandRecords) {
  main_frame()->action(32810)->trigger();  // Go To Main Menu
  Message m;
  ASSERT_TRUE(platform::peek_message(m));
  EXPECT_EQ(m.type, MsgType::kCommand);
  // The number that looks up the action is also the one its record carries.
  EXPECT_EQ(m.command, 32810);
}

TEST_F(MessagesTest, BlockingGetSleepsUntilARecordArrives) {
  // The record has to come from a timer because get_message blocks this thread; the timer can only
  // fire if that wait keeps Qt's events running.
  QTimer::singleShot(300, [] {
    Message m;
    m.type = MsgType::kKeyDown;
    m.key = 65;
    platform::post_message(m);
  });
  auto wall0 = std::chrono::steady_clock::now();
  // std::clock measures processor time and steady_clock elapsed time; comparing the two tells a
  // sleeping wait from a busy one.
  std::clock_t cpu0 = std::clock();
  Message m = platform::get_message();
  double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  EXPECT_EQ(m.key, 65);
  // The bound leaves 50 ms of slack under the 300 ms timer. With a wait of 0.3 s, the processor
  // time must stay below 0.15 s.
  EXPECT_GE(wall, 0.25);
  // A spinning loop would burn the whole wait on the processor.
  EXPECT_LT(cpu, wall / 2);
}

TEST(ProgramExit, CloseRequestEndsTheProgramWithExitCodeZeroAndASnapshot) {
  std::string dir = qortest::temp_folder("exit");
  std::string png = dir + "/last.png";
  // The tour plays on copies of the sample car and picture in the current folder.
  const std::string samples = std::string(QOR_SOURCE_DIR) + "/samples";
  // copy_file throws if the target exists, so the folder must not hold these files yet.
  std::filesystem::copy_file(samples + "/car.tri", dir + "/car.tri");
  std::filesystem::copy_file(samples + "/backgrounds/dusk.bmp", dir + "/dusk.bmp");
  qortest::ProgramCall call;
  call.program = "qor";
  call.args = {"--tour", "--snapshot", png};
  call.cwd = dir;
  call.stdout_to = qortest::ProgramCall::Stdout::kDiscard;
  const qortest::ProgramRun r = qortest::run_program(call);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_TRUE(std::filesystem::exists(png));
}

}  // namespace
