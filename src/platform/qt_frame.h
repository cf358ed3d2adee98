// The Qt classes behind the frame: CMainFrame (the main window), CMotionView
// (the view widget showing the view surface) and CMotionDoc (the document,
// which only records the path of a file opened through the frame).
#pragma once

#include <QMainWindow>
#include <QWidget>

#include <map>
#include <set>
#include <string>

class QAction;
class QLabel;
class QToolBar;

class CMotionDoc {
 public:
  // Records the path of a document loaded through the frame; nothing is read.
  void serialize_load(const std::string& path);
};

class CMotionView : public QWidget {
 public:
  explicit CMotionView(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void post_mouse(QMouseEvent* e, int type);
  // Keys pressed while the view had the focus: a release without its press
  // (the Enter that closed a dialog) is not the view's and is not posted.
  std::set<int> pressed_keys_;
};

class CMainFrame : public QMainWindow {
 public:
  CMainFrame();
  CMotionView* view() const { return view_; }
  QAction* action(int id) const;
  QToolBar* toolbar() const { return toolbar_; }
  // Switches the view's input, the menu bar and the toolbar off while a dialog
  // is up (nested calls count) and on again afterwards.
  void block_input(bool blocked);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void build_menus();
  void build_toolbar();
  QAction* add_command(QMenu* menu, const char* text, int id, bool enabled = true);
  CMotionView* view_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  std::map<int, QAction*> actions_;
  int input_blocks_ = 0;
};

// The one frame, or null before create_application.
CMainFrame* main_frame();
