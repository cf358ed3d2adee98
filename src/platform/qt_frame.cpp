/*
 * Turns Qt events into platform messages and carries out window requests for code that knows no Qt
 * types. Mouse, key, resize, close and menu events each fill a Message and hand it to
 * post_message; the commands themselves run later, when the program takes the message from its
 * queue. The platform functions reach the window through main_frame(), which is null until a
 * CMainFrame is constructed, so those that need the window have a fallback or do nothing. Drawing
 * goes the other way: program code changes the view surface, and paintEvent copies it to the
 * screen.
 */
#include "platform/qt_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/frame.h"
#include "platform/messages.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "platform/view_host.h"

namespace {

// Hands out the static pointer by reference so the constructor can store into it. Nothing resets
// it, so the frame must outlive every use of main_frame().
CMainFrame*& frame_ptr() {
  static CMainFrame* f = nullptr;
  return f;
}

CMotionDoc& doc() {
  static CMotionDoc d;
  return d;
}

// Translates a Qt key to the code carried in Message::key. 0 means the key has no code here: a
// press is then posted only if it produced text, and a release is dropped.
int virtual_key(const QKeyEvent* e) {
  int k = e->key();
  bool keypad = e->modifiers() & Qt::KeypadModifier;
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  // The keypad flag separates two keys that Qt reports alike: 5 on the main row gives '5' (53), 5
  // on the keypad gives 96 + 5 = 101.
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return keypad ? 96 + (k - Qt::Key_0) : '0' + (k - Qt::Key_0);
  switch (k) {
    case Qt::Key_Return: case Qt::Key_Enter: return platform::kVkReturn;
    case Qt::Key_Backspace: return platform::kVkBack;
    case Qt::Key_Left: return platform::kVkLeft;
    case Qt::Key_Up: return platform::kVkUp;
    case Qt::Key_Right: return platform::kVkRight;
    case Qt::Key_Down: return platform::kVkDown;
    case Qt::Key_Minus: return keypad ? 109 : platform::kVkMinus;
    case Qt::Key_Period: return keypad ? 110 : platform::kVkPeriod;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Space: return platform::kVkSpace;
    case Qt::Key_Escape: return platform::kVkEscape;
    case Qt::Key_Delete: return platform::kVkDelete;
    case Qt::Key_Shift: return platform::kVkShift;
    case Qt::Key_Control: return 17;
    case Qt::Key_Tab: return 9;
    // Qt reports the shifted symbol, so Shift with the minus key can arrive as an underscore; both
    // must give the same key code.
    case Qt::Key_Underscore: return platform::kVkMinus;
    default: return 0;
  }
}

// Takes view client coordinates. The right and bottom edges are exclusive: with left 10 and right
// 20, x = 10 is inside the model window and x = 20 belongs to the view.
platform::MsgTarget target_at(int x, int y) {
  if (!platform::model_window_exists()) return platform::MsgTarget::kView;
  platform::Rect r = platform::model_window_rect();
  bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  return inside ? platform::MsgTarget::kModelWindow : platform::MsgTarget::kView;
}

}  // namespace

void CMotionDoc::serialize_load(const std::string& path) {
  platform::DocumentState& d = platform::document();
  // At most the first 255 bytes of the path are kept; a shorter path is stored whole.
  d.path = path.substr(0, 255);
  d.opened = true;
}

CMotionView::CMotionView(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt reports moves only while a button is held, and plain hovering would post
  // no kMouseMove.
  setMouseTracking(true);
  // Lets the view take the keyboard focus by click or Tab; without the focus it gets no key
  // events.
  setFocusPolicy(Qt::StrongFocus);
  // Promises Qt that paintEvent covers the whole widget, so the background is not erased first.
  // This holds because resizeEvent keeps the surface as large as the widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CMotionView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // native_image() returns void* to keep Qt out of surface.h; the cast must name the type really
  // stored there, a QImage.
  p.drawImage(0, 0, *static_cast<QImage*>(platform::view_surface().native_image()));
}

void CMotionView::resizeEvent(QResizeEvent*) {
  // The surface must have its new size before the kPaint message is posted, so that whoever
  // handles the message draws at the right size. Until then the old pixels stay, with white in the
  // new area.
  platform::view_surface().resize(width(), height());
  platform::Message m;
  m.type = platform::MsgType::kPaint;
  m.time = platform::milliseconds();
  platform::post_message(m);
}

// Fills one message for a move, press or release. The type is a MsgType passed as int, as
// qt_frame.h does not declare that enum.
void CMotionView::post_mouse(QMouseEvent* e, int type) {
  platform::Message m;
  m.type = platform::MsgType(type);
  // Relative to the view. During a drag Qt keeps sending moves to the view, so these can be
  // negative or beyond its size.
  QPoint p = e->position().toPoint();
  QPoint g = e->globalPosition().toPoint();
  m.x = p.x();
  m.y = p.y();
  m.screen_x = g.x();
  m.screen_y = g.y();
  m.target = target_at(m.x, m.y);
  // The state just after the event: a kLeftDown has left_held true, a kLeftUp has it false.
  m.left_held = e->buttons() & Qt::LeftButton;
  m.right_held = e->buttons() & Qt::RightButton;
  m.time = platform::milliseconds();
  platform::post_message(m);
}

void CMotionView::mouseMoveEvent(QMouseEvent* e) { post_mouse(e, int(platform::MsgType::kMouseMove)); }

// Buttons other than left and right post nothing. Double clicks also arrive here, since Qt's
// default double-click handler calls this one, so a second quick press is another kLeftDown.
void CMotionView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) post_mouse(e, int(platform::MsgType::kLeftDown));
  if (e->button() == Qt::RightButton) post_mouse(e, int(platform::MsgType::kRightDown));
}

void CMotionView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) post_mouse(e, int(platform::MsgType::kLeftUp));
  if (e->button() == Qt::RightButton) post_mouse(e, int(platform::MsgType::kRightUp));
}

void CMotionView::keyPressEvent(QKeyEvent* e) {
  // Repeats of a held key are still posted below, but only the first real press is recorded for
  // keyReleaseEvent to match.
  if (!e->isAutoRepeat()) pressed_keys_.insert(e->key());
  platform::Message m;
  m.type = platform::MsgType::kKeyDown;
  m.key = virtual_key(e);
  m.text = e->text().toStdString();
  m.time = platform::milliseconds();
  // A character without a key code still goes out, carried by its text alone; an event with
  // neither is dropped.
  if (m.key || !m.text.empty()) platform::post_message(m);
}

void CMotionView::keyReleaseEvent(QKeyEvent* e) {
  // A held key produces release and press pairs from auto-repeat. Dropping the repeated releases
  // gives several kKeyDown but a single kKeyUp. The erase both checks for the recorded press and
  // forgets it.
  if (e->isAutoRepeat() || pressed_keys_.erase(e->key()) == 0) return;
  platform::Message m;
  m.type = platform::MsgType::kKeyUp;
  m.key = virtual_key(e);
  m.time = platform::milliseconds();
  if (m.key) platform::post_message(m);
}

CMainFrame::CMainFrame() {
  // Stored first, so main_frame() already answers while the rest of the window is being built.
  frame_ptr() = this;
  setWindowTitle("QOR - Animation");
  view_ = new CMotionView(this);
  setCentralWidget(view_);
  // Menus come before the toolbar, because build_toolbar looks up the actions that add_command
  // registers. In the other order its lookups would find nothing and each button would get a
  // disabled action of its own.
  build_menus();
  build_toolbar();
  statusBar()->showMessage("Ready");
  for (const char* key : {"CAP", "NUM", "SCRL"}) {
    auto* label = new QLabel(key, this);
    label->setEnabled(false);
    statusBar()->addPermanentWidget(label);
  }
  resize(1000, 760);
  // Sends keys to the view from the start, without a click on it first.
  view_->setFocus();
}

// Creates a menu entry that posts its id as a kCommand message and registers it under that id, for
// action() to find. A null menu puts the entry directly on the menu bar.
QAction* CMainFrame::add_command(QMenu* menu, const char* text, int id, bool enabled) {
  QString label = QString::fromLatin1(text);
  QString shortcut;
  // The text may carry a shortcut after a tab: "&New\tCtrl+N" becomes the label "&New" and the
  // shortcut "Ctrl+N". Without a tab, indexOf gives -1 and the whole text is the label.
  int tab = int(label.indexOf('\t'));
  if (tab >= 0) {
    shortcut = label.mid(tab + 1);
    label = label.left(tab);
  }
  QAction* a = menu ? menu->addAction(label) : menuBar()->addAction(label);
  if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
  a->setEnabled(enabled);
  // The toolbar later sets an icon on this same action; this keeps the icon out of the pull-down
  // menu.
  a->setIconVisibleInMenu(false);
  // Only the id is captured, and the command is queued rather than run inside Qt's signal. A
  // disabled action does not fire, so it posts nothing.
  connect(a, &QAction::triggered, this, [id] {
    platform::Message m;
    m.type = platform::MsgType::kCommand;
    m.target = platform::MsgTarget::kFrame;
    m.command = id;
    m.time = platform::milliseconds();
    platform::post_message(m);
  });
  actions_[id] = a;
  return a;
}

// Entries passed false start greyed out and stay so until set_command_enabled switches them on.
void CMainFrame::build_menus() {
  namespace c = platform::cmd;
  QMenu* file = menuBar()->addMenu("&File");
  add_command(file, "&New\tCtrl+N", c::kFileNew, false);
  add_command(file, "&Open...\tCtrl+O", c::kFileOpen, false);
  add_command(file, "&Print...\tCtrl+P", c::kFilePrint, false);
  add_command(file, "Print Pre&view", c::kFilePrintPreview, false);
  add_command(file, "P&rint Setup...", c::kFilePrintSetup, false);
  file->addSeparator();
  add_command(file, "Recent File", c::kFileMru1, false);
  file->addSeparator();
  add_command(file, "E&xit", c::kAppExit);
  QMenu* edit = menuBar()->addMenu("&Edit");
  add_command(edit, "&Undo\tCtrl+Z", c::kEditUndo, false);
  edit->addSeparator();
  add_command(edit, "Cu&t\tCtrl+X", c::kEditCut, false);
  add_command(edit, "&Copy\tCtrl+C", c::kEditCopy);
  add_command(edit, "&Paste\tCtrl+V", c::kEditPaste, false);
  QMenu* view = menuBar()->addMenu("&View");
  add_command(view, "&Toolbar", c::kViewToolbar)->setCheckable(true);
  add_command(view, "&Status Bar", c::kViewStatusBar)->setCheckable(true);
  // Both bars are shown at first, so their marks start on. setChecked does not emit triggered, so
  // no command is posted here.
  action(c::kViewToolbar)->setChecked(true);
  action(c::kViewStatusBar)->setChecked(true);
  add_command(view, "Save &Frame Images", c::kViewSaveFrames)->setCheckable(true);
  QMenu* model = menuBar()->addMenu("Model");
  add_command(model, "Rotate General", c::kRotateGeneral);
  add_command(model, "Rotate X-axis", c::kRotateX);
  add_command(model, "Rotate Y-axis", c::kRotateY);
  add_command(model, "Rotate Z-axis", c::kRotateZ);
  add_command(model, "Pan", c::kPan);
  add_command(model, "Zoom", c::kZoom);
  add_command(model, "Polygon", c::kPolygon);
  add_command(model, "Shaded", c::kShaded);
  add_command(model, "Texture On", c::kTextureOn);
  add_command(model, "Texture Off", c::kTextureOff);
  add_command(model, "Restore View", c::kRestoreView);
  QMenu* back = menuBar()->addMenu("Background");
  add_command(back, "Background On", c::kBackgroundOn);
  add_command(back, "Background Off", c::kBackgroundOff);
  add_command(back, "Show 3D Effects", c::kShow3dEffects);
  add_command(back, "Hide 3D Effects", c::kHide3dEffects);
  add_command(back, "Display Depths", c::kDisplayDepths);
  add_command(back, "Hide Depths", c::kHideDepths);
  add_command(back, "Grid On", c::kGridOn);
  add_command(back, "Grid Off", c::kGridOff);
  add_command(back, "Save Screen", c::kSaveScreen);
  QMenu* save = menuBar()->addMenu("Save/Open/Close");
  add_command(save, "Save Model", c::kSaveModel);
  add_command(save, "Save Background", c::kSaveBackground, false);
  add_command(save, "Save Motion", c::kSaveMotion, false);
  add_command(save, "Open Background", c::kOpenBackground, false);
  add_command(save, "Close Background", c::kCloseBackground);
  QMenu* menus = menuBar()->addMenu("Menus");
  add_command(menus, "Go To Main Menu", c::kGoToMainMenu);
  add_command(menus, "Go To Previous Menu", c::kGoToPreviousMenu);
  add_command(menus, "Hide Current Menu", c::kHideCurrentMenu, false);
  add_command(menus, "Show Current Menu", c::kShowCurrentMenu, false);
  add_command(menus, "Move Current Menu", c::kMoveCurrentMenu, false);
  add_command(nullptr, "Pause", c::kPause);
  QMenu* stop = menuBar()->addMenu("Stop");
  add_command(stop, "Stop Motion", c::kStopMotion);
  add_command(stop, "Skip", c::kSkip);
  QMenu* help = menuBar()->addMenu("&Help");
  add_command(help, "&About QOR...", c::kAbout);
  add_command(help, "Contents", c::kHelpContents);
  add_command(help, "ZUN 3D Website", c::kWebsite);
}

void CMainFrame::build_toolbar() {
  namespace c = platform::cmd;
  toolbar_ = addToolBar("Toolbar");
  toolbar_->setMovable(true);
  toolbar_->setIconSize(QSize(16, 15));
  toolbar_->setAllowedAreas(Qt::AllToolBarAreas);
  QStyle* s = style();
  // Buttons share the commands' actions, so enabling a command enables its button.
  struct Button { int id; QStyle::StandardPixmap icon; const char* tip; };
  // The order of the rows is the order of the buttons. Id 0 marks a separator, whose icon and tip
  // are not used.
  const Button buttons[] = {
      {c::kFileNew, QStyle::SP_FileIcon, "Create a new document"},
      {c::kFileOpen, QStyle::SP_DialogOpenButton, "Open an existing document"},
      {c::kFileSave, QStyle::SP_DialogSaveButton, "Save the active document"},
      {0, QStyle::SP_CustomBase, nullptr},
      {c::kEditCut, QStyle::SP_DialogDiscardButton, "Cut the selection and put it on the Clipboard"},
      {c::kEditCopy, QStyle::SP_FileDialogDetailedView, "Copy the selection and put it on the Clipboard"},
      {c::kEditPaste, QStyle::SP_FileDialogContentsView, "Insert Clipboard contents"},
      {0, QStyle::SP_CustomBase, nullptr},
      {c::kFilePrint, QStyle::SP_ComputerIcon, "Print the active document"},
      {0, QStyle::SP_CustomBase, nullptr},
      {c::kAbout, QStyle::SP_MessageBoxInformation, "Display program information, version number and copyright"},
      {c::kPause, QStyle::SP_MediaPause, "Pause"},
  };
  for (const Button& b : buttons) {
    if (!b.id) {
      toolbar_->addSeparator();
      continue;
    }
    QAction* a = action(b.id);
    if (!a) {
      // Save has no pull-down entry of its own; it stays disabled.
      a = new QAction(this);
      a->setEnabled(false);
      actions_[b.id] = a;
    } else if (b.id == c::kPause) {
      // Pause sits on the menu bar itself, where an icon would replace its
      // word: the button gets an action of its own that sends the same command.
      QAction* twin = new QAction(a->text(), this);
      // A click on the button triggers the menu action, which posts kPause once. The enabled state
      // is copied by the next connection, as the two actions share nothing else.
      connect(twin, &QAction::triggered, a, &QAction::trigger);
      connect(a, &QAction::enabledChanged, twin, &QAction::setEnabled);
      a = twin;
    }
    a->setIcon(s->standardIcon(b.icon));
    // The tooltip is the menu label without its mnemonic mark, so "Cu&t" shows as "Cut". An action
    // without text, such as Save, uses the longer tip instead.
    a->setToolTip(a->text().isEmpty() ? QString(b.tip) : a->text().remove('&'));
    a->setStatusTip(b.tip);
    toolbar_->addAction(a);
  }
}

void CMainFrame::block_input(bool blocked) {
  // Calls must come in pairs. With a dialog opened from a dialog the count runs 1, 2, 1, 0, and
  // input returns only at 0, not when the inner one closes.
  input_blocks_ += blocked ? 1 : -1;
  const bool enabled = input_blocks_ <= 0;
  view_->setEnabled(enabled);
  menuBar()->setEnabled(enabled);
  toolbar_->setEnabled(enabled);
  // A disabled widget loses the keyboard focus, so it has to be given back to the view.
  if (enabled) view_->setFocus();
}

// Null for an id that was never registered; callers with ids from outside must check.
QAction* CMainFrame::action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// Ignoring the event keeps the window open until the program has handled kClose; accepting it
// would hide the window at once.
void CMainFrame::closeEvent(QCloseEvent* e) {
  // The program decides when to end: the close request goes through its queue.
  e->ignore();
  platform::Message m;
  m.type = platform::MsgType::kClose;
  m.target = platform::MsgTarget::kFrame;
  m.time = platform::milliseconds();
  platform::post_message(m);
}

CMainFrame* main_frame() { return frame_ptr(); }

namespace platform {

DocumentState& document() {
  static DocumentState d;
  return d;
}

void open_document_through_frame(const std::string& path) { doc().serialize_load(path); }

Rect view_client_rect() {
  // Before there is a frame, the surface's own size stands in for the view's.
  if (!main_frame()) return {0, 0, view_surface().width(), view_surface().height()};
  QWidget* v = main_frame()->view();
  return {0, 0, v->width(), v->height()};
}

Rect view_window_rect() {
  if (!main_frame()) return view_client_rect();
  QWidget* v = main_frame()->view();
  QPoint g = v->mapToGlobal(QPoint(0, 0));
  // Screen coordinates, with right and bottom one past the last pixel.
  return {g.x(), g.y(), g.x() + v->width(), g.y() + v->height()};
}

Rect frame_window_rect() {
  if (!main_frame()) return view_client_rect();
  QRect g = main_frame()->frameGeometry();
  // QRect::right() is the last column inside, while Rect's right is one past it: left 100 and
  // width 800 give right() 899, so 900 is returned.
  return {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
}

void restore_frame(const Rect& r) {
  CMainFrame* f = main_frame();
  if (!f) return;
  // Leaves the maximized or minimized state first, since the position and size below are meant for
  // a normal window.
  f->showNormal();
  // The rectangle is the outer frame; Qt sizes the inside, so take off the decoration.
  QRect outer = f->frameGeometry(), inner = f->geometry();
  // For a frame 1010 wide around an inside of 1000, dw is 10, so a requested outer width of 810
  // becomes an inner width of 800.
  int dw = outer.width() - inner.width(), dh = outer.height() - inner.height();
  f->move(r.left, r.top);
  // move() places the outer frame, but resize() sets the inside. The lower limits of 200 x 150
  // also catch an empty or inverted rectangle.
  f->resize(std::max(r.width() - dw, 200), std::max(r.height() - dh, 150));
  // Lets Qt deliver pending events, such as the view's resize, before returning. Handlers in this
  // file can therefore run, and post messages, during this call.
  QCoreApplication::processEvents();
}

// Does nothing without a frame or for an unknown id. The matching toolbar button follows, because
// it shares the action or, for Pause, is connected to it.
void set_command_enabled(int id, bool enabled) {
  if (main_frame())
    if (QAction* a = main_frame()->action(id)) a->setEnabled(enabled);
}

bool command_enabled(int id) {
  QAction* a = main_frame() ? main_frame()->action(id) : nullptr;
  return a && a->isEnabled();
}

void show_about_box() {
  QDialog box(main_frame());
  box.setWindowTitle("About QOR");
  auto* layout = new QVBoxLayout(&box);
  // Has no parent yet; addLayout below hands it to the dialog's layout, which then owns it.
  auto* row = new QHBoxLayout;
  auto* icon = new QLabel(&box);
  icon->setPixmap(box.style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  row->addWidget(icon);
  row->addWidget(new QLabel("QOR 3D Animation Version 3,0,0,1102", &box));
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  layout->addWidget(buttons);
  // Without a screen nobody can press OK, and the dialog's loop would never end.
  if (QGuiApplication::platformName() == "offscreen") return;
  platform::run_frame_dialog(box);
}

// Changes only the mark. setChecked does not emit triggered, so the command is not posted again.
void set_command_checked(int id, bool checked) {
  if (main_frame() && main_frame()->action(id)) main_frame()->action(id)->setChecked(checked);
}

// Carries out the commands the frame can handle by itself. False means that the id is not one of
// them, or that there is no frame.
bool default_command(int id) {
  CMainFrame* f = main_frame();
  if (!f) return false;
  switch (id) {
    case cmd::kViewToolbar:
      f->toolbar()->setVisible(!f->toolbar()->isVisible());
      // Qt has already flipped the mark if the command came from a click, but not if it came
      // another way; setting it from the bar's real state is right in both cases. build_menus
      // registered both ids, so action() is not null here.
      f->action(id)->setChecked(f->toolbar()->isVisible());
      return true;
    case cmd::kViewStatusBar:
      f->statusBar()->setVisible(!f->statusBar()->isVisible());
      f->action(id)->setChecked(f->statusBar()->isVisible());
      return true;
    case cmd::kAbout:
      show_about_box();
      return true;
    default:
      return false;
  }
}

void set_status_text(const std::string& text) {
  if (main_frame()) main_frame()->statusBar()->showMessage(QString::fromStdString(text));
}

std::string status_text() {
  return main_frame() ? main_frame()->statusBar()->currentMessage().toStdString() : std::string();
}

void raise_frame() {
  if (main_frame()) {
    main_frame()->raise();
    main_frame()->activateWindow();
  }
}

// Only schedules a repaint: several calls before Qt next handles events lead to one paintEvent.
void view_host_update() {
  if (main_frame()) main_frame()->view()->update();
}

QWidget* view_host_frame_widget() { return main_frame(); }

// Shows the dialog and returns its result once it is closed. Input is held off by block_input
// instead of Qt's modality, while the local loop keeps other events, such as repaints, going. The
// dialog remains the caller's.
int run_frame_dialog(QDialog& dialog) {
  CMainFrame* f = main_frame();
  if (f) f->block_input(true);
  dialog.setWindowModality(Qt::NonModal);
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  // A quit sent before the loop runs has no effect, so a dialog that was already closed during
  // show() must skip the loop or it would wait forever.
  if (dialog.isVisible()) loop.exec(QEventLoop::DialogExec);
  if (f) f->block_input(false);
  return dialog.result();
}

void view_host_set_cursor(Cursor c) {
  if (!main_frame()) return;
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (c) {
    case Cursor::kArrow: shape = Qt::ArrowCursor; break;
    case Cursor::kSizeNwse: shape = Qt::SizeFDiagCursor; break;
    case Cursor::kSizeWe: shape = Qt::SizeHorCursor; break;
    case Cursor::kSizeNs: shape = Qt::SizeVerCursor; break;
    case Cursor::kWait: shape = Qt::WaitCursor; break;
  }
  main_frame()->view()->setCursor(shape);
}

// Can be negative or beyond the view's size when the pointer is elsewhere; {0, 0} without a frame.
Point view_host_cursor_pos() {
  if (!main_frame()) return {};
  QPoint p = main_frame()->view()->mapFromGlobal(QCursor::pos());
  return {p.x(), p.y()};
}

}  // namespace platform
