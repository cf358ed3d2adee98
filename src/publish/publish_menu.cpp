#include "publish/publish_menu.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <span>

#include "background/background.h"
#include "base/le_io.h"
#include "base/notify.h"
#include "base/number_text.h"
#include "base/paths.h"
#include "core/state.h"
#include "movie/movie_hooks.h"
#include "movie/movie_menus.h"
#include "movie/play_menus.h"
#include "movie/schedule.h"
#include "platform/dialogs.h"
#include "platform/surface.h"
#include "publish/companion.h"
#include "publish/publish_hooks.h"
#include "publish/web_page.h"
#include "render/frame_capture.h"
#include "render/view_changes.h"
#include "render/view_state.h"
#include "ui/editing_table.h"
#include "ui/file_dialog.h"
#include "ui/menu.h"
#include "ui/message_catalogue.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"
#include "ui/value_entry.h"
#include "video/video_writer.h"

namespace publish {
namespace {

namespace fs = std::filesystem;

// "File open failed...": a publish file, page or companion that cannot be written.
constexpr int kMsgWriteFailed = base::kMessageOpenFailed;
// "Publish Motions" over a shown list entry: its place and bold text height, pixels.
constexpr int kHeadingX = 20, kHeadingY = 10, kHeadingPixels = 14;

// What the menu works with while it runs.
struct Session {
  std::vector<ListEntry> list;
  std::string movie_file;          // the open movie file ("" when none)
  int effect = kEffectStatic;      // the effect code last chosen in Show Publish File
};

bool file_exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool any_textures(const movie::Movie& m) {
  for (const movie::Item& it : m.items)
    if (!it.textures.empty()) return true;
  return false;
}

bool stop_requested() { return core::state().commands.stop_request == 1; }

// Shows entry i of the list.
void show_entry(const Session& s, size_t i) { show_list_entry(s.list[i], i, s.list.size()); }

// Shows a picture as the background; false when it cannot be shown.
bool show_background(const std::string& picture) {
  if (picture.empty()) return false;
  return background::open_background(background::kOpenForCaller, background::kFitClientRect, picture) ==
         background::kOpened;
}

void open_movie_file(Session& s) {
  if (!s.movie_file.empty()) {
    if (ui::show_message(kMsgCloseMovie) != platform::kIdOk) return;
    s.movie_file.clear();
  }
  std::string path;
  ui::file_dialog(path, ui::kFileMovie);
  if (path.empty()) return;
  base::Result<movie::MovieFiles> f = movie::open_movie_files(path);
  if (!f) {
    base::report(base::kMessageOpenFailed, f.status());
    return;
  }
  s.movie_file = path;
  std::string picture = base::change_extension(path, "jpg");
  if (!file_exists(picture)) picture = base::change_extension(path, "bmp");
  if (!file_exists(picture)) {
    background::close_background();
    ui::show_message(base::kMessageBackgroundMissing);
    return;
  }
  show_background(picture);
}

// Add (insert = false) or Insert a movie of the open movie file.
void add_movie(Session& s, bool insert) {
  if (s.movie_file.empty()) {
    ui::show_message(kMsgOpenMvFirst);
    return;
  }
  // A full list refuses further movies and stays in the menu (the list is kept).
  if (s.list.size() >= size_t(kMaxMovies)) {
    ui::show_message(kMsgLimit);
    return;
  }
  base::Result<movie::MovieFiles> f = movie::open_movie_files(s.movie_file);
  if (!f) {
    base::report(base::kMessageOpenFailed, f.status());
    return;
  }
  if (f->count() == 0) {
    ui::show_message(kMsgFileEmpty);
    return;
  }
  const int k = hooks().pick_movie(*f, kPickTitle);
  if (k < 1 || k > f->count()) return;
  const ListEntry entry{s.movie_file, k};
  size_t at = s.list.size();
  if (insert) {
    for (size_t i = 0; i < s.list.size(); ++i) {
      show_entry(s, i);
      int r = 0;
      do r = ui::menu_call(kInsertTitle, -3, kInsertText);
      while (r <= 0 && r != ui::kMenuAbort);
      if (r == ui::kMenuAbort) return;  // an abort adds nothing
      if (r == 1) { at = i; break; }
      if (r == 2) { at = i + 1; break; }
    }
  }
  s.list.insert(s.list.begin() + long(at), entry);
  ui::show_message(kMsgMotionAdded);
}

void delete_entries(Session& s) {
  if (s.list.empty()) {
    ui::show_message(kMsgNoPublishFile);
    return;
  }
  size_t i = 0;
  while (i < s.list.size()) {
    show_entry(s, i);
    const int r = ui::menu_call(kDeleteTitle, -3, kDeleteText);
    if (r == 1) {
      s.list.erase(s.list.begin() + long(i));
      ui::show_message(kMsgMotionDeleted);
      i = 0;
      if (s.list.empty()) ui::clear_drawing_area();
    } else if (r == 2) {
      ++i;
    } else if (r == ui::kMenuRedraw) {
      continue;
    } else {
      break;
    }
  }
}

// The number of a moving background's picture: the last three characters of its name's stem; 0 when they are no digits.
int moving_number(const std::string& picture) {
  const std::string stem = base::change_extension(base::file_name_of(picture), "");
  if (stem.size() < 3) return 0;
  const std::string digits = stem.substr(stem.size() - 3);
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  return std::stoi(digits) > 0 ? std::stoi(digits) : 0;
}

void show_list(Session& s) {
  if (s.list.empty()) {
    ui::show_message(s.movie_file.empty() ? kMsgNoPublishFile : kMsgSelectMovieFirst);
    return;
  }
  const int r = ui::menu_call(kEffectTitle, -6, kEffectText);
  movie::PlayEffects e;
  bool backgrounds = true;
  s.effect = kEffectStatic;
  if (r == 2) { e.background_step = movie::kFastRotation; s.effect = kEffectFast; }
  if (r == 3) { e.background_step = movie::kSlowRotation; s.effect = kEffectSlow; }
  if (r == 4) {
    std::string picture = base::change_extension(s.list[0].movie_file, "jpg");
    if (!file_exists(picture)) picture = base::change_extension(s.list[0].movie_file, "bmp");
    e.moving_background = moving_number(picture);
    if (e.moving_background == 0) ui::show_message(kMsgNoMovingBackground);
  }
  if (r == 5) {
    ui::show_message(kMsgBlurHint);
    const int b = ui::menu_call(kBlurTitle, -4, kBlurText);
    e.motion_blur = b >= 1 && b <= 3 ? b : 0;
  }
  if (r == 6) backgrounds = false;
  movie::hooks().set_play_effects(e);
  for (const ListEntry& entry : s.list) {
    base::Result<movie::MovieFiles> f = movie::open_movie_files(entry.movie_file);
    base::Result<movie::Movie> m = f ? f->read(entry.entry) : base::Result<movie::Movie>(f.status());
    if (!m) {
      base::report(base::kMessageOpenFailed, m.status());
      break;
    }
    if (backgrounds) {
      std::string picture = base::change_extension(entry.movie_file, "jpg");
      if (!file_exists(picture)) picture = base::change_extension(entry.movie_file, "bmp");
      show_background(picture);
    } else {
      background::close_background();
      ui::clear_drawing_area();
    }
    movie::hooks().show_movie(*m, any_textures(*m));
    if (stop_requested()) break;
  }
  movie::hooks().set_play_effects(movie::PlayEffects{});
}

// Asks the publish file's name until it gives a usable path that is new or may be replaced; "" when none was given.
std::string ask_publish_path(const Session& s) {
  for (;;) {
    std::string name;
    ui::value_entry("File name", name, -1, {}, 0, ui::EntryOptions{ui::kFrameLightGrey, -1});
    std::string trimmed = name;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    if (trimmed.empty()) return {};
    const std::string path = publish_path(s.list[0].movie_file, trimmed);
    if (path.empty()) {
      base::explain(base::Status::failure(trimmed, "a publish file name holds no folder, no \"..\" and is at most 255 "
                                                   "characters with its folder"));
      continue;
    }
    if (file_exists(path) && ui::show_message(kMsgReplace) != platform::kIdOk) continue;
    return path;
  }
}

// Asks the page's width (a whole number 1..10000), pre-filled with the drawing area's width.
int ask_page_width() {
  const int area = core::state().shell.drawing_width;
  std::string text = base::number_digits(double(area > 0 ? area : 640));
  for (;;) {
    ui::redraw_current_menu();
    float v = 0;
    ui::value_entry("WEB Window width", text, 1, std::span<float>(&v, 1), int(text.size()), {});
    if (std::isfinite(v) && v == std::floor(v) && v >= kMinPageWidth && v <= kMaxPageWidth) return int(v);
    ui::show_message(base::kMessageWrongInput);
  }
}

void save_list(Session& s, int game) {
  if (s.list.empty()) {
    ui::show_message(kMsgNoPublishFile);
    return;
  }
  const std::string pub = ask_publish_path(s);
  if (pub.empty()) return;
  if (base::Status w = write_publish(pub, s.list, s.effect, game); !w) {
    base::report(kMsgWriteFailed, w);
    return;
  }
  // The web page, its companion file and the video it shows.
  const std::string page_template = core::state().shell.program_folder + kTemplateName;
  const int width = ask_page_width();
  const int height = page_height(width, core::state().shell.drawing_width, core::state().shell.drawing_height);
  bool missing = false;
  if (base::Status p = write_page(page_template, pub, width, height, &missing); !p) {
    base::report(missing ? kMsgTemplateMissing : kMsgWriteFailed, p);
    return;
  }
  if (base::Status c = write_companion(pub, base::file_name_of(page_file_for(pub))); !c) {
    base::report(kMsgWriteFailed, c);
    return;
  }
  // The video is made from the written publish file, so it shows what a review shows.
  if (base::Result<PublishFile> f = load_publish(pub); f) export_video(*f, pub, video_file_for(pub));
  else base::explain(f.status());
  base::progress("Saved " + pub);
}

}  // namespace

void show_list_entry(const ListEntry& e, size_t index, size_t count) {
  const std::string file = base::file_name_of(e.movie_file);
  const std::string place = " (" + file + ", movie " + std::to_string(e.entry) + ") - " + std::to_string(index + 1) +
                            " of " + std::to_string(count);
  ui::EditingTable t;
  base::Result<movie::MovieFiles> f = movie::open_movie_files(e.movie_file);
  base::Result<movie::Movie> m = f ? f->read(e.entry) : base::Result<movie::Movie>(f.status());
  if (m) {
    t = movie::movie_table(*m, file);
    t.title = m->name + place;
  } else {
    t.title = "(cannot be read)" + place;
    t.headers = {"Model", "Motion", "Start Frame", "Frame Count", "Model Color"};
  }
  t.boxes = false;
  ui::clear_drawing_area();
  ui::draw_editing_table(t, 0);
  platform::Surface& surface = platform::view_surface();
  const int w = ui::drawing_width(), h = ui::drawing_height();
  surface.text(kHeadingX, kHeadingY, "Publish Motions", kHeadingPixels, ui::colour_of(ui::kBlack));
  ui::outline_rect(ui::Dc::kView, {2, 2, w - 3, h - 3});
  platform::update_view();
}

std::string movie_background(const std::string& source, const std::string& pub) {
  const std::string local = base::to_local_path(source);
  const std::string here = base::folder_of(pub) + base::file_name_of(local);
  for (const std::string& base_name : {local, here})
    for (const char* ext : {"jpg", "bmp"}) {
      const std::string picture = base::change_extension(base_name, ext);
      if (file_exists(picture)) return picture;
    }
  return {};
}

video::SoundTrack video_sound_track(const PublishFile& f, const std::string& pub) {
  video::SoundTrack track;
  track.folder = base::folder_of(pub);
  long long offset = 0;  // video frames of the movies before this one
  for (const PublishedMovie& pm : f.movies) {
    const int frames = movie::movie_frame_count(movie::timings(pm.movie));
    const std::string beside = base::folder_of(base::to_local_path(pm.source));
    for (const movie::Sound& s : pm.movie.sounds) {
      // The player plays frames 0 .. frames - 1 of each movie.
      const int start = std::max(s.start, 0);
      const int end = std::min(s.end, frames - 1);
      if (start > end || offset + end > std::numeric_limits<int>::max()) continue;
      std::string file = video::locate_sound(s.file, beside);
      if (file.empty()) file = s.file;  // looked for in the publish folder, else the video is silent with the reason
      track.sounds.push_back({file, int(offset + start), int(offset + end), s.loop});
    }
    offset += frames;
  }
  return track;
}

bool export_video(PublishFile& f, const std::string& pub, const std::string& video) {
  // Without the player there is nothing to capture.
  if (!movie::hooks().show_movie.wired() || f.movies.empty()) return false;
  const std::string frame_name = render::frame_name_for(video);
  if (frame_name.empty()) return false;
  // The sink takes its sound track when capture starts.
  video::set_capture_sound_track(video_sound_track(f, pub), core::state().motion.frame_period_ms);
  render::start_frame_capture(frame_name);
  play_publish(f, pub);
  const base::Status s = render::stop_frame_capture();
  video::clear_capture_sound_track();
  if (!s) {
    base::explain(s);
    return false;
  }
  return true;
}

void open_companion(const std::string& pub) {
  const Companion c = resolve_companion(pub);
  if (!c.present) return;
  if (!c.problem.ok()) {
    base::report(base::kMessageMissingFile, c.problem);
    return;
  }
  if (!hooks().open_document(launcher_argument(c.document)))
    base::report(base::kMessageMissingFile, base::Status::failure(c.document, "the launcher could not be started"));
}

base::Result<PublishFile> load_publish(const std::string& pub, bool* wrong_version) {
  if (wrong_version) *wrong_version = false;
  std::vector<uint8_t> bytes;
  if (!base::read_file(pub, bytes)) return base::unreadable_file(pub);
  if (!version_matches(bytes)) {
    if (wrong_version) *wrong_version = true;
    return base::Status::failure(pub, "not a publish file of version 2");
  }
  std::vector<uint8_t> sd;
  const bool has_sd = base::read_file(side_file_for(pub), sd);
  return parse_publish(bytes, has_sd ? std::optional<std::span<const uint8_t>>(sd) : std::nullopt, pub);
}

int play_publish(PublishFile& f, const std::string& pub) {
  movie::PlayEffects e;
  if (f.effect == kEffectFast) e.background_step = movie::kFastRotation;
  if (f.effect == kEffectSlow) e.background_step = movie::kSlowRotation;
  movie::hooks().set_play_effects(e);
  int shown = 0;
  for (PublishedMovie& pm : f.movies) {
    show_background(movie_background(pm.source, pub));
    movie::hooks().show_movie(pm.movie, any_textures(pm.movie));
    ++shown;
    if (stop_requested()) break;
  }
  movie::hooks().set_play_effects(movie::PlayEffects{});
  return shown;
}

int review_publish(const std::string& pub) {
  bool wrong_version = false;
  base::Result<PublishFile> f = load_publish(pub, &wrong_version);
  if (!f) {
    // A file that cannot be read is only noted; a damaged one is not shown.
    if (!wrong_version && !std::filesystem::is_regular_file(pub)) base::explain(f.status());
    else base::report(kMsgWrongVersion, f.status());
    return -1;
  }
  // The choice is asked over the first movie's picture. Without it there is no
  // goal to kick at and nothing to choose over: the movies are shown.
  const std::string first = movie_background(f->movies[0].source, pub);
  if (!show_background(first)) {
    ui::show_message(base::kMessageBackgroundMissing);
    return play_publish(*f, pub);
  }
  ui::animation_pump();
  const int r = ui::menu_call(kReviewTitle, -3, kReviewText);
  if (r != 1 && r != 2) return 0;
  open_companion(pub);
  if (r == 2) {
    if (f->game != 1) {
      ui::show_message(kMsgNotGame);
    } else {
      const int played = hooks().play_game(*f, pub);
      if (played >= 0) return played;
      // A movie without a ball path of three points cannot be kicked: shown only.
      if (played == kGameNotPlayable) ui::show_message(kMsgNotGame);
    }
  }
  return play_publish(*f, pub);
}

int review_released(const std::string& pub) {
  render::set_picture_shown(render::kShownReviewing);
  hooks().release_model_display();
  const int shown = review_publish(pub);
  hooks().release_model_display();
  render::set_picture_shown(render::kShownIdle);
  return shown;
}

int publish_menu(std::string& name) {
  // A workspace with a light set holds a model's display: emptied; otherwise the movies start from the
  // default display settings.
  if (core::state().view.light[0] != render::kUnset) hooks().reset_workspace(name);
  else movie::apply_default_display_settings();
  background::allocate_depth_polygons();
  // A publish display: repaints draw the menu and the scene, and the model
  // window keeps its size while the movies play.
  struct OperationScope {
    int old = ui::set_operation_code(ui::kOperationPublish);
    ~OperationScope() { ui::set_operation_code(old); }
  } operation;
  Session s;
  for (;;) {
    const int r = ui::menu_call_abortable(kPublishTitle, kPublishCount, kPublishText);
    if (r == ui::kMenuRedraw) continue;
    if (r == kItemLeave || r < 0) {
      if (!s.list.empty() && r == kItemLeave && ui::show_message(kMsgDataNotSaved) != platform::kIdOk) continue;
      break;
    }
    switch (r) {
      case kItemOpen: open_movie_file(s); break;
      case kItemAdd: add_movie(s, false); break;
      case kItemInsert: add_movie(s, true); break;
      case kItemShow: show_list(s); break;
      case kItemDelete: delete_entries(s); break;
      case kItemSaveGeneral: save_list(s, 0); break;
      case kItemSaveGame: save_list(s, 1); break;
      case kItemReview: {
        std::string pub;
        ui::file_dialog(pub, ui::kFilePublish);
        if (pub.empty()) break;
        // The model window comes to the top (a paint of it, skipped while reviewing).
        platform::Message paint;
        paint.type = platform::MsgType::kPaint;
        paint.target = platform::MsgTarget::kModelWindow;
        platform::post_message(paint);
        review_released(pub);
        break;
      }
      default: break;
    }
  }
  movie::hooks().set_play_effects(movie::PlayEffects{});
  background::free_background();
  return 0;
}

}  // namespace publish
