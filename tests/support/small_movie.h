// A small movie for the road tests of movie playing: one triangle on a circle
// for 10 frames over a 320 x 240 view, with one looping sound from frame 3.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "movie/movie_file.h"

namespace qortest {

inline movie::Movie small_movie(const std::string& sound = "music.wav") {
  movie::Movie m;
  m.name = "spin";
  movie::Item a;
  std::vector<float> model{1, 0, 1, 0};
  const float tri[3][3] = {{-20, -20, 0}, {20, -20, 0}, {0, 20, 0}};
  // A triangle record: the three corners, the three corner normals, then six
  // texture values.
  for (const auto& v : tri) model.insert(model.end(), {v[0], v[1], v[2]});
  for (int k = 0; k < 3; ++k) model.insert(model.end(), {0, 0, 1});
  model.insert(model.end(), 6, 0.0f);
  a.model = std::make_shared<std::vector<float>>(model);
  a.curve.assign(24, 0.0f);
  a.curve[0] = 2;
  a.curve[1] = 21;
  a.curve[9] = 100;
  a.record[movie::kRecordScale] = 1;
  a.record[movie::kRecordPixelUnit] = 1;
  a.record[movie::kRecordWidth] = 320;
  a.record[movie::kRecordHeight] = 240;
  a.record[movie::kRecordModelSize] = 40;
  a.record[movie::kRecordColour] = 0.8f;
  a.frame_count = 10;
  a.start_frame = 1;
  a.model_name = "tri";
  a.motion_name = "circle";
  m.items = {a};
  m.sounds.push_back({sound, 3, 100, true});
  return m;
}

}  // namespace qortest
