/*
 * Keeps a first-in, first-out queue of input records and one replaceable handler for them.
 * Fetching runs Qt's event processing, during which window code can post records; dispatching is a
 * separate step that leaves the queue alone. The queue has no lock, so it must be used from one
 * thread.
 */
#include "platform/messages.h"

#include <QCoreApplication>
#include <QAbstractEventDispatcher>
#include <QEventLoop>

#include <deque>

namespace platform {

namespace {

std::deque<Message>& queue() {
  static std::deque<Message> q;
  return q;
}

std::function<void(const Message&)>& dispatcher() {
  static std::function<void(const Message&)> d;
  return d;
}

}  // namespace

Message get_message() {
  // Loops because an event can wake Qt without a record being posted.
  while (queue().empty()) {
    // Without an application nothing could wake the wait, so a close record is returned instead to
    // let the caller's loop end.
    if (!QCoreApplication::instance()) return Message{MsgType::kClose};
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  }
  Message m = std::move(queue().front());
  queue().pop_front();
  return m;
}

bool peek_message(Message& out) {
  process_events();
  if (queue().empty()) return false;
  out = std::move(queue().front());
  queue().pop_front();
  return true;
}

void post_message(const Message& m) {
  queue().push_back(m);
  // Wake a blocking get_message that sleeps in the event loop.
  if (auto* app = QCoreApplication::instance()) app->eventDispatcher()->wakeUp();
}

size_t pending_messages() { return queue().size(); }

void clear_messages() { queue().clear(); }

void dispatch_message(const Message& m) {
  // Calling an empty std::function throws, so records are ignored until a handler is installed.
  if (dispatcher()) dispatcher()(m);
}

void set_dispatcher(std::function<void(const Message&)> d) { dispatcher() = std::move(d); }

void process_events() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace platform
